// test_malloc_pages.cpp - the show and the preview put their frame buffers
// on large pages as they are started, with no start of their own again: at
// 1920x1080 with 4 samples a pixel the frame buffers alone are over 60 MB,
// so each running program holds tens of MiB on transparent huge pages, and
// its environment is still the one it was given.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "show_screen.h"
#include "tool_run.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MALLOC_PAGES_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace {

constexpr long kWantedKiB = 32 * 1024;

// Transparent huge pages handed out only to memory that asks for them: the
// one mode where asking makes the difference.
bool givenOnRequest() {
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  return std::getline(mode, line) && line.find("[madvise]") != std::string::npos;
}

// The process's anonymous memory on transparent huge pages, in KiB.
long hugePagesKiB(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line))
    if (line.rfind("AnonHugePages:", 0) == 0) return std::stol(line.substr(14));
  return -1;
}

// The process's environment, one "NAME=value" a line.
std::string environmentOf(pid_t pid) {
  std::string environ = readFile("/proc/" + std::to_string(pid) + "/environ");
  for (char& c : environ)
    if (c == '\0') c = '\n';
  return environ;
}

class MallocPages : public testing::Test {
 protected:
  void SetUp() override {
#ifdef MALLOC_PAGES_SANITIZER_ALLOCATOR
    GTEST_SKIP() << "the sanitized programs keep the address sanitizer's allocator";
#endif
    if (!givenOnRequest()) GTEST_SKIP() << "transparent huge pages are not in madvise mode here";
    unsetenv("GLIBC_TUNABLES");
  }
};

TEST_F(MallocPages, TheProgramsFillTheirFrameBuffersOnLargePagesWithoutStartingAgain) {
  HeadlessScreen screen(1920, 1200);
  ShowTree tree;
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
  } cases[] = {
      {tree.program(), {"--mute"}},  // full screen, 1920x1200
      {tree.addProgram(PREVIEW_PROGRAM), {"--size", "1920x1080"}},
  };
  for (Case& c : cases) {
    std::vector<std::string> command{c.program};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    Running run(command, screen.display());
    long kib = -1;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (run.alive() && std::chrono::steady_clock::now() < giveUp) {
      kib = hugePagesKiB(run.pid());
      if (kib >= kWantedKiB) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_GE(kib, kWantedKiB) << c.program << "\n" << run.output();
    EXPECT_EQ(std::string::npos, environmentOf(run.pid()).find("GLIBC_TUNABLES=")) << c.program;
    run.signalAndWait(SIGTERM, 10);
  }
}

}  // namespace
