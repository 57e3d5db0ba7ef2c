// bench_show_frame.cpp - time per frame of the show's mainloop against a
// frame that only clears and swaps, in the same run, on a 1920x1080 headless
// screen of its own, with the content of data/.
//
//     build/bin/bench_show_frame [SHOW_ROWS]
//
// Each measured frame is mainloop(row) (or the bare clear), glFinish and a
// buffer swap, with the swap interval 0 so that no retrace wait is counted.
// The 600 frames cycle through 30 fixed rows spread evenly over the first
// SHOW_ROWS rows (default 3840, the sound track's 480 beats), after one
// warm-up pass over the same rows (shader compilation happens there).
// The program starts scripts/headless-x around itself.
#include <GL/gl.h>
#include <GL/glut.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_frames.h"
#include "kestrum1.0/Kestrum.h"
#include "platform/swap_interval.h"
#include "test3d/test3d.h"

using KestrumSpace::Kestrum;

constexpr int kFrames = 600;
constexpr int kRows = 30;
constexpr const char* kScreenVariable = "BENCH_SHOW_FRAME_SCREEN";

static void clearOnly(double) { Kestrum::getInstance()->clear(0.0f, 0.0f, 0.0f); }

// Milliseconds of each frame, frame function + glFinish + swap.
static std::vector<double> timeFrames(void (*frame)(double), const std::vector<double>& rows,
                                      int count) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    auto start = Clock::now();
    frame(rows[i % rows.size()]);
    glFinish();
    glutSwapBuffers();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return ms;
}

int main(int argc, char** argv) {
  if (!getenv(kScreenVariable)) benchRestartOnScreen(kScreenVariable, "1920x1080", argc, argv);
  double showRows = argc > 1 ? atof(argv[1]) : 3840.0;

  Kestrum* e = Kestrum::getInstance();
  e->init(argc, argv, mainloop);
  e->initBassSync(SHOW_SOUND_TRACK, SHOW_BPM);
  init();
  swapint_set(0);
  e->setResolution(e->m_width, e->m_height);

  std::vector<double> rows;
  for (int i = 0; i < kRows; ++i) rows.push_back(showRows * i / kRows);
  timeFrames(mainloop, rows, kRows);  // warm-up
  timeFrames(clearOnly, rows, kRows);

  FrameFigures show = summariseFrames(timeFrames(mainloop, rows, kFrames));
  FrameFigures bare = summariseFrames(timeFrames(clearOnly, rows, kFrames));
  printf("show frame at %dx%d, %d frames over rows 0..%g:\n", e->m_width, e->m_height, kFrames,
         showRows);
  printf("  mainloop + glFinish + swap: mean %.2f ms, median %.2f ms, worst %.2f ms\n", show.mean,
         show.median, show.worst);
  printf("  clear + glFinish + swap:    mean %.2f ms, median %.2f ms, worst %.2f ms\n", bare.mean,
         bare.median, bare.worst);
  printf("  ratio (mean): %.2f\n", show.mean / bare.mean);
  fflush(stdout);
  e->close();
}
