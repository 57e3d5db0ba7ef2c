// test_track_check.cpp - which changed track files the preview player
// takes (tracks_check_file): whole files with rising rows, nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sync/track.h"
#include "track_reload.h"

namespace {

// One key record in file order. trackFile copies it field by field because a whole Key is padded
// in memory to more than the 9 bytes it takes in the file.
struct Key {
  int32_t row;
  float value;
  int8_t interpolation;
};

// Builds the file image: an 8-byte count, then 4 bytes of row, 4 of value and 1 of kind per key,
// so three keys make 8 + 27 = 35 bytes. `count` is separate from `keys` so that a case can
// announce a number the file does not hold.
std::vector<uint8_t> trackFile(const std::vector<Key>& keys, uint64_t count) {
  std::vector<uint8_t> bytes(8 + 9 * keys.size());
  memcpy(bytes.data(), &count, 8);
  for (size_t i = 0; i < keys.size(); ++i) {
    memcpy(&bytes[8 + 9 * i], &keys[i].row, 4);
    memcpy(&bytes[12 + 9 * i], &keys[i].value, 4);
    memcpy(&bytes[16 + 9 * i], &keys[i].interpolation, 1);
  }
  return bytes;
}

TEST(TrackCheck, TakesWholeFilesWithRisingRows) {
  std::vector<uint8_t> file = trackFile({{0, 1.0f, 1}, {8, 0.5f, 0}, {9, 2.0f, 2}}, 3);
  sync_track fresh = {nullptr, nullptr, 0};
  EXPECT_EQ("", tracks_check_file(file.data(), file.size(), &fresh));
  ASSERT_EQ(3, fresh.key_count);
  EXPECT_EQ(9, fresh.keys[2].row);
  EXPECT_EQ(0.5f, fresh.keys[1].value);
  EXPECT_EQ(SYNC_SMOOTHSTEP, fresh.keys[2].interpolation);
  free(fresh.keys);

  std::vector<uint8_t> empty = trackFile({}, 0);
  sync_track none = {nullptr, nullptr, 0};
  EXPECT_EQ("", tracks_check_file(empty.data(), empty.size(), &none));
  EXPECT_EQ(0, none.key_count);
}

TEST(TrackCheck, RefusesWhatTheShowsReaderWouldForgive) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> trailing = trackFile({{0, 1.0f, 0}}, 1);
  trailing.push_back(0);
  // Announces two keys but ends one byte early: 25 bytes where 8 + 2 * 9 = 26 are needed.
  std::vector<uint8_t> cut = trackFile({{0, 1.0f, 0}, {4, 1.0f, 0}}, 2);
  cut.pop_back();
  for (const Case& c : std::vector<Case>{
           {"nothing at all", {}},
           {"half a count", {1, 0, 0, 0}},
           {"fewer keys than announced", trackFile({{0, 1.0f, 0}}, 2)},
           {"a key cut short", cut},
           {"bytes after the last key", trailing},
           {"a negative count", trackFile({}, 0xffffffffu)},
           {"rows going back", trackFile({{5, 1.0f, 0}, {4, 1.0f, 0}}, 2)},
           {"two keys on one row", trackFile({{5, 1.0f, 0}, {5, 2.0f, 0}}, 2)}}) {
    // Starting with null keys keeps the free() below harmless when a refusal has allocated
    // nothing.
    sync_track fresh = {nullptr, nullptr, 0};
    EXPECT_NE("", tracks_check_file(c.bytes.data(), c.bytes.size(), &fresh)) << c.what;
    free(fresh.keys);
  }
}

}  // namespace
