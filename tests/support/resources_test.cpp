// resources_test.cpp - the data-directory and GL fixtures of the resource
// tests. See resources_test.h.
#include "resources_test.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine_reset.h"

// The encoder's JPEG path (a test makes one JPEG) shifts negative numbers
// left: harmless with this compiler, but flagged by the sanitizer, so that
// one check is off inside it.
#ifdef __clang__
#pragma clang attribute push(__attribute__((no_sanitize("shift"))), apply_to = function)
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#ifdef __clang__
#pragma clang attribute pop
#endif

#include "kestrum1.0/Kestrum.h"

// Trees of the DataDirs still alive. A death test's child ends through
// exit() without running destructors; its tree is removed at exit instead.
static std::vector<std::string>& liveRoots() {
  // Never destroyed: the exit handler below still reads it.
  static std::vector<std::string>* roots = new std::vector<std::string>;
  return *roots;
}

static void removeLiveRoots() {
  for (const std::string& root : liveRoots()) std::filesystem::remove_all(root);
}

DataDir::DataDir() {
  static bool cleanupRegistered = std::atexit(removeLiveRoots) == 0;
  (void)cleanupRegistered;
  char previous[PATH_MAX];
  if (getcwd(previous, sizeof previous)) m_previousDir = previous;
  char pattern[] = "/tmp/kestrum-resources-XXXXXX";
  m_root = mkdtemp(pattern);
  std::filesystem::create_directory(m_root + "/res");
  std::filesystem::create_directory(m_root + "/data");
  if (chdir((m_root + "/res").c_str()) != 0) std::abort();
  liveRoots().push_back(m_root);
}

DataDir::~DataDir() {
  if (chdir(m_previousDir.c_str()) != 0) std::abort();
  std::filesystem::remove_all(m_root);
  std::vector<std::string>& roots = liveRoots();
  roots.erase(std::find(roots.begin(), roots.end(), m_root));
}

std::string DataDir::dataPath(const std::string& name) const { return m_root + "/data/" + name; }

std::string DataDir::writeData(const std::string& name, const std::string& bytes) {
  std::string path = dataPath(name);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

void DataDir::writePng(const std::string& name, int width, int height, int components,
                       const std::vector<uint8_t>& pixels) {
  ASSERT_EQ(pixels.size(), (size_t)width * height * components);
  ASSERT_TRUE(stbi_write_png(dataPath(name).c_str(), width, height, components, pixels.data(),
                             width * components));
}

void DataDir::shiftModified(const std::string& name, long seconds) {
  std::string path = dataPath(name);
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  timeval times[2] = {{status.st_atime, 0}, {status.st_mtime + seconds, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0);
}

void DataDir::setModified(const std::string& name, time_t seconds, long nanoseconds) {
  timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, dataPath(name).c_str(), times, 0), 0);
}

void ResourcesGlTest::SetUp() {
  GlTest::SetUp();
  resetEngine();
  KestrumSpace::Kestrum* engine = KestrumSpace::Kestrum::getInstance();
  engine->m_width = kWidth;
  engine->m_height = kHeight;
}
