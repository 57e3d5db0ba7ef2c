// Fuzzes the reader of the track editor's recovery file (left behind by a
// session that ended without saving): any text as the file. What it accepts
// must have rows rising in every track, and written out again it must read
// back as the same tracks.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "trackedit/track_edit_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TrackEditNamedKeys tracks;
  if (!trackedit_parse_recovery(std::string((const char*)data, size), &tracks).empty()) return 0;
  std::string again;
  for (const auto& [name, keys] : tracks) {
    for (size_t i = 1; i < keys.size(); ++i)
      if (keys[i].row <= keys[i - 1].row) abort();
    again += "track " + name + "\n" + trackedit_key_text(name, keys);
  }
  TrackEditNamedKeys reread;
  if (!trackedit_parse_recovery(again, &reread).empty() || reread.size() != tracks.size()) abort();
  for (size_t i = 0; i < tracks.size(); ++i)
    if (reread[i].first != tracks[i].first ||
        !trackedit_same_keys(reread[i].second, tracks[i].second))
      abort();
  return 0;
}
