// Fbo.cpp - off-screen render targets. See Fbo.h for use.
#include "kestrum1.0/Fbo.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "kestrum1.0/KestrumBase.h"
#include "kestrum1.0/Texture.h"

namespace KestrumSpace {

// Used only for the fatal message in the constructor. The default also covers 0, which
// glCheckFramebufferStatus returns when the call itself fails.
static const char* framebufferStatusName(GLenum status) {
  switch (status) {
    case GL_FRAMEBUFFER_UNDEFINED:
      return "GL_FRAMEBUFFER_UNDEFINED";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
      return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
      return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
      return "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
      return "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED:
      return "GL_FRAMEBUFFER_UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
      return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    case GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS:
      return "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS";
    default:
      return "unknown status";
  }
}

// Builds the colour texture and depth buffer first, then attaches both to the framebuffer object
// and checks the result, so a bad format or size shows up here and not at the first draw.
Fbo::Fbo(int width, int height, unsigned internalFormat, unsigned format, unsigned type,
         TextureSampling sampling)
    : m_fbo(0),
      m_colorTexture(0),
      m_depthBuffer(0),
      m_width(width),
      m_height(height),
      m_previous(nullptr) {
  glGenFramebuffers(1, &m_fbo);
  kestrumLog("creating FBO (%i,%i) ... ", width, height);

  glGenTextures(1, &m_colorTexture);
  glBindTexture(GL_TEXTURE_2D, m_colorTexture);
  // The null pointer allocates storage without uploading pixels, so the content is undefined until
  // something is drawn or cleared.
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
  switch (sampling) {
    case SAMPLING_NEAREST:
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      break;
    case SAMPLING_LINEAR:
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      break;
    default:
      kestrumLog("Impossibru sampring for flamebuffel");
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  kestrumCheckGLErrors("\tColor attachment\n");
  glBindTexture(GL_TEXTURE_2D, 0);

  glGenRenderbuffers(1, &m_depthBuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
  // Same size as the colour texture, so depth testing covers the whole target.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  kestrumCheckGLErrors("\tDepth attachment\n");

  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colorTexture, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE)
    kestrumError("Framebuffer not complete\n\t%s\n", framebufferStatusName(status));
  kestrumCheckGLErrors("\tFramebuffer\n");
  kestrumLog("\tdone\n");
  // Binds the window without touching the engine's current-target record. Building while another
  // target is bound would leave that record naming a target GL no longer draws into.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Nested binds form a chain through m_previous: bind A, then B, and B's m_previous is A, so B's
// unBind returns to A and A's to the window. There is one link per target, so binding a target
// again before its unBind would overwrite the way back.
void Fbo::bind() {
  m_previous = kestrumState()->setCurrentFbo(this);
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  glViewport(0, 0, m_width, m_height);
}

void Fbo::unBind() {
  KestrumState* state = kestrumState();
  state->setCurrentFbo(m_previous);
  if (m_previous) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_previous->m_fbo);
    glViewport(0, 0, m_previous->m_width, m_previous->m_height);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The window's viewport is not simply its full size, so setResolution works it out again from
    // the stored window size.
    state->setResolution(state->m_width, state->m_height);
  }
}

void Fbo::overlay(BlendMode mode, float alpha, glm::vec2 halfSize, glm::vec2 center) {
  // Centre and half-size swap places here. Both are glm::vec2, so the compiler would not notice a
  // mix-up.
  textureOverlay(m_colorTexture, true, mode, alpha, center, halfSize);
}

}  // namespace KestrumSpace
