// gl_dialect.h - what differs between the GLs the engine draws with: the
// desktop's OpenGL 2 and the browser's WebGL 1 under emscripten's emulation
// of the fixed-function pipeline.
//
//     std::string text = gldialect_shader_source(source, fragment);
//     glShaderSource(shader, 1, ...text...);
//     if (!gldialect_npot_mipmaps()) ...scale the image to powers of two...
//
// The desktop's files (gl_dialect.cpp) change nothing; the browser's
// (web_gl_dialect.cpp) rewrite the shader files' GLSL 1.20 into GLSL ES 1.00.
#pragma once

#include <string>

// The source of one stage as this platform's GL compiles it; `fragment`
// tells the fragment stage from the vertex stage.
std::string gldialect_shader_source(const std::string& source, bool fragment);
// Whether a texture whose sides are not powers of two can have mipmaps and
// repeat (WebGL 1 samples such a texture as black).
bool gldialect_npot_mipmaps();
