// editor.h - the preview's live track editor: a tracker view of every sync
// track drawn over the picture with Dear ImGui. The editing itself (cursor,
// selection, questions, saving, recovery) is the controller in
// src/trackedit/track_editor.h; this is the window's side: GLUT's keys and
// mouse translated into the controller's events, and the drawing.
//
//     editor_init(device, player);            // after the show read its tracks
//     ... in the GLUT callbacks, before the player's own keys:
//     if (editor_key(key)) return;             // taken by the editor
//     ... a track file changed on disk (track_reload.h):
//     if (!editor_track_file_changed(name, keys)) ...not the editor's: put it in...
//     ... each frame, after the picture and the player's text:
//     editor_frame(row);
//     if (want to quit && !editor_may_quit()) ...   // asks once more first
//
// Tab shows and hides it; editor_help lists its keys. An edit changes the
// tracks in place, so the next picture shows it.
#pragma once

#include <string>
#include <vector>

#include "sync/track.h"

struct sync_device;

// What the editor needs of the player it sits in.
struct EditorPlayer {
  double (*row)();           // the row on screen
  void (*seek)(double row);  // shows that row (paused: stays there)
  bool (*paused)();
  double rowsPerSecond;                  // of the music
  std::string musicPath;                 // for its loudness beside the rows; "" for none
  void (*halfSpeed)(bool on) = nullptr;  // plays at half the music's rate; may be null
  double downbeat = 0.0;                 // seconds into the music of row 0
};

// Opens the device's tracks for editing. The track files live where the
// device reads them. In a show folder (--show DIR) their texts go to
// DIR/saved/ and unsaved edits to DIR/.preview-edits.recovery; the built-in
// show is edited only in a source tree (content/choreo beside data/, the
// texts to content/choreo/saved/), and elsewhere (installed) nothing is
// written: the status line says how to make a show of one's own. The
// section names beside the rows come from the show's data/sections.txt
// or, where it has none, a source tree's content/music/sections.txt. The
// music's loudness per row is read in the background meanwhile.
void editor_init(sync_device* device, const EditorPlayer& player);

// GLUT's keyboard, special-key and mouse events; true when the editor took
// the event (modifiers come from glutGetModifiers).
bool editor_key(unsigned char key);
bool editor_special_key(int key);
// The mouse goes to the editor while it is shown.
void editor_mouse(int button, int state, int x, int y);
void editor_motion(int x, int y);

// A track's file changed on disk and holds `keys` now: the editor takes
// them, or asks first when the track has unsaved edits. False for a track
// the editor does not hold.
bool editor_track_file_changed(const std::string& name, const std::vector<sync_key>& keys);

// Draws the editor when it is shown; keeps the recovery file either way.
void editor_frame(double row);

// False (once) while there are unsaved edits: the editor asks first, and
// a second request goes through.
bool editor_may_quit();

// A short note for the player's status line: unsaved edits, or "".
std::string editor_status();

// The editor's keys, for --help.
extern const char editor_help[];
