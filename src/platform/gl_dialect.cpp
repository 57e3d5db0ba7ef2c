// gl_dialect.cpp - the desktop's OpenGL takes the shader files and any
// texture as they are. See gl_dialect.h.
#include "platform/gl_dialect.h"

std::string gldialect_shader_source(const std::string& source, bool fragment) {
  (void)fragment;
  return source;
}

bool gldialect_npot_mipmaps() { return true; }
