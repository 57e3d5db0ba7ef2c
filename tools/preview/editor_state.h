// editor_state.h - the preview's track editor on screen: the controller
// (trackedit/track_editor.h) and what its view keeps of its own, shared by
// the input layer (editor.cpp) and the drawing (editor_view.cpp). Not for
// other modules: they use editor.h.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "editor.h"
#include "trackedit/track_editor.h"

// Where the last frame drew the grid, for the mouse; the view's own.
struct EditorLayout {
  float gridX = 0, gridY = 0, gridRight = 0, gridBottom = 0;
  float lineHeight = 1;
  int32_t topRow = 0;
  int firstColumn = 0;            // leftmost column on screen
  std::vector<float> columnLeft;  // of the columns on screen, and the right edge after them
  int columnCount() const { return columnLeft.empty() ? 0 : (int)columnLeft.size() - 1; }
};

// The music's loudness per row, read on a thread of its own at the start;
// shared with that thread, which may outlive the editor at exit.
struct EditorMusicLevels {
  std::atomic<bool> stop{false}, done{false};
  std::vector<float> perRow;  // the thread's until `done`
};

struct EditorScreen {
  std::unique_ptr<TrackEditor> editor;
  std::shared_ptr<EditorMusicLevels> levels;
  EditorLayout layout;
  // Mouse button releases for the widgets, given after the next frame.
  std::vector<std::function<void()>> releases;
  int dragStartY = 0;
};
extern EditorScreen g_editor;

// editor_frame over a display of width x height pixels (the window's size
// for editor_frame; a benchmark draws into a larger target).
void editor_frame_sized(double row, float width, float height);

// ---- editor_view.cpp -----------------------------------------------------------
// What the mouse did to the view's own widgets this frame.
struct EditorClicks {
  char answer = 0;      // a question's button
  bool filter = false;  // the filter's button
};
// Draws the tracker, the curve and the status line into the current ImGui
// frame, over a display of width x height pixels; lays out *layout.
EditorClicks editor_draw(const TrackEditor& editor, EditorLayout* layout, float width, float height,
                         double playRow, bool playing);
// The display column and row under a point of the display, false if none.
bool editor_cell_at(const EditorLayout& l, float x, float y, int* column, int32_t* row);
// The display column whose heading (group and name) is under a point.
bool editor_heading_at(const EditorLayout& l, float x, float y, int* column);
