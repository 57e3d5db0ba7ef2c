// big_memory.cpp - anonymous mappings with large pages preferred. See
// big_memory.h.
#include "platform/big_memory.h"

#include <sys/mman.h>

void* bigmem_allocate(size_t bytes, bool largePages) {
  if (bytes == 0) bytes = 1;
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  // Only advice: without large pages the mapping works the same.
  if (largePages) madvise(memory, bytes, MADV_HUGEPAGE);
  return memory;
}

void bigmem_free(void* memory, size_t bytes) {
  if (memory) munmap(memory, bytes ? bytes : 1);
}

void bigmem_release(void* memory, size_t bytes) {
  if (memory && bytes) madvise(memory, bytes, MADV_DONTNEED);
}
