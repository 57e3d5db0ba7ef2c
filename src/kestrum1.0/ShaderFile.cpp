// ShaderFile.cpp - splitting a shader file into its two stages.
// See ShaderFile.h for the format.
#include "kestrum1.0/ShaderFile.h"

#include <cstring>

namespace KestrumSpace {

const char* const SHADER_FILE_MARKER = "//____FRAGMENT_SHADER____";

bool shaderFileSplit(const char* text, int size, std::string* vertex,
                     std::string* fragment) {
  // The file's bytes carry no terminating NUL; work on a terminated copy.
  std::string copy(text, size);
  const char* start = copy.c_str();
  const char* marker = strstr(start, SHADER_FILE_MARKER);
  if (!marker) return false;
  vertex->assign(start, marker - start);
  fragment->assign(marker + strlen(SHADER_FILE_MARKER));
  return true;
}

}  // namespace KestrumSpace
