// track_files.h - the bytes of a sync track file, for tests that write one.
//
//     write(dir + "/sync_strobo.track", trackFileBytes({{0, 1.0f, SYNC_HOLD}}));
#pragma once

#include <string>
#include <vector>

#include "sync/track_file.h"

inline std::string trackFileBytes(const std::vector<sync_key>& keys) {
  std::string bytes(sync_track_file_size((int32_t)keys.size()), '\0');
  sync_encode_keys(keys.data(), (int32_t)keys.size(), (unsigned char*)&bytes[0]);
  return bytes;
}
