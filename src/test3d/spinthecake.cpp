// spinthecake.cpp - the cake, drawn with "envi.glsl" and the environment
// image, seen through the sync-driven camera.
//
// The cake stands still; the camera circles it. The function leaves the
// camera's projection and view, scaled by "3dscale", on the matrices, so
// the couple is drawn in the same scene and depth-tested against the cake.
#include <GL/gl.h>

#include "kestrum1.0/BassSync.h"
#include "kestrum1.0/Camera.h"
#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/Model.h"
#include "kestrum1.0/Shader.h"
#include "test3d/dude_skeleton.h"
#include "test3d/test3d.h"

using namespace KestrumSpace;

void spinthecake(double row) {
  Kestrum* e = Kestrum::getInstance();
  Camera camera;  // fresh each frame: starts from the defaults
  float scale = e->m_pBassSync->getValue("3dscale", row);
  camera.getSyncValues(row);
  camera.setMatrices(0.0f);
  glScalef(scale, scale, scale);

  e->setCullMode(CULL_OFF);
  e->setBlendMode(BLEND_OFF);
  e->setDepthMode(DEPTH_READ_WRITE);

  // The model's top at y = 7.7 lands on the couple's floor.
  glPushMatrix();
  glTranslatef(0.0f, -DUDE_FLOOR_HEIGHT, 0.0f);
  glScalef(2.0f, 2.0f, 2.0f);
  envi->bind();
  envi->bindTexture("u_envitex", cakeenvi, 0);
  cake->render();
  envi->unBind();
  glPopMatrix();
}
