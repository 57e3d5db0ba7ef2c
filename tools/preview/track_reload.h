// track_reload.h - a player's live reloading of sync track files: the
// tracks whose files changed on disk, with the files' new keys, for the
// one who edits them (the track editor) to take or to ask about; a track
// nobody edits gets its keys put in place, so every pointer to the track
// (the music driver's cache) sees them at once.
//
//     tracks_watch(device);                        // after the show's set-up
//     ... every few frames:
//     std::vector<TrackReloaded> changed;
//     std::string errors = tracks_reload_changed(device, &changed);  // "" when all fine
//     for (const TrackReloaded& r : changed)
//       if (!editor_takes(r)) tracks_put_keys(device, r);
//
// A changed file that is not well formed (sync_check_track_file) is not
// taken: the track keeps its previous keys and the file's fault is reported
// until the file changes again. A file that disappears keeps its track's keys too (reported).
// A track first seen later (read for the first time after tracks_watch) is
// watched from then on. One device per program.
#pragma once

#include <string>
#include <vector>

#include "sync/track.h"

struct sync_device;

struct TrackReloaded {
  std::string name;
  std::vector<sync_key> keys;
};

// Remembers the current state of every track's file.
void tracks_watch(sync_device* device);
// Reads what changed since into *changed; returns the faults of the files
// not taken, one line each.
std::string tracks_reload_changed(sync_device* device, std::vector<TrackReloaded>* changed);
// The reloaded keys put into the device's track of that name.
void tracks_put_keys(sync_device* device, const TrackReloaded& reloaded);
