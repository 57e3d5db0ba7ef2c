// Fuzzes the shader-file split: any bytes as a shader file. Checks that the
// vertex text is the file's text before the first marker and that the
// fragment text is exactly the rest after it.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kestrum1.0/ShaderFile.h"

using KestrumSpace::SHADER_FILE_MARKER;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  std::string vertex, fragment;
  bool split = KestrumSpace::shaderFileSplit(bytes, (int)size, &vertex, &fragment);
  std::string text(bytes, size);  // all of it: a NUL ends nothing
  size_t marker = text.find(SHADER_FILE_MARKER);
  if (split != (marker != std::string::npos)) abort();
  if (!split) return 0;
  if (vertex != text.substr(0, marker)) abort();
  if (fragment != text.substr(marker + strlen(SHADER_FILE_MARKER))) abort();
  return 0;
}
