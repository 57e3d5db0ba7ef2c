// test_preview_editor.cpp - the preview's track editor driven by real key
// presses (xdotool) on a headless screen, in a copy of the show's fixture
// content beside a copy of the choreography sources: a key typed in changes
// the picture, Ctrl+S writes the track file and its text, and the content
// build keeps the edit; unsaved edits ask before quitting, survive a crash
// in the recovery file, and are not lost to a file changed on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "show_screen.h"
#include "sync/track_file.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

constexpr int kProbeX = 60, kProbeY = 60;  // left of the editor's panel
const Rgb kWhite{255, 255, 255};

bool white(const Screenshot& s) { return s.at(kProbeX, kProbeY) == kWhite; }
bool dark(const Screenshot& s) { return s.at(kProbeX, kProbeY).r < 100; }
bool drawn(const Screenshot& s) {  // the status line's text
  for (int y = 340; y < 360; ++y)
    for (int x = 0; x < 100; ++x)
      if (s.at(x, y) == kWhite) return true;
  return false;
}

std::string trackBytes(const std::vector<sync_key>& keys) {
  std::string bytes(sync_track_file_size((int32_t)keys.size()), '\0');
  sync_encode_keys(keys.data(), (int32_t)keys.size(), (unsigned char*)&bytes[0]);
  return bytes;
}

class PreviewEditor : public ::testing::Test {
 protected:
  PreviewEditor() : screen(640, 400) {
    program = tree.addProgram(PREVIEW_PROGRAM);
    tree.setTrackKeys("strobo", {{0, 0.0f}});  // black all through
    // The choreography's sources, as content/build needs them.
    std::string content = tree.root() + "/content";
    fs::create_directories(content + "/choreo");
    fs::create_directories(content + "/music");
    fs::copy_file(SOURCE_DIR "/content/build", content + "/build");
    for (const char* f : {"make", "keys.py", "show.py", "tracks.py"})
      fs::copy_file(std::string(SOURCE_DIR "/content/choreo/") + f, content + "/choreo/" + f);
    fs::copy_file(SOURCE_DIR "/content/music/sections.txt", content + "/music/sections.txt");
  }
  void start() {
    player = std::make_unique<Running>(
        std::vector<std::string>{program, "--row", "50", "--paused", "--size", "640x360"},
        screen.display());
    ASSERT_TRUE(shows(drawn)) << player->output();
  }
  bool shows(bool (*check)(const Screenshot&), double seconds = 20) {
    return waitForPictureOrSave(screen, seconds, check, tree.root() + "/failed.ppm");
  }
  // Opens the editor on the strobe's column and types a key at row 50.
  void setStrobeKey(const std::string& digits) {
    pressKeys(screen, "Tab ctrl+f s t r o b o Return");
    pressKeys(screen, digits + " Return");
  }
  std::string data(const std::string& name) { return tree.root() + "/data/" + name; }
  std::string strobeFile() { return data("sync_strobo.track"); }
  std::string strobeText() { return tree.root() + "/content/choreo/saved/strobo.txt"; }
  std::string recoveryFile() { return data(".preview-edits.recovery"); }
  void waitFor(const std::function<bool()>& ready, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ready() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  HeadlessScreen screen;
  ShowTree tree;
  std::string program;
  std::unique_ptr<Running> player;
};

const std::vector<sync_key> kEdited = {{0, 0.0f, SYNC_HOLD}, {50, 1.0f, SYNC_HOLD}};

TEST_F(PreviewEditor, AKeyTypedInShowsSavesAndSurvivesTheContentBuild) {
  start();
  ASSERT_TRUE(shows(dark));
  setStrobeKey("1");
  ASSERT_TRUE(shows(white, 10)) << player->output();

  pressKeys(screen, "ctrl+s");
  waitFor([&] { return readFile(strobeFile()) == trackBytes(kEdited); }, 10);
  EXPECT_EQ(trackBytes(kEdited), readFile(strobeFile()));
  EXPECT_NE(std::string::npos, readFile(strobeText()).find("\n50 1 hold\n"))
      << readFile(strobeText());
  EXPECT_EQ(0, player->stopWithEsc()) << player->output();  // nothing unsaved: no question

  // The choreography step rebuilds every track; the strobe keeps the edit,
  // every other track is what the repository's data holds.
  std::string build =
      "SYNCTRACK=" SYNCTRACK_PROGRAM " bash " + tree.root() + "/content/build choreo >/dev/null";
  ASSERT_EQ(0, std::system(build.c_str()));
  EXPECT_EQ(trackBytes(kEdited), readFile(strobeFile()));
  int others = 0;
  for (const auto& entry : fs::directory_iterator(SOURCE_DIR "/data")) {
    std::string name = entry.path().filename().string();
    if (name.rfind("sync_", 0) != 0 || name == "sync_strobo.track") continue;
    EXPECT_EQ(readFile(entry.path().string()), readFile(data(name))) << name;
    ++others;
  }
  EXPECT_EQ(62, others);
}

TEST_F(PreviewEditor, UnsavedEditsAskBeforeQuittingAndComeBackAfterACrash) {
  start();
  setStrobeKey("1");
  ASSERT_TRUE(shows(white, 10));
  pressKeys(screen, "Escape");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_TRUE(player->alive()) << "quit with unsaved edits without asking";

  waitFor([&] { return fs::exists(recoveryFile()); }, 10);
  ASSERT_TRUE(fs::exists(recoveryFile()));
  player.reset();  // killed: no chance to save
  EXPECT_EQ(trackBytes({{0, 0.0f, SYNC_HOLD}}), readFile(strobeFile()));

  start();  // offers the recovered edits
  EXPECT_TRUE(dark(screen.grab()));
  pressKeys(screen, "r");
  EXPECT_TRUE(shows(white, 10));
  pressKeys(screen, "ctrl+s");
  waitFor([&] { return readFile(strobeFile()) == trackBytes(kEdited); }, 10);
  EXPECT_EQ(trackBytes(kEdited), readFile(strobeFile()));
  EXPECT_FALSE(fs::exists(recoveryFile()));

  // Edits thrown away by a second Esc are not offered again.
  pressKeys(screen, "2 Return");
  waitFor([&] { return fs::exists(recoveryFile()); }, 10);
  ASSERT_TRUE(fs::exists(recoveryFile()));
  pressKeys(screen, "Escape");
  EXPECT_EQ(0, player->stopWithEsc()) << player->output();
  EXPECT_FALSE(fs::exists(recoveryFile()));
  EXPECT_EQ(trackBytes(kEdited), readFile(strobeFile()));
}

TEST_F(PreviewEditor, AFileChangedUnderUnsavedEditsAsksWhichToKeep) {
  start();
  setStrobeKey("1");
  ASSERT_TRUE(shows(white, 10));
  // Another tool writes the strobe's file: the player would reload it.
  const std::vector<sync_key> theirs = {{0, 0.0f, SYNC_HOLD}, {40, 0.0f, SYNC_HOLD}};
  std::ofstream(strobeFile(), std::ios::binary) << trackBytes(theirs);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_TRUE(white(screen.grab())) << "the edit was dropped for the file";
  pressKeys(screen, "ctrl+s");  // no save while the question is open
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(trackBytes(theirs), readFile(strobeFile()));

  pressKeys(screen, "l");  // load the file
  EXPECT_TRUE(shows(dark, 10));
  pressKeys(screen, "ctrl+z");  // and the edit comes back
  EXPECT_TRUE(shows(white, 10));
  pressKeys(screen, "ctrl+s");
  waitFor([&] { return readFile(strobeFile()) != trackBytes(theirs); }, 10);
  EXPECT_EQ(trackBytes(kEdited), readFile(strobeFile()));
  EXPECT_EQ(0, player->stopWithEsc()) << player->output();
}

// A save whose text cannot be written saves nothing: the track stays
// unsaved and in the recovery file, and the next save, once the text can
// be written, writes both without asking about a file changed on disk.
TEST_F(PreviewEditor, ATextThatCannotBeSavedLeavesTheTrackUnsaved) {
  fs::create_directories(strobeText());  // a folder in the text's place
  start();
  setStrobeKey("1");
  ASSERT_TRUE(shows(white, 10));
  waitFor([&] { return fs::exists(recoveryFile()); }, 10);
  ASSERT_TRUE(fs::exists(recoveryFile()));
  pressKeys(screen, "ctrl+s");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(trackBytes({{0, 0.0f, SYNC_HOLD}}), readFile(strobeFile()));
  EXPECT_TRUE(fs::exists(recoveryFile()));

  fs::remove(strobeText());
  pressKeys(screen, "ctrl+s");
  waitFor([&] { return readFile(strobeFile()) == trackBytes(kEdited); }, 10);
  EXPECT_EQ(trackBytes(kEdited), readFile(strobeFile()));
  EXPECT_NE(std::string::npos, readFile(strobeText()).find("\n50 1 hold\n"))
      << readFile(strobeText());
  waitFor([&] { return !fs::exists(recoveryFile()); }, 10);
  EXPECT_FALSE(fs::exists(recoveryFile()));
  EXPECT_EQ(0, player->stopWithEsc()) << player->output();  // nothing unsaved: no question
}

TEST_F(PreviewEditor, ANumberTooLargeForAFloatIsRefused) {
  start();
  std::string nines;
  for (int i = 0; i < 40; ++i) nines += "9 ";
  setStrobeKey(nines);  // 1e40: more than a float holds
  pressKeys(screen, "ctrl+s");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_TRUE(dark(screen.grab()));
  EXPECT_EQ(trackBytes({{0, 0.0f, SYNC_HOLD}}), readFile(strobeFile()));
  EXPECT_EQ(0, player->stopWithEsc()) << player->output();
}

}  // namespace
