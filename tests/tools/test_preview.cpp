// test_preview.cpp - the preview player on a headless screen of its own,
// with the show's fixture content (an 8 s silent track, 186 rows): start
// row, pause, seeking, the status line, live reloading of shaders and track
// files, broken files kept out, Esc.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "show_screen.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

// The window is 640x360 at the screen's top left; its viewport is all of it.
constexpr int kProbeX = 60, kProbeY = 60;  // left half, clear of the cake
constexpr int kStatusY = 352;              // in the status band, right of the text
constexpr int kStatusX = 620;
const Rgb kWhite{255, 255, 255};

bool white(const Screenshot& s) { return s.at(kProbeX, kProbeY) == kWhite; }
bool dark(const Screenshot& s) { return s.at(kProbeX, kProbeY).r < 100; }

// The player has drawn: its status line's text shows at the bottom left
// (the bare screen is black too, so "dark" alone proves nothing).
bool drawn(const Screenshot& s) {
  for (int y = 340; y < 360; ++y)
    for (int x = 0; x < 100; ++x)
      if (s.at(x, y) == kWhite) return true;
  return false;
}

class Preview : public ::testing::Test {
 protected:
  Preview() : screen(640, 400) {
    program = tree.addProgram(PREVIEW_PROGRAM);
    // Black before row 100, white from there.
    tree.setTrackKeys("strobo", {{0, 0.0f}, {100, 1.0f}});
  }
  // Starts the player and waits until its window shows.
  void start(std::vector<std::string> args) {
    args.insert(args.begin(), program);
    args.insert(args.end(), {"--size", "640x360"});
    player = std::make_unique<Running>(args, screen.display());
    ASSERT_TRUE(shows(drawn)) << player->output();
  }
  bool shows(bool (*check)(const Screenshot&), double seconds = 20) {
    return waitForPictureOrSave(screen, seconds, check, tree.root() + "/failed.ppm");
  }
  // Writes a file of the data directory with a modification time one second
  // on from the last, so that change detection in whole seconds sees it.
  void rewrite(const std::string& name, const std::string& content) {
    std::string path = tree.root() + "/data/" + name;
    std::ofstream(path, std::ios::binary) << content;
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(++m_bumps));
  }
  HeadlessScreen screen;
  ShowTree tree;
  std::string program;
  std::unique_ptr<Running> player;
  int m_bumps = 0;
};

TEST_F(Preview, StartsAtTheGivenRowPausedAndResumesWithSpace) {
  start({"--row", "90", "--paused"});
  ASSERT_TRUE(shows(dark)) << player->output();
  // Paused: 3 s would take a playing show past row 100.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_TRUE(dark(screen.grab()));
  pressKeys(screen, "space");
  EXPECT_TRUE(shows(white, 10));
  EXPECT_EQ(0, player->stopWithEsc()) << player->output();
}

TEST_F(Preview, StartsAtATime) {
  start({"--time", "4.3", "--paused"});  // row 100.33
  EXPECT_TRUE(shows(white));
  EXPECT_EQ(0, player->stopWithEsc());
}

// A show of its own tempo (120 beats a minute, 16 rows a second, row 0 at
// 0.5 s): row 100 comes at 6.75 s. A start time is a time in the music,
// seeks go by its rows, and Home goes back to the music's start, before
// the downbeat.
TEST_F(Preview, StartTimesAndSeeksGoByTheShowsTempo) {
  std::ofstream(tree.root() + "/data/tempo.txt") << "bpm 120\ndownbeat 0.5\n";
  start({"--time", "6.6", "--paused"});  // row 97.6
  ASSERT_TRUE(shows(dark)) << player->output();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(dark(screen.grab()));
  pressKeys(screen, "Right");  // row 105.6
  EXPECT_TRUE(shows(white, 5));
  pressKeys(screen, "Home");  // row -8, playing: white after 6.75 s
  EXPECT_TRUE(shows(dark, 5));
  std::this_thread::sleep_for(std::chrono::seconds(4));
  EXPECT_TRUE(dark(screen.grab())) << "at 175 beats a minute row 100 would have come";
  EXPECT_TRUE(shows(white, 15));
  EXPECT_EQ(0, player->stopWithEsc());
}

// Like capture, a start past the end of the music (8 s) is a usage error,
// and so is a window larger than the screen (640x400 here).
TEST_F(Preview, RefusesAStartPastTheEndAndAWindowLargerThanTheScreen) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{
           {{"--time", "9", "--size", "640x360"},
            "preview: nothing to play from --time 9: it is past the end of the music\n"},
           {{"--row=1000", "--size=640x360"},
            "preview: nothing to play from --row 1000: it is past the end of the music\n"},
           {{"--size", "641x360"},
            "preview: --size 641x360 is larger than the screen (640x400)\n"}}) {
    std::vector<std::string> args = {program};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Finished f = runToEnd(args, 60, screen.display());
    EXPECT_EQ(2, f.status) << c.args[0];
    EXPECT_EQ(c.says + "Try 'preview --help' for more information.\n", f.err) << c.args[0];
  }
}

TEST_F(Preview, SeeksByBeatsAndBarsAndHomeRestarts) {
  start({"--row", "0", "--paused"});
  ASSERT_TRUE(shows(dark));
  pressKeys(screen, "shift+Right shift+Right shift+Right");  // row 96
  EXPECT_TRUE(dark(screen.grab()));
  pressKeys(screen, "Right");  // row 104
  EXPECT_TRUE(shows(white, 5));
  pressKeys(screen, "Left");  // row 96
  EXPECT_TRUE(shows(dark, 5));
  pressKeys(screen, "Right shift+Left");  // row 72
  EXPECT_TRUE(dark(screen.grab()));
  pressKeys(screen, "Home");  // row 0, playing: white after 4.3 s
  EXPECT_TRUE(dark(screen.grab()));
  EXPECT_TRUE(shows(white, 15));
  EXPECT_EQ(0, player->stopWithEsc());
}

TEST_F(Preview, StatusLineTogglesWithI) {
  start({"--row", "120", "--paused"});
  auto banded = [](const Screenshot& s) {
    return white(s) && s.at(kStatusX, kStatusY).r < 200;  // the dark band
  };
  ASSERT_TRUE(shows(banded));
  pressKeys(screen, "i");
  EXPECT_TRUE(shows([](const Screenshot& s) { return s.at(kStatusX, kStatusY) == kWhite; }, 5));
  EXPECT_EQ(0, player->stopWithEsc());
}

// The fixture's spiral paints u_col1 over the left half; a reloaded shader
// paints other colours, a broken one changes nothing and shows its error.
TEST_F(Preview, ReloadsShadersAndKeepsTheLastGoodOne) {
  tree.setTrackKeys("strobo", {{0, 0.0f}});
  tree.setTrack("spiral:r1", 1.0f);
  const std::string vertex =
      "void main() { gl_Position = gl_Vertex; }\n//____FRAGMENT_SHADER____\n";
  start({"--paused"});
  ASSERT_TRUE(shows([](const Screenshot& s) { return s.at(kProbeX, kProbeY) == Rgb{255, 0, 0}; }));

  rewrite("spiral.glsl", vertex + "void main() { gl_FragColor = vec4(0, 1, 0, 1); }\n");
  EXPECT_TRUE(shows(
      [](const Screenshot& s) {
        return s.at(kProbeX, kProbeY) == Rgb{0, 255, 0};
      },
      5));

  rewrite("spiral.glsl", vertex + "void main() { gl_FragColor = oops; }\n");
  // The error is drawn as white text on a dark band at the top left.
  auto errorShown = [](const Screenshot& s) {
    for (int x = 0; x < 200; ++x)
      if (s.at(x, 8) == kWhite || s.at(x, 10) == kWhite) return true;
    return false;
  };
  Screenshot shot;
  EXPECT_TRUE(waitForPicture(screen, 5, errorShown, &shot));
  EXPECT_TRUE(player->alive()) << player->output();
  EXPECT_EQ((Rgb{0, 255, 0}), shot.at(kProbeX, kProbeY));

  rewrite("spiral.glsl", vertex + "void main() { gl_FragColor = vec4(0, 0, 1, 1); }\n");
  EXPECT_TRUE(shows(
      [](const Screenshot& s) {
        return s.at(kProbeX, kProbeY) == Rgb{0, 0, 255};
      },
      5));
  EXPECT_FALSE(errorShown(screen.grab()));
  EXPECT_EQ(0, player->stopWithEsc());
}

TEST_F(Preview, ReloadsTrackFilesAndKeepsOutBrokenOnes) {
  start({"--row", "50", "--paused"});
  ASSERT_TRUE(shows(dark));
  tree.setTrackKeys("strobo", {{0, 1.0f}});
  EXPECT_TRUE(shows(white, 5));

  // Announces two keys but holds one: the previous keys stay.
  std::string broken(8 + 9, '\0');
  broken[0] = 2;
  rewrite("sync_strobo.track", broken);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  Screenshot shot = screen.grab();
  EXPECT_TRUE(white(shot));
  EXPECT_TRUE(player->alive());
  bool errorShown = false;
  for (int x = 0; x < 200; ++x) errorShown |= shot.at(x, 9).r < 200 || shot.at(x, 11).r < 200;
  EXPECT_TRUE(errorShown) << "no error band at the top";

  tree.setTrackKeys("strobo", {{0, 0.0f}});
  EXPECT_TRUE(shows(dark, 5));
  EXPECT_EQ(0, player->stopWithEsc());
}

// The fixture's music ends at row 186.67: the picture holds there, and
// Space plays the show again from its start.
TEST_F(Preview, HoldsAtTheEndOfTheMusicAndSpacePlaysAgain) {
  start({"--row", "180"});
  ASSERT_TRUE(shows(white));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_TRUE(player->alive()) << player->output();
  EXPECT_TRUE(white(screen.grab()));
  pressKeys(screen, "space");
  EXPECT_TRUE(shows(dark, 3));
  EXPECT_EQ(0, player->stopWithEsc());
}

// A 640x400 window keeps a 16:9 picture, 640x360, between bars of 20 rows.
TEST_F(Preview, ResizedWindowIsLetterboxed) {
  start({"--row", "120", "--paused"});
  ASSERT_TRUE(shows(white));
  std::string command =
      "DISPLAY=" + screen.display() + " xdotool search --name '^preview$' windowsize 640 400";
  ASSERT_EQ(0, std::system(command.c_str()));
  EXPECT_TRUE(shows(
      [](const Screenshot& s) {
        return s.at(320, 19) == Rgb{0, 0, 0} && s.at(320, 20) == kWhite &&
               s.at(320, 200) == kWhite && s.at(320, 380) == Rgb{0, 0, 0};
      },
      5));
  EXPECT_EQ(0, player->stopWithEsc());
}

TEST(PreviewHelp, DocumentsKeysAndOptions) {
  Finished f = runToEnd({PREVIEW_PROGRAM, "--help"});
  EXPECT_EQ(0, f.status);
  for (const char* word : {"--row", "--time", "--size", "--paused", "Space", "Left", "Right",
                           "Shift", "Home", "Esc", "status line", "reload"})
    EXPECT_NE(f.out.find(word), std::string::npos) << word;
}

}  // namespace
