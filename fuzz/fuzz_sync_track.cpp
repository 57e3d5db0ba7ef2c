// Fuzzes the track file reader: any bytes as a track file, read by a device
// through io callbacks that serve them from memory (track_file.h), then
// evaluated at rows around every key.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "sync/device.h"
#include "sync/track_file.h"

namespace {

// The io callbacks serve the fuzzer's bytes as the one file there is.
sync_memory_file input;

void* open_input(const char*, const char*) { return &input; }

int close_input(void*) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = {data, size, 0};
  sync_device* dev = sync_create_device("fuzz");
  const sync_io_cb io{open_input, sync_memory_read, close_input};
  sync_set_io_cb(dev, &io);

  const sync_track* t = sync_get_track(dev, "track");
  size_t whole_keys = size >= 8 ? (size - 8) / 9 : 0;
  if (t->key_count < 0 || (size_t)t->key_count > whole_keys) std::abort();

  volatile double sink = 0;
  for (int i = 0; i < t->key_count; ++i)
    for (double offset : {-1.5, -0.25, 0.0, 0.5, 1.0})
      sink = sink + sync_get_val(t, t->keys[i].row + offset);
  (void)sink;

  sync_destroy_device(dev);
  return 0;
}
