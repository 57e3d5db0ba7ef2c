// Fbo.h - an off-screen render target: a framebuffer object with one colour
// texture and one depth renderbuffer of a fixed size.
//
//     Fbo* target = new Fbo(512, 512, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE,
//                           SAMPLING_LINEAR);   // build before binding any
//     target->bind();     // render into it; viewport = the whole target
//     ...draw...
//     target->unBind();   // back to the target current before, or the window
//     target->overlay(BLEND_ALPHA, 1.0f, glm::vec2(1, 1), glm::vec2(0, 0));
//     shader->bindFbo("scene", target, 0);  // or sample it in a shader
//
// Binds nest: the engine's m_pCurrentFbo (KestrumState, KestrumBase.h) names
// the current target and each bind remembers the one before, so unbind
// strictly in reverse order. Returning to the window restores its
// letterboxed viewport. Construction always ends with the window framebuffer
// bound. An incomplete framebuffer ends the program through kestrumError.
// Targets are never destroyed.
//
// overlay() takes the half-size before the centre (the reverse of
// Texture::overlay) and shows the rendered content upright.
#pragma once

#include <glm/vec2.hpp>

#include "kestrum1.0/KestrumBase.h"

namespace KestrumSpace {

enum TextureSampling : unsigned {
  SAMPLING_LINEAR = 1,  // GL_LINEAR both ways
  SAMPLING_NEAREST = 2  // GL_NEAREST both ways
};

class Fbo {
 public:
  // The colour texture has internalFormat and is specified as format pixels
  // of the given type (GL_UNSIGNED_BYTE, or e.g. GL_FLOAT for a
  // floating-point internalFormat). A sampling value outside the enumeration
  // is logged and leaves GL's default filters, which expect mipmaps: such a
  // target samples as incomplete.
  Fbo(int width, int height, unsigned internalFormat, unsigned format, unsigned type,
      TextureSampling sampling);

  void bind();
  void unBind();
  void overlay(BlendMode mode, float alpha, glm::vec2 halfSize, glm::vec2 center);

  unsigned m_fbo;
  unsigned m_colorTexture;  // colour attachment 0
  unsigned m_depthBuffer;
  int m_width;
  int m_height;
  Fbo* m_previous;  // current when this one was last bound; null = window
};

}  // namespace KestrumSpace
