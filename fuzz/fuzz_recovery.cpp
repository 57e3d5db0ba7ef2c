// Fuzzes the reader of the track editor's recovery file (left behind by a
// session that ended without saving): any text as the file. The tracks it
// takes must have rows rising, and written out again they must read back
// as the same tracks with nothing skipped.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "trackedit/track_edit_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TrackEditRecovery found;
  trackedit_parse_recovery(std::string((const char*)data, size), &found);
  const TrackEditNamedKeys& tracks = found.tracks;
  std::string again;
  for (const auto& [name, keys] : tracks) {
    for (size_t i = 1; i < keys.size(); ++i)
      if (keys[i].row <= keys[i - 1].row) abort();
    again += "track " + name + "\n" + trackedit_key_text(name, keys);
  }
  TrackEditRecovery back;
  trackedit_parse_recovery(again, &back);
  const TrackEditNamedKeys& reread = back.tracks;
  if (!back.skipped.empty() || reread.size() != tracks.size()) abort();
  for (size_t i = 0; i < tracks.size(); ++i)
    if (reread[i].first != tracks[i].first ||
        !trackedit_same_keys(reread[i].second, tracks[i].second))
      abort();
  return 0;
}
