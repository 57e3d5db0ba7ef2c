// bench_capture.cpp - speed of the capture tool at 1920x1080 against the
// show's own frame cost, in the same run, with the content of data/.
//
//     build/bin/bench_capture [FRAMES]
//
// Three measurements over the same FRAMES frames (default 120, two seconds
// of the show at 60 frames per second, starting 10 s in), after one warm-up
// frame of each row kind:
//   show frame     mainloop(row) into the 1920x1080 Fbo, then glFinish
//   draw + read    the capture's frame: the same, read back top row first
//   capture        draw + read + streamed to ffmpeg (H.264 + AAC into a
//                  temporary MP4), timed until ffmpeg has finished the file
// Prints milliseconds per frame, frames per second, the real-time factor
// (frames per second / 60) and each one's cost against the show frame.
// Needs no display.
#include <GL/gl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "capture_frames.h"
#include "kestrum1.0/Kestrum.h"
#include "test3d/test3d.h"
#include "video_out.h"

using KestrumSpace::Kestrum;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080, kFps = 60;
constexpr long kFirstFrame = 10 * kFps;

static double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

static void report(const char* what, double seconds, int frames, double showSeconds) {
  double ms = seconds * 1000.0 / frames;
  double fps = frames / seconds;
  printf("%-14s %8.2f ms/frame  %7.2f frames/s  %5.3fx real time  %5.2fx the show frame\n",
         what, ms, fps, fps / kFps, seconds / showSeconds);
}

int main(int argc, char** argv) {
  int frames = argc > 1 ? atoi(argv[1]) : 120;
  if (frames < 1) {
    fprintf(stderr, "usage: bench_capture [FRAMES]\n");
    return 2;
  }
  const char* why = "";
  if (!capture_open(kWidth, kHeight, &why)) {
    fprintf(stderr, "bench_capture: no OpenGL context: %s\n", why);
    return 1;
  }
  std::vector<uint8_t> bgrx((size_t)kWidth * kHeight * CAPTURE_PIXEL_BYTES);
  std::vector<double> rows;
  for (long n = kFirstFrame; n < kFirstFrame + frames; ++n)
    rows.push_back(capture_row_of_frame(n, kFps));
  capture_draw(rows[0], bgrx.data());  // warm-up: first use of every resource

  auto start = Clock::now();
  for (double row : rows) {
    Kestrum::getInstance()->frame(row);
    glFinish();
  }
  double show = secondsSince(start);

  start = Clock::now();
  for (double row : rows) capture_draw(row, bgrx.data());
  double drawRead = secondsSince(start);

  std::string video = std::filesystem::temp_directory_path() /
                      ("bench_capture." + std::to_string(getpid()) + ".mp4");
  std::string sound = std::filesystem::absolute(std::string("../data/") + SHOW_SOUND_TRACK);
  VideoSettings settings = {video, kWidth, kHeight, kFps, sound,
                            (double)kFirstFrame / kFps, (double)frames / kFps};
  std::string error;
  start = Clock::now();
  VideoOut* out = video_open(settings, &error);
  if (!out) {
    fprintf(stderr, "bench_capture: %s\n", error.c_str());
    return 1;
  }
  for (double row : rows) {
    capture_draw(row, bgrx.data());
    video_write(out, bgrx.data());
  }
  bool written = video_close(out, &error);
  double capture = secondsSince(start);
  std::filesystem::remove(video);
  if (!written) {
    fprintf(stderr, "bench_capture: %s\n", error.c_str());
    return 1;
  }

  printf("capture at %dx%d, %d frames from %ld s into the show, %ld cores\n", kWidth, kHeight,
         frames, kFirstFrame / kFps, sysconf(_SC_NPROCESSORS_ONLN));
  report("show frame", show, frames, show);
  report("draw + read", drawRead, frames, show);
  report("capture", capture, frames, show);
  return 0;
}
