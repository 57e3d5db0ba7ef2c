// track_reload.h - a player's live reloading of sync track files: a track
// whose file changed on disk gets the file's new keys, in place, so every
// pointer to the track (the music driver's cache) sees them at once.
//
//     tracks_watch(device);                        // after the show's set-up
//     ... every few frames:
//     std::string errors = tracks_reload_changed(device);  // "" when all fine
//
// A changed file that is not well formed (sync_check_track_file) is not
// taken: the track keeps its previous keys and the file's fault is reported
// until the file changes again. A file that disappears keeps its track's keys too (reported).
// A track first seen later (read for the first time after tracks_watch) is
// watched from then on. One device per program.
#pragma once

#include <string>

struct sync_device;

// Remembers the current state of every track's file.
void tracks_watch(sync_device* device);
// Reloads what changed since; returns the faults of the files not taken,
// one line each.
std::string tracks_reload_changed(sync_device* device);
