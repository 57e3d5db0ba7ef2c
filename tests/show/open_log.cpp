// open_log.cpp - a library the show tests preload into the program: every
// fopen appends its path, one per line, to the file SHOW_OPEN_LOG names,
// so a test can see which content files were opened and in what order.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

void logPath(const char* path) {
  const char* log = getenv("SHOW_OPEN_LOG");
  if (!log || !path) return;
  int fd = open(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, path, strlen(path));
  ignored = write(fd, "\n", 1);
  (void)ignored;
  close(fd);
}

using Fopen = FILE* (*)(const char*, const char*);

}  // namespace

extern "C" FILE* fopen(const char* path, const char* mode) {
  static Fopen real = reinterpret_cast<Fopen>(dlsym(RTLD_NEXT, "fopen"));
  logPath(path);
  return real(path, mode);
}

extern "C" FILE* fopen64(const char* path, const char* mode) {
  static Fopen real = reinterpret_cast<Fopen>(dlsym(RTLD_NEXT, "fopen64"));
  logPath(path);
  return real(path, mode);
}
