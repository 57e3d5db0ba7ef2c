// big_memory.h - large working arrays that cost only what is touched.
//
//     float* list = static_cast<float*>(bigmem_allocate(bytes));  // zeroed
//     ...
//     bigmem_release(list, bytes);   // pages given back, reads zeros again
//     bigmem_free(list, bytes);
//
// The memory comes straight from the system, zero-filled and backed by
// pages only where it is written, so a list sized for the worst case costs
// no more than the part of it that is used. From BIGMEM_LARGE_PAGES_FROM
// bytes on it prefers large (2 MiB) pages, where the system offers them:
// filling it then takes a fault per 2 MiB rather than per 4 KiB. Returns
// null when the system has no room.
#pragma once

#include <cstddef>

const size_t BIGMEM_LARGE_PAGE = size_t(2) << 20;
const size_t BIGMEM_LARGE_PAGES_FROM = BIGMEM_LARGE_PAGE;

void* bigmem_allocate(size_t bytes);
void bigmem_free(void* memory, size_t bytes);
// Gives back the pages of a part, which reads as zeros again; memory must
// lie on a page boundary (4 KiB, or BIGMEM_LARGE_PAGE in large-page memory).
void bigmem_release(void* memory, size_t bytes);
