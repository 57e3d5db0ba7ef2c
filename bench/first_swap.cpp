// first_swap.cpp - preloaded into a program by bench_startup: at the
// program's first glXSwapBuffers, once the picture has reached the X
// server, it writes the monotonic clock (seconds) into the file that
// BENCH_FIRST_SWAP_FILE names and ends the program.
#include <GL/glx.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  auto swap = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
  swap(display, drawable);
  XSync(display, False);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (FILE* out = fopen(getenv("BENCH_FIRST_SWAP_FILE"), "w")) {
    fprintf(out, "%.6f\n", now.tv_sec + now.tv_nsec * 1e-9);
    fclose(out);
  }
  _exit(0);
}
