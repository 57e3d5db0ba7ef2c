/* data.h - the list of tracks that one sync device holds.
 *
 *   struct sync_data d = { nullptr, 0 };
 *   int i = sync_find_track(&d, "Camera:fov");
 *   if (i < 0) i = sync_create_track(&d, "Camera:fov");
 *   ... d.tracks[i] ...
 *   sync_data_deinit(&d);
 *
 * A track keeps its index for the life of the list; names are unique in it.
 * The list owns its tracks, their names and their key arrays.
 */
#ifndef SYNC_DATA_H
#define SYNC_DATA_H

#include <cstddef>
#include <cstdint>

#include "sync/track.h"

struct sync_data {
  struct sync_track** tracks; /* null while the list is empty */
  uint64_t track_count;       /* the array has exactly this many slots */
};

/* Index of the first track called `name`, or a negative index. */
int sync_find_track(const struct sync_data* d, const char* name);

/* Appends an empty track called `name` (which must not be in the list yet) and
 * returns its index. Running out of memory here ends the program with a
 * message on standard output and status 1. */
int sync_create_track(struct sync_data* d, const char* name);

/* Frees every track, then the array. `d` is not to be used afterwards. */
void sync_data_deinit(struct sync_data* d);

#endif
