// TextureImage.h - decoding an image file's bytes into 8-bit pixels (with
// stb_image) and choosing the GL pixel format for them. No GL calls, so it
// can be tested and fuzzed on its own; Texture's constructor uses it.
//
//     TextureImage image = textureImageDecode(file->m_data, file->m_size);
//     if (image.tooLarge) ...width x height is more than TEXTURE_MAX_PIXELS...
//     if (!image.pixels) ...undecodable...
//     TexturePixelFormat format;
//     if (!textureImageFormat(image.components, &format)) ...2 channels...
//     glTexImage2D(..., format.internalFormat, image.width, image.height, 0,
//                  format.format, GL_UNSIGNED_BYTE, image.pixels);
//     textureImageFree(&image);
//
// Formats: PNG, BMP and TGA. Pixels keep the image's own channel count,
// rows top row first.
//
// Decoding ahead: textureImagePrefetch reads and decodes files on a thread
// of its own, in the order given, while the caller does other work (opens
// its window). textureImageDecode then hands out a prefetched image whose
// file held exactly the bytes it is given, instead of decoding them again;
// any other bytes (another file, or one changed meanwhile) decode as usual,
// so the result never depends on the prefetch.
#pragma once

#include <string>
#include <vector>

namespace KestrumSpace {

// The most pixels an image may have: 8192 x 8192, 256 MiB decoded at 4
// channels. Larger ones are refused from their header, before decoding.
const long TEXTURE_MAX_PIXELS = 8192L * 8192L;

struct TextureImage {
  unsigned char* pixels;  // null when the bytes could not be decoded
  int width;
  int height;
  int components;  // channels per pixel, 1 to 4
  bool tooLarge;   // refused undecoded: more than TEXTURE_MAX_PIXELS
};

struct TexturePixelFormat {
  unsigned format;          // layout of the decoded pixels
  unsigned internalFormat;  // what the texture stores
};

TextureImage textureImageDecode(const char* bytes, int size);
// Paths as fopen takes them; files that cannot be read, and anything that
// is not a regular file (a FIFO would block the reading), are skipped.
void textureImagePrefetch(const std::vector<std::string>& paths);
// Releases the pixels the way the decoder requires; safe on a failed decode.
void textureImageFree(TextureImage* image);
// 1 channel is grey, 3 RGB, 4 RGBA; any other count has no format (false).
bool textureImageFormat(int components, TexturePixelFormat* format);

}  // namespace KestrumSpace
