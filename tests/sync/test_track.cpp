// Track evaluation, key search and the track list.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sync/data.h"
#include "sync/track.h"

namespace {

// A track over a caller-owned key array, for evaluating without files.
struct TestTrack {
  // track.keys points into this vector's storage. A copied TestTrack would still point at the
  // original's keys, so build each one in place and leave the vector alone afterwards.
  std::vector<sync_key> keys;
  sync_track track;
  explicit TestTrack(std::vector<sync_key> k) : keys(std::move(k)) {
    // These tests find keys by row and never look this track up by name.
    track.name = nullptr;
    // An empty track has a null key pointer, the same form the device gives for a missing file.
    track.keys = keys.empty() ? nullptr : keys.data();
    track.key_count = (int32_t)keys.size();
  }
};

struct ValCase {
  const char* what;
  std::vector<sync_key> keys;
  double row;
  double expected;
};

// Several cases share a title, such as "no keys", so the row is needed to tell them apart.
void PrintTo(const ValCase& c, std::ostream* os) { *os << c.what << " at row " << c.row; }

class GetVal : public testing::TestWithParam<ValCase> {};

// Compares doubles for equality on purpose: a result that is off in the last bit is a failure
// here.
TEST_P(GetVal, GivesTheExactValue) {
  const ValCase& c = GetParam();
  TestTrack t(c.keys);
  EXPECT_EQ(sync_get_val(&t.track, c.row), c.expected) << c.what << " at row " << c.row;
}

// The interpolation of the earlier key governs the span up to the next one, so the pairs below are
// named after their first key.
const sync_key lin0{10, 0.0f, SYNC_LINEAR}, lin1{20, 1.0f, SYNC_LINEAR};
const sync_key hold3{10, 3.0f, SYNC_HOLD}, end7{20, 7.0f, SYNC_HOLD};
const sync_key smooth0{0, 0.0f, SYNC_SMOOTHSTEP}, ease0{0, 0.0f, SYNC_EASE_IN};
const sync_key one4{4, 1.0f, SYNC_LINEAR};

// The blend position is the distance from the earlier key divided by the span. Smoothstep at row 1
// of 4 has x = 0.25, so (3 - 0.5) * 0.0625 = 5/32; ease-in at half way gives 0.5 * 0.5 = 0.25. In
// the full-range case row 0 lies 2147483648 rows above the first key in a span of 4294967295, and
// neither number fits a signed 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetVal,
    testing::Values(
        ValCase{"no keys", {}, 0.0, 0.0}, ValCase{"no keys", {}, -7.5, 0.0},
        ValCase{"no keys", {}, 1e9, 0.0},
        ValCase{"one key, before", {{5, 2.5f, SYNC_LINEAR}}, -100.0, 2.5},
        ValCase{"one key, on", {{5, 2.5f, SYNC_LINEAR}}, 5.0, 2.5},
        ValCase{"one key, after", {{5, 2.5f, SYNC_LINEAR}}, 5.5, 2.5},
        ValCase{"before first key", {lin0, lin1}, 9.99, 0.0},
        ValCase{"negative row", {{0, 4.0f, SYNC_LINEAR}, {8, 0.0f, SYNC_HOLD}}, -3.0, 4.0},
        ValCase{"linear, on first key", {lin0, lin1}, 10.0, 0.0},
        ValCase{"linear, half a row in", {lin0, lin1}, 10.5, 0.05},
        ValCase{"linear, half a row short", {lin0, lin1}, 19.5, 0.95},
        ValCase{"linear, on last key", {lin0, lin1}, 20.0, 1.0},
        ValCase{"after last key", {lin0, lin1}, 1000.0, 1.0},
        ValCase{"last key's interpolation ignored", {lin0, {20, 1.0f, SYNC_EASE_IN}}, 25.0, 1.0},
        ValCase{"smoothstep quarter", {smooth0, one4}, 1.0, 5.0 / 32},
        ValCase{"smoothstep half", {smooth0, one4}, 2.0, 0.5},
        ValCase{"ease-in half", {ease0, one4}, 2.0, 0.25},
        ValCase{"hold, on key", {hold3, end7}, 10.0, 3.0},
        ValCase{"hold, inside", {hold3, end7}, 15.25, 3.0},
        ValCase{"hold, just short", {hold3, end7}, 19.999, 3.0},
        ValCase{"hold, on next key", {hold3, end7}, 20.0, 7.0},
        // -0.5 floors to -1 (before the key at 0); truncation would give 0.
        ValCase{"floor, not truncation", {{-1, 1.0f, SYNC_HOLD}, {0, 2.0f, SYNC_HOLD}}, -0.5, 1.0},
        // An unknown interpolation code holds the key's value.
        ValCase{
            "code -1 holds", {{0, 1.0f, (sync_interpolation)-1}, {10, 5.0f, SYNC_HOLD}}, 5.0, 1.0},
        ValCase{
            "code 4 holds", {{0, 1.0f, (sync_interpolation)4}, {10, 5.0f, SYNC_HOLD}}, 9.5, 1.0},
        // Two keys on one row (a damaged file): the later one holds from
        // that row on, whatever the interpolation, instead of 0/0.
        ValCase{"two keys on one row, on it",
                {{0, 0.0f, SYNC_LINEAR}, {10, 2.0f, SYNC_LINEAR}, {10, 5.0f, SYNC_HOLD}},
                10.0,
                5.0},
        ValCase{"two keys on one row, inside it",
                {{0, 0.0f, SYNC_LINEAR}, {10, 2.0f, SYNC_SMOOTHSTEP}, {10, 5.0f, SYNC_HOLD}},
                10.5,
                5.0},
        ValCase{"two equal keys on one row",
                {{0, 0.0f, SYNC_LINEAR}, {10, 2.0f, SYNC_EASE_IN}, {10, 2.0f, SYNC_HOLD}},
                10.75,
                2.0},
        ValCase{"two keys on one row, before it",
                {{0, 0.0f, SYNC_LINEAR}, {10, 2.0f, SYNC_LINEAR}, {10, 5.0f, SYNC_HOLD}},
                5.0,
                1.0},
        // Rows beyond int range behave as the extreme rows.
        ValCase{"huge row", {lin0, lin1}, 1e30, 1.0},
        ValCase{"huge negative row", {lin0, lin1}, -1e30, 0.0},
        // Keys spanning the whole int range: the span must not overflow.
        ValCase{"full-range span",
                {{INT32_MIN, 0.0f, SYNC_LINEAR}, {INT32_MAX, 1.0f, SYNC_HOLD}},
                0.0,
                2147483648.0 / 4294967295.0},
        // Below a key on the lowest int the row is clamped for the blend as
        // for the search: the key's own value, no extrapolation.
        ValCase{"far below a key on the lowest row",
                {{INT32_MIN, 1.0f, SYNC_LINEAR}, {INT32_MAX, 2.0f, SYNC_HOLD}},
                -1e300,
                1.0},
        ValCase{"just below a key on the lowest row",
                {{INT32_MIN, 1.0f, SYNC_LINEAR}, {INT32_MAX, 2.0f, SYNC_HOLD}},
                -3e9,
                1.0},
        ValCase{"minus infinity at a key on the lowest row",
                {{INT32_MIN, 1.0f, SYNC_LINEAR}, {INT32_MAX, 2.0f, SYNC_HOLD}},
                -INFINITY,
                1.0},
        ValCase{"NaN at a key on the lowest row",
                {{INT32_MIN, 1.0f, SYNC_LINEAR}, {INT32_MAX, 2.0f, SYNC_HOLD}},
                NAN,
                1.0}));

// The arithmetic is fixed to the bit: the value difference is a float
// subtraction, the blend and the sum are double, and the result is not
// rounded back to float.
TEST(GetValArithmetic, FloatDifferenceDoubleBlend) {
  TestTrack t({{0, 0.1f, SYNC_LINEAR}, {3, 0.7f, SYNC_HOLD}});
  // Storing the difference in a float forces the rounding that the library's result has to
  // contain.
  float diff = 0.7f - 0.1f;
  double expected = (double)0.1f + (double)diff * (1.0 / 3.0);
  double got = sync_get_val(&t.track, 1.0);
  EXPECT_EQ(got, expected);
  // The values were chosen so that the two other ways of computing differ: here the subtraction is
  // done in double, and in the next line the result is rounded to float. Should either equal the
  // result, the test could no longer tell the ways apart.
  EXPECT_NE(got, (double)0.1f + ((double)0.7f - (double)0.1f) * (1.0 / 3.0));
  EXPECT_NE(got, (double)(float)got);
}

TEST(GetValArithmetic, SmoothstepFactorOrder) {
  TestTrack t({{0, -1.5f, SYNC_SMOOTHSTEP}, {7, 2.25f, SYNC_HOLD}});
  for (double row : {0.3, 1.0, 2.7, 5.5, 6.9}) {
    double x = row / 7.0;
    // The grouping matters, since floating-point products grouped differently can differ in the
    // last bit and the comparison is exact. Change this only together with the library's formula.
    double f = (x * -2 + 3) * (x * x);
    EXPECT_EQ(sync_get_val(&t.track, row), (double)-1.5f + (double)(2.25f - -1.5f) * f);
  }
}

struct FindCase {
  int row;
  int expected;
};

// A miss returns -(insertion index) - 1. Row 6 belongs before index 2 and gives -3, and row 12
// belongs after the last key and gives -4. The extra 1 keeps a miss at the front, -1, apart from a
// hit on index 0, so the sign alone tells whether the key exists.
TEST(FindKey, ExactHitOrEncodedInsertionPoint) {
  TestTrack t({{2, 0, SYNC_HOLD}, {5, 0, SYNC_HOLD}, {9, 0, SYNC_HOLD}});
  const FindCase cases[] = {{5, 1}, {2, 0}, {9, 2}, {0, -1}, {3, -2}, {6, -3}, {12, -4}};
  for (const FindCase& c : cases)
    EXPECT_EQ(sync_find_key(&t.track, c.row), c.expected) << "row " << c.row;

  TestTrack empty({});
  EXPECT_EQ(sync_find_key(&empty.track, 7), -1);
}

// Indices follow the order of creation from 0, and a failed lookup is any negative number, so the
// test does not ask for a particular one. A new track has no keys and evaluates to 0 until some
// are added.
TEST(TrackList, CreateFindAndFree) {
  sync_data d{nullptr, 0};
  EXPECT_LT(sync_find_track(&d, "a"), 0);
  EXPECT_EQ(sync_create_track(&d, "a"), 0);
  EXPECT_EQ(sync_create_track(&d, "b"), 1);
  EXPECT_EQ(sync_create_track(&d, "c"), 2);
  EXPECT_EQ(d.track_count, 3u);
  EXPECT_EQ(sync_find_track(&d, "b"), 1);
  EXPECT_LT(sync_find_track(&d, "d"), 0);

  const sync_track* b = d.tracks[1];
  EXPECT_STREQ(b->name, "b");
  EXPECT_EQ(b->keys, nullptr);
  EXPECT_EQ(b->key_count, 0);
  EXPECT_EQ(sync_get_val(b, 3.0), 0.0);
  sync_data_deinit(&d);
}

TEST(TrackList, NameIsCopied) {
  sync_data d{nullptr, 0};
  // A writable array, so the caller's text can be changed after the call. Had the list kept the
  // pointer, the lookup by the old name would fail.
  char name[] = "spiral:freq";
  sync_create_track(&d, name);
  name[0] = 'X';
  EXPECT_EQ(sync_find_track(&d, "spiral:freq"), 0);
  sync_data_deinit(&d);
}

TEST(TrackListDeathTest, DuplicateNameIsAnAssertion) {
  sync_data d{nullptr, 0};
  sync_create_track(&d, "twice");
  // The statement runs in a child process, so the parent's list still holds just the first track
  // and can be freed normally. The second argument is a regular expression matched against the
  // child's error output, hence the escaped parentheses. It expects the text of the assertion, so
  // assertions have to be compiled in.
  EXPECT_DEATH(sync_create_track(&d, "twice"), "sync_find_track\\(d, name\\) < 0");
  sync_data_deinit(&d);
}

}  // namespace
