// BmpWriter.cpp - writing the window's picture as a 24-bit BMP file.
// See BmpWriter.h for use.
#include "kestrum1.0/BmpWriter.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "kestrum1.0/KestrumBase.h"

namespace KestrumSpace {

static const int BMP_HEADERS_SIZE = 14 + 40;

static void putLittleEndian(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = (uint8_t)(value >> (8 * i));
}

// File header and info header of an uncompressed bottom-up 24-bit image.
static void fillHeaders(uint8_t* header, int width, int height, uint32_t pixelBytes) {
  header[0] = 'B';
  header[1] = 'M';
  putLittleEndian(header + 2, BMP_HEADERS_SIZE + pixelBytes, 4);
  putLittleEndian(header + 6, 0, 4);  // two reserved fields
  putLittleEndian(header + 10, BMP_HEADERS_SIZE, 4);
  putLittleEndian(header + 14, 40, 4);
  putLittleEndian(header + 18, (uint32_t)width, 4);
  putLittleEndian(header + 22, (uint32_t)height, 4);
  putLittleEndian(header + 26, 1, 2);   // colour planes
  putLittleEndian(header + 28, 24, 2);  // bits per pixel
  putLittleEndian(header + 30, 0, 4);   // no compression
  putLittleEndian(header + 34, pixelBytes, 4);
  // Resolution and palette fields stay 0.
  for (int i = 38; i < BMP_HEADERS_SIZE; ++i) header[i] = 0;
}

void BmpWriter::writeBmp(const char* path) {
  const KestrumState* state = kestrumState();
  int width = state->m_width, height = state->m_height;
  // BMP rows are padded to 4 bytes; GL packs rows the same way at an
  // alignment of 4, so the read-back is already in file layout.
  size_t rowBytes = ((size_t)width * 3 + 3) & ~(size_t)3;
  std::vector<uint8_t> pixels(rowBytes * height, 0);
  GLint alignment;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);

  FILE* file = fopen(path, "wb");
  if (!file) return;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels.data() + y * rowBytes;
    for (int x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
  }
  uint8_t header[BMP_HEADERS_SIZE];
  fillHeaders(header, width, height, (uint32_t)pixels.size());
  fwrite(header, 1, sizeof header, file);
  fwrite(pixels.data(), 1, pixels.size(), file);
  fclose(file);
}

}  // namespace KestrumSpace
