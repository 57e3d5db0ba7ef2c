// KestrumBase.h - the engine's ground floor: what every engine class uses
// without the singleton. Fatal errors, the log sink, the wall clock, the GL
// error hook, the data path, the render-state enumerations, the matrix
// reset of screen-space drawing, and the state record the engine shares with
// its classes (render-state cache, window size, render target, shaders).
//
//     kestrumError("Error opening file: %s\n", path);  // prints, exit(1)
//     FILE* f = fopen(dataPath("spiral.glsl").c_str(), "rb");
//     resetMatrices(GL_PROJECTION);  // both identity, projection current
//
// This is the engine's one reporting place: Kestrum::Error, Log, getMs and
// checkGLErrors (Kestrum.h) only hand their arguments on to these.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

namespace KestrumSpace {

// result = source * first factor + destination * second factor
enum BlendMode : unsigned {
  BLEND_OFF = 0,              // source replaces destination
  BLEND_ADD = 1,              // ONE, ONE
  BLEND_INVERT_MULTIPLY = 2,  // ZERO, ONE_MINUS_SRC_COLOR
  BLEND_ALPHA = 3,            // SRC_ALPHA, ONE_MINUS_SRC_ALPHA
  BLEND_EXCLUSION = 4,        // ONE_MINUS_DST_COLOR, ONE_MINUS_SRC_COLOR
  BLEND_MULTIPLY = 5,         // ZERO, SRC_COLOR
  BLEND_ALPHA_ADD = 6         // SRC_ALPHA, ONE
};

enum DepthMode : unsigned {
  DEPTH_OFF = 0,        // test off; function and write mask untouched
  DEPTH_READ = 1,       // LEQUAL test, no writes
  DEPTH_READ_WRITE = 2  // LEQUAL test, writes
};

enum CullMode : unsigned { CULL_OFF = 0, CULL_FRONT = 1, CULL_BACK = 2 };

// The one fatal path: formats printf-style (cut at 8000 bytes), writes
// exactly that text to standard output, exit(1).
[[noreturn]] void kestrumError(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void kestrumErrorV(const char* format, va_list args);
// The log sink: takes progress messages and writes nothing.
void kestrumLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void kestrumLogV(const char* format, va_list args);
// Wall-clock milliseconds since the Unix epoch.
long kestrumGetMs();
// A hook called after a step, with a label naming it; does nothing.
void kestrumCheckGLErrors(const char* where);

// A content file as it is opened: "../data/" + name, relative to the
// resources directory that start-up changes into.
std::string dataPath(const std::string& name);
// The data directory as an absolute path ending in '/', found from the
// running program's own directory whatever the working directory is: for
// paths handed to other programs.
std::string dataDirectory();

// Loads identity into both GL matrices, `current` (GL_PROJECTION or
// GL_MODELVIEW) last, so that it stays the current matrix mode.
void resetMatrices(unsigned current);

class Shader;
class Fbo;

// What the engine's classes share with it: the render-state cache, the window
// size with its letterboxed viewport, the render target now bound and the
// shader registry. The engine (Kestrum.h) is built on this record, so its
// members and operations are the engine's own; textures, render targets,
// shaders and screenshots reach it through kestrumState() alone.
//
//     kestrumState()->setBlendMode(BLEND_ALPHA);   // GL only on a change
//     m_previous = kestrumState()->setCurrentFbo(this);
class KestrumState {
 public:
  BlendMode m_blendMode;  // last mode applied to GL
  DepthMode m_depthMode;
  CullMode m_cullMode;
  int m_width;  // whole window, not the letterboxed viewport
  int m_height;
  std::vector<Shader*> m_shaders;  // every shader built, not owned
  Fbo* m_pCurrentFbo;              // bound render target; null = the window

  KestrumState();

  // Blending, depth testing and face culling change only through these,
  // which skip the GL calls when the mode is already in force.
  void setBlendMode(BlendMode mode);
  void setDepthMode(DepthMode mode);
  void setCullMode(CullMode mode);
  // Stores the window size and sets the 16:9 letterboxed viewport in it.
  void setResolution(int width, int height);
  // Names `fbo` (null: the window) as the bound render target; returns the
  // one named before. Binding it in GL is the caller's part.
  Fbo* setCurrentFbo(Fbo* fbo);
  void addShader(Shader* shader);
};

// The engine's record: Kestrum::getInstance(), made on first use. Defined
// with the engine (Kestrum.cpp), so that the classes below it need only this
// header.
KestrumState* kestrumState();

}  // namespace KestrumSpace
