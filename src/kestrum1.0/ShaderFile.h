// ShaderFile.h - the shader file format: both stages in one text, split at a
// marker line. Pure text handling, no GL, so it can be tested and fuzzed on
// its own; Shader::load uses it.
//
//     std::string vertex, fragment;
//     if (!shaderFileSplit(file->m_data, file->m_size, &vertex, &fragment))
//       ...the marker is missing...
//
// The vertex source is everything before the first marker. The fragment
// source is everything after that marker's 25 characters, so it starts with
// whatever follows the marker on its line (as a rule the line feed); a second
// marker stays in the fragment text, where GLSL reads it as a comment.
#pragma once

#include <string>

namespace KestrumSpace {

extern const char* const SHADER_FILE_MARKER;  // "//____FRAGMENT_SHADER____"

// Splits size bytes of text at the first marker, searched in all of them
// (a NUL byte ends nothing). Returns false, leaving both outputs untouched,
// when there is no marker.
bool shaderFileSplit(const char* text, int size, std::string* vertex, std::string* fragment);

}  // namespace KestrumSpace
