// test_pure.cpp - the GL-free halves of shaders and textures: splitting a
// shader file at its marker, and the image channel-count table.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>

#include "kestrum1.0/ShaderFile.h"
#include "kestrum1.0/TextureImage.h"

using namespace KestrumSpace;

static const std::string M = "//____FRAGMENT_SHADER____";

struct SplitCase {
  std::string file, vertex, fragment;
};

TEST(ShaderFileSplit, SplitsAtTheFirstMarker) {
  const SplitCase cases[] = {
      {"A" + M + "\nB", "A", "\nB"},
      {M + "\nB", "", "\nB"},                          // marker at the start
      {"A\n" + M + " tail\nB", "A\n", " tail\nB"},     // text after the marker
      {"A" + M + "\nB" + M + "C", "A", "\nB" + M + "C"},  // second marker kept
      {"A" + M, "A", ""},
  };
  for (const SplitCase& c : cases) {
    std::string vertex = "unset", fragment = "unset";
    ASSERT_TRUE(shaderFileSplit(c.file.data(), (int)c.file.size(), &vertex,
                                &fragment))
        << c.file;
    EXPECT_EQ(vertex, c.vertex) << c.file;
    EXPECT_EQ(fragment, c.fragment) << c.file;
  }
}

TEST(ShaderFileSplit, FileWithoutTheMarkerIsRefused) {
  const std::string files[] = {"", "void main(){}", M.substr(0, 24),
                               "//____fragment_shader____"};
  for (const std::string& file : files) {
    std::string vertex = "unset", fragment = "unset";
    EXPECT_FALSE(shaderFileSplit(file.data(), (int)file.size(), &vertex,
                                 &fragment))
        << file;
    EXPECT_EQ(vertex, "unset");
  }
}

TEST(ShaderFileSplit, ReadsOnlyTheGivenBytes) {
  std::string file = "A" + M + "\nB";
  std::string vertex, fragment;
  // The marker's last character lies beyond the size given.
  EXPECT_FALSE(shaderFileSplit(file.data(), 1 + 24, &vertex, &fragment));
}

TEST(TextureImageFormat, ChannelCountsChooseTheTableFormats) {
  struct {
    int components;
    bool known;
    unsigned format, internalFormat;
  } cases[] = {{1, true, GL_LUMINANCE, GL_RGB}, {2, false, 0, 0},
               {3, true, GL_RGB, GL_RGB},       {4, true, GL_RGBA, GL_RGBA},
               {0, false, 0, 0},                {5, false, 0, 0}};
  for (const auto& c : cases) {
    TexturePixelFormat format = {0, 0};
    EXPECT_EQ(textureImageFormat(c.components, &format), c.known)
        << c.components;
    EXPECT_EQ(format.format, c.format) << c.components;
    EXPECT_EQ(format.internalFormat, c.internalFormat) << c.components;
  }
}

TEST(TextureImageDecode, UndecodableBytesGiveNoPixels) {
  std::string bytes = "\x89PNG\r\n\x1a\n but not really";
  TextureImage image = textureImageDecode(bytes.data(), (int)bytes.size());
  EXPECT_EQ(image.pixels, nullptr);
  textureImageFree(&image);
}
