// own_screen.cpp - see own_screen.h.
#include "own_screen.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Replaces the process with the headless-x script, handing it this same executable and arguments
// to run; the environment variable set beforehand makes the call in that second run return at
// once.
void benchOnOwnScreen(const char* program, const char* size, int argc, char** argv) {
  const char* variable = "BENCH_ON_OWN_SCREEN";
  if (getenv(variable)) return;
  setenv(variable, "1", 1);
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    fprintf(stderr, "%s: cannot find its own program: /proc/self/exe\n", program);
    exit(1);
  }
  // readlink adds no terminator, hence the byte held back above.
  self[n] = '\0';
  std::vector<char*> args = {(char*)BENCH_HEADLESS_X, (char*)"run", (char*)size, (char*)"--", self};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(BENCH_HEADLESS_X, args.data());
  fprintf(stderr, "%s: cannot run %s\n", program, BENCH_HEADLESS_X);
  exit(1);
}
