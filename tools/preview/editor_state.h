// editor_state.h - the track editor's one record, shared by its key
// handling (editor.cpp) and its drawing (editor_view.cpp). Not for other
// modules: they use editor.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor.h"
#include "trackedit/track_edit.h"
#include "trackedit/track_edit_files.h"

// Tracks that share the name's prefix before the colon.
struct EditorGroup {
  std::string name;  // "" for names without a colon
  std::vector<int> tracks;
  bool folded = false;
};

// A question that holds the editor until it is answered by a key.
struct EditorQuestion {
  std::string text;
  struct Choice {
    unsigned char key;
    std::string label;
    std::function<void()> act;
  };
  std::vector<Choice> choices;
};

// Where the last frame drew the grid, for the mouse.
struct EditorLayout {
  float gridX = 0, gridY = 0, gridRight = 0, gridBottom = 0;
  float columnWidth = 1, lineHeight = 1;
  int32_t topRow = 0;
  int columnCount = 0;  // on screen, from firstColumn
};

struct Editor {
  bool ready = false, shown = false;
  std::unique_ptr<TrackEdit> edit;
  std::vector<std::string> names;
  std::vector<EditorGroup> groups;
  TrackEditPlaces places;
  EditorPlayer player{};

  // Display columns: model track indices, or -1 - g for folded group g.
  std::vector<int> columns;
  char filter[64] = "";
  bool filtering = false;  // keys go to the filter
  int firstColumn = 0;     // leftmost column on screen
  EditorLayout layout;

  int column = 0;   // the cursor's column
  int32_t row = 0;  // the cursor's row
  bool selecting = false;
  int anchorColumn = 0;
  int32_t anchorRow = 0;

  std::string entry;    // a number being typed
  std::string message;  // the last refusal or report
  std::vector<EditorQuestion> questions;
  bool quitAsked = false;
  std::vector<int> tracksToSave;  // a save waiting on a question

  // Mouse: a key's value dragged up or down.
  bool dragging = false;
  int dragStartY = 0;
  float dragStartValue = 0.0f;
  bool dragMoved = false;

  // Mouse button releases for the widgets, given after the next frame.
  std::vector<std::function<void()>> releases;

  uint64_t recoveryGeneration = 0;
  std::string recoveryFault;  // why the last recovery file was not written
  std::chrono::steady_clock::time_point lastRecovery;
};
extern Editor g_editor;

// ---- editor.cpp, used by the view -------------------------------------------
void editor_rebuild_columns();
// The model track at a display column, or -1 for a folded group.
int editor_track_at(int column);
// The group (the name before the colon) of a display column.
std::string editor_group_at(int column);
void editor_move_cursor(int column, int32_t row, bool extend);
void editor_drag_value(int dy);

// editor_frame over a display of width x height pixels (the window's size
// for editor_frame; a benchmark draws into a larger target).
void editor_frame_sized(double row, float width, float height);

// ---- editor_view.cpp -----------------------------------------------------------
// Draws the tracker, the curve and the status line into the current ImGui
// frame, over a display of width x height pixels.
void editor_draw(float width, float height, double playRow, bool playing);
// The display column and row under a point of the display, false if none.
bool editor_cell_at(float x, float y, int* column, int32_t* row);
// The display column whose header (group and name) is under a point.
bool editor_header_at(float x, float y, int* column);
