// test_malloc_pages.cpp - the allocator on large pages: the program starts
// again once with the setting added to what GLIBC_TUNABLES held, keeps its
// name and arguments, and fills memory a large page at a time; a setting
// the user made stands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/malloc_pages.h"
#include "tool_run.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MALLOC_PAGES_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace {

struct ProbeRun {
  std::string starts;  // one line a start
  long faults = -1;    // filling 64 MiB
};

// Runs the probe with GLIBC_TUNABLES set to `tunables` (null: unset).
ProbeRun runProbe(const char* tunables) {
  std::string startsPath = testing::TempDir() + "malloc_pages_starts." + std::to_string(getpid());
  remove(startsPath.c_str());
  setenv("PROBE_STARTS", startsPath.c_str(), 1);
  if (tunables)
    setenv("GLIBC_TUNABLES", tunables, 1);
  else
    unsetenv("GLIBC_TUNABLES");
  Finished f = runToEnd({MALLOC_PAGES_PROBE, "one", "--two=2"}, 60);
  unsetenv("GLIBC_TUNABLES");
  ProbeRun run;
  EXPECT_EQ(0, f.status) << f.err;
  std::istringstream(f.out.substr(f.out.find("faults ") + 7)) >> run.faults;
  run.starts = readFile(startsPath);
  remove(startsPath.c_str());
  return run;
}

class MallocPages : public testing::Test {
 protected:
  void SetUp() override {
#ifdef MALLOC_PAGES_SANITIZER_ALLOCATOR
    GTEST_SKIP() << "the address sanitizer's allocator does not take glibc's settings";
#endif
    if (!mallocpages_given_on_request())
      GTEST_SKIP() << "transparent huge pages are not in madvise mode here";
  }
};

TEST_F(MallocPages, StartsAgainOnceWithTheSettingAddedAndGetsLargePages) {
  struct Case {
    const char* tunables;
    const char* secondStart;
  } cases[] = {
      {nullptr, "name=malloc_pages_pr tunables=glibc.malloc.hugetlb=1 args=one,--two=2\n"},
      {"", "name=malloc_pages_pr tunables=glibc.malloc.hugetlb=1 args=one,--two=2\n"},
      {"glibc.malloc.tcache_count=0",
       "name=malloc_pages_pr tunables=glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1 "
       "args=one,--two=2\n"},
  };
  for (const Case& c : cases) {
    std::string given = c.tunables ? c.tunables : "(unset)";
    ProbeRun run = runProbe(c.tunables);
    std::string firstStart = "name=malloc_pages_pr tunables=" + given + " args=one,--two=2\n";
    EXPECT_EQ(firstStart + c.secondStart, run.starts) << given;
    // 64 MiB is 16384 small pages but 32 large ones.
    EXPECT_LT(run.faults, 1000) << given;
  }
}

TEST_F(MallocPages, TheUsersOwnSettingStands) {
  ProbeRun run = runProbe("glibc.malloc.hugetlb=0");
  EXPECT_EQ("name=malloc_pages_pr tunables=glibc.malloc.hugetlb=0 args=one,--two=2\n", run.starts);
}

}  // namespace
