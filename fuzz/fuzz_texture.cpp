// Fuzzes texture decoding: any bytes as an image file, decoded the way
// Texture does, then the pixel buffer's first and last bytes read (the
// upload reads all of it) and the pixel format chosen.
//
// Images whose header claims more than 16 MiB of pixels are skipped: a few
// bytes can claim a gigabyte of zeros, which only slows the run down.
#include <climits>
#include <cstdint>
#include <cstdlib>

#include <stb/stb_image.h>

#include "kestrum1.0/TextureImage.h"

using namespace KestrumSpace;

static const size_t MAX_PIXEL_BYTES = (size_t)1 << 24;

volatile uint8_t fuzzSink;  // keeps the pixel reads from being dropped

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  int width, height, components;
  if (stbi_info_from_memory(data, (int)size, &width, &height, &components) &&
      (size_t)width * height * components > MAX_PIXEL_BYTES)
    return 0;

  TextureImage image = textureImageDecode(reinterpret_cast<const char*>(data), (int)size);
  if (image.pixels) {
    if (image.width < 0 || image.height < 0) abort();
    if (image.components < 1 || image.components > 4) abort();
    size_t bytes = (size_t)image.width * image.height * image.components;
    if (bytes > 0) fuzzSink = image.pixels[0] + image.pixels[bytes - 1];
    TexturePixelFormat format;
    bool known = textureImageFormat(image.components, &format);
    if (known == (image.components == 2)) abort();
  }
  textureImageFree(&image);
  return 0;
}
