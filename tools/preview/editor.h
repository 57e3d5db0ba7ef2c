// editor.h - the preview's live track editor: a tracker view of every sync
// track drawn over the picture with Dear ImGui, keys to edit them, saving,
// recovery of unsaved edits. The keys and their model are in
// src/trackedit/; this is the view and the key bindings.
//
//     editor_init(device, player);            // after the show read its tracks
//     ... in the GLUT callbacks, before the player's own keys:
//     if (editor_key(key)) return;             // taken by the editor
//     ... each frame, after the picture and the player's text:
//     editor_frame(row);
//     if (want to quit && !editor_may_quit()) ...   // asks once more first
//
// Tab shows and hides it; editor_help lists its keys. An edit changes the
// tracks in place, so the next picture shows it.
#pragma once

#include <string>

struct sync_device;

// What the editor needs of the player it sits in.
struct EditorPlayer {
  double (*row)();           // the row on screen
  void (*seek)(double row);  // shows that row (paused: stays there)
  bool (*paused)();
};

// Opens the device's tracks for editing. The track files live where the
// device reads them. In a show folder (--show DIR) their texts go to
// DIR/saved/ and unsaved edits to DIR/.preview-edits.recovery; the built-in
// show is edited only in a source tree (content/choreo beside data/, the
// texts to content/choreo/saved/), and elsewhere (installed) nothing is
// written: the status line says how to make a show of one's own.
void editor_init(sync_device* device, const EditorPlayer& player);

// GLUT's keyboard, special-key and mouse events; true when the editor took
// the event (modifiers come from glutGetModifiers).
bool editor_key(unsigned char key);
bool editor_special_key(int key);
// The mouse goes to the editor while it is shown.
void editor_mouse(int button, int state, int x, int y);
void editor_motion(int x, int y);

// Draws the editor when it is shown; keeps the recovery file and watches
// for track files changed under unsaved edits either way.
void editor_frame(double row);

// False (once) while there are unsaved edits: the editor asks first, and
// a second request goes through.
bool editor_may_quit();

// A short note for the player's status line: unsaved edits, or "".
std::string editor_status();

// The editor's keys, for --help.
extern const char editor_help[];
