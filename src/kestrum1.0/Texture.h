// Texture.h - a 2-D GL texture made from one image file of the data
// directory, and screen-space overlays of it.
//
//     Texture* title = new Texture("title.png");  // decode, upload, mipmaps
//     title->bind();                              // on the active unit
//     title->overlay(BLEND_ALPHA, 1.0f, glm::vec2(0, 0), glm::vec2(1, 1));
//
// PNG, BMP and TGA images with 1 (grey), 3 (RGB) or 4 (RGBA) channels of any
// width are accepted; an undecodable image or another channel count ends the
// program through kestrumError. Texture coordinate t = 0 is the image's top row;
// filtering is trilinear and coordinates repeat (where the GL cannot do so
// for sides that are not powers of two, WebGL 1, platform/gl_dialect.h, the
// image is scaled up to powers of two first). A GL context must be current.
// Textures live until the process ends.
//
// overlay() draws in normalised device coordinates of the current viewport
// (-1 to 1, y up) and leaves its state behind: both matrices identity with
// modelview current, texturing on, depth test and culling off, the blend
// mode and colour it set.
#pragma once

#include <glm/vec2.hpp>
#include <string>

#include "kestrum1.0/KestrumBase.h"

namespace KestrumSpace {

class Datafile;

class Texture {
 public:
  explicit Texture(std::string name);

  void bind();
  // With BLEND_ALPHA alpha scales the opacity, with any other mode the
  // colour. The image is stretched to the rectangle, top row at the top.
  void overlay(BlendMode mode, float alpha, glm::vec2 center, glm::vec2 halfSize);

  unsigned m_textureId;
  Datafile* m_pDatafile;  // owned; the file's bytes
  int m_width;
  int m_height;
};

// Draws textureId as a screen-space rectangle with Texture::overlay's state
// changes. bottomRowFirst flips the texture vertically, for images stored
// bottom row first (what was rendered into a framebuffer).
void textureOverlay(unsigned textureId, bool bottomRowFirst, BlendMode mode, float alpha,
                    glm::vec2 center, glm::vec2 halfSize);

}  // namespace KestrumSpace
