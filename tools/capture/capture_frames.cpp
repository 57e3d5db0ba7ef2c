// capture_frames.cpp - the show into an Fbo on an off-screen context, read
// back top row first. See capture_frames.h.
#include "capture_frames.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "kestrum1.0/Fbo.h"
#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/Rows.h"
#include "platform/gl_offscreen.h"
#include "test3d/test3d.h"

using namespace KestrumSpace;

namespace {

struct CaptureState {
  Fbo* target = nullptr;
  std::vector<uint8_t> bottomUp;  // glReadPixels' order
};
CaptureState g_capture;

}  // namespace

bool capture_open(int width, int height, const char** why) {
  // The context only carries GL; the picture goes into the Fbo.
  if (!gloff_create(16, 16, why)) return false;
  Kestrum* e = Kestrum::getInstance();
  e->initOffscreen(mainloop, width, height);
  e->initBassSync(SHOW_SOUND_TRACK, SHOW_BPM);
  init();
  // RGBA8 because GL hands it back fastest, as BGRA; no blend mode of the
  // engine reads destination alpha, so the picture is the window's.
  g_capture.target = new Fbo(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, SAMPLING_NEAREST);
  g_capture.target->bind();
  g_capture.bottomUp.resize((size_t)width * height * 4);
  return true;
}

double capture_row_of_frame(long n, double fps) {
  return rowAtSeconds((double)n / fps, rowsPerSecond(SHOW_BPM));
}

void capture_draw(double row, uint8_t* bgrx) {
  Kestrum* e = Kestrum::getInstance();
  e->frame(row);
  int w = g_capture.target->m_width, h = g_capture.target->m_height;
  size_t stride = (size_t)w * 4;
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, g_capture.bottomUp.data());
  for (int y = 0; y < h; ++y)
    memcpy(bgrx + (size_t)y * stride, g_capture.bottomUp.data() + (size_t)(h - 1 - y) * stride,
           stride);
}
