// main.cpp - the show's program entry: engine, music, set-up, playback.
// The show itself is in test3d.h.
#include "kestrum1.0/Kestrum.h"
#include "test3d/test3d.h"

using KestrumSpace::Kestrum;

int main(int argc, char** argv) {
  prefetchImages();
  Kestrum* e = Kestrum::getInstance();
  e->init(argc, argv, mainloop);
  e->initBassSync(SHOW_SOUND_TRACK, SHOW_BPM);
  init();
  e->startPlaying();
  e->close();  // only if the GLUT loop ever returned
}
