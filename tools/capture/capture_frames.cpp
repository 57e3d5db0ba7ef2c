// capture_frames.cpp - the show into a framebuffer of its own on an
// off-screen context, read back top row first through pixel buffers. See
// capture_frames.h.
#include "capture_frames.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <future>

#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/Rows.h"
#include "platform/gl_offscreen.h"
#include "test3d/show_tempo.h"
#include "test3d/test3d.h"

using namespace KestrumSpace;

namespace {

constexpr int kSamples = 4;  // per pixel, when antialiased

struct CaptureState {
  int width = 0, height = 0;
  GLuint drawTarget = 0;        // where the show draws; multisampled when antialiased
  GLuint readTarget = 0;        // the resolved picture; drawTarget when not antialiased
  GLuint pixelBuffers[2] = {};  // read-back of two frames in flight
};
CaptureState g_capture;
// The show's tempo, read by capture_open; the built-in show's before.
Tempo g_tempo = showDefaultTempo();

// A framebuffer of RGBA8 colour (no blend mode of the engine reads
// destination alpha, so the picture is the window's) and, if asked, a
// 24-bit depth buffer; 0 if the driver cannot make it complete.
GLuint makeTarget(int samples, bool depth) {
  GLuint target = 0, colour = 0, depthBuffer = 0;
  glGenFramebuffers(1, &target);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, g_capture.width,
                                   g_capture.height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  if (depth) {
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24,
                                     g_capture.width, g_capture.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE ? target : 0;
}

bool hasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i)
    if (strcmp((const char*)glGetStringi(GL_EXTENSIONS, i), name) == 0) return true;
  return false;
}

size_t frameBytes() { return (size_t)g_capture.width * g_capture.height * CAPTURE_PIXEL_BYTES; }

// Draws the frame, resolves it and starts reading it into `pixelBuffer`.
void drawAndRead(double row, GLuint pixelBuffer) {
  glBindFramebuffer(GL_FRAMEBUFFER, g_capture.drawTarget);
  glViewport(0, 0, g_capture.width, g_capture.height);
  Kestrum::getInstance()->frame(row);
  if (g_capture.readTarget != g_capture.drawTarget) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g_capture.readTarget);
    glBlitFramebuffer(0, 0, g_capture.width, g_capture.height, 0, 0, g_capture.width,
                      g_capture.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g_capture.readTarget);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pixelBuffer);
  glReadPixels(0, 0, g_capture.width, g_capture.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

const uint8_t* mapPixels(GLuint pixelBuffer) {
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pixelBuffer);
  return (const uint8_t*)glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
}

void unmapPixels(GLuint pixelBuffer) {
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pixelBuffer);
  glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

}  // namespace

bool capture_open(int width, int height, bool antialias, const char** why) {
  prefetchImages();  // decoded on another core while GL starts
  // The context only carries GL; the picture goes into the targets.
  if (!gloff_create(16, 16, why)) return false;
  // Top row first straight from GL, with no copy to turn the picture over.
  if (!hasExtension("GL_MESA_pack_invert")) {
    *why = "no GL_MESA_pack_invert";
    return false;
  }
  Kestrum* e = Kestrum::getInstance();
  e->initOffscreen(mainloop, width, height);
  g_tempo = showTempo();
  e->initBassSync(SHOW_SOUND_TRACK, g_tempo);
  init();
  g_capture.width = width;
  g_capture.height = height;
  g_capture.drawTarget = makeTarget(antialias ? kSamples : 0, true);
  g_capture.readTarget = antialias ? makeTarget(0, false) : g_capture.drawTarget;
  if (!g_capture.drawTarget || !g_capture.readTarget) {
    *why = antialias ? "no multisampled framebuffer (try --no-antialias)" : "no framebuffer";
    return false;
  }
  glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
  glGenBuffers(2, g_capture.pixelBuffers);
  for (GLuint buffer : g_capture.pixelBuffers) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, (GLsizeiptr)frameBytes(), nullptr, GL_STREAM_READ);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  return true;
}

double capture_row_of_frame(long n, double fps) {
  return rowAtMusicSeconds((double)n / fps, g_tempo);
}

void capture_draw(double row, uint8_t* bgrx) {
  GLuint buffer = g_capture.pixelBuffers[0];
  drawAndRead(row, buffer);
  memcpy(bgrx, mapPixels(buffer), frameBytes());
  unmapPixels(buffer);
}

long capture_stream(long count, const std::function<double(long)>& rowOf,
                    const std::function<bool(const uint8_t* bgrx)>& take) {
  long taken = 0;
  std::future<bool> taking;  // the frame before, mapped and handed out
  for (long i = 0; i < count; ++i) {
    GLuint buffer = g_capture.pixelBuffers[i % 2];
    drawAndRead(rowOf(i), buffer);
    if (taking.valid()) {
      bool more = taking.get();
      unmapPixels(g_capture.pixelBuffers[(i - 1) % 2]);
      if (!more) return taken;
      ++taken;
    }
    taking = std::async(std::launch::async, take, mapPixels(buffer));
  }
  if (taking.valid()) {
    if (taking.get()) ++taken;
    unmapPixels(g_capture.pixelBuffers[(count - 1) % 2]);
  }
  return taken;
}
