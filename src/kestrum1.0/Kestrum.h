// Kestrum.h - the engine singleton: window, frame loop, render state.
//
// One Kestrum object per process, reached through Kestrum::getInstance().
// A program drives it in this order:
//
//     Kestrum* e = Kestrum::getInstance();
//     e->init(argc, argv, frame);              // window, callbacks, state
//     e->initBassSync("song.mp3", 175);        // music driver
//     ...load textures, shaders, models...
//     e->startPlaying();                       // never returns
//
// init opens the full screen through the platform's GLUT window
// (platform/glut_window.h): GLUT game mode at the screen's size or, where
// the X server cannot switch modes (Xvfb, VNC), a borderless window of that
// size. Where no window can be had at all it exits with status 1 and one
// line on standard error.
//
// From then on frame(row) is called once per displayed frame with the music
// position in rows. Esc or the end of the music ends the process with
// status 0 at the start of the next frame: the music driver reports the end,
// the frame loop decides. A player that sets m_endOfMusic to
// END_OF_MUSIC_HOLD keeps the last row on screen instead.
//
// Blending, depth testing and face culling are changed only through
// setBlendMode / setDepthMode / setCullMode, which skip the GL calls when the
// requested mode is already in force. clear() starts a frame and resets them.
//
// Error() is the one fatal path: prints the formatted text as is, exit(1).
// It, Log, getMs and checkGLErrors hand on to the ground floor's reporting
// (KestrumBase.h, with the render-state enumerations), which is all there is.
#pragma once

#include <cstdarg>
#include <string>

#include "kestrum1.0/KestrumBase.h"
#include "kestrum1.0/Rows.h"

namespace KestrumSpace {

class BassSync;

// What the frame loop does when the music has played to its end.
enum EndOfMusic : unsigned {
  END_OF_MUSIC_QUIT = 0,  // the show: that frame is drawn, the next display exits
  END_OF_MUSIC_HOLD = 1   // a player: the music pauses there, the picture holds
};

// The render-state cache (m_blendMode, m_depthMode, m_cullMode and their
// setters), the window size (m_width, m_height, setResolution), the bound
// render target (m_pCurrentFbo) and the shader registry (m_shaders,
// addShader) are the engine's through KestrumState (KestrumBase.h).
class Kestrum : public KestrumState {
 public:
  void (*m_frameCallback)(double row);
  BassSync* m_pBassSync;    // owned
  bool m_quit;              // the next display callback shuts down
  EndOfMusic m_endOfMusic;  // END_OF_MUSIC_QUIT unless a player says otherwise

  static Kestrum* m_pInstance;

  Kestrum();
  static Kestrum* getInstance();

  void init(int argc, char** argv, void (*frameFunction)(double));
  // The same start-up in an ordinary resizable window (letterboxed like the
  // full screen), for a player; everything else is as after init.
  void initWindowed(int argc, char** argv, void (*frameFunction)(double), int width, int height,
                    const char* title);
  // Start-up without GLUT or a window, on a GL context the caller has made
  // current (platform/gl_offscreen.h), for drawing into an Fbo: resources
  // directory, frame function, width x height as the window size, default
  // render state. No callbacks run; the caller draws each frame itself.
  void initOffscreen(void (*frameFunction)(double), int width, int height);
  // `silent`: the music plays on the audio layer's silent output, with the
  // timing it has when heard.
  void initBassSync(std::string trackFile, Tempo tempo, bool silent = false);
  void startPlaying();  // returns only if the GLUT loop ever does
  // One frame at `row`: the frame function, then glFlush. The frame loop
  // calls it once per displayed frame; a program drawing off-screen calls it
  // itself and reads the picture back.
  void frame(double row);
  // The frame loop's step, the GLUT display callback: quit if asked, the
  // music's row (its end handled as m_endOfMusic says), frame(row), swap,
  // post the next redisplay, let the music driver update.
  void displayFrame();
  [[noreturn]] void close();

  // The ground floor's reporting (KestrumBase.h) under the engine's name.
  [[noreturn]] static void Error(const char* format, ...) __attribute__((format(printf, 1, 2))) {
    va_list args;
    va_start(args, format);
    kestrumErrorV(format, args);
  }
  static void Log(const char* format, ...) __attribute__((format(printf, 1, 2))) {
    va_list args;
    va_start(args, format);
    kestrumLogV(format, args);
    va_end(args);
  }
  static long getMs() { return kestrumGetMs(); }
  static void checkGLErrors(const char* where) { kestrumCheckGLErrors(where); }

  void clear(float r, float g, float b);
  void quad2D(BlendMode mode);
  void drawElements(unsigned primitive, float* vertices, float* normals, float* texCoords,
                    float* colors, unsigned* indices, unsigned count);

  // Rebuilds, in registration order, every shader of m_shaders whose file
  // changed on disk.
  void reloadShaders();
  // reloadShaders for a player: a shader whose new file does not build keeps
  // its running program. Returns the messages of every shader whose file, as
  // it stands on disk, does not build ("" when all run their files).
  std::string reloadShadersKeepingBroken();

 private:
  // The music's row for a frame; at the music's end it sets m_quit or holds,
  // as m_endOfMusic says.
  double musicRow();
};

// GLUT callbacks registered by init.
void kestrumGlutMainLoopCallback();
void kestrumGlutResizeCallback(int width, int height);
void kestrumGlutKeyboardCallback(unsigned char key, int x, int y);

// Draws text in white with the 8x13 bitmap font at (x, y) in normalised
// device coordinates; leaves both matrices identity, modelview current.
void glutRenderBitmapString(float x, float y, char* text);

}  // namespace KestrumSpace
