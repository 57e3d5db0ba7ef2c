// KestrumBase.cpp - the engine's ground floor. See KestrumBase.h.
#include "kestrum1.0/KestrumBase.h"

#include <GL/gl.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/resource_dir.h"

namespace KestrumSpace {

namespace {
const char* const kDataDirectory = "../data/";
}  // namespace

void kestrumErrorV(const char* format, va_list args) {
  char message[8000];
  vsnprintf(message, sizeof message, format, args);
  fputs(message, stdout);
  exit(1);
}

void kestrumError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  kestrumErrorV(format, args);
}

void kestrumLog(const char* format, ...) { (void)format; }

long kestrumGetMs() {
  timeval now;
  gettimeofday(&now, nullptr);
  return now.tv_sec * 1000L + now.tv_usec / 1000;
}

void kestrumCheckGLErrors(const char* where) { (void)where; }

std::string dataPath(const std::string& name) { return kDataDirectory + name; }

std::string dataDirectory() {
  char dir[1024];
  if (!resdir_get(dir, sizeof dir)) kestrumError("chdir erreur");
  return (std::filesystem::path(dir).parent_path() / "data").string() + "/";
}

void resetMatrices(unsigned current) {
  glMatrixMode(current == GL_PROJECTION ? GL_MODELVIEW : GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(current);
  glLoadIdentity();
}

}  // namespace KestrumSpace
