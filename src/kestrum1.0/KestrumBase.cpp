// KestrumBase.cpp - the engine's ground floor: reporting, data path, matrix
// reset and the state record the engine shares. See KestrumBase.h.
#include "kestrum1.0/KestrumBase.h"

#include <GL/gl.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/resource_dir.h"

namespace KestrumSpace {

namespace {
const char* const kDataDirectory = "../data/";
}  // namespace

void kestrumErrorV(const char* format, va_list args) {
  char message[8000];
  vsnprintf(message, sizeof message, format, args);
  fputs(message, stdout);
  exit(1);
}

void kestrumError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  kestrumErrorV(format, args);
}

void kestrumLogV(const char* format, va_list args) {
  (void)format;
  (void)args;
}

void kestrumLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  kestrumLogV(format, args);
  va_end(args);
}

long kestrumGetMs() {
  timeval now;
  gettimeofday(&now, nullptr);
  return now.tv_sec * 1000L + now.tv_usec / 1000;
}

void kestrumCheckGLErrors(const char* where) { (void)where; }

std::string dataPath(const std::string& name) { return kDataDirectory + name; }

std::string dataDirectory() {
  char dir[1024];
  if (!resdir_get(dir, sizeof dir)) kestrumError("chdir erreur");
  return (std::filesystem::path(dir).parent_path() / "data").string() + "/";
}

void resetMatrices(unsigned current) {
  glMatrixMode(current == GL_PROJECTION ? GL_MODELVIEW : GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(current);
  glLoadIdentity();
}

// ---- shared state: window size and letterbox ------------------------------

// The cache starts on values no setter stores from the tables, so that the
// first call of each setter always reaches GL.
KestrumState::KestrumState()
    : m_blendMode(BlendMode(~0u)),
      m_depthMode(DepthMode(~0u)),
      m_cullMode(CullMode(~0u)),
      m_width(0),
      m_height(0),
      m_pCurrentFbo(nullptr) {}

// 16:9 letterbox, in single precision as the picture was tuned with it:
// 1440x900 gets y = 44, not 45.
void KestrumState::setResolution(int width, int height) {
  const float k = 16.0f / 9.0f;
  m_width = width;
  m_height = height;
  float aspect = (float)width / (float)height;
  float ratio = aspect / k;
  if (aspect > k) {
    float vw = (float)width / ratio;
    glViewport((int)(((float)width - vw) * 0.5f), 0, (int)vw, height);
  } else {
    float vh = (float)height * ratio;
    glViewport(0, (int)((double)height * (1.0 - (double)ratio) * 0.5), width, (int)vh);
  }
}

// ---- shared state: render-state cache -------------------------------------

void KestrumState::setBlendMode(BlendMode mode) {
  if (mode == m_blendMode) return;
  m_blendMode = mode;
  switch (mode) {
    case BLEND_OFF:
      glDisable(GL_BLEND);
      return;
    case BLEND_ADD:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      return;
    case BLEND_INVERT_MULTIPLY:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
      return;
    case BLEND_ALPHA:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      return;
    case BLEND_EXCLUSION:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR);
      return;
    case BLEND_MULTIPLY:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ZERO, GL_SRC_COLOR);
      return;
    case BLEND_ALPHA_ADD:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      return;
  }
}

void KestrumState::setDepthMode(DepthMode mode) {
  if (mode == m_depthMode) return;
  m_depthMode = mode;
  switch (mode) {
    case DEPTH_OFF:
      glDisable(GL_DEPTH_TEST);
      return;
    case DEPTH_READ:
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_FALSE);
      return;
    case DEPTH_READ_WRITE:
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_TRUE);
      return;
  }
}

void KestrumState::setCullMode(CullMode mode) {
  if (mode == m_cullMode) return;
  m_cullMode = mode;
  switch (mode) {
    case CULL_OFF:
      glDisable(GL_CULL_FACE);
      return;
    case CULL_FRONT:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      return;
    case CULL_BACK:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      return;
  }
}

// ---- shared state: render target and shader registry ----------------------

Fbo* KestrumState::setCurrentFbo(Fbo* fbo) {
  Fbo* before = m_pCurrentFbo;
  m_pCurrentFbo = fbo;
  return before;
}

// The registry points at shaders it does not own; they live until exit.
void KestrumState::addShader(Shader* shader) { m_shaders.push_back(shader); }

}  // namespace KestrumSpace
