// test_conventions.cpp - the command-line convention every program follows,
// as one table of (program, arguments, stream, expected text, status):
// --help and --version on standard output with 0; `--opt=value` as
// `--opt value`; usage errors as "PROGRAM: what is wrong" and a pointer to
// --help on standard error with 2; run-time failures as one line
// "PROGRAM: what went wrong: ABSOLUTE-PATH" with 1. Runs without a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "show_screen.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

enum Stream { OUT, ERR };

struct Row {
  std::string program;  // a key of programs() below
  std::vector<std::string> args;
  Stream stream;     // where the text goes; the other stream stays empty
  std::string text;  // the stream holds it (the first line, for errors)
  int status;
};

class Conventions : public ::testing::Test {
 protected:
  Conventions() {
    capture = tree.addProgram(CAPTURE_PROGRAM);
    fs::create_directory(tree.root() + "/folder");
    std::ofstream(tree.root() + "/words.txt") << "no model here\n";
    std::ofstream(tree.root() + "/keys.txt") << "0 1 hold\n";
  }
  std::string path(const std::string& name) { return tree.root() + "/" + name; }
  // The same file named from the working folder.
  std::string relative(const std::string& name) {
    return fs::relative(path(name), fs::current_path()).string();
  }
  std::string programPath(const std::string& name) {
    if (name == "capture") return capture;
    if (name == "test3d") return TEST3D_PROGRAM;
    if (name == "preview") return PREVIEW_PROGRAM;
    if (name == "objinfo") return OBJINFO_PROGRAM;
    if (name == "synctrack") return SYNCTRACK_PROGRAM;
    if (name == "new-show") return NEW_SHOW_PROGRAM;
    if (name == "headless-x") return SHOW_HEADLESS_X;
    return SHOW_SCRIPT;  // show
  }
  // Checks one row; the label says which.
  void check(const Row& row) {
    std::vector<std::string> command = {programPath(row.program)};
    command.insert(command.end(), row.args.begin(), row.args.end());
    std::string label = row.program;
    for (const std::string& a : row.args) label += " " + a;
    Finished f = runToEnd(command, 120);
    const std::string& said = row.stream == OUT ? f.out : f.err;
    const std::string& other = row.stream == OUT ? f.err : f.out;
    EXPECT_EQ(row.status, f.status) << label << "\nout: " << f.out << "\nerr: " << f.err;
    EXPECT_NE(std::string::npos, said.find(row.text)) << label << ": " << said;
    if (row.program != "capture" || row.status != 0) {  // capture's progress
      EXPECT_EQ("", other) << label;
    }
    const std::string& name = row.program;
    if (row.status == 2) {
      EXPECT_EQ(name + ": " + row.text + "\nTry '" + name + " --help' for more information.\n",
                f.err)
          << label;
    }
    if (row.status == 1) {
      EXPECT_EQ(name + ": " + row.text + "\n", f.err) << label;
    }
  }
  ShowTree tree;
  std::string capture;
};

TEST_F(Conventions, EveryProgramFollowsThem) {
  const std::string version = KESTRUM_VERSION;
  std::vector<Row> rows;
  for (const char* p :
       {"test3d", "synctrack", "objinfo", "preview", "capture", "new-show", "show", "headless-x"}) {
    rows.push_back({p, {"--help"}, OUT, "usage", 0});
    rows.push_back({p, {"--version"}, OUT, std::string(p) + " " + version + "\n", 0});
  }
  for (const char* p : {"test3d", "synctrack", "objinfo", "preview", "capture", "new-show"})
    rows.push_back({p, {"--bogus"}, ERR, "unknown option '--bogus'", 2});
  std::vector<Row> more = {
      // the show: options checked before any window opens
      {"test3d", {"--mute=yes"}, ERR, "--mute takes no value", 2},
      {"test3d",
       {"--window", "16x16x"},
       ERR,
       "bad size '16x16x' for --window (want WIDTHxHEIGHT, each from 16 to 16384)",
       2},
      {"test3d", {"-display"}, ERR, "-display needs a value", 2},
      // numbers have ranges; sizes are read whole
      {"capture",
       {"--length", "1e300"},
       ERR,
       "bad value '1e300' for --length (want a number from 0 to 86400)",
       2},
      {"capture",
       {"--from=1e300"},
       ERR,
       "bad value '1e300' for --from (want a number from 0 to 86400)",
       2},
      {"capture",
       {"--size=16x16x"},
       ERR,
       "bad size '16x16x' for --size (want WIDTHxHEIGHT, each from 2 to 16384)",
       2},
      {"capture", {"--fps", "29.97"}, ERR, "bad value '29.97' for --fps (want a whole number)", 2},
      // a number is plain decimal; a value is never empty; --help takes none
      {"capture",
       {"--fps", " 30"},
       ERR,
       "bad value ' 30' for --fps (want a number from 1 to 1000)",
       2},
      {"capture",
       {"--fps", "0x1e"},
       ERR,
       "bad value '0x1e' for --fps (want a number from 1 to 1000)",
       2},
      {"preview",
       {"--time", "inf"},
       ERR,
       "bad value 'inf' for --time (want a number from 0 to 86400)",
       2},
      {"capture", {"--output="}, ERR, "the value of --output is empty", 2},
      {"capture", {"--output", ""}, ERR, "the value of --output is empty", 2},
      {"test3d", {"--window="}, ERR, "the value of --window is empty", 2},
      {"capture", {"--help=1"}, ERR, "--help takes no value", 2},
      {"synctrack", {"--version=1"}, ERR, "--version takes no value", 2},
      {"capture",
       {"--size", "321x180"},
       ERR,
       "a video needs a size even in both directions, not 321x180",
       2},
      {"capture", {"--output"}, ERR, "--output needs a value", 2},
      {"capture", {"stray"}, ERR, "unexpected argument 'stray'", 2},
      {"preview",
       {"--row", "1e300"},
       ERR,
       "bad value '1e300' for --row (want a number from 0 to 2016000)",
       2},
      {"preview",
       {"--time=1e308"},
       ERR,
       "bad value '1e308' for --time (want a number from 0 to 86400)",
       2},
      {"preview",
       {"--size", "100000x100000"},
       ERR,
       "bad size '100000x100000' for --size (want WIDTHxHEIGHT, each from 16 to 16384)",
       2},
      {"objinfo", {}, ERR, "no OBJ file given", 2},
      {"new-show", {}, ERR, "no show folder given", 2},
      {"new-show", {"a", "b"}, ERR, "unexpected argument 'b'", 2},
      {"new-show", {"a", "--names="}, ERR, "the value of --names is empty", 2},
      {"new-show", {"a", "--names"}, ERR, "--names needs a value", 2},
      {"new-show", {"--help=1"}, ERR, "--help takes no value", 2},
      // a show folder: judged before anything else, named absolute
      {"test3d", {"--show"}, ERR, "--show needs a value", 2},
      {"preview", {"--show="}, ERR, "the value of --show is empty", 2},
      {"capture",
       {"--show", relative("folder"), "--still", "0", path("stills")},
       ERR,
       "not a show folder (no data folder in it): " + path("folder"),
       1},
      {"objinfo", {"a.obj", "b.obj"}, ERR, "unexpected argument 'b.obj'", 2},
      {"synctrack", {}, ERR, "no command (compile, dump or eval)", 2},
      {"synctrack", {"compile", "only-one"}, ERR, "wrong number of arguments for compile", 2},
      {"headless-x", {"wobble"}, ERR, "unknown command 'wobble'", 2},
      {"headless-x", {"run", "640x480"}, ERR, "run needs '--' before the command", 2},
      // run-time failures name the absolute path
      {"objinfo", {path("folder")}, ERR, "is a directory: " + path("folder"), 1},
      {"objinfo",
       {path("words.txt")},
       ERR,
       "not an OBJ model (no v or f line): " + path("words.txt"),
       1},
      {"objinfo",
       {path("absent.obj")},
       ERR,
       "cannot open (No such file or directory): " + path("absent.obj"),
       1},
      {"synctrack",
       {"dump", path("absent.track")},
       ERR,
       "cannot read (No such file or directory): " + path("absent.track"),
       1},
      // relative paths are named absolute
      {"synctrack",
       {"compile", relative("words.txt"), relative("t.track")},
       ERR,
       path("words.txt") + ":1: row 'no' is not a 32-bit integer",
       1},
      {"synctrack",
       {"compile", relative("keys.txt"), relative("none/t.track")},
       ERR,
       "cannot write " + path("none/t.track") + ": No such file or directory",
       1},
      {"synctrack",
       {"dump", relative("absent.track")},
       ERR,
       "cannot read (No such file or directory): " + path("absent.track"),
       1},
      // capture checks its output before drawing, names the final path
      {"capture",
       {"--size=64x36", "--output", path("folder")},
       ERR,
       "--output names a folder: " + path("folder"),
       1},
      {"capture", {"--output=" + path("none/x.mp4")}, ERR, "no such folder: " + path("none"), 1},
      {"capture",
       {"--size", "16x16", "--still", "0", path("stills") + "/"},
       OUT,
       path("stills") + "/row-0.png\n",
       0},
  };
  rows.insert(rows.end(), more.begin(), more.end());
  for (const Row& row : rows) check(row);
}

// Without ffmpeg, capture says so before drawing, and what to install.
TEST_F(Conventions, CaptureWithoutFfmpegSaysWhatToInstall) {
  Finished f = runToEnd({"env", "PATH=" + tree.root(), capture, "--output", path("x.mp4")});
  EXPECT_EQ(1, f.status);
  EXPECT_EQ("capture: cannot find ffmpeg: install the ffmpeg package\n", f.err);
  for (const auto& entry : fs::directory_iterator(tree.root()))
    EXPECT_NE(0u, entry.path().filename().string().rfind("x.mp4", 0)) << entry.path();
}

// Installed, each program has another name; whatever it is started as, it
// says that name and never its build name.
TEST_F(Conventions, EveryProgramSpeaksUnderTheNameItWasStartedBy) {
  struct Renamed {
    const char* program;  // a key of programPath()
    const char* as;
  };
  for (Renamed r :
       {Renamed{"test3d", "wedding-show"}, Renamed{"preview", "kestrum-preview"},
        Renamed{"capture", "kestrum-capture"}, Renamed{"synctrack", "kestrum-synctrack"},
        Renamed{"objinfo", "kestrum-objinfo"}}) {
    SCOPED_TRACE(r.as);
    std::string link = path(r.as);
    fs::create_symlink(programPath(r.program), link);
    const std::string name = r.as;
    const std::regex buildName(std::string("(^|[^-\\w])") + r.program + "([^-\\w]|$)");

    Finished help = runToEnd({link, "--help"}, 60);
    EXPECT_EQ(0, help.status);
    EXPECT_TRUE(help.out.rfind("usage: " + name + " ", 0) == 0 ||
                help.out.rfind("usage:\n  " + name + " ", 0) == 0)
        << help.out;
    EXPECT_FALSE(std::regex_search(help.out, buildName)) << help.out;

    Finished version = runToEnd({link, "--version"}, 60);
    EXPECT_EQ(name + " " + KESTRUM_VERSION + "\n", version.out);

    Finished bogus = runToEnd({link, "--bogus"}, 60);
    EXPECT_EQ(
        name + ": unknown option '--bogus'\nTry '" + name + " --help' for more information.\n",
        bogus.err);
  }
}

// capture's progress lines begin with the name it was started by.
TEST_F(Conventions, CaptureProgressNamesItself) {
  std::string link = path("kestrum-capture");
  fs::create_symlink(capture, link);
  Finished f = runToEnd({link, "--size", "32x18", "--fps", "1", "--length", "1", "--no-antialias",
                         "--output", path("clip.mp4")},
                        120);
  EXPECT_EQ(0, f.status) << f.err;
  EXPECT_EQ(0u, f.err.rfind("kestrum-capture: frame ", 0)) << f.err;
}

}  // namespace
