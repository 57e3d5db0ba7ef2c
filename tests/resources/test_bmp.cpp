// test_bmp.cpp - screenshots: header fields, row order and padding, colour
// order, an independent reader, and an unwritable path.
#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kestrum1.0/BmpWriter.h"
#include "kestrum1.0/Kestrum.h"
#include "resources_test.h"

using namespace KestrumSpace;

// Draws a scene with known corner pixels, has the writer save it, and checks the file byte by byte
// or through Pillow. The scene's size is stored in the shared engine object, since the writer is
// given only a path, and the tests work out the expected file from the same width and height. The
// corners differ in colour so that flipped rows or swapped channels show.
class BmpTest : public ResourcesGlTest {
 protected:
  // Red everywhere, one blue pixel at the bottom left and one green pixel at
  // the top left of a window of width x height.
  void drawScene(int width, int height) {
    Kestrum* engine = Kestrum::getInstance();
    engine->m_width = width;
    engine->m_height = height;
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // glClear obeys the scissor box, so a box of 1x1 colours a single pixel.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL counts rows from the bottom, which makes height - 1 the top row.
    glScissor(0, height - 1, 1, 1);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Left on, it would limit the next drawScene's full red clear to one pixel.
    glDisable(GL_SCISSOR_TEST);
  }
  std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Reads a little-endian number from its highest byte down: B6 07 00 00 gives 0x07B6 = 1974, the
  // file size for 32x20.
  static uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
  }
};

TEST_F(BmpTest, HeaderAndPixelsForEveryRowPadding) {
  // 3 * width modulo 4 takes every value: 0, 3, 2, 1.
  for (int width : {32, 33, 34, 35}) {
    const int height = 20;
    drawScene(width, height);
    std::string path = root() + "/shot.bmp";
    BmpWriter::writeBmp(path.c_str());
    std::vector<uint8_t> file = readFile(path);
    // Rows are rounded up to 4 bytes: width 33 has 99 bytes of pixels, (99 + 3) / 4 * 4 = 100, so
    // n is 2000.
    uint32_t row = (3 * width + 3) / 4 * 4, n = row * height;
    // Stops the test on a wrong size, since the checks below index the file up to its last byte.
    ASSERT_EQ(file.size(), 54 + n) << width;
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(le(file, 2, 4), 54 + n);
    EXPECT_EQ(le(file, 6, 4), 0u);
    EXPECT_EQ(le(file, 10, 4), 54u);
    EXPECT_EQ(le(file, 14, 4), 40u);
    EXPECT_EQ(le(file, 18, 4), (uint32_t)width);
    EXPECT_EQ(le(file, 22, 4), (uint32_t)height);
    EXPECT_EQ(le(file, 26, 2), 1u);
    EXPECT_EQ(le(file, 28, 2), 24u);
    EXPECT_EQ(le(file, 30, 4), 0u);
    EXPECT_EQ(le(file, 34, 4), n);
    for (int at = 38; at < 54; ++at) EXPECT_EQ(file[at], 0) << at;

    auto pixel = [&](int x, int y) {  // y from the bottom
      size_t at = 54 + y * row + 3 * x;
      return std::vector<uint8_t>{file[at], file[at + 1], file[at + 2]};
    };
    // A pixel's bytes are stored blue, green, red.
    const std::vector<uint8_t> blue = {255, 0, 0}, green = {0, 255, 0}, red = {0, 0, 255};
    EXPECT_EQ(pixel(0, 0), blue) << "first pixel is the bottom left";
    EXPECT_EQ(pixel(0, height - 1), green) << width;
    EXPECT_EQ(pixel(width - 1, 0), red) << width;
    EXPECT_EQ(pixel(width - 1, height - 1), red) << width;
    // At width 32 the pixels fill the row's 96 bytes and the inner loop does not run; width 35 has
    // 3 padding bytes, 105 to 107.
    for (int y = 0; y < height; ++y)
      for (uint32_t pad = 3 * width; pad < row; ++pad)
        EXPECT_EQ(file[54 + y * row + pad], 0) << "padding, row " << y;
  }
}

TEST_F(BmpTest, OddWidthOpensInAnIndependentReader) {
  drawScene(33, 20);
  std::string path = root() + "/odd.bmp";
  BmpWriter::writeBmp(path.c_str());
  // Pillow counts rows from the top, so (0, 19) is the blue bottom left and (0, 0) the green top
  // left. Strings in the script use single quotes because the shell command wraps it in double
  // ones.
  std::string script =
      "from PIL import Image\n"
      "im = Image.open('" +
      path +
      "').convert('RGB')\n"
      "print(im.size[0], im.size[1], im.getpixel((0, 19)), "
      "im.getpixel((0, 0)), im.getpixel((32, 10)))\n";
  std::string command = "/usr/bin/python3 -c \"" + script + "\"";
  FILE* reader = popen(command.c_str(), "r");
  ASSERT_NE(reader, nullptr);
  char line[256] = "";
  ASSERT_NE(fgets(line, sizeof line, reader), nullptr);
  EXPECT_EQ(pclose(reader), 0);
  EXPECT_STREQ(line, "33 20 (0, 0, 255) (0, 255, 0) (255, 0, 0)\n");
}

TEST_F(BmpTest, UnwritablePathWritesNothingAndReturns) {
  drawScene(8, 8);
  std::string path = root() + "/no/such/dir/shot.bmp";
  BmpWriter::writeBmp(path.c_str());
  FILE* file = fopen(path.c_str(), "rb");
  EXPECT_EQ(file, nullptr);
  if (file) fclose(file);
  // Pack alignment is context-wide state that outlives the call; 4 is GL's default and must hold
  // after a failed write too.
  GLint alignment = 0;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4);
}

TEST_F(BmpTest, ExistingFileIsReplaced) {
  std::string path = root() + "/shot.bmp";
  // The temporary stream closes at the end of this statement, so the old bytes are on file before
  // the writer runs. They far exceed the new 150, and a tail left behind would show in the size.
  std::ofstream(path) << std::string(100000, 'x');
  drawScene(8, 4);
  BmpWriter::writeBmp(path.c_str());
  EXPECT_EQ(readFile(path).size(), 54u + 8 * 3 * 4);
}
