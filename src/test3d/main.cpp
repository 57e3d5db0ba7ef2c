// main.cpp - the show's program entry: its command line, then engine,
// music, set-up, playback. The show itself is in test3d.h.
//
// Without options the show runs full screen with sound and vertical sync;
// "test3d --help" lists the options. GLUT's own options (-display and the
// like) are left in the command line for glutInit to take.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <string>

#include "cli/cli_args.h"
#include "cli/cli_screen.h"
#include "kestrum1.0/FrameRate.h"
#include "kestrum1.0/Kestrum.h"
#include "platform/swap_interval.h"
#include "test3d/show_folder.h"
#include "test3d/test3d.h"

using namespace KestrumSpace;

namespace {

const char kUsage[] =
    "usage: test3d [OPTIONS]\n"
    "\n"
    "The wedding show: full screen at the screen's size, with its music, until\n"
    "the music ends or Esc is pressed. Where the X server cannot switch modes\n"
    "(Xvfb, VNC) it runs in a borderless window of the screen's size instead.\n"
    "\n"
    "  --show DIR        play the show in the show folder DIR (its content in\n"
    "                    DIR/data) instead of the built-in one\n"
    "  --window [WxH]    in a resizable window instead, letterboxed to 16:9\n"
    "                    (default 1280x720, smaller on a smaller screen; a\n"
    "                    size given must fit the screen)\n"
    "  --mute            no sound; the show keeps the music's timing\n"
    "  --no-vsync        do not wait for the vertical retrace between frames\n"
    "  --fps             show the frames per second in the top left corner\n"
    "  --help            this text\n"
    "  --version         the program's version\n"
    "\n"
    "GLUT's options (-display NAME, -geometry, -direct, -indirect, -iconic,\n"
    "-gldebug, -sync) are passed to GLUT. An option's value is the next word or\n"
    "follows '=' (--window=800x450).\n"
    "Exit status: 0 at the end of the music or on Esc, 1 when the show cannot\n"
    "run (the reason on standard error, or the loader's message on standard\n"
    "output), 2 a usage error.\n";

struct Options {
  bool windowed = false;
  int width = 1280, height = 720;
  bool mute = false;
  bool vsync = true;
  bool fps = false;
  std::string show;  // a show folder, or "" for the built-in show
};

bool looksLikeSize(const char* word) { return word[0] >= '0' && word[0] <= '9'; }

// GLUT's own options; those with a value take the next word.
bool isGlutOption(CliArgs& args, std::string* display) {
  for (const char* flag : {"-direct", "-indirect", "-iconic", "-gldebug", "-sync"})
    if (args.is(flag)) return true;
  if (args.is("-geometry")) {
    args.value();
    return true;
  }
  if (args.is("-display")) {
    *display = args.value();
    return true;
  }
  return false;
}

Options parseOptions(int argc, char** argv) {
  Options o;
  std::string display;  // GLUT's -display, if given
  bool sizeGiven = false;
  CliArgs args("test3d", argc, argv, kUsage);
  while (args.next()) {
    if (args.is("--window")) {
      o.windowed = true;
      std::string size = args.optionalValue(looksLikeSize);
      sizeGiven = !size.empty();
      if (sizeGiven) args.sizeFrom(size, &o.width, &o.height, 16, 16384);
    } else if (args.is("--show")) {
      o.show = args.value();
    } else if (args.is("--mute")) {
      o.mute = true;
    } else if (args.is("--no-vsync")) {
      o.vsync = false;
    } else if (args.is("--fps")) {
      o.fps = true;
    } else if (!isGlutOption(args, &display)) {
      args.unknown();
    }
  }
  if (sizeGiven)
    cli_check_fits_screen(args, "--window", o.width, o.height, display);
  else if (o.windowed)
    cli_shrink_to_screen(&o.width, &o.height, display);
  return o;
}

// ---- frames per second in a corner -----------------------------------------

FrameRate g_frameRate;

// "N fps", or nothing until the first second has been counted.
void drawFrameRate() {
  char text[32] = "";
  if (g_frameRate.perSecond > 0) snprintf(text, sizeof text, "%.1f fps", g_frameRate.perSecond);
  glutRenderBitmapString(-0.98f, 0.94f, text);
}

// The show's frame, then the count over everything it left behind.
void frameWithFps(double row) {
  mainloop(row);
  g_frameRate.countFrame();
  Kestrum* e = Kestrum::getInstance();
  glUseProgramObjectARB(0);
  e->setDepthMode(DEPTH_OFF);
  e->setBlendMode(BLEND_OFF);
  drawFrameRate();
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parseOptions(argc, argv);
  if (!o.show.empty()) showFolderUse("test3d", o.show);
  prefetchImages();
  Kestrum* e = Kestrum::getInstance();
  void (*frame)(double) = o.fps ? frameWithFps : mainloop;
  if (o.windowed)
    e->initWindowed(argc, argv, frame, o.width, o.height, "Wedding show");
  else
    e->init(argc, argv, frame);
  if (!o.vsync) swapint_set(0);
  e->initBassSync(SHOW_SOUND_TRACK, showTempo(), o.mute);
  init();
  e->startPlaying();
  e->close();  // only if the GLUT loop ever returned
}
