// web_main.cpp - the show as a program in a web page (built with emscripten
// by tools/web/build; the page is page.js). The page writes the show's files
// into the in-memory file system, decodes its music and calls main when the
// start button is clicked.
//
// As in the native show, the row follows the music and Esc or the music's
// end ends the show; here the last frame then stays on the canvas and the
// page takes over (it fades to black and offers to play again, which calls
// web_play_again). web_draw_row and web_last_row are for the page's tests:
// a still at a given row, and the row the last frame was drawn at;
// web_row_at_seconds gives the page the show's row rule for its clock.
#include <emscripten.h>

#include "kestrum1.0/BassSync.h"
#include "kestrum1.0/Kestrum.h"
#include "platform/glut_window.h"
#include "platform/web_page.h"
#include "test3d/test3d.h"

using namespace KestrumSpace;

namespace {

double s_lastRow = -1.0;
bool s_ended = false;
Tempo s_tempo = SHOW_BPM;  // the show's, from main on

void endShow() {
  if (s_ended) return;
  s_ended = true;
  Kestrum::getInstance()->m_pBassSync->pause();
  webpage_stop_frames();
  webpage_report_end();
}

// After the end nothing more is drawn (a frame already asked for may still
// come): the canvas keeps the last frame.
void frame(double row) {
  if (s_ended) return;
  s_lastRow = row;
  webpage_report_frame(row);
  mainloop(row);
  if (Kestrum::getInstance()->m_pBassSync->isAtEnd()) endShow();
}

void keyboard(unsigned char key, int x, int y) {
  (void)x;
  (void)y;
  if (key == 27) endShow();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_end() { endShow(); }

EMSCRIPTEN_KEEPALIVE void web_play_again() {
  if (!s_ended) return;
  s_ended = false;
  BassSync* music = Kestrum::getInstance()->m_pBassSync;
  music->seek(music->firstRow());
  music->play();
  webpage_resume_frames();
}

// The show's picture at `row`, whether it plays or has ended.
EMSCRIPTEN_KEEPALIVE void web_draw_row(double row) { mainloop(row); }

EMSCRIPTEN_KEEPALIVE double web_last_row() { return s_lastRow; }

// The row `seconds` into the music, at the show's tempo.
EMSCRIPTEN_KEEPALIVE double web_row_at_seconds(double seconds) {
  return rowAtMusicSeconds(seconds, s_tempo);
}

}  // extern "C"

int main(int argc, char** argv) {
  Kestrum* e = Kestrum::getInstance();
  // The music's end holds the last row; endShow hands over to the page.
  e->m_endOfMusic = END_OF_MUSIC_HOLD;
  e->init(argc, argv, frame);
  glutwin_set_callbacks(kestrumGlutMainLoopCallback, kestrumGlutResizeCallback, keyboard);
  s_tempo = showTempo();
  e->initBassSync(SHOW_SOUND_TRACK, s_tempo);
  init();
  e->startPlaying();
}
