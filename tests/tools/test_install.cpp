// test_install.cpp - `cmake --install` into a temporary prefix: the programs
// under their installed names in games/ (as Debian has a game's), the content in
// share/wedding-show/, man pages, icons, metainfo and documents in their
// places, a valid desktop entry that starts the show by name on a headless
// screen, whose window carries the entry's StartupWMClass; and a tree that
// still works when staged with DESTDIR or moved elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "show_screen.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

// Each program (in games/) and its man page: the show's is a game's.
struct InstalledProgram {
  const char* name;
  const char* page;
};
const InstalledProgram kPrograms[] = {{"wedding-show", "man6/wedding-show.6.gz"},
                                      {"kestrum-preview", "man1/kestrum-preview.1.gz"},
                                      {"kestrum-capture", "man1/kestrum-capture.1.gz"},
                                      {"kestrum-synctrack", "man1/kestrum-synctrack.1.gz"},
                                      {"kestrum-objinfo", "man1/kestrum-objinfo.1.gz"}};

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
  Finished f =
      runToEnd({root + "/games/kestrum-capture", "--size", "64x36", "--still", "0", stills});
  EXPECT_EQ(0, f.status) << f.err;
  EXPECT_TRUE(fs::exists(stills + "/row-0.png"));
}

TEST_F(Installed, PutsEachFileInItsPlace) {
  fs::path prefix(s_prefix);
  for (InstalledProgram program : kPrograms) {
    fs::path path = prefix / "games" / program.name;
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    EXPECT_NE(fs::perms::none, fs::status(path).permissions() & fs::perms::owner_exec) << path;
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/man" / program.page)) << program.page;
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
  for (const char* doc : {"wedding-show/README.md.gz", "wedding-show/copyright",
                          "wedding-show/changelog.gz", "wedding-show-data/CONTENT.md.gz",
                          "wedding-show-data/copyright", "wedding-show-data/changelog.gz"})
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/doc" / doc)) << doc;
  EXPECT_TRUE(fs::is_regular_file(prefix / "share/metainfo/wedding-show.metainfo.xml"));
  EXPECT_FALSE(fs::exists(prefix / "data"));
}

// Each page names the installed program and has its options, from its
// --help (run without a display, as the build does).
TEST_F(Installed, ManPagesComeFromTheProgramsHelp) {
  const char* const buildPaths[] = {TEST3D_PROGRAM, PREVIEW_PROGRAM, CAPTURE_PROGRAM,
                                    SYNCTRACK_PROGRAM, OBJINFO_PROGRAM};
  for (size_t i = 0; i < std::size(kPrograms); i++) {
    const char* installedName = kPrograms[i].name;
    std::string page = s_prefix + "/share/man/" + kPrograms[i].page;
    Finished man = runToEnd({"man", "-E", "ascii", "-l", "-P", "cat", page});
    EXPECT_EQ(0, man.status) << page << man.err;
    EXPECT_NE(std::string::npos, man.out.find(installedName)) << man.out;
    Finished help = runToEnd({buildPaths[i], "--help"}, 30);
    EXPECT_EQ(0, help.status) << installedName << help.err;
    EXPECT_NE(std::string::npos, man.out.find("--help")) << installedName << man.out;
    for (const char* section :
         {"\nSYNOPSIS\n", "\nDESCRIPTION\n", "\nOPTIONS\n", "\nFILES\n", "\nSEE ALSO\n"})
      EXPECT_NE(std::string::npos, man.out.find(section)) << installedName << man.out;
  }
}

TEST_F(Installed, DesktopEntryIsValidAndStartsTheShowByName) {
  Finished f = runToEnd({"desktop-file-validate", entryPath(s_prefix)});
  EXPECT_EQ(0, f.status) << f.out << f.err;
  EXPECT_EQ("wedding-show", entryValue(entryPath(s_prefix), "Exec"));
  EXPECT_EQ("wedding-show", entryValue(entryPath(s_prefix), "Icon"));
  EXPECT_EQ("wedding-show", entryValue(entryPath(s_prefix), "StartupWMClass"));
}

TEST_F(Installed, AppStreamMetainfoIsValid) {
  Finished f = runToEnd({"appstreamcli", "validate", "--no-net", "--pedantic",
                         s_prefix + "/share/metainfo/wedding-show.metainfo.xml"});
  EXPECT_EQ(0, f.status) << f.out << f.err;
}

TEST_F(Installed, ShowStartsFromThePathOnAHeadlessScreen) {
  std::string path = s_prefix + "/games:" + getenv("PATH");
  setenv("PATH", path.c_str(), 1);
  HeadlessScreen screen(1280, 720);
  Running show({entryValue(entryPath(s_prefix), "Exec")}, screen.display());
  // Loading the content and starting the music takes a moment; a missing
  // file would have ended it with a message by then.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  ASSERT_TRUE(show.alive()) << show.output();
  // A desktop matches the window to the entry by WM_CLASS, name and class.
  for (const char* which : {"--classname", "--class"}) {
    Finished found = runToEnd({"xdotool", "search", which, "^wedding-show$"}, 30, screen.display());
    EXPECT_EQ(0, found.status) << which << " wedding-show: no window";
  }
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
