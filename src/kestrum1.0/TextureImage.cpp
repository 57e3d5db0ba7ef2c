// TextureImage.cpp - image decoding with stb_image and the pixel-format table.
// See TextureImage.h for use. stb_image is compiled here, from Debian's
// header, so that a fuzzing build instruments the decoder too.
#include "kestrum1.0/TextureImage.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "platform/input_file.h"

namespace {

// Without a bound a file of a few bytes whose header claims gigabytes makes
// the decoder reserve them. The bound lets through the largest texture GL
// implementations take, 16384 x 16384 RGBA, whose largest block is the PNG
// rows with a filter byte each: (16384 x 4 + 1) x 16384 bytes.
const size_t MAX_TEXTURE_SIDE = 16384;
const size_t MAX_DECODE_BLOCK = (MAX_TEXTURE_SIDE * 4 + 1) * MAX_TEXTURE_SIDE;

void* decodeMalloc(size_t size) { return size > MAX_DECODE_BLOCK ? nullptr : malloc(size); }

void* decodeRealloc(void* block, size_t size) {
  return size > MAX_DECODE_BLOCK ? nullptr : realloc(block, size);
}

}  // namespace

// Only the decoders that hold up against hostile files under the address and
// undefined-behaviour sanitizers. In this stb_image version the JPEG decoder
// writes past its Huffman tables on a table of more than 256 codes, the GIF
// decoder allocates and clears whatever canvas size a header claims, and the
// PNM decoder overflows an int on long numbers.
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_MALLOC(size) decodeMalloc(size)
#define STBI_REALLOC(block, size) decodeRealloc(block, size)
#define STBI_FREE(block) free(block)
#define STB_IMAGE_IMPLEMENTATION
// stb_image copies zero bytes from or to a null pointer on empty chunks:
// harmless, but flagged by the sanitizer, so that one check is off inside it.
#ifdef __clang__
#pragma clang attribute push(__attribute__((no_sanitize("nonnull-attribute"))), apply_to = function)
#endif
#include <stb/stb_image.h>
#ifdef __clang__
#pragma clang attribute pop
#endif

namespace KestrumSpace {

namespace {

struct Prefetched {
  std::string bytes;  // the file as read
  TextureImage image;
  bool taken;
};

// The images decoded ahead, in the order asked for; each ready when its
// future is.
struct PrefetchRecord {
  std::vector<std::shared_future<std::shared_ptr<Prefetched>>> images;
};
PrefetchRecord g_prefetch;

TextureImage decode(const char* bytes, int size) {
  TextureImage image = {nullptr, 0, 0, 0, false};
  // A header of a few bytes can claim gigabytes of pixels: read it first.
  const stbi_uc* header = reinterpret_cast<const stbi_uc*>(bytes);
  if (stbi_info_from_memory(header, size, &image.width, &image.height, &image.components) &&
      (long)image.width * image.height > TEXTURE_MAX_PIXELS) {
    image.tooLarge = true;
    return image;
  }
  // 0 asks for the image's own number of channels.
  image.pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes), size, &image.width,
                                       &image.height, &image.components, 0);
  return image;
}

std::shared_ptr<Prefetched> readAndDecode(const std::string& path) {
  auto done = std::make_shared<Prefetched>();
  done->taken = false;
  done->image = {nullptr, 0, 0, 0, false};
  int error;
  if (!input_read_regular_file(path, &done->bytes, &error)) return done;
  done->image = decode(done->bytes.data(), (int)done->bytes.size());
  return done;
}

// The prefetched image of exactly these bytes, waiting for it if need be.
bool takePrefetched(const char* bytes, int size, TextureImage* image) {
  for (auto& entry : g_prefetch.images) {
    const std::shared_ptr<Prefetched>& p = entry.get();
    if (p->taken || !p->image.pixels || p->bytes.size() != (size_t)size ||
        memcmp(p->bytes.data(), bytes, (size_t)size) != 0)
      continue;
    p->taken = true;
    *image = p->image;
    p->bytes.clear();
    p->bytes.shrink_to_fit();
    return true;
  }
  return false;
}

}  // namespace

void textureImagePrefetch(const std::vector<std::string>& paths) {
  std::vector<std::promise<std::shared_ptr<Prefetched>>> promises(paths.size());
  for (auto& promise : promises) g_prefetch.images.push_back(promise.get_future().share());
  std::thread([paths, promises = std::move(promises)]() mutable {
    for (size_t i = 0; i < paths.size(); ++i) promises[i].set_value(readAndDecode(paths[i]));
  }).detach();
}

TextureImage textureImageDecode(const char* bytes, int size) {
  TextureImage image = {nullptr, 0, 0, 0, false};
  if (takePrefetched(bytes, size, &image)) return image;
  return decode(bytes, size);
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
