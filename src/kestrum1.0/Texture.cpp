// Texture.cpp - image textures and screen-space overlays. See Texture.h.
#include "kestrum1.0/Texture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "always_assert.h"
#include "kestrum1.0/Datafile.h"
#include "kestrum1.0/TextureImage.h"
#include "platform/gl_dialect.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

#include <cstdlib>

namespace KestrumSpace {

namespace {

int nextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Where the GL cannot mipmap a texture whose sides are not powers of two
// (WebGL 1 samples it as black), the image is scaled up to the next powers
// of two: texture coordinates are fractions of the image, so it draws the
// same, filtered and repeating as anywhere else.
void scaleToPowersOfTwo(TextureImage* image) {
  int width = nextPowerOfTwo(image->width), height = nextPowerOfTwo(image->height);
  if (gldialect_npot_mipmaps() || (width == image->width && height == image->height)) return;
  unsigned char* scaled =
      static_cast<unsigned char*>(malloc(size_t(width) * height * image->components));
  if (!scaled) kestrumError("\tOut of memory scaling a texture to %ix%i\n", width, height);
  stbir_resize_uint8(image->pixels, image->width, image->height, 0, scaled, width, height, 0,
                     image->components);
  textureImageFree(image);
  image->pixels = scaled;
  image->width = width;
  image->height = height;
}

}  // namespace

Texture::Texture(std::string name) {
  m_pDatafile = new Datafile(name);
  m_width = 0;
  m_height = 0;
  TextureImage image = textureImageDecode(m_pDatafile->m_data, m_pDatafile->m_size);
  m_width = image.width;
  m_height = image.height;
  kestrumLog("\tTexture: %ix%i, %i components\n", m_width, m_height, image.components);
  if (image.tooLarge)
    kestrumError("\tTexture %s is %ix%i pixels, more than a texture may have (%li pixels)\n",
                 m_pDatafile->path().c_str(), m_width, m_height, TEXTURE_MAX_PIXELS);
  if (!image.pixels) {
    // The decoder's message names no file.
    always_assert_name_file(m_pDatafile->path().c_str());
    kestrumError("\tsbt_image failed to process image\n");
  }
  TexturePixelFormat format;
  if (!textureImageFormat(image.components, &format))
    kestrumError("\tUnregonized number of components: %i\n", image.components);

  // A texture beyond the GL's limit would sample as white, silently.
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  if (m_width > largest || m_height > largest)
    kestrumError("\tTexture %s is %ix%i pixels, larger than this OpenGL takes (%ix%i)\n",
                 m_pDatafile->path().c_str(), m_width, m_height, largest, largest);

  scaleToPowersOfTwo(&image);
  glGenTextures(1, &m_textureId);
  glBindTexture(GL_TEXTURE_2D, m_textureId);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // Decoded rows are tightly packed; GL's default alignment of 4 would
  // misread any row whose length is not a multiple of 4 bytes.
  GLint alignment;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, format.internalFormat, image.width, image.height, 0, format.format,
               GL_UNSIGNED_BYTE, image.pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glGenerateMipmap(GL_TEXTURE_2D);
  textureImageFree(&image);
}

void Texture::bind() {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, m_textureId);
}

void Texture::overlay(BlendMode mode, float alpha, glm::vec2 center, glm::vec2 halfSize) {
  textureOverlay(m_textureId, false, mode, alpha, center, halfSize);
}

void textureOverlay(unsigned textureId, bool bottomRowFirst, BlendMode mode, float alpha,
                    glm::vec2 center, glm::vec2 halfSize) {
  resetMatrices(GL_MODELVIEW);
  if (mode == BLEND_ALPHA)
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
  else
    glColor4f(alpha, alpha, alpha, 1.0f);
  KestrumState* state = kestrumState();
  state->setDepthMode(DEPTH_OFF);
  state->setBlendMode(mode);
  state->setCullMode(CULL_OFF);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, textureId);

  float left = center.x - halfSize.x, right = center.x + halfSize.x;
  float top = center.y + halfSize.y, bottom = center.y - halfSize.y;
  float topT = bottomRowFirst ? 1.0f : 0.0f;
  float bottomT = 1.0f - topT;
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, topT);
  glVertex2f(left, top);
  glTexCoord2f(1.0f, topT);
  glVertex2f(right, top);
  glTexCoord2f(1.0f, bottomT);
  glVertex2f(right, bottom);
  glTexCoord2f(0.0f, bottomT);
  glVertex2f(left, bottom);
  glEnd();
}

}  // namespace KestrumSpace
