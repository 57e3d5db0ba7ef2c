// gl_test.cpp - the GL test fixture: an off-screen context per test.
#include "gl_test.h"

#include <GL/gl.h>

#include <cstdlib>
#include <vector>

// Gives each GL test its own off-screen context, with helpers that upload a texture and compare
// pixels read back from the framebuffer.
unsigned nearestTexture(int w, int h, const uint8_t* rgbaTexels) {
  GLuint texture;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgbaTexels);
  // Only level 0 is uploaded, and the default minifying filter wants mipmaps; without this line
  // the texture would be incomplete and not be applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  return texture;
}

void GlTest::SetUp() {
  const char* why = "";
  m_gl = gloff_create(kWidth, kHeight, &why);
  ASSERT_NE(m_gl, nullptr) << "no off-screen GL context: " << why;
  glViewport(0, 0, kWidth, kHeight);
}

void GlTest::TearDown() { gloff_destroy(m_gl); }

Rgba GlTest::pixelAt(int x, int y) const {
  Rgba c{};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, c.c);
  return c;
}

bool GlTest::regionIs(int x, int y, int w, int h, Rgba colour, int tolerance) const {
  // Four bytes a pixel keep each row a multiple of GL's default pack alignment of 4, so the rows
  // arrive without padding.
  std::vector<uint8_t> pixels((size_t)w * h * 4);
  glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  for (size_t i = 0; i < pixels.size(); ++i)
    if (std::abs(int(pixels[i]) - int(colour.c[i % 4])) > tolerance) return false;
  return true;
}
