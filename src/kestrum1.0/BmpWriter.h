// BmpWriter.h - screenshots: the window's current picture as an
// uncompressed 24-bit BMP file.
//
//     ...draw the frame...
//     BmpWriter::writeBmp("shot.bmp");  // before the buffer swap
//     glutSwapBuffers();
//
// Captures the whole window (letterbox bars included) from the current read
// buffer, at the engine's stored window size. The path is used as given and
// an existing file is replaced. Rows are stored bottom row first, each padded
// to a multiple of 4 bytes, so any width gives a valid file. A path that
// cannot be opened is skipped silently: nothing is written.
#pragma once

namespace KestrumSpace {

class BmpWriter {
 public:
  static void writeBmp(const char* path);
};

}  // namespace KestrumSpace
