// malloc_pages.cpp - the programs' allocator: jemalloc, set to put what it
// allocates on large (2 MiB) pages.
//
// A program gets it by linking the CMake target platform_malloc_pages;
// there is nothing to call. jemalloc then serves every malloc in the
// process, the GL driver's included, and reads this setting before the
// first one, so nothing needs to happen at start-up.
//
// A GL context on a software renderer allocates its frame buffers (at
// 1920x1080 with 4 samples a pixel, over 60 MB with the depth buffer) and
// its textures with malloc and fills them at once. On 4 KiB pages that
// costs a page fault per 4 KiB, about a third of a full-screen program's
// start-up. "thp:always" marks every mapping jemalloc makes with
// madvise(MADV_HUGEPAGE), so where the system hands out transparent huge
// pages on request (its "madvise" mode, the usual one) they fill 2 MiB a
// fault. MALLOC_CONF in the environment overrides it ("thp:default" turns
// it off).
#include <jemalloc/jemalloc.h>

const char* malloc_conf = "thp:always";
