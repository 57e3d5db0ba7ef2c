// test_texture.cpp - image textures: channel counts, row alignment, failure
// messages, and screen-space overlays read back from the framebuffer.
#include <GL/gl.h>

#include <string>
#include <vector>

#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/Texture.h"
#include "resources_test.h"

using namespace KestrumSpace;

// Writes small PNG files, loads them as Texture objects, draws them with overlay() and compares
// pixels read back from the framebuffer. Images of one uniform colour make filtering and mip level
// irrelevant, so blend results can be worked out by hand; clearTo() supplies the known background
// and has to run before the overlay. The last two arguments of overlay() are a centre and a scale,
// where (0, 0) and (1, 1) fill the viewport. Other cases look at the GL state left by loading and
// drawing, and at the messages for refused images.
class TextureTest : public ResourcesGlTest {
 protected:
  // One colour in every pixel of a 4x4 image.
  void writeUniformPng(const std::string& name, std::vector<uint8_t> pixel) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), pixel.begin(), pixel.end());
    // The length of pixel is the channel count: {128} makes a one-channel image, four values an
    // RGBA one.
    writePng(name, 4, 4, (int)pixel.size(), pixels);
  }
  void clearTo(float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  Rgba centre() const { return pixelAt(kWidth / 2, kHeight / 2); }
};

TEST_F(TextureTest, ChannelCountsSampleAsTheTableSays) {
  // For half.png the alpha is 128/255, about 0.502. Red is 255 * 0.502 = 128, blue is 128 + 127 =
  // 255, and the alpha channel goes through the same factors: 128 * 0.502 + 255 * 0.498 = 191.
  struct {
    const char* name;
    std::vector<uint8_t> pixel;
    Rgba seen;  // alpha-blended over opaque blue, alpha channel included
  } cases[] = {
      {"grey.png", {128}, rgba(128, 128, 128)},         // (L, L, L, 1)
      {"rgb.png", {200, 100, 50}, rgba(200, 100, 50)},  // alpha 1
      {"rgba.png", {255, 0, 0, 0}, rgba(0, 0, 255)},    // alpha 0
      {"half.png", {255, 255, 255, 128}, rgba(128, 128, 255, 191)},
  };
  for (const auto& c : cases) {
    writeUniformPng(c.name, c.pixel);
    Texture* texture = new Texture(c.name);
    EXPECT_EQ(texture->m_width, 4);
    EXPECT_EQ(texture->m_height, 4);
    clearTo(0, 0, 1);
    texture->overlay(BLEND_ALPHA, 1.0f, glm::vec2(0, 0), glm::vec2(1, 1));
    EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight, c.seen, 1))
        << c.name << " centre " << ::testing::PrintToString(centre());
  }
}

TEST_F(TextureTest, RowsOfAnyWidthUploadIntact) {
  // 3 RGB pixels make 9-byte rows: not a multiple of GL's default 4.
  const uint8_t R[] = {255, 0, 0}, G[] = {0, 255, 0}, B[] = {0, 0, 255}, W[] = {255, 255, 255};
  std::vector<uint8_t> pixels;
  // Top row red, bottom row green, blue, white: 18 bytes without padding. Read with 4-byte
  // alignment, the second row would start at byte 12 instead of 9, so its first texel would come
  // out blue and the read would run past the data.
  for (const uint8_t* p : {R, R, R, G, B, W}) pixels.insert(pixels.end(), p, p + 3);
  writePng("odd.png", 3, 2, 3, pixels);
  Texture* texture = new Texture("odd.png");
  texture->overlay(BLEND_OFF, 1.0f, glm::vec2(0, 0), glm::vec2(1, 1));
  // Texel centres: the image's top row is at the top of the viewport.
  int x[3] = {kWidth / 6, kWidth / 2, kWidth * 5 / 6};
  int top = kHeight * 3 / 4, bottom = kHeight / 4;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(regionIs(x[i], top, 1, 1, rgba(255, 0, 0), 24)) << i;
  EXPECT_TRUE(regionIs(x[0], bottom, 1, 1, rgba(0, 255, 0), 24))
      << ::testing::PrintToString(pixelAt(x[0], bottom));
  EXPECT_TRUE(regionIs(x[1], bottom, 1, 1, rgba(0, 0, 255), 24))
      << ::testing::PrintToString(pixelAt(x[1], bottom));
  EXPECT_TRUE(regionIs(x[2], bottom, 1, 1, rgba(255, 255, 255), 24))
      << ::testing::PrintToString(pixelAt(x[2], bottom));
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4) << "the default is restored after the upload";
}

TEST_F(TextureTest, ConstructionLeavesAMipmappedRepeatingTextureBound) {
  writeUniformPng("rgb.png", {1, 2, 3});
  Texture* texture = new Texture("rgb.png");
  GLint bound = 0, minFilter = 0, wrapS = 0, wrapT = 0, levels = 0;
  // The parameter queries below read whichever texture is bound, so they describe this one only
  // once the binding is confirmed.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ((unsigned)bound, texture->m_textureId);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
  EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(wrapS, GL_REPEAT);
  EXPECT_EQ(wrapT, GL_REPEAT);
  // The smallest level of a 4x4 image is 1x1: the chain was built.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &levels);
  EXPECT_EQ(levels, 1);
}

TEST_F(TextureTest, OverlayCoversExactlyTheViewport) {
  writeUniformPng("red.png", {255, 0, 0});
  Texture* texture = new Texture("red.png");
  glViewport(0, 6, 64, 24);  // letterboxed: bars of 6 rows below and above
  clearTo(0, 0, 1);
  texture->overlay(BLEND_ALPHA, 1.0f, glm::vec2(0, 0), glm::vec2(1, 1));
  // Rows 6 to 29 belong to the viewport. glClear() ignores the viewport, so the bars hold the blue
  // of clearTo().
  EXPECT_TRUE(regionIs(0, 6, 64, 24, rgba(255, 0, 0)));
  EXPECT_TRUE(regionIs(0, 0, 64, 6, rgba(0, 0, 255)));
  EXPECT_TRUE(regionIs(0, 30, 64, 6, rgba(0, 0, 255)));
}

TEST_F(TextureTest, OverlayCentredAboveTheViewportDrawsNothing) {
  writeUniformPng("red.png", {255, 0, 0});
  Texture* texture = new Texture("red.png");
  clearTo(0, 0, 1);
  // With scale 1 a centre at y = 2 spans 1 to 3, while the viewport ends at 1.
  texture->overlay(BLEND_ALPHA, 1.0f, glm::vec2(0, 2), glm::vec2(1, 1));
  EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight, rgba(0, 0, 255)));
}

TEST_F(TextureTest, MultiplyOverlayChangesOnlyTheCentralQuarter) {
  writeUniformPng("grey.png", {64});
  Texture* texture = new Texture("grey.png");
  clearTo(1, 1, 1);
  texture->overlay(BLEND_MULTIPLY, 1.0f, glm::vec2(0, 0), glm::vec2(0.5f, 0.5f));
  // Scale 0.5 spans -0.5 to 0.5, the middle half of each axis and a quarter of the area. White
  // times 64/255 gives 64; the four strips around it must stay white.
  int x0 = kWidth / 4, y0 = kHeight / 4, w = kWidth / 2, h = kHeight / 2;
  EXPECT_TRUE(regionIs(x0, y0, w, h, rgba(64, 64, 64), 1));
  EXPECT_TRUE(regionIs(0, 0, x0, kHeight, rgba(255, 255, 255)));
  EXPECT_TRUE(regionIs(x0 + w, 0, kWidth - x0 - w, kHeight, rgba(255, 255, 255)));
  EXPECT_TRUE(regionIs(x0, 0, w, y0, rgba(255, 255, 255)));
  EXPECT_TRUE(regionIs(x0, y0 + h, w, kHeight - y0 - h, rgba(255, 255, 255)));
}

TEST_F(TextureTest, AddOverlayAtHalfStrengthAddsHalfTheColour) {
  writeUniformPng("rgb.png", {200, 100, 0});
  Texture* texture = new Texture("rgb.png");
  clearTo(0, 0, 0.25f);
  // Strength 0.5 halves the source, 200 to 100 and 100 to 50, and adds it to a background blue of
  // 0.25 * 255 = 63.75, read as 64.
  texture->overlay(BLEND_ADD, 0.5f, glm::vec2(0, 0), glm::vec2(1, 1));
  EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight, rgba(100, 50, 64), 1))
      << ::testing::PrintToString(centre());
}

TEST_F(TextureTest, OverlayLeavesItsStateBehind) {
  writeUniformPng("rgb.png", {200, 100, 0});
  Texture* texture = new Texture("rgb.png");
  Kestrum* engine = Kestrum::getInstance();
  // Depth test and culling are turned on first, so finding them off afterwards shows that
  // overlay() did it; a caller that needs them has to set them again.
  engine->setDepthMode(DEPTH_READ_WRITE);
  engine->setCullMode(CULL_BACK);
  texture->overlay(BLEND_ADD, 0.5f, glm::vec2(0, 0), glm::vec2(1, 1));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(engine->m_blendMode, BLEND_ADD);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  // With BLEND_ADD the strength goes into the current colour, while alpha stays at 1.
  EXPECT_FLOAT_EQ(colour[0], 0.5f);
  EXPECT_FLOAT_EQ(colour[3], 1.0f);
}

TEST_F(TextureTest, TwoChannelImageIsFatal) {
  // 2 x 2 pixels of 2 channels take 8 bytes, so the image is well formed and the channel count is
  // what gets refused.
  writePng("ga.png", 2, 2, 2, std::vector<uint8_t>(8, 100));
  EXPECT_FATAL(new Texture("ga.png"), "\tUnregonized number of components: 2\n");
}

TEST_F(TextureTest, UndecodableImageIsFatal) {
  writeData("junk.png", "this is not an image");
  EXPECT_FATAL(new Texture("junk.png"), "\tsbt_image failed to process image\n");
}

// Beyond GL_MAX_TEXTURE_SIZE an upload fails and the texture samples white:
// refused by name instead, in either direction.
TEST_F(TextureTest, ImageBeyondTheGlLimitIsFatal) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  // A query that failed would leave 0 here, and the files below would be one pixel wide or tall
  // instead of too large.
  ASSERT_GT(largest, 0);
  writePng("wide.png", largest + 1, 4, 3, std::vector<uint8_t>((largest + 1) * 4 * 3, 9));
  writePng("tall.png", 4, largest + 1, 1, std::vector<uint8_t>((largest + 1) * 4, 9));
  std::string limit = std::to_string(largest) + "x" + std::to_string(largest);
  EXPECT_FATAL(new Texture("wide.png"),
               "^\tTexture \\.\\./data/wide\\.png is " + std::to_string(largest + 1) +
                   "x4 pixels, larger than this OpenGL takes \\(" + limit + "\\)\n$");
  EXPECT_FATAL(new Texture("tall.png"), "tall\\.png is 4x" + std::to_string(largest + 1));
}
