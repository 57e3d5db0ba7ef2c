// main.cpp - preview: the show in a window for its authors, with pause,
// seeking, a status line and live reloading of shaders and track files.
// Run "preview --help" for the keys and options.
#include <GL/gl.h>
#include <GL/glut.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cli_screen.h"
#include "editor.h"
#include "kestrum1.0/BassSync.h"
#include "kestrum1.0/FrameRate.h"
#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/Rows.h"
#include "platform/input_file.h"
#include "shader_lines.h"
#include "test3d/show_folder.h"
#include "test3d/show_tempo.h"
#include "test3d/test3d.h"
#include "track_reload.h"

using namespace KestrumSpace;

namespace {

const char kUsage[] =
    "usage: preview [--show DIR] [--row ROW | --time SECONDS] [--size WxH] [--paused]\n"
    "\n"
    "Plays the show with its music in a resizable window (letterboxed to 16:9,\n"
    "as on the full screen), for the people who make it.\n"
    "\n"
    "  --show DIR      the show in the show folder DIR (its content in DIR/data),\n"
    "                  which the track editor edits (default: the built-in show)\n"
    "  --row ROW       start at this row (8 rows a beat at the show's tempo:\n"
    "                  175 beats a minute for the built-in show, a show\n"
    "                  folder's own in DIR/data/tempo.txt)\n"
    "  --time SECONDS  start this far into the music\n"
    "  --size WxH      window size, each side from 16, no larger than the\n"
    "                  screen (default 1280x720, smaller on a smaller screen)\n"
    "  --paused        start paused\n" CLI_USAGE_CONVENTION
    "\n"
    "Keys:\n"
    "  Space           pause / resume picture and music together\n"
    "  Left, Right     seek one beat (8 rows) back or on\n"
    "  Shift+Left/Right  seek one bar (32 rows)\n"
    "  Home            back to the start, playing\n"
    "  i               status line on/off: row, time, beat, frames per second\n"
    "  Esc             quit\n"
    "\n"
    "While it plays, a shader file (Kestrum::reloadShaders) or a sync track\n"
    "file that changes on disk is loaded again. A shader that does not build\n"
    "or a damaged track file is not taken: the previous version keeps running\n"
    "and the error stays on screen until the file changes again; so does a file\n"
    "missing for a while (as some editors save), shown as missing. At the end of\n"
    "the music the picture holds on the last row; Space plays it again.\n";

static_assert(ROWS_PER_BEAT == 8 && ROWS_PER_BAR == 32, "the usage text gives the sizes");

// The show's, once its folder is known.
Tempo g_tempo = showDefaultTempo();

struct Player {
  bool showStatus = true;
  std::string errors;  // shaders and tracks that could not be taken
  FrameRate frameRate;
  std::chrono::steady_clock::time_point lastReloadCheck;
};
Player g_player;

struct Options {
  double startRow = 0.0;
  double startSeconds = -1.0;           // --time, turned into startRow at the show's tempo
  std::string startOption = "--row 0";  // as given, for the message
  int width = 1280, height = 720;
  bool paused = false;
  std::string show;  // a show folder, or "" for the built-in show
};

// Limits that keep every row and sound position well inside their types:
// a day of music, and its rows at the built-in show's tempo for every
// tempo (7 hours at the fastest a show may have).
const double kMaxSeconds = 86400.0;
const double kMaxRow = kMaxSeconds * rowsPerSecond(SHOW_BPM);
const int kMaxSide = 16384;

Options parseOptions(int argc, char** argv) {
  Options o;
  static const std::string usage = std::string(kUsage) + "\n" + editor_help;
  CliArgs args("preview", argc, argv, usage.c_str());
  bool sizeGiven = false;
  while (args.next()) {
    if (args.is("--row")) {
      std::string text = args.value();
      o.startRow = args.numberIn(text, 0.0, kMaxRow);
      o.startSeconds = -1.0;
      o.startOption = "--row " + text;
    } else if (args.is("--time")) {
      std::string text = args.value();
      o.startSeconds = args.numberIn(text, 0.0, kMaxSeconds);
      o.startOption = "--time " + text;
    } else if (args.is("--size")) {
      args.size(&o.width, &o.height, 16, kMaxSide);
      cli_check_fits_screen(args, "--size", o.width, o.height, "");
      sizeGiven = true;
    } else if (args.is("--show")) {
      o.show = args.value();
    } else if (args.is("--paused")) {
      o.paused = true;
    } else {
      args.unknown();
    }
  }
  if (!sizeGiven) cli_shrink_to_screen(&o.width, &o.height, "");
  return o;
}

BassSync* music() { return Kestrum::getInstance()->m_pBassSync; }

// ---- the music position -------------------------------------------------------

void togglePause() {
  if (music()->isPlaying())
    music()->pause();
  else
    music()->play();
}

void restart() {
  music()->seek(music()->firstRow());
  music()->play();
}

// ---- keys -------------------------------------------------------------------

void onKey(unsigned char key, int, int) {
  if (editor_key(key)) return;
  if (key == 27 && editor_may_quit()) Kestrum::getInstance()->m_quit = true;
  if (key == ' ') togglePause();
  if (key == 'i' || key == 'I') g_player.showStatus = !g_player.showStatus;
}

void onSpecialKey(int key, int, int) {
  if (editor_special_key(key)) return;
  double step = (glutGetModifiers() & GLUT_ACTIVE_SHIFT) ? ROWS_PER_BAR : ROWS_PER_BEAT;
  if (key == GLUT_KEY_LEFT) music()->seek(music()->getHoldingRow() - step);
  if (key == GLUT_KEY_RIGHT) music()->seek(music()->getHoldingRow() + step);
  if (key == GLUT_KEY_HOME) restart();
}

// ---- reloading ----------------------------------------------------------------

// A shader file's text for the build messages; "" when it cannot be read.
std::string readWholeFile(const std::string& path) {
  std::string text;
  int error;
  return input_read_file(path, &text, &error) ? text : "";
}

void reloadChangedFiles() {
  auto now = std::chrono::steady_clock::now();
  if (now - g_player.lastReloadCheck < std::chrono::milliseconds(250)) return;
  g_player.lastReloadCheck = now;
  std::vector<TrackReloaded> changed;
  g_player.errors =
      shader_lines_in_file(Kestrum::getInstance()->reloadShadersKeepingBroken(), readWholeFile) +
      tracks_reload_changed(music()->getSyncDevice(), &changed);
  // The editor takes its tracks' new keys, or asks when they have unsaved edits.
  for (const TrackReloaded& track : changed)
    if (!editor_track_file_changed(track.name, track.keys))
      tracks_put_keys(music()->getSyncDevice(), track);
}

// ---- the on-screen text ---------------------------------------------------------

// A dark band behind text lines, so that they read on any picture.
void darkBand(float top, float bottom) {
  Kestrum* e = Kestrum::getInstance();
  e->setBlendMode(BLEND_ALPHA);
  glColor4f(0.0f, 0.0f, 0.0f, 0.6f);
  glBegin(GL_QUADS);
  glVertex2f(-1.0f, bottom);
  glVertex2f(1.0f, bottom);
  glVertex2f(1.0f, top);
  glVertex2f(-1.0f, top);
  glEnd();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty()) out.push_back(line);
      line.clear();
    } else {
      line += c == '\t' ? ' ' : c;
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

void drawText(const std::vector<std::string>& text, float topY, float lineHeight) {
  if (text.empty()) return;
  darkBand(topY, topY - lineHeight * text.size() - lineHeight * 0.5f);
  for (size_t i = 0; i < text.size(); ++i) {
    std::vector<char> chars(text[i].begin(), text[i].end());
    chars.push_back('\0');
    glutRenderBitmapString(-0.98f, topY - lineHeight * (i + 1), chars.data());
  }
}

void drawOverlay(double row) {
  Kestrum* e = Kestrum::getInstance();
  // Text goes over everything the show left behind: its program, depth
  // test and alpha test (white text passes the latter anyway).
  glUseProgramObjectARB(0);
  e->setDepthMode(DEPTH_OFF);
  glDisable(GL_TEXTURE_2D);
  resetMatrices(GL_MODELVIEW);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  float lineHeight = 2.0f * 16.0f / std::max(viewport[3], 1);  // 16 pixels
  drawText(lines(g_player.errors), 1.0f, lineHeight);
  if (!g_player.showStatus) return;
  char status[256];
  snprintf(status, sizeof status, "row %.2f  time %.3f s  beat %.2f  %.1f fps%s  %s", row,
           musicSecondsAtRow(row, g_tempo), row / ROWS_PER_BEAT, g_player.frameRate.perSecond,
           music()->isAtEnd()     ? "  end"
           : music()->isPlaying() ? ""
                                  : "  paused",
           editor_status().c_str());
  drawText({status}, -1.0f + lineHeight * 1.5f, lineHeight);
}

// ---- the frame ----------------------------------------------------------------------

// The show's frame with the player's additions: files reloaded before it,
// the text over it.
void playerFrame(double row) {
  reloadChangedFiles();
  mainloop(row);
  drawOverlay(row);
  editor_frame(row);
  g_player.frameRate.countFrame();
}

void hookEditor(sync_device* device) {
  editor_init(device, {[] { return music()->getHoldingRow(); },
                       [](double row) { music()->seek(row); }, [] { return !music()->isPlaying(); },
                       rowsPerSecond(g_tempo.bpm), dataPath(SHOW_SOUND_TRACK),
                       [](bool on) { music()->setHalfSpeed(on); }, g_tempo.downbeat});
  glutMouseFunc([](int button, int state, int x, int y) { editor_mouse(button, state, x, y); });
  glutMotionFunc([](int x, int y) { editor_motion(x, y); });
  glutPassiveMotionFunc([](int x, int y) { editor_motion(x, y); });
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parseOptions(argc, argv);
  if (!o.show.empty()) showFolderUse("preview", o.show);
  Kestrum* e = Kestrum::getInstance();
  // GLUT gets no options of ours; it reads DISPLAY from the environment.
  e->initWindowed(1, argv, playerFrame, o.width, o.height, cli_program_name("preview"));
  e->m_endOfMusic = END_OF_MUSIC_HOLD;
  glutKeyboardFunc(onKey);
  glutSpecialFunc(onSpecialKey);
  g_tempo = showTempo();
  if (o.startSeconds >= 0.0) o.startRow = rowAtMusicSeconds(o.startSeconds, g_tempo);
  e->initBassSync(SHOW_SOUND_TRACK, g_tempo);
  init();
  tracks_watch(music()->getSyncDevice());
  hookEditor(music()->getSyncDevice());
  g_player.frameRate = FrameRate();  // counted from the first frame, not from start-up
  if (o.paused) music()->pause();
  if (!music()->seek(o.startRow))
    cli_usage_error("preview",
                    "nothing to play from " + o.startOption + ": it is past the end of the music");
  e->startPlaying();
  e->close();  // only if the GLUT loop ever returned
}
