// web_gl_dialect.cpp - the browser's GL: WebGL 1 under emscripten's
// emulation of the fixed-function pipeline (-sLEGACY_GL_EMULATION). See
// gl_dialect.h.
//
// The shader files are GLSL 1.20. The emulation rewrites the built-in
// matrices and attributes itself; what is left for this file: GLSL ES 1.00
// takes no "#version 120", wants a float precision in the fragment stage,
// has fwidth only through an extension, and the emulation knows no
// gl_NormalMatrix (the modelview's upper 3x3 stands in: the show scales
// uniformly, and its shaders normalise the normal).
#include "platform/gl_dialect.h"

#include <sstream>

namespace {

const char kNormalMatrix[] = "gl_NormalMatrix";
const char kModelViewUpper3x3[] =
    "mat3(gl_ModelViewMatrix[0].xyz, gl_ModelViewMatrix[1].xyz, gl_ModelViewMatrix[2].xyz)";

std::string withoutVersionLines(const std::string& source) {
  std::istringstream lines(source);
  std::string line, out;
  while (std::getline(lines, line))
    out += line.rfind("#version", 0) == 0 ? "\n" : line + "\n";  // keeps line numbers
  return out;
}

void replaceAll(std::string* text, const std::string& what, const std::string& with) {
  for (size_t at = text->find(what); at != std::string::npos;
       at = text->find(what, at + with.size()))
    text->replace(at, what.size(), with);
}

}  // namespace

std::string gldialect_shader_source(const std::string& source, bool fragment) {
  std::string text = withoutVersionLines(source);
  replaceAll(&text, kNormalMatrix, kModelViewUpper3x3);
  if (fragment)
    text = "#extension GL_OES_standard_derivatives : enable\nprecision highp float;\n" + text;
  return text;
}

bool gldialect_npot_mipmaps() { return false; }
