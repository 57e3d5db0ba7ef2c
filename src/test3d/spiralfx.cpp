// spiralfx.cpp - the background: one viewport-filling quad drawn with the
// "spiral.glsl" program, its colours, frequency and phase from tracks.
//
// The program receives u_time (row / 64: one per 8 beats), u_aspect (the
// whole window's height over width), u_offset, u_freq, u_col1 and u_col2;
// what it paints from them is the shader file's business.
#include <glm/vec3.hpp>

#include "kestrum1.0/BassSync.h"
#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/Shader.h"
#include "test3d/test3d.h"

using namespace KestrumSpace;

const char* const SPIRAL_TRACKS[SPIRAL_TRACK_COUNT] = {"spiral:r1",   "spiral:g1",    "spiral:b1",
                                                       "spiral:r2",   "spiral:g2",    "spiral:b2",
                                                       "spiral:freq", "spiral:offset"};

void spiralfx(double row) {
  Kestrum* e = Kestrum::getInstance();
  float v[SPIRAL_TRACK_COUNT];
  for (int i = 0; i < SPIRAL_TRACK_COUNT; ++i)
    v[i] = e->m_pBassSync->getValue(SPIRAL_TRACKS[i], row);

  spiral->bind();
  spiral->uniform1f("u_time", (float)(row * 0.015625));
  spiral->uniform1f("u_aspect", 1.0f / ((float)e->m_width / (float)e->m_height));
  spiral->uniform1f("u_offset", v[7]);
  spiral->uniform1f("u_freq", v[6]);
  spiral->uniform3f("u_col1", glm::vec3(v[0], v[1], v[2]));
  spiral->uniform3f("u_col2", glm::vec3(v[3], v[4], v[5]));
  // Blending and depth test off: the quad replaces the viewport and leaves
  // the cleared depth for everything drawn after it.
  e->quad2D(BLEND_OFF);
  spiral->unBind();
}
