/* device.h - the sync device: hands out tracks by name, each read once from
 * its track file.
 *
 *   struct sync_device *dev = sync_create_device("../data/sync");
 *   const struct sync_track *fov = sync_get_track(dev, "Camera:fov");
 *   double v = sync_get_val(fov, row);        // track.h
 *
 * The track "Camera:fov" is read from "../data/sync_Camera:fov.track": the
 * prefix, "_", the name unchanged, ".track". A missing file is no error: the
 * track has no keys and reads 0.0 everywhere.
 *
 * The track file format and path rule are in track_file.h. Of the 64-bit key
 * count only the low 32 bits count (as a signed number). A file that ends early, or whose count is
 * negative or larger than the file holds, gives exactly the keys that were read whole. Storage
 * grows with the keys actually read, never from the announced count alone. A path longer than 1023
 * characters is not opened (the track has no keys).
 */
#ifndef SYNC_DEVICE_H
#define SYNC_DEVICE_H

#include <cstddef>

#include "sync/data.h"

/* File access used to read track files; the defaults are fopen, fread and
 * fclose. `open` returns null when the file cannot be opened. */
struct sync_io_cb {
  void* (*open)(const char* path, const char* mode);
  size_t (*read)(void* ptr, size_t size, size_t nitems, void* handle);
  int (*close)(void* handle);
};

extern const struct sync_io_cb sync_default_io;

struct sync_device {
  char* path_prefix;
  struct sync_data data;
  struct sync_io_cb io;
};

/* A device with no tracks and the default callbacks; null without memory. */
struct sync_device* sync_create_device(const char* path_prefix);
void sync_destroy_device(struct sync_device* d);
void sync_set_io_cb(struct sync_device* d, const struct sync_io_cb* cb);

/* The track called `name`, created and read from its file on the first
 * request for that name. Never null. */
const struct sync_track* sync_get_track(struct sync_device* d, const char* name);

/* Reads the keys of an open track file into `t`, which must have none yet.
 * This is the reader sync_get_track uses; the handle stays open. */
void sync_read_keys(struct sync_track* t, const struct sync_io_cb* io, void* handle);

/* A track file's bytes held in memory, read as a stream by sync_memory_read:
 *   struct sync_memory_file f = {bytes, size, 0};
 *   struct sync_io_cb io = {nullptr, sync_memory_read, nullptr};
 *   sync_read_keys(t, &io, &f);
 */
struct sync_memory_file {
  const unsigned char* data;
  size_t size, at;
};
size_t sync_memory_read(void* ptr, size_t size, size_t nitems, void* handle);

#endif
