// test_pure.cpp - the GL-free halves of shaders and textures: splitting a
// shader file at its marker, and the image channel-count table.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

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
      {M + "\nB", "", "\nB"},                             // marker at the start
      {"A\n" + M + " tail\nB", "A\n", " tail\nB"},        // text after the marker
      {"A" + M + "\nB" + M + "C", "A", "\nB" + M + "C"},  // second marker kept
      {"A" + M, "A", ""},
      // NULs are text like any other: before the marker and after it
      {std::string("A\0B", 3) + M + std::string("\nC\0D", 5), std::string("A\0B", 3),
       std::string("\nC\0D", 5)},
  };
  for (const SplitCase& c : cases) {
    std::string vertex = "unset", fragment = "unset";
    ASSERT_TRUE(shaderFileSplit(c.file.data(), (int)c.file.size(), &vertex, &fragment)) << c.file;
    EXPECT_EQ(vertex, c.vertex) << c.file;
    EXPECT_EQ(fragment, c.fragment) << c.file;
  }
}

TEST(ShaderFileSplit, FileWithoutTheMarkerIsRefused) {
  const std::string files[] = {"", "void main(){}", M.substr(0, 24), "//____fragment_shader____"};
  for (const std::string& file : files) {
    std::string vertex = "unset", fragment = "unset";
    EXPECT_FALSE(shaderFileSplit(file.data(), (int)file.size(), &vertex, &fragment)) << file;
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
  } cases[] = {{1, true, GL_LUMINANCE, GL_RGB}, {2, false, 0, 0}, {3, true, GL_RGB, GL_RGB},
               {4, true, GL_RGBA, GL_RGBA},     {0, false, 0, 0}, {5, false, 0, 0}};
  for (const auto& c : cases) {
    TexturePixelFormat format = {0, 0};
    EXPECT_EQ(textureImageFormat(c.components, &format), c.known) << c.components;
    EXPECT_EQ(format.format, c.format) << c.components;
    EXPECT_EQ(format.internalFormat, c.internalFormat) << c.components;
  }
}

// Encodes a 3x2 RGB image with one of stb_image_write's writers.
template <typename Writer>
static std::string encoded(Writer write) {
  std::string bytes;
  const uint8_t pixels[18] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 99, 99, 99, 199, 199, 199};
  auto append = [](void* out, void* data, int size) {
    static_cast<std::string*>(out)->append(static_cast<char*>(data), size);
  };
  write(append, &bytes, pixels);
  return bytes;
}

TEST(TextureImageDecode, DecodesPngBmpAndTgaButNotJpeg) {
  struct {
    const char* format;
    std::string bytes;
    bool decodes;
  } cases[] = {
      {"png", encoded([](auto f, void* o, const uint8_t* p) {
         stbi_write_png_to_func(f, o, 3, 2, 3, p, 9);
       }),
       true},
      {"bmp",
       encoded([](auto f, void* o, const uint8_t* p) { stbi_write_bmp_to_func(f, o, 3, 2, 3, p); }),
       true},
      {"tga",
       encoded([](auto f, void* o, const uint8_t* p) { stbi_write_tga_to_func(f, o, 3, 2, 3, p); }),
       true},
      {"jpeg", encoded([](auto f, void* o, const uint8_t* p) {
         stbi_write_jpg_to_func(f, o, 3, 2, 3, p, 90);
       }),
       false},
  };
  for (const auto& c : cases) {
    TextureImage image = textureImageDecode(c.bytes.data(), (int)c.bytes.size());
    EXPECT_EQ(image.pixels != nullptr, c.decodes) << c.format;
    if (image.pixels) {
      EXPECT_EQ(image.width, 3) << c.format;
      EXPECT_EQ(image.height, 2) << c.format;
      EXPECT_EQ(image.components, 3) << c.format;
      EXPECT_EQ(image.pixels[0], 255) << c.format << ": top row first";
      EXPECT_EQ(image.pixels[8], 255) << c.format;
      EXPECT_EQ(image.pixels[17], 199) << c.format;
    }
    textureImageFree(&image);
  }
}

TEST(TextureImageDecode, UndecodableBytesGiveNoPixels) {
  std::string bytes = "\x89PNG\r\n\x1a\n but not really";
  TextureImage image = textureImageDecode(bytes.data(), (int)bytes.size());
  EXPECT_EQ(image.pixels, nullptr);
  textureImageFree(&image);
}

// The PNG header of a side x side RGBA image, followed by only its first
// `rows` rows (one colour), compressed with zlib.
static std::string rgbaPngStart(uint32_t side, uint32_t rows, uint8_t value) {
  auto be32 = [](std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += (char)(v >> shift);
  };
  auto chunk = [&](std::string& out, const char* type, const std::string& data) {
    be32(out, (uint32_t)data.size());
    std::string body = type + data;
    out += body;
    be32(out, (uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
  };
  std::string header;
  be32(header, side);
  be32(header, side);
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
  std::string row(1 + side * 4, (char)value), pixels;
  row[0] = 0;  // filter: none
  for (uint32_t y = 0; y < rows; ++y) pixels += row;
  std::vector<Bytef> compressed(compressBound((uLong)pixels.size()));
  uLongf length = (uLongf)compressed.size();
  compress2(compressed.data(), &length, (const Bytef*)pixels.data(), (uLong)pixels.size(), 1);
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", std::string((const char*)compressed.data(), length));
  chunk(png, "IEND", "");
  return png;
}

// The decoder's bound on its blocks leaves room for the largest image a
// texture may have, 8192 x 8192 RGBA. Decoding one whole takes 512 MiB; one
// cut short after its first row shows as well that the blocks were granted:
// it fails for the missing rows, not for memory. One more row and column
// are refused from the header, undecoded.
TEST(TextureImageDecode, TheLargestTextureFitsTheDecodersBound) {
  std::string png = rgbaPngStart(8192, 1, 77);
  TextureImage image = textureImageDecode(png.data(), (int)png.size());
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_STREQ(stbi_failure_reason(), "not enough pixels");
  EXPECT_FALSE(image.tooLarge);
  textureImageFree(&image);

  std::string larger = rgbaPngStart(8193, 1, 77);
  TextureImage refused = textureImageDecode(larger.data(), (int)larger.size());
  EXPECT_EQ(refused.pixels, nullptr);
  EXPECT_TRUE(refused.tooLarge);
  EXPECT_EQ(refused.width, 8193);
}

// Prefetched images come out as a plain decode of the same bytes would,
// whatever the order they are asked for in, as often as asked, and a file
// that is missing or changed meanwhile decodes as usual.
TEST(TextureImageDecode, PrefetchedImagesMatchTheBytesGiven) {
  auto png = [](uint8_t red) {
    std::string out;
    const uint8_t pixels[4 * 3] = {red, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    stbi_write_png_to_func([](void* o, void* d, int n) { ((std::string*)o)->append((char*)d, n); },
                           &out, 2, 2, 3, pixels, 6);
    return out;
  };
  std::string a = png(10), b = png(20), changed = png(30);
  std::string dir = testing::TempDir();
  for (auto [name, bytes] : {std::pair{"a.png", &a}, {"b.png", &b}, {"c.png", &b}}) {
    FILE* f = fopen((dir + name).c_str(), "wb");
    fwrite(bytes->data(), 1, bytes->size(), f);
    fclose(f);
  }
  textureImagePrefetch({dir + "a.png", dir + "missing.png", dir + "c.png", dir + "b.png"});
  for (std::string* bytes : {&b, &a, &a, &b, &changed, &b}) {
    TextureImage image = textureImageDecode(bytes->data(), (int)bytes->size());
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.components, 3);
    EXPECT_EQ(image.pixels[0], bytes == &a ? 10 : bytes == &b ? 20 : 30);
    textureImageFree(&image);
  }
}

// A FIFO among the files to prefetch has no writer: reading it would block
// the prefetch, and every decode that waits for it, for ever. It is skipped
// like a missing file. (Ends by the alarm, and fails, if it blocks.)
TEST(TextureImageDecodeDeathTest, PrefetchSkipsAFifo) {
  std::string fifo = testing::TempDir() + "prefetch-fifo.png";
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(20);
        textureImagePrefetch({fifo});
        TextureImage image = textureImageDecode("no image", 8);
        exit(image.pixels == nullptr ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
  unlink(fifo.c_str());
}
