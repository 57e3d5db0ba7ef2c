// editor.cpp - the track editor's keys, mouse, saving, recovery and
// questions, and its ImGui frame. The drawing is editor_view.cpp; the keys
// of the tracks and their undo are the edit model (trackedit/track_edit.h).
#include "editor.h"

#include <GL/gl.h>
#include <GL/glut.h>
#include <imgui.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backends/imgui_impl_glut.h"
#include "backends/imgui_impl_opengl2.h"
#include "editor_state.h"
#include "kestrum1.0/Rows.h"
#include "sync/device.h"

Editor g_editor;

const char editor_help[] =
    "Track editor (Tab shows and hides it):\n"
    "  Up, Down        cursor a row; Page Up/Down a bar; Home row 0\n"
    "  Left, Right     cursor a track; Shift with any of these selects\n"
    "  0-9 . - Enter   type a value, set a key at the cursor (Esc drops it)\n"
    "  i               interpolation of the key: hold, linear, smoothstep, easein\n"
    "  Delete          remove the keys of the selection\n"
    "  Ctrl+C, X, V    copy, cut, paste (over keys) at the cursor\n"
    "  Alt+Up/Down     move the selection's keys a row (Alt+Page Up/Down: a bar)\n"
    "  number, *       scale the selection's values by the number\n"
    "  Ctrl+Z, Ctrl+Y  undo, redo (Ctrl+Shift+Z redoes too)\n"
    "  Ctrl+S          save every changed track (track file and its text)\n"
    "  g               fold or unfold the cursor's group (or click its name)\n"
    "  Ctrl+F          filter the tracks by name: type a part of it, Enter\n"
    "  mouse           click a cell; Shift+click selects; drag a key up or down\n"
    "Unsaved edits go to a recovery file every few seconds; the next start\n"
    "offers them back.\n";

namespace {

using KestrumSpace::ROWS_PER_BAR;
constexpr double kRecoverySeconds = 3.0;

Editor& E() { return g_editor; }

int modifiers() { return glutGetModifiers(); }
bool shiftHeld() { return modifiers() & GLUT_ACTIVE_SHIFT; }
bool ctrlHeld() { return modifiers() & GLUT_ACTIVE_CTRL; }
bool altHeld() { return modifiers() & GLUT_ACTIVE_ALT; }

std::string groupOf(const std::string& name) {
  size_t colon = name.find(':');
  return colon == std::string::npos ? "" : name.substr(0, colon);
}

void tell(const std::string& text) { E().message = text; }

// ---- the selection ------------------------------------------------------------

// Model tracks and rows of the selection (the cursor's cell without one).
bool selectionRange(TrackEditRange* r) {
  Editor& e = E();
  int c0 = e.selecting ? std::min(e.anchorColumn, e.column) : e.column;
  int c1 = e.selecting ? std::max(e.anchorColumn, e.column) : e.column;
  int first = -1, last = -1;
  for (int c = c0; c <= c1; ++c) {
    int t = editor_track_at(c);
    if (t < 0) continue;
    if (first < 0 || t < first) first = t;
    last = std::max(last, t);
  }
  if (first < 0) return false;
  r->firstTrack = first;
  r->lastTrack = last;
  r->firstRow = e.selecting ? std::min(e.anchorRow, e.row) : e.row;
  r->lastRow = e.selecting ? std::max(e.anchorRow, e.row) : e.row;
  return true;
}

void report(const std::string& fault) {
  if (!fault.empty()) tell("refused: " + fault);
}

// ---- saving -------------------------------------------------------------------

std::vector<int> changedTracks() {
  std::vector<int> out;
  for (int t = 0; t < E().edit->trackCount(); ++t)
    if (E().edit->changed(t)) out.push_back(t);
  return out;
}

void removeRecovery() { trackedit_remove_recovery(E().places.recoveryPath); }

void writeTracks(const std::vector<int>& tracks) {
  Editor& e = E();
  int saved = 0;
  for (int t : tracks) {
    std::string fault = trackedit_save(e.places, e.names[t], e.edit->keys(t));
    if (!fault.empty()) {
      tell("not saved: " + fault);
      continue;
    }
    e.edit->markSaved(t, e.edit->keys(t));
    ++saved;
  }
  if (saved == (int)tracks.size())
    tell("saved " + std::to_string(saved) + (saved == 1 ? " track" : " tracks") +
         (e.places.textFolder.empty() ? " (no content sources here: no text)" : ""));
  if (e.edit->changedCount() == 0) removeRecovery();
}

void askAboutFileChanged(int t);

// Saves every changed track; a track whose file changed on disk since it
// was loaded or saved is not overwritten without asking.
void save() {
  Editor& e = E();
  std::vector<int> ready;
  for (int t : changedTracks()) {
    TrackEditKeys onDisk;
    std::string fault = trackedit_load(e.places, e.names[t], &onDisk);
    if (fault.empty() && !trackedit_same_keys(onDisk, e.edit->saved(t)))
      askAboutFileChanged(t);
    else
      ready.push_back(t);
  }
  writeTracks(ready);
}

// ---- questions ----------------------------------------------------------------

void ask(EditorQuestion q) { E().questions.push_back(std::move(q)); }

void askAboutFileChanged(int t) {
  Editor& e = E();
  for (const EditorQuestion& q : e.questions)
    if (q.text.find("\"" + e.names[t] + "\"") != std::string::npos) return;  // asked already
  EditorQuestion q;
  q.text = "The file of \"" + e.names[t] + "\" changed on disk, and it has unsaved edits.";
  q.choices.push_back({'k', "keep my edits (the next save writes them)", [t] {
                         TrackEditKeys onDisk;
                         trackedit_load(E().places, E().names[t], &onDisk);
                         E().edit->markSaved(t, onDisk);
                         E().edit->restore(t);
                       }});
  q.choices.push_back({'l', "load the file (undo brings my edits back)", [t] {
                         TrackEditKeys onDisk;
                         std::string fault = trackedit_load(E().places, E().names[t], &onDisk);
                         if (!fault.empty()) {
                           E().edit->restore(t);
                           tell(fault);
                           return;
                         }
                         E().edit->restore(t);
                         E().edit->replace(t, onDisk);
                         E().edit->markSaved(t, onDisk);
                       }});
  ask(std::move(q));
}

// Keys that changed under the editor: a track file reloaded by the player.
void takeReloadedTracks() {
  Editor& e = E();
  for (int t : e.edit->external()) {
    if (!e.edit->changed(t)) {
      // Nothing of ours to lose: the file's keys become the saved state.
      const sync_track* track = e.edit->track(t);
      TrackEditKeys now(track->keys, track->keys + track->key_count);
      e.edit->restore(t);
      e.edit->replace(t, now);
      e.edit->markSaved(t, now);
    } else {
      e.edit->restore(t);  // the picture keeps the edits until answered
      askAboutFileChanged(t);
    }
  }
}

void offerRecovery() {
  Editor& e = E();
  TrackEditNamedKeys found;
  std::string fault = trackedit_read_recovery(e.places.recoveryPath, &found);
  if (!fault.empty()) {
    tell("recovery file not read: " + fault);
    return;
  }
  if (found.empty()) return;
  EditorQuestion q;
  q.text = "Unsaved edits of " + std::to_string(found.size()) +
           (found.size() == 1 ? " track" : " tracks") + " were left by an earlier session.";
  q.choices.push_back({'r', "restore them (unsaved until saved)", [found] {
                         for (const auto& [name, keys] : found) {
                           auto at = std::find(E().names.begin(), E().names.end(), name);
                           if (at != E().names.end())
                             report(E().edit->replace((int)(at - E().names.begin()), keys));
                         }
                         E().shown = true;
                       }});
  q.choices.push_back({'d', "discard them", [] { removeRecovery(); }});
  ask(std::move(q));
  e.shown = true;
}

void keepRecovery() {
  Editor& e = E();
  auto now = std::chrono::steady_clock::now();
  if (std::chrono::duration<double>(now - e.lastRecovery).count() < kRecoverySeconds) return;
  e.lastRecovery = now;
  if (e.edit->generation() == e.recoveryGeneration || !e.questions.empty()) return;
  e.recoveryGeneration = e.edit->generation();
  TrackEditNamedKeys unsaved;
  for (int t : changedTracks()) unsaved.emplace_back(e.names[t], e.edit->keys(t));
  if (unsaved.empty()) {
    e.recoveryFault.clear();
    removeRecovery();
    return;
  }
  e.recoveryFault = trackedit_write_recovery(e.places.recoveryPath, unsaved);
  if (!e.recoveryFault.empty()) tell("recovery file not written: " + e.recoveryFault);
}

// ---- places -------------------------------------------------------------------

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool isFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TrackEditPlaces placesFor(const sync_device* device) {
  TrackEditPlaces at;
  at.dataPrefix = device->path_prefix;
  std::string data = folderOf(at.dataPrefix);
  at.recoveryPath = data + "/.preview-edits.recovery";
  char real[PATH_MAX];
  if (realpath(data.c_str(), real)) {
    std::string choreo = folderOf(real) + "/content/choreo";
    if (isFolder(choreo)) at.textFolder = choreo + "/saved";
  }
  return at;
}

// ---- editing keys ---------------------------------------------------------------

// The typed number, taken out of the entry; false (and a message) when the
// entry is no number.
bool takeEntry(double* number) {
  Editor& e = E();
  std::string text = e.entry;
  e.entry.clear();
  char* end = nullptr;
  *number = std::strtod(text.c_str(), &end);
  if (text.empty() || *end) {
    tell("refused: '" + text + "' is not a number");
    return false;
  }
  return true;
}

void setKeyFromEntry() {
  Editor& e = E();
  double value;
  if (!takeEntry(&value)) return;
  int t = editor_track_at(e.column);
  if (t < 0) return tell("refused: no track here (the group is folded)");
  // A number beyond the float range becomes infinite: refused there.
  std::string fault = e.edit->setKey(t, e.row, (float)value);
  report(fault);
  if (fault.empty()) tell("");
}

void scaleByEntry() {
  double factor;
  TrackEditRange r;
  if (takeEntry(&factor) && selectionRange(&r)) report(E().edit->scaleValues(r, factor));
}

void shiftSelection(int32_t rows) {
  Editor& e = E();
  TrackEditRange r;
  if (!selectionRange(&r)) return;
  std::string fault = e.edit->shiftRows(r, rows);
  report(fault);
  if (!fault.empty()) return;
  // The selection travels with its keys.
  e.anchorRow += rows;
  editor_move_cursor(e.column, e.row + rows, e.selecting);
}

void toggleFold() {
  Editor& e = E();
  std::string group = editor_group_at(e.column);
  for (EditorGroup& g : e.groups)
    if (g.name == group) g.folded = !g.folded;
  editor_rebuild_columns();
  for (int c = 0; c < (int)e.columns.size(); ++c) {
    if (editor_group_at(c) == group) {
      e.column = c;
      break;
    }
  }
}

bool editingKey(unsigned char key) {
  Editor& e = E();
  TrackEditRange r;
  bool ctrl = ctrlHeld();
  if ((key >= '0' && key <= '9') || key == '.' || key == '-' || key == '+') {
    if (e.entry.size() < 40) e.entry += (char)key;
  } else if (key == 13) {
    if (!e.entry.empty()) setKeyFromEntry();
  } else if (key == 8) {
    if (!e.entry.empty()) e.entry.pop_back();
  } else if (key == '*') {
    scaleByEntry();
  } else if (key == 127) {
    if (selectionRange(&r)) report(e.edit->removeKeys(r));
  } else if (key == 'i' && !ctrl) {
    int t = editor_track_at(e.column);
    if (t >= 0) report(e.edit->cycleInterpolation(t, e.row));
  } else if (key == 'g' && !ctrl) {
    toggleFold();
  } else if (key == 3) {  // Ctrl+C
    if (selectionRange(&r)) report(e.edit->copy(r));
  } else if (key == 24) {  // Ctrl+X
    if (selectionRange(&r)) report(e.edit->cut(r));
  } else if (key == 22) {  // Ctrl+V
    int t = editor_track_at(e.column);
    if (t >= 0) report(e.edit->paste(t, e.row));
  } else if (key == 26) {  // Ctrl+Z, Ctrl+Shift+Z
    if (!(shiftHeld() ? e.edit->redo() : e.edit->undo())) tell("nothing to undo or redo");
  } else if (key == 25) {  // Ctrl+Y
    if (!e.edit->redo()) tell("nothing to redo");
  } else if (key == 6) {  // Ctrl+F
    e.filtering = true;
  } else {
    return false;
  }
  return true;
}

// While the filter is typed: its text; Enter or Esc ends it.
bool filterKey(unsigned char key) {
  Editor& e = E();
  size_t length = strlen(e.filter);
  if (key == 13 || key == 27 || key == '\t') {
    e.filtering = false;
  } else if (key == 8 || key == 127) {
    if (length) e.filter[length - 1] = '\0';
  } else if (key >= ' ' && key < 127 && length + 1 < sizeof e.filter) {
    e.filter[length] = (char)key;
    e.filter[length + 1] = '\0';
  }
  editor_rebuild_columns();
  return true;
}

bool answerQuestion(unsigned char key) {
  Editor& e = E();
  EditorQuestion& q = e.questions.front();
  for (const EditorQuestion::Choice& c : q.choices)
    if (key == c.key || key == c.key - 'a' + 'A') {
      auto act = c.act;
      e.questions.erase(e.questions.begin());
      act();
      return true;
    }
  return true;  // nothing else until it is answered
}

}  // namespace

// ---- columns and cursor (shared with the view) -----------------------------------

void editor_rebuild_columns() {
  Editor& e = E();
  e.columns.clear();
  for (size_t g = 0; g < e.groups.size(); ++g) {
    const EditorGroup& group = e.groups[g];
    std::vector<int> shown;
    for (int t : group.tracks)
      if (!e.filter[0] || e.names[t].find(e.filter) != std::string::npos) shown.push_back(t);
    if (shown.empty()) continue;
    if (group.folded)
      e.columns.push_back(-1 - (int)g);
    else
      e.columns.insert(e.columns.end(), shown.begin(), shown.end());
  }
  int last = std::max(0, (int)e.columns.size() - 1);
  e.column = std::min(e.column, last);
  e.anchorColumn = std::min(e.anchorColumn, last);
}

int editor_track_at(int column) {
  const Editor& e = g_editor;
  if (column < 0 || column >= (int)e.columns.size()) return -1;
  return e.columns[column] >= 0 ? e.columns[column] : -1;
}

std::string editor_group_at(int column) {
  const Editor& e = g_editor;
  int t = editor_track_at(column);
  return t >= 0 ? groupOf(e.names[t]) : e.groups[-1 - e.columns[column]].name;
}

void editor_move_cursor(int column, int32_t row, bool extend) {
  Editor& e = E();
  if (extend && !e.selecting) {
    e.selecting = true;
    e.anchorColumn = e.column;
    e.anchorRow = e.row;
  } else if (!extend) {
    e.selecting = false;
  }
  e.column = std::max(0, std::min(column, (int)e.columns.size() - 1));
  e.row = std::max(0, row);
  e.player.seek(e.row);
}

void editor_drag_value(int dy) {
  Editor& e = E();
  int t = editor_track_at(e.column);
  if (t < 0 || e.edit->keyAt(t, e.row) < 0) return;
  // A hundredth a pixel, a tenth with Shift; one undo step per drag.
  float step = shiftHeld() ? 0.1f : 0.01f;
  float value = e.dragStartValue - dy * step;
  report(e.edit->setKey(t, e.row, value, e.dragMoved));
  e.dragMoved = true;
}

// ---- the interface -------------------------------------------------------------

void editor_init(sync_device* device, const EditorPlayer& player) {
  Editor& e = E();
  e.player = player;
  e.places = placesFor(device);
  std::vector<sync_track*> tracks(device->data.tracks,
                                  device->data.tracks + device->data.track_count);
  // Groups in order of name, tracks by name within them.
  std::sort(tracks.begin(), tracks.end(), [](const sync_track* a, const sync_track* b) {
    std::string ga = groupOf(a->name), gb = groupOf(b->name);
    return ga != gb ? ga < gb : strcmp(a->name, b->name) < 0;
  });
  for (const sync_track* t : tracks) e.names.push_back(t->name);
  e.edit = std::make_unique<TrackEdit>(tracks);
  for (int t = 0; t < (int)e.names.size(); ++t) {
    std::string g = groupOf(e.names[t]);
    if (e.groups.empty() || e.groups.back().name != g) e.groups.push_back({g, {}, false});
    e.groups.back().tracks.push_back(t);
  }
  editor_rebuild_columns();

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini beside the program
  ImGui::StyleColorsDark();
  ImGui_ImplGLUT_Init();
  ImGui_ImplOpenGL2_Init();
  e.lastRecovery = std::chrono::steady_clock::now();
  e.ready = true;
  offerRecovery();
}

bool editor_key(unsigned char key) {
  Editor& e = E();
  if (!e.ready) return false;
  if (key != 27) e.quitAsked = false;
  if (!e.questions.empty()) return answerQuestion(key);
  if (e.filtering && e.shown) return filterKey(key);
  if (key == '\t') {
    e.shown = !e.shown;
    if (e.shown) e.row = (int32_t)std::floor(e.player.row());
    return true;
  }
  if (key == 19) {  // Ctrl+S, shown or not
    save();
    return true;
  }
  if (key == 27 && e.shown && !e.entry.empty()) {
    e.entry.clear();
    return true;
  }
  if (!e.shown || key == ' ' || key == 27) return false;
  return editingKey(key);
}

bool editor_special_key(int key) {
  Editor& e = E();
  if (!e.ready || !e.shown || !e.questions.empty()) return false;
  e.quitAsked = false;
  int32_t rows = key == GLUT_KEY_UP          ? -1
                 : key == GLUT_KEY_DOWN      ? 1
                 : key == GLUT_KEY_PAGE_UP   ? -ROWS_PER_BAR
                 : key == GLUT_KEY_PAGE_DOWN ? ROWS_PER_BAR
                                             : 0;
  if (rows && altHeld()) {
    shiftSelection(rows);
  } else if (rows) {
    int64_t to = (int64_t)e.row + rows;
    editor_move_cursor(e.column, (int32_t)std::min<int64_t>(to, INT32_MAX), shiftHeld());
  } else if (key == GLUT_KEY_LEFT || key == GLUT_KEY_RIGHT) {
    editor_move_cursor(e.column + (key == GLUT_KEY_LEFT ? -1 : 1), e.row, shiftHeld());
  } else if (key == GLUT_KEY_HOME) {
    editor_move_cursor(e.column, 0, shiftHeld());
  } else {
    return false;
  }
  return true;
}

void editor_mouse(int button, int state, int x, int y) {
  Editor& e = E();
  if (!e.ready || !e.shown) return;
  // A release waits until a frame has seen the press: a quick click between
  // two frames would otherwise never reach the buttons.
  if (state == GLUT_UP)
    e.releases.push_back([=] { ImGui_ImplGLUT_MouseFunc(button, state, x, y); });
  else
    ImGui_ImplGLUT_MouseFunc(button, state, x, y);
  int column;
  int32_t row;
  if (button != GLUT_LEFT_BUTTON) return;
  if (state == GLUT_UP) {
    e.dragging = false;
    return;
  }
  if (editor_header_at((float)x, (float)y, &column)) {
    e.column = column;
    toggleFold();
    return;
  }
  if (!editor_cell_at((float)x, (float)y, &column, &row)) return;
  editor_move_cursor(column, row, shiftHeld());
  int t = editor_track_at(column);
  int k = t >= 0 ? e.edit->keyAt(t, row) : -1;
  if (k >= 0) {
    e.dragging = true;
    e.dragMoved = false;
    e.dragStartY = y;
    e.dragStartValue = e.edit->keys(t)[k].value;
  }
}

void editor_motion(int x, int y) {
  Editor& e = E();
  if (!e.ready || !e.shown) return;
  ImGui_ImplGLUT_MotionFunc(x, y);
  if (e.dragging && y != e.dragStartY) editor_drag_value(y - e.dragStartY);
}

void editor_frame(double row) {
  editor_frame_sized(row, (float)glutGet(GLUT_WINDOW_WIDTH), (float)glutGet(GLUT_WINDOW_HEIGHT));
}

void editor_frame_sized(double row, float width, float height) {
  Editor& e = E();
  if (!e.ready) return;
  takeReloadedTracks();
  keepRecovery();
  bool playing = !e.player.paused();
  if (playing) e.row = (int32_t)std::floor(row);  // the cursor follows the music
  if (!e.shown && e.questions.empty()) return;

  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(width, height);
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplGLUT_NewFrame();  // and ImGui::NewFrame
  editor_draw(width, height, row, playing);
  ImGui::Render();
  // The show leaves its alpha test on; ImGui's faint edges need it off.
  glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT);
  glDisable(GL_ALPHA_TEST);
  glViewport(0, 0, (GLsizei)width, (GLsizei)height);
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  glPopAttrib();
  for (const auto& release : e.releases) release();
  e.releases.clear();
}

bool editor_may_quit() {
  Editor& e = E();
  if (!e.ready || e.edit->changedCount() == 0) return true;
  if (e.quitAsked) {
    removeRecovery();  // thrown away on purpose: not offered again
    return true;
  }
  e.quitAsked = true;
  e.shown = true;
  tell(std::to_string(e.edit->changedCount()) +
       " tracks have unsaved edits: Esc again quits without saving them, Ctrl+S saves");
  return false;
}

std::string editor_status() {
  const Editor& e = g_editor;
  if (!e.ready) return "";
  int n = e.edit->changedCount();
  if (n == 0) return "";
  return std::to_string(n) + (n == 1 ? " track" : " tracks") + " unsaved" +
         (e.recoveryFault.empty() ? "" : " (recovery file not written)");
}
