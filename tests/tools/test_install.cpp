// test_install.cpp - `cmake --install` into a temporary prefix: the programs
// under their installed names in bin/, the content in share/wedding-show/,
// man pages, icons and documents in their places, a valid desktop entry that
// starts the show by name on a headless screen; and a tree that still works
// when staged with DESTDIR or moved elsewhere.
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

const char* const kPrograms[] = {"wedding-show", "kestrum-preview", "kestrum-capture",
                                 "kestrum-synctrack", "kestrum-objinfo"};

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

std::string entryValue(const std::string& entry, const std::string& key) {
  std::ifstream in(entry);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

// A PNG's width and height from its IHDR chunk; 0x0 when it is no PNG.
std::pair<int, int> pngSize(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (!in || std::string(reinterpret_cast<char*>(head) + 12, 4) != "IHDR") return {0, 0};
  auto be32 = [&](int at) {
    return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
  };
  return {be32(16), be32(20)};
}

// A still of row 0 from the capture tool of a tree rooted at `root`.
void expectStillFrom(const std::string& root, const std::string& stills) {
  Finished f = runToEnd({root + "/bin/kestrum-capture", "--size", "64x36", "--still", "0", stills});
  EXPECT_EQ(0, f.status) << f.err;
  EXPECT_TRUE(fs::exists(stills + "/row-0.png"));
}

TEST_F(Installed, PutsEachFileInItsPlace) {
  fs::path prefix(s_prefix);
  for (const char* program : kPrograms) {
    fs::path path = prefix / "bin" / program;
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    EXPECT_NE(fs::perms::none, fs::status(path).permissions() & fs::perms::owner_exec) << path;
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/man/man1" / (std::string(program) + ".1.gz")))
        << program;
  }
  for (const auto& file : fs::directory_iterator(SOURCE_DATA))
    EXPECT_TRUE(fs::exists(prefix / "share/wedding-show/data" / file.path().filename()))
        << file.path().filename();
  for (int size : {48, 128, 256}) {
    std::string dir = std::to_string(size) + "x" + std::to_string(size);
    EXPECT_EQ(std::make_pair(size, size),
              pngSize(prefix / "share/icons/hicolor" / dir / "apps/wedding-show.png"))
        << dir;
  }
  for (const char* doc : {"LICENSE", "README.md", "CONTENT.md"})
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/doc/wedding-show" / doc)) << doc;
  EXPECT_FALSE(fs::exists(prefix / "data"));
}

struct BuiltProgram {
  const char* buildPath;
  const char* installedName;
};

// Each page names the installed program and has its options, from its
// --help (run without a display, as the build does).
TEST_F(Installed, ManPagesComeFromTheProgramsHelp) {
  for (BuiltProgram p : {BuiltProgram{TEST3D_PROGRAM, "wedding-show"},
                         BuiltProgram{PREVIEW_PROGRAM, "kestrum-preview"},
                         BuiltProgram{CAPTURE_PROGRAM, "kestrum-capture"},
                         BuiltProgram{SYNCTRACK_PROGRAM, "kestrum-synctrack"},
                         BuiltProgram{OBJINFO_PROGRAM, "kestrum-objinfo"}}) {
    std::string page = s_prefix + "/share/man/man1/" + p.installedName + ".1.gz";
    Finished man = runToEnd({"man", "-E", "ascii", "-l", "-P", "cat", page});
    EXPECT_EQ(0, man.status) << page << man.err;
    EXPECT_NE(std::string::npos, man.out.find(p.installedName)) << man.out;
    Finished help = runToEnd({p.buildPath, "--help"}, 30);
    EXPECT_EQ(0, help.status) << p.installedName << help.err;
    EXPECT_NE(std::string::npos, man.out.find("--help")) << p.installedName << man.out;
  }
}

TEST_F(Installed, DesktopEntryIsValidAndStartsTheShowByName) {
  Finished f = runToEnd({"desktop-file-validate", entryPath(s_prefix)});
  EXPECT_EQ(0, f.status) << f.out << f.err;
  EXPECT_EQ("wedding-show", entryValue(entryPath(s_prefix), "Exec"));
  EXPECT_EQ("wedding-show", entryValue(entryPath(s_prefix), "Icon"));
}

TEST_F(Installed, ShowStartsFromThePathOnAHeadlessScreen) {
  std::string path = s_prefix + "/bin:" + getenv("PATH");
  setenv("PATH", path.c_str(), 1);
  HeadlessScreen screen(1280, 720);
  Running show({entryValue(entryPath(s_prefix), "Exec")}, screen.display());
  // Loading the content and starting the music takes a moment; a missing
  // file would have ended it with a message by then.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  ASSERT_TRUE(show.alive()) << show.output();
  EXPECT_EQ(0, show.stopWithEsc());
  EXPECT_EQ("", show.output());
}

// Programs find their content from where they are, not where they were
// meant to be installed.
TEST_F(Installed, WorksWhenMoved) {
  std::string moved = s_top + "/moved";
  fs::rename(s_prefix, moved);
  expectStillFrom(moved, s_top + "/moved-stills");
  fs::rename(moved, s_prefix);
}

TEST_F(Installed, WorksStagedWithDestdir) {
  std::string stage = s_top + "/stage";
  Finished f = runToEnd(
      {"env", "DESTDIR=" + stage, "cmake", "--install", BUILD_DIR, "--prefix", "/usr/local"});
  ASSERT_EQ(0, f.status) << f.out << f.err;
  for (const auto& top : fs::directory_iterator(stage))
    EXPECT_EQ("usr", top.path().filename()) << "installed outside the prefix";
  expectStillFrom(stage + "/usr/local", s_top + "/staged-stills");
}

}  // namespace
