// track_editor.h - the track editor's controller: the cursor, the selection,
// folded groups, the name filter, typed numbers, questions, saving with its
// on-disk conflicts and the recovery file, bookmarks, the loop and half
// speed, all driven by abstract key and mouse events. No GL and no window: a
// view reads its state to draw it, and tests drive it with tables of events.
//
//     TrackEditor editor(tracks, places, player);   // sync_track*, not owned
//     editor.start();                  // offers the recovery file's edits
//     editor.key({TrackEditorKey::Down});
//     editor.key(TrackEditorKey::typed('5'));  editor.key({TrackEditorKey::Enter});
//     ... each frame:
//     editor.frame(seconds);           // follows the player, keeps the recovery file
//     ... a track file changed on disk:
//     editor.trackFileChanged("Camera:fov", keys);
//
// The cursor stands on a display column (a track, or a folded group) and a
// row. The selection is the block between the cursor and its anchor; it
// covers only the tracks on screen: a filter or a folded group between its
// ends leaves the tracks it hides alone. While the player plays, or when it
// was moved by something else, the cursor goes to the player's row.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "trackedit/track_edit.h"
#include "trackedit/track_edit_files.h"

// A key press, as the window system's input layer translates it.
struct TrackEditorKey {
  enum Code {
    Char,  // `text` holds the character typed ('a', 'A', '5', '*')
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    Home,
    Enter,
    Escape,
    Tab,
    Backspace,
    Delete
  };
  Code code = Char;
  char text = 0;
  bool shift = false, ctrl = false, alt = false;

  static TrackEditorKey typed(char c) { return {Char, c}; }
  static TrackEditorKey withCtrl(char c) { return {Char, c, false, true}; }
};

// What the editor needs of the player it sits in.
struct TrackEditorPlayer {
  std::function<double()> row;       // the row playing or held now
  std::function<void(double)> seek;  // shows that row (paused: stays there)
  std::function<bool()> paused;
  double rowsPerSecond;  // of the music, for times typed in
  // Plays at half the music's rate (true) or at its rate; may be empty.
  std::function<void(bool)> halfSpeed;
  double downbeat = 0.0;  // seconds into the music of row 0, for times typed in
};

// Tracks that share the name's prefix before the colon.
struct TrackEditorGroup {
  std::string name;  // "" for names without a colon
  std::vector<int> tracks;
  bool folded = false;
};

// A question that holds the editor until it is answered by a key.
struct TrackEditorQuestion {
  std::string text;
  struct Choice {
    char key;
    std::string label;
    std::function<void()> act;
  };
  std::vector<Choice> choices;
};

// What a cell of the grid shows: a key's value, the value the show reads
// there (dim), or nothing.
struct TrackEditorCell {
  std::string text;
  bool key = false;
  char kind = 0;  // the key's interpolation mark: - / ~ ^
};

class TrackEditor {
 public:
  TrackEditor(std::vector<sync_track*> tracks, TrackEditPlaces places, TrackEditorPlayer player);

  // Offers what a recovery file left by an earlier session holds.
  void start();

  // ---- events -------------------------------------------------------------
  // True when the editor took the key (the player's own keys get the rest).
  bool key(const TrackEditorKey& k);
  // A click on a grid cell, or on the group and name heading of a column.
  void clickCell(int column, int32_t row, bool shift);
  void clickHeading(int column);
  // The mouse moved dy pixels (down) since it pressed on the cursor's key.
  void drag(int dy, bool shift);
  void release();
  // Wheel notches (up: negative).
  void wheel(int notches, bool shift);
  // The answer to the open question (a key, or its button).
  void answer(char choice);
  // A track's file changed on disk; returns false for a name it does not edit.
  bool trackFileChanged(const std::string& name, const TrackEditKeys& keys);
  // Once a frame, `seconds` on a steady clock.
  void frame(double seconds);
  // False (once) while there are unsaved edits: it asks first, and a second
  // request goes through.
  bool mayQuit();

  // ---- state, for the view --------------------------------------------------
  bool shown() const { return m_shown; }
  bool playing() const { return !m_player.paused(); }
  const TrackEdit& edit() const { return *m_edit; }
  const std::vector<std::string>& names() const { return m_names; }
  const std::vector<TrackEditorGroup>& groups() const { return m_groups; }
  // Display columns: model track indices, or -1 - g for folded group g.
  const std::vector<int>& columns() const { return m_columns; }
  // The model track at a display column, or -1 for a folded group.
  int trackAt(int column) const;
  std::string groupAt(int column) const;
  int column() const { return m_column; }
  int32_t row() const { return m_row; }
  bool selecting() const { return m_selecting; }
  bool inSelection(int column, int32_t row) const;
  const std::string& filter() const { return m_filter; }
  bool filtering() const { return m_filtering; }
  const std::string& entry() const { return m_entry; }
  // The last report or refusal; cleared by the next edit that works.
  const std::string& message() const { return m_message; }
  // Reports that stay on screen for the session (a damaged recovery file).
  const std::vector<std::string>& notices() const { return m_notices; }
  const TrackEditorQuestion* question() const {
    return m_questions.empty() ? nullptr : &m_questions.front();
  }
  const std::set<int32_t>& bookmarks() const { return m_bookmarks; }
  // The looped rows, first > last when there is no loop.
  int32_t loopFirst() const { return m_loopFirst; }
  int32_t loopLast() const { return m_loopLast; }
  int decimals() const { return m_decimals; }
  bool halfSpeed() const { return m_halfSpeed; }
  TrackEditorCell cell(int t, int32_t row) const;
  // The section holding `row`, or null.
  const TrackEditSection* sectionAt(int32_t row) const;
  const std::vector<TrackEditSection>& sections() const { return m_sections; }
  // The music's loudness per row (any scale: shown against the loudest).
  void setLoudness(std::vector<float> perRow);
  // 0 to 1 against the loudest row; 0 past the music or before it is known.
  float loudness(int32_t row) const;
  void setSections(std::vector<TrackEditSection> sections) { m_sections = std::move(sections); }
  // A short note for the player's status line: half speed, unsaved edits,
  // or "".
  std::string status() const;
  // Why this editor writes nothing (an installed show), or "" where it saves.
  const std::string& readOnly() const { return m_places.readOnly; }
  // The status of the cursor's cell: row, track, the key's full value.
  std::string cursorText() const;

 private:
  // ---- cursor and columns ----
  void rebuildColumns();
  int orderOf(int entry) const;
  int columnNear(int entry) const;
  void moveCursor(int column, int32_t row, bool extend);
  void seekTo(int32_t row);
  void followPlayer();
  bool selectionRange(TrackEditRange* r) const;
  std::vector<int> tracksFromCursor() const;
  void toggleFold();
  // ---- keys ----
  bool editingKey(const TrackEditorKey& k);
  bool moveKey(const TrackEditorKey& k);
  bool filterKey(const TrackEditorKey& k);
  bool takeEntry(double* number);
  void setKeyFromEntry();
  void rangeWithEntry(std::string (TrackEdit::*op)(const TrackEditRange&, double));
  void shiftSelection(int32_t rows);
  void jumpToKey(int direction);
  void jumpToBookmark(int direction);
  void toggleLoop();
  void toggleHalfSpeed();
  void tell(const std::string& text) { m_message = text; }
  void report(const std::string& fault);
  // ---- saving and recovery ----
  std::vector<int> changedTracks() const;
  void save();
  void writeTracks(const std::vector<int>& tracks);
  void askAboutFileChanged(int t);
  void offerRecovery();
  void keepRecovery(double seconds);
  void removeRecovery();

  std::unique_ptr<TrackEdit> m_edit;
  std::vector<std::string> m_names;
  std::vector<TrackEditorGroup> m_groups;
  TrackEditPlaces m_places;
  TrackEditorPlayer m_player;
  std::vector<TrackEditSection> m_sections;
  std::vector<float> m_loudness;  // 0 to 1

  bool m_shown = false;
  std::vector<int> m_columns;
  std::string m_filter;
  bool m_filtering = false;
  int m_column = 0;
  int32_t m_row = 0;
  bool m_selecting = false;
  int m_anchorColumn = 0;
  int32_t m_anchorRow = 0;
  double m_playerRow = 0.0;  // where the player was when last looked at

  std::string m_entry, m_message;
  std::vector<std::string> m_notices;
  std::vector<TrackEditorQuestion> m_questions;
  bool m_quitAsked = false;

  bool m_dragging = false;
  float m_dragStartValue = 0.0f;
  bool m_dragMoved = false;

  std::set<int32_t> m_bookmarks;
  int32_t m_loopFirst = 0, m_loopLast = -1;
  int m_decimals = 3;
  bool m_halfSpeed = false;

  uint64_t m_recoveryGeneration = 0;
  std::string m_recoveryFault;  // why the last recovery file was not written
  // Why the recovery file's place is not the editor's to write or remove:
  // a file there that was not read whole could not be kept aside.
  std::string m_recoveryHeld;
  double m_lastRecovery = -1e300;
};
