// ShaderFile.cpp - splitting a shader file into its two stages.
// See ShaderFile.h for the format.
#include "kestrum1.0/ShaderFile.h"

#include <cstring>

namespace KestrumSpace {

const char* const SHADER_FILE_MARKER = "//____FRAGMENT_SHADER____";

bool shaderFileSplit(const char* text, int size, std::string* vertex, std::string* fragment) {
  // The whole buffer, NULs included: GL gets exact lengths, so its compiler
  // sees (and reports) every byte of both stages.
  std::string file(text, size);
  size_t marker = file.find(SHADER_FILE_MARKER);
  if (marker == std::string::npos) return false;
  vertex->assign(file, 0, marker);
  fragment->assign(file, marker + strlen(SHADER_FILE_MARKER), std::string::npos);
  return true;
}

}  // namespace KestrumSpace
