// bench_editor_frame.cpp - what the preview's track editor adds to a frame:
// a frame that clears, draws the editor over it with every one of the
// show's tracks open, and swaps, against the same frame without the editor,
// in the same run, into an 8400x1240 off-screen target: wide enough that all
// 58 track columns and at least 64 rows are drawn. It runs on a headless
// screen of its own (for GLUT's context).
//
//     build/bin/bench_editor_frame
//
// The editor follows a playing row that moves on by 0.7 rows a frame, so
// that its cells change as in playback. Frames with and without the editor
// alternate; each is timed from a finished pipeline to glFinish and a
// buffer swap (swap interval 0). Also shown: the editor's own call
// alone (building and submitting its draw lists, before the GL work ends).
// The goal: the editor adds at most 2 ms to a frame.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glut.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "editor.h"
#include "editor_state.h"
#include "kestrum1.0/BassSync.h"
#include "bench_figures.h"
#include "own_screen.h"
#include "kestrum1.0/Kestrum.h"
#include "platform/swap_interval.h"
#include "test3d/test3d.h"

using KestrumSpace::Kestrum;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 300;
constexpr int kWidth = 8400, kHeight = 1240;

static double g_row = 1024.0;
static double benchRow() { return g_row; }
static void benchSeek(double) {}
static bool benchPaused() { return false; }

// Milliseconds of one frame; with the editor, its call alone in `call`.
static double timeFrame(bool withEditor, double* call) {
  glFinish();  // nothing of the frame before is counted
  auto start = Clock::now();
  Kestrum::getInstance()->clear(0.1f, 0.1f, 0.1f);
  if (withEditor) {
    auto begin = Clock::now();
    editor_frame_sized(g_row, kWidth, kHeight);
    *call = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  }
  glFinish();
  glutSwapBuffers();  // of the window, as a frame of the player ends
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Frames with and without the editor in turn, so that both see the same
// load of the machine.
static void timeFrames(std::vector<double>* bare, std::vector<double>* with,
                       std::vector<double>* calls) {
  for (int i = 0; i < kFrames; ++i) {
    g_row += 0.7;
    double call = 0.0;
    bare->push_back(timeFrame(false, &call));
    with->push_back(timeFrame(true, &call));
    calls->push_back(call);
  }
}

int main(int argc, char** argv) {
  benchOnOwnScreen("bench_editor_frame", "1280x720", argc, argv);
  Kestrum* e = Kestrum::getInstance();
  e->init(argc, argv, mainloop);
  const KestrumSpace::Tempo tempo = showTempo();
  e->initBassSync(SHOW_SOUND_TRACK, tempo);
  init();  // reads all of the show's tracks
  swapint_set(0);
  // The wide target everything is drawn into.
  GLuint target, colour;
  glGenFramebuffers(1, &target);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    fprintf(stderr, "bench_editor_frame: no %dx%d target\n", kWidth, kHeight);
    return 1;
  }
  glViewport(0, 0, kWidth, kHeight);

  // No music path: the loudness beside the rows is left out of the figure.
  editor_init(e->m_pBassSync->getSyncDevice(),
              {benchRow, benchSeek, benchPaused, KestrumSpace::rowsPerSecond(tempo.bpm), "",
               nullptr, tempo.downbeat});
  g_editor.editor->key({TrackEditorKey::Tab});  // shown, every group open
  std::vector<double> bare, with, calls;
  timeFrames(&bare, &with, &calls);  // warm-up
  bare.clear(), with.clear(), calls.clear();
  timeFrames(&bare, &with, &calls);
  std::vector<double> added;
  for (size_t i = 0; i < bare.size(); ++i) added.push_back(with[i] - bare[i]);
  BenchFigures b = benchSummarise(bare), w = benchSummarise(with), c = benchSummarise(calls),
               a = benchSummarise(added);
  const EditorLayout& l = g_editor.layout;
  printf("track editor at %dx%d: %d of %zu tracks in columns, %d rows, %d frames\n", kWidth,
         kHeight, l.columnCount(), g_editor.editor->names().size(),
         (int)((l.gridBottom - l.gridY) / l.lineHeight), kFrames);
  printf("  clear + editor + glFinish + swap: mean %.2f ms, median %.2f ms, worst %.2f ms\n",
         w.mean, w.median, w.worst);
  printf("  clear + glFinish + swap:          mean %.2f ms, median %.2f ms, worst %.2f ms\n",
         b.mean, b.median, b.worst);
  printf("  editor call alone:                mean %.2f ms, median %.2f ms, worst %.2f ms\n",
         c.mean, c.median, c.worst);
  printf("  the editor adds (median of the pairs): %.2f ms a frame (goal: at most 2 ms)\n",
         a.median);
  fflush(stdout);
  e->close();
}
