// malloc_pages_probe.cpp - test_malloc_pages' subject: notes each start in
// the file $PROBE_STARTS (its process name, GLIBC_TUNABLES and arguments), asks for the
// allocator on large pages, then fills 64 MiB from malloc and prints the
// page faults that took ("faults N").
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/malloc_pages.h"

static void noteStart(int argc, char** argv) {
  FILE* log = fopen(getenv("PROBE_STARTS"), "a");
  if (!log) return;
  char name[64] = "";
  if (FILE* comm = fopen("/proc/self/comm", "r")) {
    if (!fgets(name, sizeof name, comm)) name[0] = '\0';
    name[strcspn(name, "\n")] = '\0';
    fclose(comm);
  }
  const char* tunables = getenv("GLIBC_TUNABLES");
  fprintf(log, "name=%s tunables=%s args=", name, tunables ? tunables : "(unset)");
  for (int i = 1; i < argc; ++i) fprintf(log, "%s%s", i > 1 ? "," : "", argv[i]);
  fprintf(log, "\n");
  fclose(log);
}

static long minorFaults() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

int main(int argc, char** argv) {
  noteStart(argc, argv);
  mallocpages_enable(argv);
  const size_t bytes = size_t(64) << 20;
  char* block = static_cast<char*>(malloc(bytes));
  long before = minorFaults();
  memset(block, argc, bytes);
  long faults = minorFaults() - before;
  // Read back through volatile, or the compiler may drop the whole block.
  volatile char* filled = block;
  long sum = 0;
  for (size_t i = 0; i < bytes; i += 4096) sum += filled[i];
  printf("faults %ld (sum %ld)\n", faults, sum);
  free(block);
  return 0;
}
