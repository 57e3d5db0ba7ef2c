// bench_startup.cpp - the show's start-up, from exec to the first frame on
// the screen, against the engine's bare start-up (window and one cleared
// frame, no music or content), in the same run, with the content of data/.
//
//     build/bin/bench_startup [RUNS]
//
// Starts each program RUNS times (default 10), the two kinds alternating,
// on a 1920x1080 headless screen of its own. A preloaded library
// (first_swap.cpp) notes the monotonic clock at the program's first buffer
// swap, once the picture has reached the X server, and ends the program;
// the time counts from just before exec. Prints the median, mean and best
// of each, the show's extra start-up and its ratio to the bare one.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "own_screen.h"

static double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// Seconds from exec to the program's first swap; negative if it had none.
static double timeToFirstSwap(const char* program, const std::string& stampFile) {
  remove(stampFile.c_str());
  double start = now();
  pid_t child = fork();
  if (child == 0) {
    setenv("LD_PRELOAD", BENCH_FIRST_SWAP_LIBRARY, 1);
    setenv("BENCH_FIRST_SWAP_FILE", stampFile.c_str(), 1);
    execl(program, program, (char*)nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  double swapped = -1;
  if (FILE* in = fopen(stampFile.c_str(), "r")) {
    if (fscanf(in, "%lf", &swapped) != 1) swapped = -1;
    fclose(in);
  }
  return swapped < 0 ? -1 : swapped - start;
}

int main(int argc, char** argv) {
  benchOnOwnScreen("bench_startup", "1920x1080", argc, argv);
  int runs = argc > 1 ? atoi(argv[1]) : 10;
  if (runs < 1) {
    fprintf(stderr, "usage: bench_startup [RUNS]\n");
    return 2;
  }
  std::string stampFile = "/tmp/bench_startup." + std::to_string(getpid());
  std::vector<double> show, bare;
  for (int i = 0; i < runs; ++i) {
    for (auto [program, times] :
         {std::pair{TEST3D_PROGRAM, &show}, {STARTUP_BARE_PROGRAM, &bare}}) {
      double seconds = timeToFirstSwap(program, stampFile);
      if (seconds < 0) {
        fprintf(stderr, "bench_startup: %s showed no frame\n", program);
        return 1;
      }
      times->push_back(seconds);
    }
  }
  remove(stampFile.c_str());

  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  BenchFigures s = benchSummarise(show), b = benchSummarise(bare);
  printf("exec to first frame at 1920x1080, %d runs each, %ld cores, load %.1f:\n", runs,
         sysconf(_SC_NPROCESSORS_ONLN), load[0]);
  printf("  show:          median %6.3f s, mean %6.3f s, best %6.3f s\n", s.median, s.mean, s.best);
  printf("  bare engine:   median %6.3f s, mean %6.3f s, best %6.3f s\n", b.median, b.mean, b.best);
  printf("  content costs  %6.3f s (median); ratio show / bare %.2f\n", s.median - b.median,
         s.median / b.median);
  return 0;
}
