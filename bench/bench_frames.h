// bench_frames.h - what the frame benchmarks share: running themselves on
// a headless screen of their own, and the summary of frame times.
//
//     if (!getenv("BENCH_X_SCREEN")) benchRestartOnScreen("BENCH_X_SCREEN", "1920x1080", argc,
//     argv); FrameFigures f = summariseFrames(milliseconds);   // mean, median, worst
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Runs this program again, with the same arguments and `variable` set,
// inside scripts/headless-x on a screen of `size` ("WxH"). Does not return.
[[noreturn]] inline void benchRestartOnScreen(const char* variable, const char* size, int argc,
                                              char** argv) {
  setenv(variable, "1", 1);
  std::vector<char*> args = {(char*)BENCH_HEADLESS_X, (char*)"run", (char*)size, (char*)"--"};
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    perror("/proc/self/exe");
    exit(1);
  }
  self[n] = '\0';
  args.push_back(self);
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(BENCH_HEADLESS_X, args.data());
  perror(BENCH_HEADLESS_X);
  exit(1);
}

struct FrameFigures {
  double mean, median, worst;
};

inline FrameFigures summariseFrames(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double m : ms) sum += m;
  return {sum / ms.size(), ms[ms.size() / 2], ms.back()};
}
