// test_install.cpp - `cmake --install` into a temporary prefix: the
// programs in bin/, the content in data/, a valid desktop entry whose command
// starts the installed show on a headless screen, and a tree that still
// works once moved elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "show_screen.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/install-test.XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    s_top = pattern;
    s_prefix = s_top + "/prefix";
    Finished f = runToEnd({"cmake", "--install", BUILD_DIR, "--prefix", s_prefix});
    ASSERT_EQ(0, f.status) << f.out << f.err;
  }
  static void TearDownTestSuite() { fs::remove_all(s_top); }

  static std::string s_top, s_prefix;
};
std::string Installed::s_top, Installed::s_prefix;

std::string entryPath(const std::string& prefix) {
  return prefix + "/share/applications/wedding-show.desktop";
}

// The program of the entry's Exec line, quotes taken off.
std::string execProgram(const std::string& entry) {
  std::ifstream in(entry);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Exec=", 0) == 0) {
      std::string command = line.substr(5);
      if (command.size() >= 2 && command.front() == '"' && command.back() == '"')
        command = command.substr(1, command.size() - 2);
      return command;
    }
  return "";
}

TEST_F(Installed, HasTheProgramsAndTheContent) {
  for (const char* program : {"test3d", "preview", "capture", "synctrack", "objinfo"}) {
    fs::path path = fs::path(s_prefix) / "bin" / program;
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    EXPECT_NE(fs::perms::none, fs::status(path).permissions() & fs::perms::owner_exec) << path;
  }
  for (const auto& file : fs::directory_iterator(SOURCE_DATA))
    EXPECT_TRUE(fs::exists(fs::path(s_prefix) / "data" / file.path().filename()))
        << file.path().filename();
}

TEST_F(Installed, DesktopEntryIsValidAndNamesTheInstalledShow) {
  Finished f = runToEnd({"desktop-file-validate", entryPath(s_prefix)});
  EXPECT_EQ(0, f.status) << f.out << f.err;
  EXPECT_EQ(s_prefix + "/bin/test3d", execProgram(entryPath(s_prefix)));
}

TEST_F(Installed, DesktopEntryStartsTheShowOnAHeadlessScreen) {
  HeadlessScreen screen(1280, 720);
  Running show({execProgram(entryPath(s_prefix))}, screen.display());
  // Loading the content and starting the music takes a moment; a missing
  // file would have ended it with a message by then.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  ASSERT_TRUE(show.alive()) << show.output();
  EXPECT_EQ(0, show.stopWithEsc());
  EXPECT_EQ("", show.output());
}

// The programs find ../data/ from their own directory, wherever it is.
TEST_F(Installed, WorksWhenMoved) {
  std::string moved = s_top + "/moved";
  fs::rename(s_prefix, moved);
  Finished f = runToEnd({moved + "/bin/capture", "--size", "64x36", "--still", "0",
                         s_top + "/stills"});
  fs::rename(moved, s_prefix);
  EXPECT_EQ(0, f.status) << f.err;
  EXPECT_TRUE(fs::exists(s_top + "/stills/row-0.png"));
}

}  // namespace
