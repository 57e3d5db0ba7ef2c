/* device.cpp - the sync device: tracks by name, each read once from its
 * file through the device's callbacks. See device.h. */
#include "sync/device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Finds a track by name or, when the list has none, creates it and fills it from its file through
// the device's callbacks. The track joins the list before the open is tried, so a failed open
// leaves an empty track, which later requests get back without another try. Other callbacks
// therefore have to be set before the first request for a track they should serve.
static void* default_open(const char* path, const char* mode) { return std::fopen(path, mode); }

static size_t default_read(void* ptr, size_t size, size_t nitems, void* handle) {
  return std::fread(ptr, size, nitems, (FILE*)handle);
}

static int default_close(void* handle) { return std::fclose((FILE*)handle); }

const struct sync_io_cb sync_default_io = {default_open, default_read, default_close};

struct sync_device* sync_create_device(const char* path_prefix) {
  struct sync_device* d = (struct sync_device*)std::malloc(sizeof(*d));
  if (!d) return nullptr;

  d->path_prefix = strdup(path_prefix);
  if (!d->path_prefix) {
    std::free(d);
    return nullptr;
  }
  d->data.tracks = nullptr;
  d->data.track_count = 0;
  d->io = sync_default_io;
  return d;
}

void sync_destroy_device(struct sync_device* d) {
  std::free(d->path_prefix);
  sync_data_deinit(&d->data);
  std::free(d);
}

// Copies the struct, so `cb` itself need not outlive the call.
void sync_set_io_cb(struct sync_device* d, const struct sync_io_cb* cb) { d->io = *cb; }

const struct sync_track* sync_get_track(struct sync_device* d, const char* name) {
  int index = sync_find_track(&d->data, name);
  if (index >= 0) return d->data.tracks[index];

  index = sync_create_track(&d->data, name);
  struct sync_track* t = d->data.tracks[index];

  char path[SYNC_TRACK_PATH_SIZE];
  void* handle =
      sync_track_path(path, sizeof path, d->path_prefix, name) ? d->io.open(path, "rb") : nullptr;
  if (!handle) return t;

  sync_read_keys(t, &d->io, handle);
  d->io.close(handle);
  return t;
}
