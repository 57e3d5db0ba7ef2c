// capture_frames.cpp - the show into an Fbo on an off-screen context, read
// back top row first. See capture_frames.h.
#include "capture_frames.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "kestrum1.0/Fbo.h"
#include "kestrum1.0/Kestrum.h"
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
  // No alpha channel, like the show's window: destination alpha reads 1.
  g_capture.target = new Fbo(width, height, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE,
                             SAMPLING_NEAREST);
  g_capture.target->bind();
  g_capture.bottomUp.resize((size_t)width * height * 3);
  return true;
}

double capture_row_of_frame(long n, double fps) {
  double rowsPerSecond = (double)SHOW_BPM / 60.0 * 8.0;
  return (double)(float)((double)n / fps * rowsPerSecond);
}

void capture_draw(double row, uint8_t* rgb) {
  Kestrum* e = Kestrum::getInstance();
  e->m_frameCallback(row);
  int w = g_capture.target->m_width, h = g_capture.target->m_height;
  size_t stride = (size_t)w * 3;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, g_capture.bottomUp.data());
  for (int y = 0; y < h; ++y)
    memcpy(rgb + (size_t)y * stride, g_capture.bottomUp.data() + (size_t)(h - 1 - y) * stride,
           stride);
}
