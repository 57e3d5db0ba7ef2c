// big_memory.h - large working arrays that cost only what is touched.
//
//     float* list = static_cast<float*>(bigmem_allocate(bytes, true));  // zeroed
//     ...
//     bigmem_release(list, bytes);   // pages given back, reads zeros again
//     bigmem_free(list, bytes);
//
// The memory comes straight from the system, zero-filled and backed by
// pages only where it is written, so a list sized for the worst case costs
// no more than the bytes actually written. With largePages it prefers
// large (BIGMEM_LARGE_PAGE) pages where the system offers them: filling it
// then takes a fault per 2 MiB rather than per 4 KiB, but touching one
// byte zeroes 2 MiB. Returns null when the system has no room.
#pragma once

#include <cstddef>

const size_t BIGMEM_LARGE_PAGE = size_t(2) << 20;

void* bigmem_allocate(size_t bytes, bool largePages);
void bigmem_free(void* memory, size_t bytes);
// Gives back the pages of a part, which reads as zeros again; memory must
// lie on a page boundary (4 KiB, or BIGMEM_LARGE_PAGE in large-page memory).
void bigmem_release(void* memory, size_t bytes);
