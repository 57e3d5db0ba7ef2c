// gl_test.h - GoogleTest support for code that needs a current GL context.
//
//     class MyTest : public GlTest {};             // 64x36 RGBA8 + depth24
//     TEST_F(MyTest, Draws) { ...; EXPECT_EQ(pixelAt(3, 4), rgba(255, 0, 0)); }
//
// Each test gets a fresh Mesa compatibility-profile context without a
// display (platform/gl_offscreen.h), so GL state never leaks between tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "platform/gl_offscreen.h"

struct Rgba {
  uint8_t c[4];
  bool operator==(const Rgba& o) const {
    return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2] && c[3] == o.c[3];
  }
};

inline Rgba rgba(int r, int g, int b, int a = 255) {
  return Rgba{{(uint8_t)r, (uint8_t)g, (uint8_t)b, (uint8_t)a}};
}

// Shows pixels as (r, g, b, a) in failure messages.
inline void PrintTo(const Rgba& p, std::ostream* out) {
  *out << '(' << int(p.c[0]) << ", " << int(p.c[1]) << ", " << int(p.c[2]) << ", " << int(p.c[3])
       << ')';
}

// Uploads a w x h RGBA8 image (rows bottom first) as a new 2-D texture with
// nearest filtering, binds it and enables 2-D texturing. Returns its name.
unsigned nearestTexture(int w, int h, const uint8_t* rgbaTexels);

class GlTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 36;

  void SetUp() override;
  void TearDown() override;

  // Colour of one pixel of the current read framebuffer, (0, 0) bottom left.
  Rgba pixelAt(int x, int y) const;
  // True when every pixel of the rectangle has the colour, each channel
  // within tolerance.
  bool regionIs(int x, int y, int w, int h, Rgba colour, int tolerance = 0) const;

  GlOffscreen* m_gl = nullptr;
};
