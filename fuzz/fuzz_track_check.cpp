// Fuzzes the reader of a track file's bytes (sync_check_track_file, through
// which the preview player, the track editor and synctrack take keys): any
// bytes as the file; a file it accepts must hold exactly its announced keys
// with rows rising, or a player would take keys the show cannot search.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sync/track.h"
#include "sync/track_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sync_track fresh = {nullptr, nullptr, 0};
  char fault[SYNC_FAULT_SIZE];
  if (sync_check_track_file(data, size, &fresh, fault, sizeof fault)) {
    if (size != 8 + 9 * (size_t)fresh.key_count) abort();
    for (int i = 1; i < fresh.key_count; ++i)
      if (fresh.keys[i].row <= fresh.keys[i - 1].row) abort();
    for (int i = 0; i < fresh.key_count; ++i) {
      int32_t row;
      memcpy(&row, data + 8 + 9 * (size_t)i, 4);
      if (row != fresh.keys[i].row) abort();
    }
  }
  free(fresh.keys);
  return 0;
}
