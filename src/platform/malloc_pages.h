// malloc_pages.h - the C library's allocator on large (2 MiB) pages.
//
//     int main(int argc, char** argv) {
//       ...options...
//       mallocpages_enable(argv);  // may start the program again, once
//
// A GL context on a software renderer allocates its frame buffers (at
// 1920x1080 with 4 samples a pixel, over 60 MB with the depth buffer) and
// its textures with malloc and fills them at once. On 4 KiB pages that
// costs a page fault per 4 KiB, about a third of a full-screen program's
// start-up. glibc puts what it allocates on large pages when the
// GLIBC_TUNABLES variable holds glibc.malloc.hugetlb=1, but it reads the
// variable only as a program starts: mallocpages_enable adds the setting
// and runs the program's own file again with the same arguments.
//
// It does nothing (and returns) where the variable already names that
// setting (the user's choice stands, and so the second start goes on),
// where the system does not hand out large pages on request (transparent
// huge pages not in "madvise" mode: "always" needs no help, "never" allows
// none), or where the program cannot be started again. Call it before any
// thread starts and before anything is printed: what the first start did
// is lost.
#pragma once

void mallocpages_enable(char** argv);
// Whether the system hands out large pages to memory that asks for them
// (transparent huge pages in "madvise" mode): the case mallocpages_enable
// acts in.
bool mallocpages_given_on_request();
