// The track editor's edit model: a table of edits with the keys they leave,
// each undone to the start and redone to the end again, plus the refusals
// and the changed-since-saved bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "keys_text.h"
#include "sync/data.h"
#include "trackedit/track_edit.h"

namespace {

// Three tracks in a sync_data list, as a device holds them.
struct Tracks {
  // Must start as an empty list, since sync_create_track adds to it.
  sync_data data{nullptr, 0};
  // Names the tracks t0, t1 and so on and writes their keys straight into the sync_track, without
  // the edit model, so the starting state does not depend on the code under test.
  explicit Tracks(const std::vector<std::string>& start) {
    for (size_t i = 0; i < start.size(); ++i) {
      int index = sync_create_track(&data, ("t" + std::to_string(i)).c_str());
      sync_track* t = data.tracks[index];
      TrackEditKeys k = keys(start[i]);
      // The extra slot keeps the size above zero for a track without keys, where malloc(0) could
      // return null.
      t->keys = (sync_key*)malloc(sizeof(sync_key) * (k.size() + 1));
      std::copy(k.begin(), k.end(), t->keys);
      t->key_count = (int32_t)k.size();
    }
  }
  // The tests declare Tracks before the TrackEdit that points into it. Locals are destroyed in
  // reverse order, so the tracks are released only after the editor is gone.
  ~Tracks() { sync_data_deinit(&data); }
  // Copies the pointers, not the tracks: the editor works on the same sync_track objects that
  // inTrack reads.
  std::vector<sync_track*> list() const { return {data.tracks, data.tracks + data.track_count}; }
  // Reads the sync_track itself rather than asking the editor, so a test can tell whether an edit
  // reached the keys in place.
  std::string inTrack(int t) const {
    const sync_track* tr = data.tracks[t];
    return text(TrackEditKeys(tr->keys, tr->keys + tr->key_count));
  }
};

// One row of the table. `start` and `expected` each need three entries, because the test loops
// over tracks 0 to 2; an empty string is a track without keys.
struct EditCase {
  const char* what;
  std::vector<std::string> start;  // keys of tracks 0, 1, 2
  std::function<void(TrackEdit&)> edits;
  std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in EditCase's namespace; a
// failure then names the case instead of dumping its bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.what; }

const std::vector<std::string> kStart = {"0 1 l, 16 2 h, 32 3 s", "8 5 h", ""};

std::vector<EditCase> editCases() {
  return {
      {"set a new key takes the previous key's kind",
       kStart,
       [](TrackEdit& e) { e.setKey(0, 20, 7.5f); },
       {"0 1 l, 16 2 h, 20 7.5 h, 32 3 s", "8 5 h", ""}},
      {"set over a key keeps its kind",
       kStart,
       [](TrackEdit& e) { e.setKey(0, 32, -1); },
       {"0 1 l, 16 2 h, 32 -1 s", "8 5 h", ""}},
      {"set before every key holds",
       kStart,
       [](TrackEdit& e) { e.setKey(1, -4, 2); },
       {kStart[0], "-4 2 h, 8 5 h", ""}},
      {"set in an empty track",
       kStart,
       [](TrackEdit& e) { e.setKey(2, 3, 0.25f); },
       {kStart[0], kStart[1], "3 0.25 h"}},
      {"interpolation cycles hold linear smoothstep easein hold",
       kStart,
       [](TrackEdit& e) {
         e.cycleInterpolation(0, 16);  // h -> l
         e.cycleInterpolation(0, 0);   // l -> s
         e.cycleInterpolation(0, 32);  // s -> e
         e.cycleInterpolation(0, 32);  // e -> h
       },
       {"0 1 s, 16 2 l, 32 3 h", "8 5 h", ""}},
      {"remove keys of a range",
       kStart,
       [](TrackEdit& e) {
         // A range is its tracks, first row and last row, with both ends included. Rows 10 to 40
         // take the keys at 16 and 32 from track 0, while track 1's key at 8 lies before the
         // range.
         e.removeKeys({{0, 1}, 10, 40});
       },
       {"0 1 l", "8 5 h", ""}},
      {"cut and paste moves keys to other tracks and rows",
       kStart,
       [](TrackEdit& e) {
         // Pasted rows are measured from the range's first row, not from its first key: the key at
         // 16 is 6 rows into a range starting at 10, so pasting at 100 puts it at 106.
         e.cut({{0}, 10, 20});
         e.paste({2}, 100);
       },
       {"0 1 l, 32 3 s", "8 5 h", "106 2 h"}},
      {"paste over keys replaces the pasted rows only",
       kStart,
       [](TrackEdit& e) {
         // The whole pasted block replaces what was there, empty rows too: track 0 loses its key
         // at 16 because that lies in rows 12 to 21. Track 1 keeps its key at 8, above the block,
         // and gains the copy at 12 + 8 = 20.
         e.copy({{0, 1}, 0, 9});  // 10 rows: 0 1 l | 8 5 h
         e.paste({0, 1}, 12);     // rows 12-21 of tracks 0 and 1
       },
       {"0 1 l, 12 1 l, 32 3 s", "8 5 h, 20 5 h", ""}},
      {"paste past the last track keeps what fits",
       kStart,
       [](TrackEdit& e) {
         // Only one target track is given for two copied ones, so track 0's keys land in track 2
         // and track 1's copy is dropped.
         e.copy({{0, 1}, 0, 16});
         e.paste({2}, 0);
       },
       {kStart[0], kStart[1], "0 1 l, 16 2 h"}},
      {"paste twice pastes the same keys",
       kStart,
       [](TrackEdit& e) {
         e.copy({{1}, 8, 8});
         e.paste({1}, 9);
         e.paste({1}, 10);
       },
       {kStart[0], "8 5 h, 9 5 h, 10 5 h", ""}},
      {"shift a range down over other keys",
       kStart,
       [](TrackEdit& e) {
         // Rows 0 to 16 land on rows 20 to 36, so the key at 32, which was outside the moved
         // range, is overwritten.
         e.shiftRows({{0}, 0, 16}, 20);
       },
       {"20 1 l, 36 2 h", "8 5 h", ""}},
      {"shift a range up over a key and before row 0",
       kStart,
       [](TrackEdit& e) {
         // Rows 8 to 40 land on rows -2 to 30. Track 0's key at row 0 is in their way and goes;
         // track 1's key moves from 8 to -2, as negative rows are allowed.
         e.shiftRows({{0, 1}, 8, 40}, -10);
       },
       {"6 2 h, 22 3 s", "-2 5 h", ""}},
      {"scale the values of a range",
       kStart,
       [](TrackEdit& e) {
         e.scaleValues({{0, 1}, 10, 40}, -2);
       },
       {"0 1 l, 16 -4 h, 32 -6 s", "8 5 h", ""}},
      {"a range of tracks apart leaves the tracks between alone",
       kStart,
       [](TrackEdit& e) {
         // Gives track 2 a key inside the range; without it the case could not show that the
         // second listed track is cleared too.
         e.setKey(2, 8, 4);
         e.removeKeys({{0, 2}, 0, 40});
       },
       {"", "8 5 h", ""}},
      {"paste to tracks apart, in the order given",
       kStart,
       [](TrackEdit& e) {
         // Targets pair with copied tracks by position: track 0's key goes to track 2 at row 40,
         // track 1's to track 0 at 40 + 8 = 48.
         e.copy({{0, 1}, 0, 9});  // 0 1 l | 8 5 h
         e.paste({2, 0}, 40);
       },
       {"0 1 l, 16 2 h, 32 3 s, 48 5 h", "8 5 h", "40 1 l"}},
      {"add an offset to the values of a range",
       kStart,
       [](TrackEdit& e) {
         e.addToValues({{0, 1}, 10, 40}, 0.5);
       },
       {"0 1 l, 16 2.5 h, 32 3.5 s", "8 5 h", ""}},
      {"interpolate between a range's ends keeps their values and ramps",
       kStart,
       [](TrackEdit& e) {
         // Each end gets a key with the value the curve had there, and the keys between go. Track
         // 0 ramps from 1 at row 0 to 2 at row 16, so row 4 gets 1 + 4/16 = 1.25; row 24 holds 2.
         // Track 1 has its first key's 5 even before row 8. Track 2 has no keys and gets none.
         e.interpolateEnds({{0, 1, 2}, 4, 24});
       },
       {"0 1 l, 4 1.25 l, 24 2 h, 32 3 s", "4 5 l, 24 5 h", ""}},
      {"replace a track's keys",
       kStart,
       [](TrackEdit& e) { e.replace(1, keys("1 1 e, 2 2 e")); },
       {kStart[0], "1 1 e, 2 2 e", ""}},
      {"a merging set folds into the set of the same cell",
       kStart,
       [](TrackEdit& e) {
         // The last argument asks for the set to be merged into the one before. The table compares
         // keys only, so this case does not pin down how many undo steps are left.
         e.setKey(0, 16, 2.5f);
         e.setKey(0, 16, 3.0f, true);
         e.setKey(0, 16, 3.5f, true);
       },
       {"0 1 l, 16 3.5 h, 32 3 s", "8 5 h", ""}},
      {"every kind of edit in one session",
       kStart,
       [](TrackEdit& e) {
         // Track 0's keys at 0 and 16 are pasted into track 1 at 64 and 80, then shifted to 68 and
         // 84; scaling row 68 alone turns its 1 into 10. Track 2's new key is cut again, so that
         // track ends as empty as it began.
         e.setKey(2, 0, 9);
         e.cycleInterpolation(2, 0);
         e.copy({{0}, 0, 31});
         e.paste({1}, 64);
         e.shiftRows({{1}, 60, 100}, 4);
         e.scaleValues({{1}, 68, 68}, 10);
         e.removeKeys({{0}, 32, 32});
         e.cut({{2}, 0, 0});
       },
       {"0 1 l, 16 2 h", "8 5 h, 68 10 l, 84 2 h", ""}},
  };
}

class Edits : public testing::TestWithParam<EditCase> {};

// Checks the editor's view against the table and the tracks in place against the editor, then
// walks the whole history back and forth. Comparing short forms makes a failure readable, though
// values are printed with stream precision.
TEST_P(Edits, LeaveTheKeysAndUndoAndRedoThemAll) {
  const EditCase& c = GetParam();
  Tracks tracks(c.start);
  TrackEdit edit(tracks.list());
  c.edits(edit);
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(text(keys(c.expected[t])), text(edit.keys(t))) << "track " << t;
    EXPECT_EQ(text(edit.keys(t)), tracks.inTrack(t)) << "track " << t << " in place";
  }
  // Counts the undone steps; the redo loop counts down again, so 0 at the end means that each
  // undone step could be redone.
  int steps = 0;
  while (edit.undo()) ++steps;
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(text(keys(c.start[t])), tracks.inTrack(t)) << "undone, track " << t;
    EXPECT_FALSE(edit.changed(t)) << "undone, track " << t;
  }
  while (edit.redo()) --steps;
  EXPECT_EQ(0, steps);
  for (int t = 0; t < 3; ++t) EXPECT_EQ(text(keys(c.expected[t])), tracks.inTrack(t));
}

INSTANTIATE_TEST_SUITE_P(TrackEdit, Edits, testing::ValuesIn(editCases()));

// An edit returns an empty string on success and a reason otherwise. No refused edit may leave an
// undo step, which is checked once at the end for them all.
TEST(TrackEdit, RefusesWhatWouldBreakTheKeys) {
  Tracks tracks(kStart);
  TrackEdit edit(tracks.list());
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_NE("", edit.setKey(0, 4, std::nanf("")));
  EXPECT_NE("", edit.setKey(0, 4, inf));
  EXPECT_NE("", edit.scaleValues({{0}, 0, 40}, 1e39));  // 3e39 is no float
  EXPECT_NE("", edit.scaleValues({{0}, 0, 40}, std::nan("")));
  EXPECT_NE("", edit.cycleInterpolation(0, 5));  // no key there
  EXPECT_NE("", edit.paste({0}, 0));             // nothing copied
  // The key at row 0 would just fit, but the one at 16 would pass the largest int32_t, so the
  // whole shift is refused.
  EXPECT_NE("", edit.shiftRows({{0}, 0, 40}, std::numeric_limits<int32_t>::max()));
  EXPECT_NE("", edit.removeKeys({{2, 3}, 0, 1}));  // no track 3
  EXPECT_NE("", edit.removeKeys({{1, 1}, 0, 1}));  // a track twice
  // 4e38 is an ordinary double but above the largest float, about 3.4e38.
  EXPECT_NE("", edit.addToValues({{0}, 0, 40}, 4e38));
  EXPECT_NE("", edit.interpolateEnds({{0}, 4, 4}));  // one row: no ends
  EXPECT_NE("", edit.replace(1, keys("5 1 h, 5 2 h")));
  // Copies two rows, 0 and 1. Pasted at the largest row, the key itself would still fit, but the
  // block would end one row past it. Copying is no edit, so canUndo() stays false below.
  edit.copy({{0}, 0, 1});
  EXPECT_NE("", edit.paste({0}, std::numeric_limits<int32_t>::max()));
  EXPECT_FALSE(edit.canUndo());
  EXPECT_EQ(kStart[0], tracks.inTrack(0));
}

TEST(TrackEdit, ChangedUntilSavedAndAgainAfterUndo) {
  Tracks tracks(kStart);
  TrackEdit edit(tracks.list());
  EXPECT_EQ(0, edit.changedCount());
  edit.setKey(1, 0, 1);
  EXPECT_TRUE(edit.changed(1));
  EXPECT_EQ(1, edit.changedCount());
  // What counts as saved is given as a set of keys, which is why undo can make the track changed
  // again and redo can bring it back to unchanged.
  edit.markSaved(1, edit.keys(1));
  EXPECT_FALSE(edit.changed(1));
  edit.undo();  // back to the keys before the save: differs from the file
  EXPECT_TRUE(edit.changed(1));
  edit.redo();
  EXPECT_FALSE(edit.changed(1));
}

TEST(TrackEdit, AStepThatChangesNothingIsNoStep) {
  Tracks tracks(kStart);
  TrackEdit edit(tracks.list());
  edit.setKey(0, 0, 1);  // the same key again
  // Track 2 is empty, so there is nothing to remove.
  edit.removeKeys({{2}, 0, 100});
  EXPECT_FALSE(edit.canUndo());
}

TEST(TrackEdit, AnEditAfterUndoDropsTheRedo) {
  Tracks tracks(kStart);
  TrackEdit edit(tracks.list());
  edit.setKey(2, 1, 1);
  edit.setKey(2, 2, 2);
  edit.undo();
  // Had the undone key at row 2 stayed redoable, a redo would apply a step made on keys that no
  // longer exist in that form.
  edit.setKey(2, 3, 3);
  EXPECT_FALSE(edit.canRedo());
  EXPECT_EQ("1 1 h, 3 3 h", tracks.inTrack(2));
}

}  // namespace
