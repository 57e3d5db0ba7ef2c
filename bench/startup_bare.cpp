// startup_bare.cpp - bench_startup's baseline: the engine's start-up (the
// full-screen window, vertical sync, default state) and one cleared frame,
// with no music and no content, on the same allocator as the show (linked
// in: platform_malloc_pages).
#include <GL/glut.h>

#include "kestrum1.0/Kestrum.h"

using KestrumSpace::Kestrum;

int main(int argc, char** argv) {
  Kestrum* e = Kestrum::getInstance();
  e->init(argc, argv, nullptr);
  e->clear(0.0f, 0.0f, 0.0f);
  glFlush();
  glutSwapBuffers();
  return 0;
}
