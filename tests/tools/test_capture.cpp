// test_capture.cpp - the capture tool on the show's fixture content: the
// MP4 it writes (streams, size, duration, frame count, sound), which row each
// frame shows, stills, and that the same input gives the same frames.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "show_screen.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

// "key=value" lines of ffprobe about one stream or the container.
std::string probe(const std::string& file, const std::string& what) {
  Finished f =
      runToEnd({"ffprobe", "-v", "error", "-of", "default=noprint_wrappers=1", what, file});
  EXPECT_EQ(0, f.status) << f.err;
  return f.out;
}

bool has(const std::string& text, const std::string& line) {
  return text.find(line + "\n") != std::string::npos;
}

// The mean grey level (0-255) of each frame of a video.
std::vector<double> frameGreys(const std::string& file, int width, int height) {
  Finished f =
      runToEnd({"ffmpeg", "-v", "error", "-i", file, "-f", "rawvideo", "-pix_fmt", "gray", "-"});
  EXPECT_EQ(0, f.status) << f.err;
  size_t frameSize = (size_t)width * height;
  std::vector<double> greys;
  for (size_t at = 0; at + frameSize <= f.out.size(); at += frameSize) {
    double sum = 0;
    for (size_t i = 0; i < frameSize; ++i) sum += (unsigned char)f.out[at + i];
    greys.push_back(sum / frameSize);
  }
  return greys;
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    program = tree.addProgram(CAPTURE_PROGRAM);
    // White from row 70 on (3.0 s into the show); black before.
    tree.setTrackKeys("strobo", {{0, 0.0f}, {70, 1.0f}});
  }
  Finished capture(std::vector<std::string> args) {
    args.insert(args.begin(), program);
    return runToEnd(args);
  }
  ShowTree tree;
  std::string program;
};

TEST_F(Capture, WritesAnH264AndAacMp4OfTheChosenPart) {
  std::string video = tree.root() + "/part.mp4";
  Finished f = capture(
      {"--size", "320x180", "--fps", "30", "--from", "1", "--length", "2", "--output", video});
  ASSERT_EQ(0, f.status) << f.err;
  EXPECT_EQ(video + "\n", f.out);
  EXPECT_NE(f.err.find("frame 60/60"), std::string::npos) << f.err;

  std::string v = probe(video, "-show_streams");
  EXPECT_TRUE(has(v, "codec_name=h264")) << v;
  EXPECT_TRUE(has(v, "codec_name=aac")) << v;
  EXPECT_TRUE(has(v, "width=320")) << v;
  EXPECT_TRUE(has(v, "height=180")) << v;
  EXPECT_TRUE(has(v, "r_frame_rate=30/1")) << v;
  EXPECT_TRUE(has(v, "nb_frames=60")) << v;
  std::string container = probe(video, "-show_format");
  double seconds = -1;
  sscanf(container.substr(container.find("duration=")).c_str(), "duration=%lf", &seconds);
  EXPECT_NEAR(2.0, seconds, 0.05) << container;
}

// Frame n stands at row n / fps x 175 / 60 x 8: at 10 frames per second
// frame 30 is row 70 exactly, the first white one.
TEST_F(Capture, FrameNShowsItsOwnRow) {
  std::string video = tree.root() + "/row.mp4";
  Finished f = capture(
      {"--size", "160x90", "--fps", "10", "--from", "2.5", "--length", "1", "--output", video});
  ASSERT_EQ(0, f.status) << f.err;
  std::vector<double> greys = frameGreys(video, 160, 90);
  ASSERT_EQ(10u, greys.size());
  for (int i = 0; i < 10; ++i) {
    int n = 25 + i;
    if (n < 30)
      EXPECT_LT(greys[i], 200) << "frame " << n << " (row " << n * 7 / 3.0 << ")";
    else
      EXPECT_GT(greys[i], 250) << "frame " << n << " (row " << n * 7 / 3.0 << ")";
  }
}

// A show of its own tempo: at 120 beats a minute (16 rows a second) with
// row 0 half a second into the music, frame n stands at row
// (n / fps - 0.5) x 16, so row 70 comes at 4.875 s: frame 48 (row 68.8) is
// the last black one. The frames before the downbeat stand on rows below
// 0, where the strobe holds its first key.
TEST_F(Capture, FrameNStandsAtTheShowsTempoAndDownbeat) {
  std::ofstream(tree.root() + "/data/tempo.txt") << "bpm 120\ndownbeat 0.5\n";
  std::string video = tree.root() + "/tempo.mp4";
  Finished f = capture(
      {"--size", "160x90", "--fps", "10", "--from", "4.5", "--length", "1", "--output", video});
  ASSERT_EQ(0, f.status) << f.err;
  std::vector<double> greys = frameGreys(video, 160, 90);
  ASSERT_EQ(10u, greys.size());
  for (int i = 0; i < 10; ++i) {
    int n = 45 + i;
    double row = (n / 10.0 - 0.5) * 16;
    if (n < 49)
      EXPECT_LT(greys[i], 200) << "frame " << n << " (row " << row << ")";
    else
      EXPECT_GT(greys[i], 250) << "frame " << n << " (row " << row << ")";
  }

  tree.setTrackKeys("strobo", {{0, 1.0f}, {70, 0.0f}});
  f = capture(
      {"--size", "160x90", "--fps", "10", "--from", "0", "--length", "0.5", "--output", video});
  ASSERT_EQ(0, f.status) << f.err;
  greys = frameGreys(video, 160, 90);
  ASSERT_EQ(5u, greys.size());
  for (int n = 0; n < 5; ++n)
    EXPECT_GT(greys[n], 250) << "frame " << n << " (row " << n * 1.6 - 8 << ")";
}

// A tempo file the show cannot take stops the capture before any frame.
TEST_F(Capture, ABadTempoFileIsRefused) {
  std::ofstream(tree.root() + "/data/tempo.txt") << "bpm 500\ndownbeat 0\n";
  std::string video = tree.root() + "/bad.mp4";
  Finished f = capture({"--size", "160x90", "--fps", "10", "--length", "1", "--output", video});
  EXPECT_EQ(1, f.status);
  EXPECT_NE(std::string::npos, (f.out + f.err).find("tempo.txt: line 1: bpm is not from 30 to 300"))
      << f.out << f.err;
  EXPECT_FALSE(fs::exists(video));
}

TEST_F(Capture, TheSameInputGivesTheSameFrames) {
  std::string a = tree.root() + "/a.mp4", b = tree.root() + "/b.mp4";
  for (const std::string& video : {a, b})
    ASSERT_EQ(0, capture({"--size", "160x90", "--fps", "15", "--from", "2", "--length", "2",
                          "--output", video})
                     .status);
  auto frameHashes = [](const std::string& video) {
    Finished f =
        runToEnd({"ffmpeg", "-v", "error", "-i", video, "-map", "0:v", "-f", "framemd5", "-"});
    EXPECT_EQ(0, f.status) << f.err;
    return f.out;
  };
  std::string hashes = frameHashes(a);
  EXPECT_NE(hashes.find("0,         29,"), std::string::npos) << hashes;  // 30 frames
  EXPECT_EQ(hashes, frameHashes(b));
}

TEST_F(Capture, StillsShowTheirRowsAndRepeatExactly) {
  std::string dir = tree.root() + "/stills";
  Finished f = capture({"--size", "64x36", "--still", "69.5,70", dir});
  ASSERT_EQ(0, f.status) << f.err;
  EXPECT_EQ(dir + "/row-69.5.png\n" + dir + "/row-70.png\n", f.out);
  auto meanGrey = [](const std::string& png) {
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
    EXPECT_TRUE(pixels) << png;
    EXPECT_EQ(64, w);
    EXPECT_EQ(36, h);
    double sum = 0;
    for (int i = 0; pixels && i < w * h * 3; ++i) sum += pixels[i];
    stbi_image_free(pixels);
    return sum / (64 * 36 * 3);
  };
  EXPECT_LT(meanGrey(dir + "/row-69.5.png"), 200);
  EXPECT_EQ(255.0, meanGrey(dir + "/row-70.png"));

  std::string again = tree.root() + "/again";
  ASSERT_EQ(0, capture({"--size", "64x36", "--still", "69.5", again}).status);
  EXPECT_EQ(readFile(dir + "/row-69.5.png"), readFile(again + "/row-69.5.png"));
}

// Edges of the 3-D scene (the couple's lines) are antialiased by default:
// they blend into the background in steps that one sample a pixel lacks.
TEST_F(Capture, AntialiasesByDefaultAndTheOptionTurnsItOff) {
  // The couple in the middle of the picture, seen from the front.
  for (auto [track, value] : {std::pair{"3dscale", 1.0f},
                              {"Camera:dist", 12.0f},
                              {"Camera:offset.y", 10.0f},
                              {"Camera:tgt.y", 10.0f},
                              {"Camera:fov", 60.0f}})
    tree.setTrack(track, value);
  auto colours = [&](const std::vector<std::string>& options, const std::string& dir) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"--size", "320x180", "--still", "0", dir});
    EXPECT_EQ(0, capture(args).status);
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load((dir + "/row-0.png").c_str(), &w, &h, &n, 3);
    EXPECT_TRUE(pixels);
    std::set<int> seen;
    for (int i = 0; pixels && i < w * h; ++i)
      seen.insert(pixels[3 * i] << 16 | pixels[3 * i + 1] << 8 | pixels[3 * i + 2]);
    stbi_image_free(pixels);
    return seen.size();
  };
  size_t smooth = colours({}, tree.root() + "/smooth");
  size_t hard = colours({"--no-antialias"}, tree.root() + "/hard");
  EXPECT_GE(smooth, 2 * hard);
}

// The fixture's spiral paints u_col1 (here red) over the left half.
TEST_F(Capture, StillsAndVideoKeepTheColours) {
  tree.setTrack("spiral:r1", 1.0f);
  std::string dir = tree.root() + "/red";
  ASSERT_EQ(0, capture({"--size", "64x36", "--still", "0", dir}).status);
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load((dir + "/row-0.png").c_str(), &w, &h, &n, 3);
  ASSERT_TRUE(pixels);
  const unsigned char* p = pixels + (6 * w + 6) * 3;
  EXPECT_EQ((Rgb{255, 0, 0}), (Rgb{p[0], p[1], p[2]}));
  stbi_image_free(pixels);

  std::string video = tree.root() + "/red.mp4";
  ASSERT_EQ(
      0, capture({"--size", "64x36", "--fps", "10", "--length", "0.1", "--output", video}).status);
  Finished f = runToEnd({"ffmpeg", "-v", "error", "-i", video, "-frames:v", "1", "-f", "rawvideo",
                         "-pix_fmt", "rgb24", "-"});
  ASSERT_EQ(64u * 36 * 3, f.out.size()) << f.err;
  const unsigned char* q = (const unsigned char*)f.out.data() + (6 * 64 + 6) * 3;
  EXPECT_TRUE(near(Rgb{q[0], q[1], q[2]}, Rgb{255, 0, 0}, 40)) << describe(Rgb{q[0], q[1], q[2]});
}

// The files beside `video` that start with its name and a dot: the
// temporary file the video is finished in while the capture runs.
std::vector<std::string> temporaries(const std::string& video) {
  std::vector<std::string> found;
  std::string prefix = fs::path(video).filename().string() + ".";
  for (const auto& entry : fs::directory_iterator(fs::path(video).parent_path()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  return found;
}

std::string contentOf(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The video is finished under another name and renamed: a capture that
// fails leaves the earlier file as it was, one that succeeds replaces it.
// The failing ffmpeg writes a part of a file where it was told, then fails.
TEST_F(Capture, AFailedCaptureKeepsTheEarlierVideo) {
  std::string video = tree.root() + "/kept.mp4";
  std::ofstream(video) << "earlier";
  std::string bin = tree.root() + "/failing-ffmpeg";
  fs::create_directory(bin);
  std::ofstream(bin + "/ffmpeg") << "#!/bin/sh\n"
                                    "for last; do :; done\n"
                                    "echo partial >\"$last\"\n"
                                    "echo 'cannot encode here' >&2\n"
                                    "exit 1\n";
  fs::permissions(bin + "/ffmpeg", fs::perms(0755));
  std::vector<std::string> args = {"--size",   "64x36", "--fps",    "10",
                                   "--length", "0.5",   "--output", video};
  std::vector<std::string> failing = {"env", "PATH=" + bin + ":" + getenv("PATH"), program};
  failing.insert(failing.end(), args.begin(), args.end());
  Finished f = runToEnd(failing);
  EXPECT_EQ(1, f.status);
  EXPECT_NE(f.err.find("ffmpeg failed: cannot encode here"), std::string::npos) << f.err;
  EXPECT_EQ("earlier", contentOf(video));
  EXPECT_TRUE(temporaries(video).empty());

  f = capture(args);
  ASSERT_EQ(0, f.status) << f.err;
  EXPECT_GT(fs::file_size(video), 100u);
  EXPECT_TRUE(temporaries(video).empty());
}

// ffmpeg may exit with 0 although it could not finish the file (Debian 12's
// does so after "Error writing trailer" on a full disk): the capture reads
// the file back before it replaces the earlier video. Each case runs a
// stand-in ffmpeg that writes the start of a file where it was told, or the
// real ffmpeg on a file system that is full.
struct UnfinishedCase {
  const char* what;
  const char* ffmpeg;  // the stand-in's script; "" for the real ffmpeg on a full disk
  const char* says;
};

void PrintTo(const UnfinishedCase& c, std::ostream* os) { *os << c.what; }

class CaptureUnfinished : public Capture, public ::testing::WithParamInterface<UnfinishedCase> {
 protected:
  void TearDown() override {
    std::system(("umount '" + tree.root() + "/full' 2>/dev/null").c_str());
  }
};

TEST_P(CaptureUnfinished, KeepsTheEarlierVideoAndFails) {
  const UnfinishedCase& c = GetParam();
  std::string folder = tree.root(), path = getenv("PATH");
  if (!*c.ffmpeg) {
    folder = tree.root() + "/full";
    fs::create_directory(folder);
    std::string fill = "mount -t tmpfs -o size=64k tmpfs '" + folder +
                       "' 2>/dev/null && echo earlier >'" + folder +
                       "/kept.mp4' && { dd if=/dev/zero of='" + folder +
                       "/filler' bs=4k 2>/dev/null || true; }";
    if (geteuid() != 0 || std::system(fill.c_str()) != 0)
      GTEST_SKIP() << "a small file system of its own needs root";
  } else {
    std::string bin = tree.root() + "/ffmpeg-bin";
    fs::create_directory(bin);
    std::ofstream(bin + "/ffmpeg") << c.ffmpeg;
    fs::permissions(bin + "/ffmpeg", fs::perms(0755));
    path = bin + ":" + path;
    std::ofstream(folder + "/kept.mp4") << "earlier\n";
  }
  std::string video = folder + "/kept.mp4";
  Finished f = runToEnd({"env", "PATH=" + path, program, "--size", "64x36", "--fps", "10",
                         "--length", "0.5", "--output", video});
  EXPECT_EQ(1, f.status) << f.err;
  EXPECT_EQ("", f.out);
  EXPECT_NE(f.err.find(std::string("capture: ffmpeg failed: ") + c.says), std::string::npos)
      << f.err;
  EXPECT_EQ("earlier\n", contentOf(video));
  EXPECT_TRUE(temporaries(video).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureUnfinished,
    ::testing::Values(
        UnfinishedCase{"no trailer, status 0",
                       "#!/bin/sh\n"
                       "for last; do :; done\n"
                       "cat >/dev/null\n"
                       "printf '\\0\\0\\0\\040ftypisom' >\"$last\"\n"
                       "echo \"Error writing trailer of $last: No space left on device\" >&2\n"
                       "exit 0\n",
                       "Error writing trailer of "},
        UnfinishedCase{"an empty file and no word, status 0", "#!/bin/sh\ncat >/dev/null\nexit 0\n",
                       "the video it wrote is not complete"},
        UnfinishedCase{"the real ffmpeg on a full disk", "", ""}));

// A link at the video's name is followed: its target is replaced and keeps
// its permissions; the link stays.
TEST_F(Capture, AVideoThroughALinkReplacesItsTarget) {
  fs::create_directory(tree.root() + "/real");
  std::string target = tree.root() + "/real/show.mp4", video = tree.root() + "/linked.mp4";
  std::ofstream(target) << "earlier";
  fs::permissions(target, fs::perms(0604));
  fs::create_symlink("real/show.mp4", video);
  Finished f = capture({"--size", "64x36", "--fps", "10", "--length", "0.5", "--output", video});
  ASSERT_EQ(0, f.status) << f.err;
  EXPECT_TRUE(fs::is_symlink(video));
  EXPECT_GT(fs::file_size(target), 100u);
  EXPECT_EQ(fs::perms(0604), fs::status(target).permissions());
  EXPECT_TRUE(temporaries(target).empty());
}

// Where the stills go: each case prepares the folder with shell commands
// and checks it afterwards.
struct StillCase {
  const char* what;
  const char* setup;  // run in the tree's folder
  int status;
  const char* check;  // a shell test run there afterwards
  const char* says;   // on standard error
};

void PrintTo(const StillCase& c, std::ostream* os) { *os << c.what; }

class CaptureStills : public Capture, public ::testing::WithParamInterface<StillCase> {
 protected:
  int sh(const std::string& commands) {
    return std::system(("cd '" + tree.root() + "' && { " + commands + "; }").c_str());
  }
  void TearDown() override { sh("if mountpoint -q full; then umount full; fi"); }
};

TEST_P(CaptureStills, WritesWholeFilesOrNone) {
  const StillCase& c = GetParam();
  if (std::string(c.setup).find("mount") != std::string::npos && geteuid() != 0)
    GTEST_SKIP() << "a small file system of its own needs root";
  ASSERT_EQ(0, sh(c.setup));
  std::string dir =
      tree.root() + "/" +
      (std::string(c.setup).find("full") != std::string::npos ? "full/stills" : "stills");
  Finished f = capture({"--size", "64x36", "--still", "0,70", dir});
  EXPECT_EQ(c.status, f.status) << f.err;
  EXPECT_EQ(0, sh(std::string(c.check) + " && test -z \"$(find . -name '*.png.*')\""))
      << c.check << "\n"
      << f.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureStills,
    ::testing::Values(
        StillCase{"earlier stills are replaced with their permissions",
                  "mkdir stills && echo old >stills/row-0.png && chmod 600 stills/row-0.png", 0,
                  "test $(stat -c %a stills/row-0.png) = 600 && test $(stat -c %s "
                  "stills/row-0.png) -gt 4",
                  ""},
        StillCase{"a link is followed",
                  "mkdir stills real && ln -s ../real/r.png stills/row-70.png", 0,
                  "test -L stills/row-70.png && test -s real/r.png", ""},
        StillCase{"a directory in a still's place", "mkdir -p stills/row-70.png", 1,
                  "test -d stills/row-70.png && test -s stills/row-0.png",
                  "/stills/row-70.png: Is a directory"},
        StillCase{"a full disk",
                  "mkdir full && mount -t tmpfs -o size=64k tmpfs full && mkdir full/stills && "
                  "echo earlier >full/stills/row-0.png && "
                  "{ dd if=/dev/zero of=full/filler bs=4k 2>/dev/null || true; }",
                  1,
                  "test \"$(cat full/stills/row-0.png)\" = earlier && ! test -e "
                  "full/stills/row-70.png",
                  "/full/stills/row-0.png: No space left on device"}));

// An interrupted capture stops ffmpeg, removes the unfinished file and keeps
// the earlier video; ffmpeg dies with capture even when capture is killed.
struct Interruption {
  int signal;
  int status;  // -1: killed
};

void PrintTo(const Interruption& i, std::ostream* os) { *os << strsignal(i.signal); }

class CaptureInterrupted : public Capture, public ::testing::WithParamInterface<Interruption> {};

pid_t childNamed(pid_t parent, const std::string& name) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, comm, state;
    long ppid = 0;
    if (stat >> pid >> comm >> state >> ppid && ppid == parent && comm == "(" + name + ")")
      return std::stoi(pid);
  }
  return 0;
}

bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string skip, state;
  return !(stat >> skip >> skip >> state) || state == "Z";
}

TEST_P(CaptureInterrupted, LeavesNoEncoderAndNoPartialFile) {
  std::string video = tree.root() + "/kept.mp4";
  std::ofstream(video) << "earlier";
  Running run({program, "--size", "64x36", "--fps", "30", "--output", video}, "");
  pid_t encoder = 0;
  std::vector<std::string> temporary;
  for (int i = 0; i < 600 && !(encoder && temporary.size() == 1); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!encoder) encoder = childNamed(run.pid(), "ffmpeg");
    temporary = temporaries(video);
  }
  ASSERT_TRUE(encoder) << run.output();
  ASSERT_EQ(1u, temporary.size()) << run.output();
  ASSERT_TRUE(run.alive()) << run.output();
  EXPECT_EQ(GetParam().status, run.signalAndWait(GetParam().signal, 30.0)) << run.output();
  for (int i = 0; i < 300 && !gone(encoder); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(gone(encoder)) << "ffmpeg outlived capture";
  EXPECT_EQ("earlier", contentOf(video));
  if (GetParam().signal != SIGKILL) {
    EXPECT_TRUE(temporaries(video).empty());
    std::string said = run.output();
    EXPECT_NE(said.find("capture: interrupted: " + temporary[0] + " removed, " + video +
                        " left as it was\n"),
              std::string::npos)
        << said;
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, CaptureInterrupted,
                         ::testing::Values(Interruption{SIGINT, 130}, Interruption{SIGTERM, 143},
                                           Interruption{SIGKILL, -1}));

// Usage errors (status 2) are in the conventions table; these need the
// content: a start past the music's end (8 s here) and a bad row of stills.
TEST_F(Capture, RefusesWhatItCannotDo) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  for (const Case& c :
       std::vector<Case>{{{"--from", "60", "--output", tree.root() + "/x.mp4"},
                          "nothing to capture from 1:00: the music is 0:08 long"},
                         {{"--still", "1,x", "dir"}, "bad value 'x' for --still"}}) {
    Finished f = capture(c.args);
    EXPECT_EQ(2, f.status) << c.args[0];
    EXPECT_NE(f.err.find(c.says), std::string::npos) << c.args[0] << ": " << f.err;
  }
}

TEST_F(Capture, HelpNamesEveryOption) {
  Finished f = capture({"--help"});
  EXPECT_EQ(0, f.status);
  for (const char* word : {"--size", "--fps", "--from", "--length", "--output", "--still"})
    EXPECT_NE(f.out.find(word), std::string::npos) << word;
}

}  // namespace
