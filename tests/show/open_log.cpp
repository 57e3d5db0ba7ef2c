// open_log.cpp - a library the show tests preload into the program: every
// fopen and open appends its path, one per line, to the file SHOW_OPEN_LOG
// names, so a test can see which content files were opened and in what
// order.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using Open = int (*)(const char*, int, ...);

// The C library's open, so that writing the log is not logged itself.
int realOpen(const char* path, int flags, mode_t mode) {
  static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  return real(path, flags, mode);
}

void logPath(const char* path) {
  const char* log = getenv("SHOW_OPEN_LOG");
  if (!log || !path) return;
  int fd = realOpen(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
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

// The mode argument is there only when the flags create a file.
static mode_t modeArgument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(arguments, int) : 0;
}

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  logPath(path);
  return realOpen(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  logPath(path);
  return real(path, flags, mode);
}
