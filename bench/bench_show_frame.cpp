// bench_show_frame.cpp - time per frame of the show's mainloop against a
// frame that only clears and swaps, in the same run, on a 1920x1080 headless
// screen of its own, with the content of data/.
//
//     build/bin/bench_show_frame [SHOW_ROWS [FRAMES]]
//
// Each measured frame is mainloop(row) (or the bare clear), glFinish and a
// buffer swap, with the swap interval 0 so that no retrace wait is counted.
// The drawing up to the glFinish is also given on its own: that is the
// figure to set beside a frame drawn elsewhere (bench/bench_web.py sets the
// web page's beside it, on a screen of the page's size).
// The FRAMES frames (default 300) cycle through 30 fixed rows spread evenly
// over the first SHOW_ROWS rows (default 3840, the sound track's 480 beats),
// after one warm-up pass over the same rows (shader compilation happens
// there). The two kinds of frame alternate in rounds of 30, so that a
// change of the machine's load falls on both alike.
//
// The breakdown draws the same frames layer by layer in mainloop's order,
// with a glFinish after each layer, so that each layer's rasterising is
// timed on its own (the finishes themselves add a little to the total).
// The program starts scripts/headless-x around itself.
#include <GL/gl.h>
#include <GL/glut.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kestrum1.0/Kestrum.h"
#include "bench_figures.h"
#include "own_screen.h"
#include "platform/swap_interval.h"
#include "test3d/test3d.h"

using KestrumSpace::Kestrum;

constexpr int kFrames = 600;
constexpr int kRows = 30;
static void clearOnly(double) { Kestrum::getInstance()->clear(0.0f, 0.0f, 0.0f); }

// Milliseconds of each frame: the frame function + glFinish (drawn), and
// that with the buffer swap (whole).
struct FrameTimes {
  std::vector<double> drawn, whole;
};

static FrameTimes timeFrames(void (*frame)(double), const std::vector<double>& rows, int count) {
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  FrameTimes ms;
  for (int i = 0; i < count; ++i) {
    auto start = Clock::now();
    frame(rows[i % rows.size()]);
    glFinish();
    ms.drawn.push_back(since(start));
    glutSwapBuffers();
    ms.whole.push_back(since(start));
  }
  return ms;
}

static void append(FrameTimes* all, const FrameTimes& more) {
  all->drawn.insert(all->drawn.end(), more.drawn.begin(), more.drawn.end());
  all->whole.insert(all->whole.end(), more.whole.begin(), more.whole.end());
}

// mainloop's layers, each ending in a glFinish; its calls in its order.
struct Layer {
  const char* name;
  void (*draw)(double row);
};

static const Layer kLayers[] = {
    {"clear", [](double) { Kestrum::getInstance()->clear(0.0f, 0.0f, 0.0f); }},
    {"spiral", spiralfx},
    {"confetti", confettifx},
    {"cake", spinthecake},
    {"couple",
     [](double row) {
       dudex(row, 0);
       dudex(row, 1);
     }},
    {"title/end", drawScreens},
    {"strobe", drawStrobe},
    {"fade-out", drawFadeout},
    {"swap", [](double) { glutSwapBuffers(); }},
};
constexpr int kLayerCount = sizeof kLayers / sizeof kLayers[0];

// Mean milliseconds of each layer over `count` frames.
static std::vector<double> timeLayers(const std::vector<double>& rows, int count) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ms(kLayerCount, 0.0);
  for (int i = 0; i < count; ++i) {
    for (int l = 0; l < kLayerCount; ++l) {
      auto start = Clock::now();
      kLayers[l].draw(rows[i % rows.size()]);
      glFinish();
      ms[l] += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
  }
  for (double& m : ms) m /= count;
  return ms;
}

int main(int argc, char** argv) {
  benchOnOwnScreen("bench_show_frame", "1920x1080", argc, argv);
  double showRows = argc > 1 ? atof(argv[1]) : 3840.0;
  int frames = argc > 2 ? atoi(argv[2]) : 300;
  if (frames < kRows) frames = kRows;

  Kestrum* e = Kestrum::getInstance();
  e->init(argc, argv, mainloop);
  e->initBassSync(SHOW_SOUND_TRACK, showTempo());
  init();
  swapint_set(0);
  e->setResolution(e->m_width, e->m_height);

  std::vector<double> rows;
  for (int i = 0; i < kRows; ++i) rows.push_back(showRows * i / kRows);
  timeFrames(mainloop, rows, kRows);  // warm-up
  timeFrames(clearOnly, rows, kRows);

  FrameTimes showMs, bareMs;
  for (int done = 0; done < frames; done += kRows) {
    append(&showMs, timeFrames(mainloop, rows, kRows));
    append(&bareMs, timeFrames(clearOnly, rows, kRows));
  }
  std::vector<double> layers = timeLayers(rows, frames / 2);
  BenchFigures show = benchSummarise(showMs.whole);
  BenchFigures drawn = benchSummarise(showMs.drawn);
  BenchFigures bare = benchSummarise(bareMs.whole);

  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  printf(
      "show frame at %dx%d, %d samples a pixel, %zu frames each over rows 0..%g, load %.1f, "
      "%ld cores:\n",
      e->m_width, e->m_height, samples, showMs.whole.size(), showRows, load[0],
      sysconf(_SC_NPROCESSORS_ONLN));
  printf("  mainloop + glFinish + swap: mean %.2f ms, median %.2f ms, worst %.2f ms\n", show.mean,
         show.median, show.worst);
  printf("  mainloop + glFinish:        mean %.2f ms, median %.2f ms, worst %.2f ms\n", drawn.mean,
         drawn.median, drawn.worst);
  printf("  clear + glFinish + swap:    mean %.2f ms, median %.2f ms, worst %.2f ms\n", bare.mean,
         bare.median, bare.worst);
  printf("  ratio (mean): %.2f\n", show.mean / bare.mean);
  double total = 0;
  for (double m : layers) total += m;
  printf("  by layer, each up to its glFinish (mean over %d frames, total %.2f ms):\n", frames / 2,
         total);
  for (int l = 0; l < kLayerCount; ++l)
    printf("    %-10s %7.2f ms  %5.1f%%  %5.2fx the bare frame\n", kLayers[l].name, layers[l],
           100.0 * layers[l] / total, layers[l] / bare.mean);
  fflush(stdout);
  e->close();
}
