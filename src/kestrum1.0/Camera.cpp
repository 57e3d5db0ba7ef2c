// Camera.cpp - camera values from sync tracks, and the GL matrices made from
// them. See Camera.h.
#include "kestrum1.0/Camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "kestrum1.0/BassSync.h"
#include "kestrum1.0/Kestrum.h"

namespace KestrumSpace {

Camera::Camera() { setDefaults(); }

void Camera::setDefaults() {
  m_eyeX = 0.0f, m_eyeY = 0.0f, m_eyeZ = -1.0f;
  m_targetX = 0.0f, m_targetY = 0.0f, m_targetZ = 0.0f;
  m_upX = 0.0f, m_upY = 1.0f, m_upZ = 0.0f;
  m_near = 0.1f;
  m_far = 1000.0f;
  m_fov = 60.0f;
  m_roll = 0.0f;
}

void Camera::getSyncValues(double row) {
  BassSync* music = Kestrum::getInstance()->m_pBassSync;
  float angle = music->getValue("Camera:angle", row);
  float dist = music->getValue("Camera:dist", row);
  // angle counts half-turns
  float a = static_cast<float>(angle * 3.14159265358979);
  m_eyeX = sinf(a) * dist;
  m_eyeY = 0.0f;
  m_eyeZ = cosf(a) * dist;
  m_eyeX += music->getValue("Camera:offset.x", row);
  m_eyeY += music->getValue("Camera:offset.y", row);
  m_eyeZ += music->getValue("Camera:offset.z", row);
  m_targetX = music->getValue("Camera:tgt.x", row);
  m_targetY = music->getValue("Camera:tgt.y", row);
  m_targetZ = music->getValue("Camera:tgt.z", row);
  m_fov = music->getValue("Camera:fov", row);
  m_roll = music->getValue("Camera:roll", row);
}

void Camera::setMatrices(float aspect) {
  // 0 stands for the 16:9 of the engine's letterboxed viewport.
  double ratio = aspect == 0.0f ? double(16.0f / 9.0f) : double(aspect);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(m_fov, ratio, m_near, m_far);
  glRotatef(m_roll, 0.0f, 0.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The view matrix is built here rather than by gluLookAt, which some GL
  // layers (the browser's) leave out: the same matrix, multiplied on.
  glm::mat4 view =
      glm::lookAt(glm::vec3(m_eyeX, m_eyeY, m_eyeZ), glm::vec3(m_targetX, m_targetY, m_targetZ),
                  glm::vec3(m_upX, m_upY, m_upZ));
  glMultMatrixf(glm::value_ptr(view));
}

}  // namespace KestrumSpace
