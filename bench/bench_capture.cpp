// bench_capture.cpp - speed of the capture tool against real time and
// against the show's own frame cost, in the same run, with the content of
// data/.
//
//     build/bin/bench_capture [FRAMES]
//
// Each case runs in a process of its own (the capture opens once per
// process) over the same FRAMES frames (default 60) from 10 s into the
// show, after one warm-up frame:
//   1280x720 at 30 and 1920x1080 at 60 frames per second, antialiased (the
//   capture's default) and not, with the default x264 preset; and
//   1920x1080/60 antialiased with each x264 preset worth considering.
// Two figures per case:
//   show frame   mainloop(row) into the capture's target, then glFinish
//   capture      draw, read back and stream to ffmpeg (H.264 + AAC into a
//                temporary MP4), timed until ffmpeg has finished the file
// and the real-time factor (frames per second / the case's rate), the cost
// against the show frame, the file's size, and the CPU time per frame of the
// capture's own threads (drawing, read-back, hand-over) and of ffmpeg
// (conversion and encoding), which the machine's other load hardly moves. The load average at the
// start says how busy the machine was. Needs no display.
#include <GL/gl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "capture_frames.h"
#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/KestrumBase.h"
#include "test3d/test3d.h"
#include "video_out.h"

using KestrumSpace::Kestrum;
using Clock = std::chrono::steady_clock;

struct Case {
  int width, height, fps;
  bool antialias;
  const char* preset;
};

const Case kCases[] = {
    {1280, 720, 30, true, VIDEO_PRESET},  {1280, 720, 30, false, VIDEO_PRESET},
    {1920, 1080, 60, true, VIDEO_PRESET}, {1920, 1080, 60, false, VIDEO_PRESET},
    {1920, 1080, 60, true, "ultrafast"},  {1920, 1080, 60, true, "superfast"},
    {1920, 1080, 60, true, "veryfast"},
};
constexpr double kStartSeconds = 10.0;

// CPU seconds used so far by this process (all its threads) or by its
// finished children (ffmpeg); unlike the wall clock, hardly touched by the
// machine's other load.
static double cpuSeconds(int who) {
  rusage use;
  getrusage(who, &use);
  return use.ru_utime.tv_sec + use.ru_stime.tv_sec +
         (use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
}

static double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One case, in this process; prints its line.
static int runCase(const Case& c, int frames) {
  const char* why = "";
  if (!capture_open(c.width, c.height, c.antialias, &why)) {
    fprintf(stderr, "bench_capture: no OpenGL context: %s\n", why);
    return 1;
  }
  long first = (long)(kStartSeconds * c.fps);
  auto rowOf = [&](long i) { return capture_row_of_frame(first + i, c.fps); };
  std::vector<uint8_t> bgrx((size_t)c.width * c.height * CAPTURE_PIXEL_BYTES);
  capture_draw(rowOf(0), bgrx.data());  // warm-up: first use of every resource

  auto start = Clock::now();
  for (long i = 0; i < frames; ++i) {
    Kestrum::getInstance()->frame(rowOf(i));
    glFinish();
  }
  double show = secondsSince(start);

  std::string video = std::filesystem::temp_directory_path() /
                      ("bench_capture." + std::to_string(getpid()) + ".mp4");
  std::string sound = KestrumSpace::dataDirectory() + SHOW_SOUND_TRACK;
  VideoSettings settings = {
      video, c.width, c.height, c.fps, sound, kStartSeconds, (double)frames / c.fps};
  settings.preset = c.preset;
  std::string error;
  double ownCpu = cpuSeconds(RUSAGE_SELF);
  start = Clock::now();
  VideoOut* out = video_open(settings, &error);
  if (!out) {
    fprintf(stderr, "bench_capture: %s\n", error.c_str());
    return 1;
  }
  capture_stream(frames, rowOf, [&](const uint8_t* pixels) { return video_write(out, pixels); });
  bool written = video_close(out, &error);
  double capture = secondsSince(start);
  ownCpu = cpuSeconds(RUSAGE_SELF) - ownCpu;
  double ffmpegCpu = cpuSeconds(RUSAGE_CHILDREN);
  if (!written) {
    fprintf(stderr, "bench_capture: %s\n", error.c_str());
    return 1;
  }
  double megabytes = std::filesystem::file_size(video) / 1e6;
  std::filesystem::remove(video);

  double fps = frames / capture;
  printf(
      "%4dx%-4d %2d/s  %-6s %-9s  show frame %7.2f ms  capture %7.2f ms/frame  "
      "%5.3fx real time  %5.2fx the show frame  %6.2f MB  CPU ms/frame: capture %6.1f, "
      "ffmpeg %6.1f\n",
      c.width, c.height, c.fps, c.antialias ? "AA" : "no AA", c.preset, show * 1000.0 / frames,
      capture * 1000.0 / frames, fps / c.fps, capture / show, megabytes, ownCpu * 1000.0 / frames,
      ffmpegCpu * 1000.0 / frames);
  return 0;
}

int main(int argc, char** argv) {
  int frames = argc > 1 ? atoi(argv[1]) : 60;
  if (frames < 1) {
    fprintf(stderr, "usage: bench_capture [FRAMES]\n");
    return 2;
  }
  if (argc > 2) return runCase(kCases[atoi(argv[2])], frames);

  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  printf("capture, %d frames from %g s into the show, %ld cores, load %.1f at the start\n", frames,
         kStartSeconds, sysconf(_SC_NPROCESSORS_ONLN), load[0]);
  fflush(stdout);
  int failed = 0;
  for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    pid_t child = fork();
    if (child == 0) {
      std::string framesText = std::to_string(frames), index = std::to_string(i);
      execl("/proc/self/exe", argv[0], framesText.c_str(), index.c_str(), (char*)nullptr);
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = 1;
  }
  return failed;
}
