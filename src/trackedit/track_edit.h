// track_edit.h - the edit model of the track editor: the keys of a set of
// sync tracks, edited in place, with a clipboard, undo and redo without
// limit, and which tracks differ from their saved state. No GL, no files.
//
//     TrackEdit edit(tracks);             // sync_track* of a device, not owned
//     edit.setKey(3, 128, 0.5f);          // "" or why it was refused
//     edit.copy({{3, 4}, 120, 135});      // tracks 3 and 4, rows 120-135
//     edit.paste({5, 7}, 256);            // to tracks 5 and 7 from row 256
//     edit.undo();  edit.redo();
//     if (edit.changed(3)) ... save it, then edit.markSaved(3);
//
// Every edit replaces the track's key array at once (as a reload of its
// file does), so whoever evaluates the track sees the edit in the same
// frame. Rows stay strictly ascending by construction; a value that is not
// a finite number is refused. Keys a track file brings when it changes on
// disk come in through replace() like any edit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sync/track.h"

// The tracks listed (in any order, none twice: those on screen, which a
// filter or a folded group may leave apart), rows firstRow..lastRow
// inclusive.
struct TrackEditRange {
  std::vector<int> tracks;
  int32_t firstRow, lastRow;
};

using TrackEditKeys = std::vector<sync_key>;

class TrackEdit {
 public:
  explicit TrackEdit(std::vector<sync_track*> tracks);

  int trackCount() const { return (int)m_tracks.size(); }
  const sync_track* track(int t) const { return m_tracks[t]; }
  const TrackEditKeys& keys(int t) const { return m_current[t]; }
  // Index of the key on `row` of track t, or -1.
  int keyAt(int t, int32_t row) const;

  // Edits. Each is one step of undo and returns "" or why it was refused
  // (then nothing changed). `merge` folds a setKey into the previous step
  // when that set the same cell too (a value dragged with the mouse).
  std::string setKey(int t, int32_t row, float value, bool merge = false);
  std::string cycleInterpolation(int t, int32_t row);
  std::string removeKeys(const TrackEditRange& r);
  std::string copy(const TrackEditRange& r);
  std::string cut(const TrackEditRange& r);
  // The clipboard's keys from row `row` on: its first track's at tracks[0],
  // the next at tracks[1] and so on, as far as there are tracks. Its rows
  // there lose their keys first, so a paste over keys replaces them.
  std::string paste(const std::vector<int>& tracks, int32_t row);
  std::string shiftRows(const TrackEditRange& r, int32_t rows);
  std::string scaleValues(const TrackEditRange& r, double factor);
  std::string addToValues(const TrackEditRange& r, double offset);
  // Per track: keys on the range's first and last row holding the values
  // the track has there now, nothing between them, and a linear ramp from
  // the first to the last.
  std::string interpolateEnds(const TrackEditRange& r);
  // Replaces a track's keys as one step (recovered or reloaded keys).
  std::string replace(int t, const TrackEditKeys& keys);

  bool undo();
  bool redo();
  bool canUndo() const { return m_done > 0; }
  bool canRedo() const { return m_done < m_steps.size(); }

  // Whether track t differs from its saved keys; undo back to them makes
  // it unchanged again.
  bool changed(int t) const;
  int changedCount() const;
  const TrackEditKeys& saved(int t) const { return m_saved[t]; }
  // The keys are now what track t's file holds.
  void markSaved(int t, const TrackEditKeys& onDisk);

  // The next generation after every change of keys (for callers that cache).
  uint64_t generation() const { return m_generation; }

 private:
  struct Change {
    int track;
    TrackEditKeys before, after;
  };
  struct Step {
    std::vector<Change> changes;
    bool mergeable = false;  // a setKey that a merging setKey may extend
    int32_t row = 0;
  };
  struct Clip {
    int tracks = 0;
    int32_t rows = 0;
    std::vector<TrackEditKeys> keys;  // rows relative to the clipboard's top
  };

  std::string apply(Step step);
  // Track t's keys as the editor has them, put into the track.
  void restore(int t);
  // Every key value of the range through `change`, as one step.
  std::string changeValues(const TrackEditRange& r, const std::function<double(double)>& change);
  void put(int t, const TrackEditKeys& keys);
  bool rangeValid(const TrackEditRange& r) const;

  std::vector<sync_track*> m_tracks;
  std::vector<TrackEditKeys> m_current, m_saved;
  std::vector<Step> m_steps;
  size_t m_done = 0;  // steps applied; those after it can be redone
  Clip m_clip;
  uint64_t m_generation = 0;
};

// The interpolation that follows `kind` in the cycle hold, linear,
// smoothstep, easein (codes outside it go to hold).
sync_interpolation trackedit_next_interpolation(sync_interpolation kind);

// Same rows, interpolations and value bits.
bool trackedit_same_keys(const TrackEditKeys& a, const TrackEditKeys& b);
