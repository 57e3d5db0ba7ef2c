// test_track_file.cpp - the track file format: path rule, writer, the
// well-formedness check (what the preview player takes) and the text form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sync/track_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Drives the track format through memory buffers alone, opening no files. Keys are encoded to
// bytes and given to the check, or printed to text and given to the parser, and what comes back is
// compared with the keys that went in. The check and the parser each report through a fault
// buffer, which small helpers turn into one string, so success compares equal to "". Most
// malformed inputs are well-formed encodings with one detail spoiled. Keys that a check or parse
// leaves in a track are freed by the test.
Bytes encoded(const std::vector<sync_key>& keys) {
  Bytes bytes(sync_track_file_size((int32_t)keys.size()));
  sync_encode_keys(keys.data(), (int32_t)keys.size(), bytes.data());
  return bytes;
}

// The check's verdict: "" when well formed, else its fault.
std::string check(const Bytes& bytes, sync_track* fresh) {
  char fault[SYNC_FAULT_SIZE];
  // The fault text is read only on failure, and is copied into the returned string before the
  // local buffer goes away.
  return sync_check_track_file(bytes.data(), bytes.size(), fresh, fault, sizeof fault) ? "" : fault;
}

TEST(TrackPath, IsPrefixUnderscoreNameDotTrackWithinTheLimit) {
  char path[SYNC_TRACK_PATH_SIZE];
  ASSERT_TRUE(sync_track_path(path, sizeof path, "../data/sync", "Camera:fov.x"));
  EXPECT_STREQ("../data/sync_Camera:fov.x.track", path);

  // 1015 p's and the 8 characters of "_n.track" make 1023, the longest path accepted. The name
  // "nn" makes 1024 and has to be refused, not cut short.
  std::string prefix(1023 - 1 - 6 - 1, 'p');  // 1023 characters with "_n.track"
  EXPECT_TRUE(sync_track_path(path, sizeof path, prefix.c_str(), "n"));
  EXPECT_EQ(1023u, std::strlen(path));
  EXPECT_FALSE(sync_track_path(path, sizeof path, prefix.c_str(), "nn"));
}

TEST(TrackWriter, WritesLittleEndianKeysOfNineBytes) {
  // An 8-byte count, then for each key a 4-byte row, a 4-byte float and one interpolation byte: 8
  // + 2 x 9 = 26 bytes. 1.0f is 0x3F800000, so it ends in 0x80, 0x3F.
  const Bytes expected = {0x02, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0,    0,    0,
                          0,    0x80, 0x3F, 0x01, 0x10, 0, 0, 0, 0, 0, 0x20, 0xC0, 0x00};
  EXPECT_EQ(expected, encoded({{0, 1.0f, SYNC_LINEAR}, {16, -2.5f, SYNC_HOLD}}));
  EXPECT_EQ(Bytes(8, 0), encoded({}));
  // Byte 16 is the first key's interpolation (8 + 4 + 4). A value without a name is kept as a
  // signed byte: -5 becomes 256 - 5 = 0xFB.
  EXPECT_EQ(0xFB, encoded({{-1, 0.0f, (sync_interpolation)-5}})[16]);
}

TEST(TrackCheck, TakesWhatTheWriterWrites) {
  const std::vector<sync_key> keys = {
      {-4, 1.0f, SYNC_LINEAR}, {8, 0.5f, SYNC_HOLD}, {9, 2.0f, SYNC_SMOOTHSTEP}};
  sync_track fresh = {nullptr, nullptr, 0};
  EXPECT_EQ("", check(encoded(keys), &fresh));
  // Stops the test here on a wrong count, since the loop would read past the keys.
  ASSERT_EQ(3, fresh.key_count);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(keys[i].row, fresh.keys[i].row);
    EXPECT_EQ(keys[i].value, fresh.keys[i].value);
    EXPECT_EQ(keys[i].interpolation, fresh.keys[i].interpolation);
  }
  free(fresh.keys);

  sync_track none = {nullptr, nullptr, 0};
  EXPECT_EQ("", check(encoded({}), &none));
  EXPECT_EQ(0, none.key_count);
}

TEST(TrackCheck, RefusesWhatTheShowsReaderWouldForgive) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* fault;
  };
  Bytes trailing = encoded({{0, 1.0f, SYNC_HOLD}});
  trailing.push_back(0);
  Bytes cut = encoded({{0, 1.0f, SYNC_HOLD}, {4, 1.0f, SYNC_HOLD}});
  cut.pop_back();
  Bytes tooMany = encoded({{0, 1.0f, SYNC_HOLD}});
  tooMany[0] = 2;
  Bytes negative = encoded({});
  // Fills only the low half of the count, which would be -1 if read as a signed 32-bit number.
  std::memset(negative.data(), 0xFF, 4);
  Bytes highBits = encoded({{0, 1.0f, SYNC_HOLD}});
  // Adds 2^32 to a count of 1. Cut to 32 bits it would be 1 again and fit the 17 bytes, so this
  // catches a reader that drops the high half.
  highBits[4] = 1;
  for (const Case& c : std::vector<Case>{
           {"nothing at all", {}, "announces 0 keys but holds 0 bytes"},
           {"half a count", {1, 0, 0, 0}, "announces 0 keys but holds 4 bytes"},
           {"fewer keys than announced", tooMany, "announces 2 keys (26 bytes) but holds 17 bytes"},
           {"a key cut short", cut, "announces 2 keys (26 bytes) but holds 25 bytes"},
           {"bytes after the last key", trailing, "announces 1 keys (17 bytes) but holds 18 bytes"},
           {"a negative count", negative, "announces 4294967295 keys but holds 8 bytes"},
           {"high count bits", highBits, "announces 4294967297 keys but holds 17 bytes"},
           {"rows going back", encoded({{5, 1.0f, SYNC_HOLD}, {4, 1.0f, SYNC_HOLD}}),
            "key 1 (row 4) does not come after row 5"},
           {"two keys on one row",
            encoded({{0, 1.0f, SYNC_HOLD}, {5, 1.0f, SYNC_HOLD}, {5, 2.0f, SYNC_HOLD}}),
            "key 2 (row 5) does not come after row 5"}}) {
    sync_track fresh = {nullptr, nullptr, 0};
    EXPECT_EQ(c.fault, check(c.bytes, &fresh)) << c.what;
    free(fresh.keys);
  }
}

// Parses text into keys; "" or the fault.
std::string parse(const std::string& text, sync_track* t) {
  char fault[SYNC_FAULT_SIZE];
  return sync_parse_keys(text.data(), text.size(), t, fault, sizeof fault) ? "" : fault;
}

TEST(TrackText, PrintingAndParsingGiveTheSameKeysBack) {
  float nan;
  const uint32_t nanBits = 0x7fc00123;
  // Copies the bits so that the NaN keeps its payload, 0x123, which the text form must carry too.
  std::memcpy(&nan, &nanBits, 4);
  const std::vector<sync_key> keys = {{-2147483647 - 1, -INFINITY, SYNC_HOLD},
                                      {0, 0.1f, SYNC_LINEAR},
                                      {3, nan, SYNC_SMOOTHSTEP},
                                      {4, -0.0f, SYNC_EASE_IN},
                                      {2147483647, 3.4e38f, (sync_interpolation)-128}};
  std::string text;
  for (const sync_key& key : keys) {
    char line[64];
    sync_format_key(&key, line, sizeof line);
    text += std::string(line) + "\n";
  }
  // Nine significant digits are enough to bring any float back exactly, hence 0.100000001 for
  // 0.1f.
  EXPECT_EQ(
      "-2147483648 -inf hold\n0 0.100000001 linear\n3 nan:0x7fc00123 smoothstep\n"
      "4 -0 easein\n2147483647 3.39999995e+38 -128\n",
      text);

  sync_track t = {nullptr, nullptr, 0};
  ASSERT_EQ("", parse("# comment\n\n" + text, &t));
  ASSERT_EQ(5, t.key_count);
  // Compares bytes because == would fail on the NaN and would take -0 for 0.
  EXPECT_EQ(0, std::memcmp(keys.data(), t.keys, sizeof(sync_key) * keys.size()));
  free(t.keys);
}

TEST(TrackText, NamesTheLineAtFaultAndKeepsNoKeys) {
  for (const auto& c : std::vector<std::pair<std::string, std::string>>{
           {"0 1 hold\n\n0 2 hold\n", "3: row 0 does not come after row 0"},
           {"0 1\n", "1: expected ROW VALUE INTERPOLATION, found 2 fields"},
           {"x 1 hold", "1: row 'x' is not a 32-bit integer"},
           {"2147483648 1 hold", "1: row '2147483648' is not a 32-bit integer"},
           {"0 1e39 hold", "1: value '1e39' is not a number"},
           {"0 nan:0x1 hold", "1: value 'nan:0x1' is not a number"},
           {"0 1 128",
            "1: unknown interpolation '128' (hold, linear, smoothstep, easein, or a "
            "number from -128 to 127)"}}) {
    sync_track t = {nullptr, nullptr, 0};
    EXPECT_EQ(c.second, parse(c.first, &t)) << c.first;
    EXPECT_EQ(0, t.key_count);
    // Holds even for the first case, where a good key was read before the fault, so there is
    // nothing to free.
    EXPECT_EQ(nullptr, t.keys);
  }
}

}  // namespace
