// test_show_options.cpp - the show where game mode is impossible (Xvfb: a
// borderless window of the screen's size, the same letterbox), its
// command-line options in a window, and a display that cannot be opened.
// The usage errors are in the conventions table (test_conventions.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "show_screen.h"
#include "tool_run.h"

namespace {

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kGreen{0, 255, 0};

bool allOf(const Screenshot& s, int x0, int y0, int w, int h, Rgb colour) {
  for (int y = y0; y < y0 + h; y += 3)
    for (int x = x0; x < x0 + w; x += 3)
      if (!near(s.at(x, y), colour, 3)) return false;
  return true;
}

bool anyOf(const Screenshot& s, int x0, int y0, int w, int h, Rgb colour) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      if (s.at(x, y) == colour) return true;
  return false;
}

// Runs the show with one track and the arguments on a fresh Xvfb screen
// (1280x800 unless said) until `check` accepts a screenshot; the run must end
// with status 0 and print nothing. The last screenshot of a failure is kept
// as `label`.ppm.
void expectOnXvfb(const char* label, const char* track, float value,
                  const std::vector<std::string>& arguments,
                  const std::function<bool(const Screenshot&)>& check, ShowEnd end = END_WITH_ESC,
                  int screenWidth = 1280, int screenHeight = 800) {
  HeadlessScreen screen(screenWidth, screenHeight, kXvfb);
  ShowTree tree;
  tree.setTrack(track, value);
  tree.setArguments(arguments);
  ShowRun run = runShow(tree, screen, check, end);
  EXPECT_TRUE(run.sawPicture) << label;
  if (!run.sawPicture) savePpm(run.lastShot, std::string(label) + ".ppm");
  EXPECT_EQ(0, run.exitStatus) << label;
  EXPECT_EQ("", run.output) << label;
}

// 1280x800 is narrower than 16:9: GL's viewport is (0, 39, 1280, 720) (the
// single-precision offset truncates), so 41 black rows on top, 39 below.
TEST(ShowOnXvfb, FillsTheScreenLetterboxedAndEndsWithEsc) {
  expectOnXvfb("show-on-xvfb", "strobo", 1.0f, {}, [](const Screenshot& s) {
    return allOf(s, 0, 41, 1280, 720, kWhite) && allOf(s, 0, 0, 1280, 41, kBlack) &&
           allOf(s, 0, 761, 1280, 39, kBlack);
  });
}

// In a 640x360 window at the top left (Xvfb has no window manager): the end
// screen (green) fills the window, the frame rate shows as white text in its
// top left corner, and without sound the show still ends with its music.
TEST(ShowOnXvfb, WindowWithFpsAndNoSoundEndsWithTheMusic) {
  expectOnXvfb(
      "show-window", "leiska:num", 2.0f, {"--window=640x360", "--fps", "--mute", "--no-vsync"},
      [](const Screenshot& s) {
        return allOf(s, 200, 100, 440, 260, kGreen) && anyOf(s, 0, 0, 120, 24, kWhite) &&
               allOf(s, 660, 380, 600, 400, kBlack);
      },
      END_WITH_MUSIC);
}

// `--window` alone: 1280x720.
TEST(ShowOnXvfb, WindowDefaultsTo1280x720) {
  expectOnXvfb("show-window-default", "leiska:num", 2.0f, {"--window"}, [](const Screenshot& s) {
    return allOf(s, 0, 0, 1280, 720, kGreen) && allOf(s, 0, 722, 1280, 78, kBlack);
  });
}

// `--window` alone on a screen smaller than that: as large as fits, 16:9
// still (800x450 on 800x600), where a size given would be refused.
TEST(ShowOnXvfb, WindowDefaultShrinksToASmallerScreen) {
  expectOnXvfb(
      "show-window-small-screen", "leiska:num", 2.0f, {"--window"},
      [](const Screenshot& s) {
        return allOf(s, 0, 0, 800, 450, kGreen) && allOf(s, 0, 452, 800, 148, kBlack);
      },
      END_WITH_ESC, 800, 600);
}

// No window at all: status 1, nothing on standard output, one line on
// standard error saying why.
TEST(ShowWithoutDisplay, SaysWhyOnStandardError) {
  Finished f = runToEnd({TEST3D_PROGRAM}, 60, ":32123");
  EXPECT_EQ(1, f.status);
  EXPECT_EQ("", f.out);
  EXPECT_EQ("test3d: cannot open a window: failed to open display ':32123'\n", f.err);
}

}  // namespace
