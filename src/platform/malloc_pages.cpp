// malloc_pages.cpp - restarting the program with glibc's allocator on large
// pages. See malloc_pages.h.
#include "platform/malloc_pages.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const char kTunable[] = "glibc.malloc.hugetlb";

}  // namespace

bool mallocpages_given_on_request() {
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  return std::getline(mode, line) && line.find("[madvise]") != std::string::npos;
}

void mallocpages_enable(char** argv) {
  const char* current = getenv("GLIBC_TUNABLES");
  if (current && strstr(current, kTunable)) return;
  if (!mallocpages_given_on_request()) return;
  std::string before = current ? current : "";
  std::string setting = std::string(kTunable) + "=1";
  setenv("GLIBC_TUNABLES", before.empty() ? setting.c_str() : (before + ":" + setting).c_str(), 1);
  // By its file's own name, not /proc/self/exe: the system names the
  // process after the file (in ps, top and the window manager's lists).
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    self[length] = '\0';
    execv(self, argv);
  }
  // Still here: the program goes on as it was started.
  if (current)
    setenv("GLIBC_TUNABLES", before.c_str(), 1);
  else
    unsetenv("GLIBC_TUNABLES");
}
