// TextureImage.cpp - image decoding with stb_image and the pixel-format table.
// See TextureImage.h for use. stb_image is compiled here, from Debian's
// header, so that a fuzzing build instruments the decoder too.
#include "kestrum1.0/TextureImage.h"

#include <GL/gl.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace KestrumSpace {

TextureImage textureImageDecode(const char* bytes, int size) {
  TextureImage image = {nullptr, 0, 0, 0};
  // 0 asks for the image's own number of channels.
  image.pixels = stbi_load_from_memory(
      reinterpret_cast<const stbi_uc*>(bytes), size, &image.width,
      &image.height, &image.components, 0);
  return image;
}

void textureImageFree(TextureImage* image) {
  stbi_image_free(image->pixels);
  image->pixels = nullptr;
}

bool textureImageFormat(int components, TexturePixelFormat* format) {
  switch (components) {
    case 1:
      *format = {GL_LUMINANCE, GL_RGB};
      return true;
    case 3:
      *format = {GL_RGB, GL_RGB};
      return true;
    case 4:
      *format = {GL_RGBA, GL_RGBA};
      return true;
    default:
      return false;
  }
}

}  // namespace KestrumSpace
