// gl_calls.cpp - interposed GL entry points; each looks the real one up in
// the libraries loaded after the program (RTLD_NEXT) and forwards to it.
#include "gl_calls.h"

#include <GL/gl.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Stands between the program and GL: calls to the wrapped functions land here first. Each wrapper
// finds the real function on its first call, notes the call as text while recording is on, and
// forwards the same arguments. They share one log, which glcalls_start empties and opens and
// glcalls_stop closes and hands over.
struct CallLog {
  bool recording = false;
  Calls calls;
} g_log;

template <typename Fn>
Fn realGl(const char* name) {
  // An ordinary lookup by name could find the wrapper itself, which would then call itself without
  // end.
  void* fn = dlsym(RTLD_NEXT, name);
  if (!fn) {
    fprintf(stderr, "gl_calls: no real %s\n", name);
    abort();
  }
  return (Fn)fn;
}

std::string enumName(GLenum e) {
  // GL gives 0 and 1 several names; GL_ZERO and GL_ONE are the right ones for blend factors, the
  // only wrapped arguments that use them.
  switch (e) {
    case GL_BLEND:
      return "GL_BLEND";
    case GL_DEPTH_TEST:
      return "GL_DEPTH_TEST";
    case GL_CULL_FACE:
      return "GL_CULL_FACE";
    case GL_TEXTURE_2D:
      return "GL_TEXTURE_2D";
    case GL_ZERO:
      return "GL_ZERO";
    case GL_ONE:
      return "GL_ONE";
    case GL_SRC_COLOR:
      return "GL_SRC_COLOR";
    case GL_ONE_MINUS_SRC_COLOR:
      return "GL_ONE_MINUS_SRC_COLOR";
    case GL_SRC_ALPHA:
      return "GL_SRC_ALPHA";
    case GL_ONE_MINUS_SRC_ALPHA:
      return "GL_ONE_MINUS_SRC_ALPHA";
    case GL_ONE_MINUS_DST_COLOR:
      return "GL_ONE_MINUS_DST_COLOR";
    case GL_LEQUAL:
      return "GL_LEQUAL";
    case GL_FRONT:
      return "GL_FRONT";
    case GL_BACK:
      return "GL_BACK";
  }
  // Values without a case are logged as a number, so GL_LESS appears as "0x0201". The longest
  // result, eight digits, fits with room to spare.
  char hex[16];
  snprintf(hex, sizeof hex, "0x%04X", e);
  return hex;
}

void record(const std::string& call) {
  if (g_log.recording) g_log.calls.push_back(call);
}

}  // namespace

void glcalls_start() {
  g_log.calls.clear();
  g_log.recording = true;
}

Calls glcalls_stop() {
  g_log.recording = false;
  // Moving leaves the log's vector in an unspecified state, which is fine because glcalls_start
  // clears it before the next recording.
  return std::move(g_log.calls);
}

extern "C" {

void glEnable(GLenum cap) {
  static auto real = realGl<void (*)(GLenum)>("glEnable");
  record("glEnable(" + enumName(cap) + ")");
  real(cap);
}

void glDisable(GLenum cap) {
  static auto real = realGl<void (*)(GLenum)>("glDisable");
  record("glDisable(" + enumName(cap) + ")");
  real(cap);
}

void glBlendFunc(GLenum src, GLenum dst) {
  static auto real = realGl<void (*)(GLenum, GLenum)>("glBlendFunc");
  record("glBlendFunc(" + enumName(src) + ", " + enumName(dst) + ")");
  real(src, dst);
}

void glDepthFunc(GLenum func) {
  static auto real = realGl<void (*)(GLenum)>("glDepthFunc");
  record("glDepthFunc(" + enumName(func) + ")");
  real(func);
}

void glDepthMask(GLboolean flag) {
  static auto real = realGl<void (*)(GLboolean)>("glDepthMask");
  record(flag ? "glDepthMask(GL_TRUE)" : "glDepthMask(GL_FALSE)");
  real(flag);
}

void glCullFace(GLenum mode) {
  static auto real = realGl<void (*)(GLenum)>("glCullFace");
  record("glCullFace(" + enumName(mode) + ")");
  real(mode);
}

}  // extern "C"
