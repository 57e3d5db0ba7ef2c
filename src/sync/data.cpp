/* data.cpp - creating, finding and freeing the tracks of a sync_data list. */
#include "sync/data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "always_assert.h"

// Keeps an array of pointers to separately allocated tracks, searched from the front by name and
// grown by one slot per new track. Growth can move the array but not the tracks, so a pointer to a
// track outlives later creations.
int sync_find_track(const struct sync_data* d, const char* name) {
  for (uint64_t i = 0; i < d->track_count; ++i)
    if (std::strcmp(name, d->tracks[i]->name) == 0) return (int)i;
  return -1;
}

[[noreturn]] static void out_of_memory(const char* name) {
  std::printf("sync: out of memory creating track \"%s\"\n", name);
  std::fflush(stdout);
  std::exit(1);
}

int sync_create_track(struct sync_data* d, const char* name) {
  ALWAYS_ASSERT(sync_find_track(d, name) < 0);

  struct sync_track* t = (struct sync_track*)std::malloc(sizeof(*t));
  char* name_copy = strdup(name);
  // On an empty list realloc gets null and acts as malloc; with 3 tracks it asks for 4 slots.
  void* grown = std::realloc(d->tracks, sizeof(d->tracks[0]) * (d->track_count + 1));
  if (!t || !name_copy || !grown) out_of_memory(name);

  t->name = name_copy;
  t->keys = nullptr;
  t->key_count = 0;

  d->tracks = (struct sync_track**)grown;
  d->tracks[d->track_count++] = t;
  return (int)(d->track_count - 1);
}

void sync_data_deinit(struct sync_data* d) {
  for (uint64_t i = 0; i < d->track_count; ++i) {
    std::free(d->tracks[i]->name);
    std::free(d->tracks[i]->keys);
    std::free(d->tracks[i]);
  }
  std::free(d->tracks);
}
