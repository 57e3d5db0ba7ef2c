/* device.cpp - the sync device and the track file reader. */
#include "sync/device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sync/track_file.h"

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

void sync_set_io_cb(struct sync_device* d, const struct sync_io_cb* cb) { d->io = *cb; }

static bool read_key(const struct sync_io_cb* io, void* handle, struct sync_key* key) {
  int8_t interpolation;
  if (io->read(&key->row, sizeof(key->row), 1, handle) != 1 ||
      io->read(&key->value, sizeof(key->value), 1, handle) != 1 ||
      io->read(&interpolation, sizeof(interpolation), 1, handle) != 1)
    return false;
  key->interpolation = (enum sync_interpolation)interpolation;
  return true;
}

void sync_read_keys(struct sync_track* t, const struct sync_io_cb* io, void* handle) {
  uint64_t announced = 0;
  if (io->read(&announced, sizeof(announced), 1, handle) != 1) return;
  int32_t count = (int32_t)(uint32_t)announced;

  /* The count comes from outside: grow with the keys really there. */
  int32_t capacity = 0;
  struct sync_key key;
  while (t->key_count < count && read_key(io, handle, &key)) {
    if (t->key_count == capacity) {
      int32_t wanted = capacity < count / 2 ? (capacity ? capacity * 2 : 256) : count;
      if (wanted > count) wanted = count;
      void* grown = std::realloc(t->keys, sizeof(key) * (size_t)wanted);
      if (!grown) return;
      t->keys = (struct sync_key*)grown;
      capacity = wanted;
    }
    t->keys[t->key_count++] = key;
  }
}

size_t sync_memory_read(void* ptr, size_t size, size_t nitems, void* handle) {
  struct sync_memory_file* f = (struct sync_memory_file*)handle;
  size_t whole = size ? (f->size - f->at) / size : 0;
  if (nitems > whole) nitems = whole;
  if (nitems) std::memcpy(ptr, f->data + f->at, size * nitems);
  f->at += size * nitems;
  return nitems;
}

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
