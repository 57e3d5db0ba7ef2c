// keys_text.h - the track editor tests' short form of a track's keys:
// "ROW VALUE KIND, ..." with KIND one of h (hold), l (linear),
// s (smoothstep), e (ease in).
//
//     TrackEditKeys k = keys("0 1 h, 64 2.5 l");
//     EXPECT_EQ("0 1 h, 64 2.5 l", text(k));
#pragma once

#include <sstream>
#include <string>

#include "sync/data.h"
#include "trackedit/track_edit.h"

// The keys a short form names; an item that does not read is skipped.
inline TrackEditKeys keys(const std::string& text) {
  TrackEditKeys out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    std::stringstream fields(item);
    int32_t row;
    float value;
    char kind;
    if (!(fields >> row >> value >> kind)) continue;
    sync_interpolation code = kind == 'l'   ? SYNC_LINEAR
                              : kind == 's' ? SYNC_SMOOTHSTEP
                              : kind == 'e' ? SYNC_EASE_IN
                                            : SYNC_HOLD;
    out.push_back({row, value, code});
  }
  return out;
}

inline std::string text(const TrackEditKeys& k) {
  std::string out;
  for (const sync_key& key : k) {
    std::ostringstream one;
    one << key.row << " " << key.value << " "
        << "hlse"[key.interpolation & 3];
    out += (out.empty() ? "" : ", ") + one.str();
  }
  return out;
}
