// track_edit.cpp - the edit model: every edit is computed as the new key
// lists of the tracks it touches, kept as one undo step, and put into the
// tracks. See track_edit.h.
#include "trackedit/track_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Both ends count: for first 4 and last 6, rows 4, 5 and 6 are in.
bool inRows(const sync_key& k, int32_t first, int32_t last) {
  return k.row >= first && k.row <= last;
}

bool byRow(const sync_key& a, const sync_key& b) { return a.row < b.row; }

// `keys` with every key of `add` put in, replacing a key on the same row.
TrackEditKeys merged(TrackEditKeys keys, const TrackEditKeys& add) {
  // `keys` must ascend by row, since the place is found by binary search. `add` may come in any
  // order, and of two keys on one row the later wins. The search is repeated for each key because
  // an insert invalidates the iterator.
  for (const sync_key& k : add) {
    auto at = std::lower_bound(keys.begin(), keys.end(), k, byRow);
    if (at != keys.end() && at->row == k.row)
      *at = k;
    else
      keys.insert(at, k);
  }
  return keys;
}

// A new list is built and the input left alone, so callers can pass m_current[t] and still record
// it as the step's `before`.
TrackEditKeys without(const TrackEditKeys& keys, int32_t first, int32_t last) {
  TrackEditKeys out;
  for (const sync_key& k : keys)
    if (!inRows(k, first, last)) out.push_back(k);
  return out;
}

const char kNotFinite[] = "not a finite number";

}  // namespace

sync_interpolation trackedit_next_interpolation(sync_interpolation kind) {
  switch (kind) {
    case SYNC_HOLD:
      return SYNC_LINEAR;
    case SYNC_LINEAR:
      return SYNC_SMOOTHSTEP;
    case SYNC_SMOOTHSTEP:
      return SYNC_EASE_IN;
    // SYNC_EASE_IN has no case of its own: the default closes the cycle for it.
    default:
      return SYNC_HOLD;
  }
}

bool trackedit_same_keys(const TrackEditKeys& a, const TrackEditKeys& b) {
  // Bytes are compared, so 0.0f and -0.0f count as different. Empty lists are settled first
  // because data() may then be null.
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

TrackEdit::TrackEdit(std::vector<sync_track*> tracks) : m_tracks(std::move(tracks)) {
  // Reads the member, since the parameter has been moved from. The keys the tracks hold now become
  // the first saved state, so nothing counts as changed yet.
  for (const sync_track* t : m_tracks) m_current.emplace_back(t->keys, t->keys + t->key_count);
  m_saved = m_current;
}

int TrackEdit::keyAt(int t, int32_t row) const {
  const TrackEditKeys& keys = m_current[t];
  // byRow looks at the row alone, so the probe's value and kind are fillers.
  auto at = std::lower_bound(keys.begin(), keys.end(), sync_key{row, 0.0f, SYNC_HOLD}, byRow);
  return at != keys.end() && at->row == row ? (int)(at - keys.begin()) : -1;
}

bool TrackEdit::changed(int t) const { return !trackedit_same_keys(m_current[t], m_saved[t]); }

int TrackEdit::changedCount() const {
  int n = 0;
  for (int t = 0; t < trackCount(); ++t) n += changed(t);
  return n;
}

// Only the saved state moves; keys, undo steps and generation stay. `onDisk` may differ from the
// current keys, and the track then counts as changed.
void TrackEdit::markSaved(int t, const TrackEditKeys& onDisk) { m_saved[t] = onDisk; }

// ---- edits ----------------------------------------------------------------

std::string TrackEdit::setKey(int t, int32_t row, float value, bool merge) {
  if (!std::isfinite(value)) return kNotFinite;
  int at = keyAt(t, row);
  sync_key key{row, value, SYNC_HOLD};
  if (at >= 0) {
    key.interpolation = m_current[t][at].interpolation;
  } else {
    // A new key goes on as the curve went: with the previous key's kind.
    auto next = std::lower_bound(m_current[t].begin(), m_current[t].end(), key, byRow);
    // With keys on row 0 (linear) and row 16 (hold), a new key on row 8 becomes linear. Before the
    // first key there is nothing to take over, so it stays hold.
    if (next != m_current[t].begin()) key.interpolation = (next - 1)->interpolation;
  }
  Step step;
  step.changes.push_back({t, m_current[t], merged(m_current[t], {key})});
  step.mergeable = true;
  step.row = row;
  // Merging needs the newest step to be applied. After an undo, m_steps.back() is a step waiting
  // for redo and must not be altered.
  if (merge && m_done > 0 && m_done == m_steps.size()) {
    Step& last = m_steps.back();
    if (last.mergeable && last.row == row && last.changes[0].track == t) {
      // `before` is left as it was, so a drag from 0.5 over 0.6 to 0.7 goes back to 0.5 with one
      // undo.
      last.changes[0].after = step.changes[0].after;
      put(t, last.changes[0].after);
      return "";
    }
  }
  return apply(std::move(step));
}

std::string TrackEdit::cycleInterpolation(int t, int32_t row) {
  int at = keyAt(t, row);
  if (at < 0) return "no key here";
  TrackEditKeys after = m_current[t];
  after[at].interpolation = trackedit_next_interpolation(after[at].interpolation);
  Step step;
  step.changes.push_back({t, m_current[t], after});
  return apply(std::move(step));
}

std::string TrackEdit::removeKeys(const TrackEditRange& r) {
  if (!rangeValid(r)) return "no such tracks";
  Step step;
  // A track without keys in the range gets equal lists, which apply() drops. Deleting empty cells
  // therefore succeeds without leaving an undo step.
  for (int t : r.tracks)
    step.changes.push_back({t, m_current[t], without(m_current[t], r.firstRow, r.lastRow)});
  return apply(std::move(step));
}

std::string TrackEdit::copy(const TrackEditRange& r) {
  if (!rangeValid(r)) return "no such tracks";
  Clip clip;
  clip.tracks = (int)r.tracks.size();
  // The height counts empty rows too: rows 120-135 give 16, even with a single key among them, and
  // paste() clears that many.
  clip.rows = r.lastRow - r.firstRow + 1;
  for (int t : r.tracks) {
    TrackEditKeys keys;
    for (sync_key k : m_current[t])
      if (inRows(k, r.firstRow, r.lastRow)) {
        k.row -= r.firstRow;
        keys.push_back(k);
      }
    clip.keys.push_back(keys);
  }
  // Assigned only once complete, so a refused copy leaves the earlier clipboard in place. No undo
  // step is made.
  m_clip = clip;
  return "";
}

std::string TrackEdit::cut(const TrackEditRange& r) {
  std::string fault = copy(r);
  return fault.empty() ? removeKeys(r) : fault;
}

std::string TrackEdit::paste(const std::vector<int>& tracks, int32_t row) {
  if (m_clip.tracks == 0) return "nothing copied";
  if ((int64_t)row + m_clip.rows - 1 > std::numeric_limits<int32_t>::max())
    return "would go past the last row";
  // The one-row range is there to have the track list checked; its rows always pass.
  if (!rangeValid({tracks, row, row})) return "no such tracks";
  Step step;
  for (int c = 0; c < m_clip.tracks && c < (int)tracks.size(); ++c) {
    int t = tracks[c];
    TrackEditKeys add = m_clip.keys[c];
    for (sync_key& k : add) k.row += row;
    TrackEditKeys after = merged(without(m_current[t], row, row + m_clip.rows - 1), add);
    step.changes.push_back({t, m_current[t], after});
  }
  return apply(std::move(step));
}

std::string TrackEdit::shiftRows(const TrackEditRange& r, int32_t rows) {
  if (!rangeValid(r)) return "no such tracks";
  // Summed in 64 bits, so that a shift past either end of int32_t is seen instead of overflowing.
  // The casts below rely on this check.
  int64_t first = (int64_t)r.firstRow + rows, last = (int64_t)r.lastRow + rows;
  if (first < std::numeric_limits<int32_t>::min() || last > std::numeric_limits<int32_t>::max())
    return "would go past the first or last row";
  Step step;
  for (int t : r.tracks) {
    TrackEditKeys moved;
    // `k` is a copy, so the shift does not touch m_current, which is still needed for `rest` and
    // `before`. Shifting rows 10-12 by 1 with keys on 10 and 13 gives one key on 11: row 13 is in
    // the target range and is cleared, though no key lands on it.
    for (sync_key k : m_current[t])
      if (inRows(k, r.firstRow, r.lastRow)) {
        k.row += rows;
        moved.push_back(k);
      }
    // The moved keys land on their new rows, over whatever stood there.
    TrackEditKeys rest =
        without(without(m_current[t], r.firstRow, r.lastRow), (int32_t)first, (int32_t)last);
    step.changes.push_back({t, m_current[t], merged(rest, moved)});
  }
  return apply(std::move(step));
}

std::string TrackEdit::scaleValues(const TrackEditRange& r, double factor) {
  if (!std::isfinite(factor)) return kNotFinite;
  return changeValues(r, [factor](double v) { return v * factor; });
}

std::string TrackEdit::addToValues(const TrackEditRange& r, double offset) {
  if (!std::isfinite(offset)) return kNotFinite;
  return changeValues(r, [offset](double v) { return v + offset; });
}

std::string TrackEdit::changeValues(const TrackEditRange& r,
                                    const std::function<double(double)>& change) {
  if (!rangeValid(r)) return "no such tracks";
  Step step;
  for (int t : r.tracks) {
    TrackEditKeys after = m_current[t];
    for (sync_key& k : after)
      if (inRows(k, r.firstRow, r.lastRow)) {
        k.value = (float)change(k.value);
        // The sum is done in double but stored as float: 1e38 times 10 is finite before the cast
        // and too large after it. Returning here drops the whole step, so tracks already worked
        // out stay unchanged too.
        if (!std::isfinite(k.value)) return "a changed value would not be a finite number";
      }
    step.changes.push_back({t, m_current[t], after});
  }
  return apply(std::move(step));
}

std::string TrackEdit::interpolateEnds(const TrackEditRange& r) {
  if (!rangeValid(r)) return "no such tracks";
  if (r.firstRow == r.lastRow) return "select two rows or more";
  Step step;
  for (int t : r.tracks) {
    if (m_current[t].empty()) continue;  // no values to ramp between
    // A view that borrows the model's keys for sync_get_val; it owns nothing and must not be
    // freed.
    sync_track now = {nullptr, m_current[t].data(), (int32_t)m_current[t].size()};
    sync_key first{r.firstRow, (float)sync_get_val(&now, r.firstRow), SYNC_LINEAR};
    // The last key goes on as the curve went from there: with the kind of
    // the key on or before its row.
    sync_key last{r.lastRow, (float)sync_get_val(&now, r.lastRow), SYNC_HOLD};
    // upper_bound, so that a key on lastRow itself is found by the step back. For keys on rows 0
    // (linear) and 16, a range of 4-12 gives the key on row 12 the linear kind of row 0.
    auto next = std::upper_bound(m_current[t].begin(), m_current[t].end(), last, byRow);
    if (next != m_current[t].begin()) last.interpolation = (next - 1)->interpolation;
    TrackEditKeys after = merged(without(m_current[t], r.firstRow, r.lastRow), {first, last});
    step.changes.push_back({t, m_current[t], after});
  }
  return apply(std::move(step));
}

std::string TrackEdit::replace(int t, const TrackEditKeys& keys) {
  // Equal rows are refused as well: keyAt() and merged() rely on one key per row.
  for (size_t i = 0; i < keys.size(); ++i)
    if (i > 0 && keys[i].row <= keys[i - 1].row) return "rows do not ascend";
  Step step;
  step.changes.push_back({t, m_current[t], keys});
  return apply(std::move(step));
}

// ---- undo -----------------------------------------------------------------

std::string TrackEdit::apply(Step step) {
  // A step that changes nothing is no step: undo would seem to do nothing.
  auto& changes = step.changes;
  changes.erase(
      std::remove_if(changes.begin(), changes.end(),
                     [](const Change& c) { return trackedit_same_keys(c.before, c.after); }),
      changes.end());
  if (changes.empty()) return "";
  for (const Change& c : changes) put(c.track, c.after);
  // Steps that were undone are dropped here. With five steps and two undone, m_done is 3 and the
  // new step becomes the fourth. An edit that changes nothing has returned above, so it keeps the
  // redo steps.
  m_steps.resize(m_done);
  m_steps.push_back(std::move(step));
  m_done = m_steps.size();
  return "";
}

bool TrackEdit::undo() {
  if (!canUndo()) return false;
  --m_done;
  // Whole lists are put back, and a step holds a track once, so the order of the changes does not
  // matter.
  for (const Change& c : m_steps[m_done].changes) put(c.track, c.before);
  return true;
}

bool TrackEdit::redo() {
  if (!canRedo()) return false;
  // m_done is the index of the first undone step, so it is raised only after use; undo() lowers it
  // before use.
  for (const Change& c : m_steps[m_done].changes) put(c.track, c.after);
  ++m_done;
  return true;
}

// ---- the tracks themselves ---------------------------------------------------

void TrackEdit::put(int t, const TrackEditKeys& keys) {
  m_current[t] = keys;
  restore(t);
}

void TrackEdit::restore(int t) {
  // A fresh array, handed over whole as the track file reload does; the
  // sync library frees it with free().
  const TrackEditKeys& keys = m_current[t];
  sync_key* fresh = nullptr;
  if (!keys.empty()) {
    fresh = (sync_key*)std::malloc(keys.size() * sizeof(sync_key));
    // There is no way to report a failure from here, and going on would leave model and track
    // apart.
    if (!fresh) std::abort();
    std::memcpy(fresh, keys.data(), keys.size() * sizeof(sync_key));
  }
  // The old array must come from malloc or be null. Pointers to it taken earlier from the track
  // are dead after this.
  std::free(m_tracks[t]->keys);
  m_tracks[t]->keys = fresh;
  m_tracks[t]->key_count = (int32_t)keys.size();
  // Counts once per track put, in undo and redo too, so it never returns to an earlier number.
  ++m_generation;
}

bool TrackEdit::rangeValid(const TrackEditRange& r) const {
  if (r.tracks.empty() || r.firstRow > r.lastRow) return false;
  // Sorted in a copy, because paste() pairs clipboard tracks with the caller's order. Sorting lets
  // the two ends stand for the index check and brings duplicates together. A track listed twice
  // would get two changes made from the same keys, the second overwriting the first.
  std::vector<int> sorted = r.tracks;
  std::sort(sorted.begin(), sorted.end());
  return sorted.front() >= 0 && sorted.back() < trackCount() &&
         std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}
