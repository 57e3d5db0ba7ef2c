// frame_demo - the engine run end to end with a frame function of its own:
// a clear and a quad, under a sound track from the data directory.
//
//     frame_demo TRACK.mp3 [LOG]
//
// Plays "../data/TRACK.mp3" (from the executable's directory) at 175 beats
// per minute and draws a grey quad over the letterboxed viewport each frame
// until the music ends or Esc is pressed. With LOG, each frame appends one
// line: "frame N row R quit Q viewport X Y W H window W H", where Q is the
// quit flag as the frame function finds it (set by the music's end during
// this frame, never by Esc, which stops the loop before the next frame).
#include <GL/gl.h>

#include <cstdio>

#include "kestrum1.0/BassSync.h"
#include "kestrum1.0/Kestrum.h"

using namespace KestrumSpace;

static FILE* g_log;

static void logFrame(double row) {
  static int frame = 0;
  Kestrum* e = Kestrum::getInstance();
  GLint v[4];
  glGetIntegerv(GL_VIEWPORT, v);
  fprintf(g_log, "frame %d row %.9g quit %d viewport %d %d %d %d window %d %d\n", frame++, row,
          e->m_quit ? 1 : 0, v[0], v[1], v[2], v[3], e->m_width, e->m_height);
  fflush(g_log);
}

static void frame(double row) {
  if (g_log) logFrame(row);
  Kestrum* e = Kestrum::getInstance();
  e->clear(0.0f, 0.0f, 0.0f);
  glColor3f(0.25f, 0.25f, 0.25f);
  e->quad2D(BLEND_ADD);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    printf("usage: frame_demo TRACK.mp3 [LOG]\n");
    return 2;
  }
  if (argc > 2 && !(g_log = fopen(argv[2], "w"))) {
    printf("cannot write %s\n", argv[2]);
    return 2;
  }
  Kestrum* e = Kestrum::getInstance();
  e->init(argc, argv, frame);
  e->initBassSync(argv[1], 175);
  e->startPlaying();
  e->close();
}
