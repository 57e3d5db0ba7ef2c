// editor.cpp - the track editor's window side: GLUT's keys and mouse
// translated into the controller's events (trackedit/track_editor.h), where
// its files live, and its ImGui frame. The drawing is editor_view.cpp.
#include "editor.h"

#include <GL/gl.h>
#include <GL/glut.h>
#include <imgui.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "backends/imgui_impl_glut.h"
#include "backends/imgui_impl_opengl2.h"
#include "cli/cli_fail.h"
#include "editor_state.h"
#include "platform/audio.h"
#include "platform/resource_dir.h"
#include "sync/device.h"
#include "test3d/show_folder.h"

EditorScreen g_editor;

const char editor_help[] =
    "Track editor (Tab shows and hides it):\n"
    "  Up, Down        cursor a row; Page Up/Down a bar; Home row 0\n"
    "  Left, Right     cursor a track; Shift with any of these selects\n"
    "  Ctrl+Up/Down    previous, next key of the cursor's track\n"
    "  mouse wheel     a beat a notch (Shift: a row)\n"
    "  0-9 . - Enter   type a value, set a key at the cursor (Esc drops it)\n"
    "  number, j       jump to that row; number, t: to that time in the music\n"
    "                  (seconds; before the first downbeat: row 0)\n"
    "  i               interpolation of the key: hold, linear, smoothstep, easein\n"
    "  Shift+I         interpolate: keys on the selection's first and last rows\n"
    "                  with the values there, a linear ramp between, none inside\n"
    "  Delete          remove the keys of the selection\n"
    "  Ctrl+C, X, V    copy, cut, paste (over keys) at the cursor\n"
    "  Alt+Up/Down     move the selection's keys a row (Alt+Page Up/Down: a bar)\n"
    "  number, *       scale the selection's values by the number\n"
    "  number, a       add the number to the selection's values\n"
    "  Ctrl+Z, Ctrl+Y  undo, redo (Ctrl+Shift+Z redoes too)\n"
    "  Ctrl+S          save every changed track (track file and its text)\n"
    "  b               bookmark the cursor's row, or remove its bookmark\n"
    "  Ctrl+Page Up/Down  previous, next bookmark\n"
    "  l               loop the selected rows while playing; again: no loop\n"
    "  d               6 decimals instead of 3, and back\n"
    "  h               half speed: rows and picture at half the music's rate,\n"
    "                  the music silent meanwhile; again: normal speed\n"
    "  g               fold or unfold the cursor's group (or click its name)\n"
    "  Ctrl+F          filter the tracks by name: type a part of it, Enter\n"
    "  mouse           click a cell; Shift+click selects; drag a key up or\n"
    "                  down (a 200th of the track's range a pixel; Shift: 10x)\n"
    "Only the tracks on screen are edited: a filter or a folded group keeps its\n"
    "hidden tracks out of the selection. The music's sections stand beside the\n"
    "rows, its loudness left of the row numbers. Unsaved edits go to a recovery\n"
    "file every few seconds; the next start offers them back. A recovery file\n"
    "that cannot be read whole is kept aside (as NAME.damaged) and what was\n"
    "skipped stays listed below the grid.\n";

namespace {

TrackEditor& E() { return *g_editor.editor; }
bool ready() { return (bool)g_editor.editor; }

// ---- where the files live ---------------------------------------------------------

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool isFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The content sources beside the data folder, when it is a source tree.
std::string contentFolderFor(const std::string& dataFolder) {
  char real[PATH_MAX];
  if (!realpath(dataFolder.c_str(), real)) return "";
  std::string content = folderOf(real) + "/content";
  return isFolder(content + "/choreo") ? content : "";
}

// The show maker's name as this program's siblings are named: installed
// "kestrum-new-show", in a build tree "new-show".
std::string showMakerName() {
  std::string self = cli_program_name("preview");
  return self.rfind("kestrum-", 0) == 0 ? "kestrum-new-show" : "new-show";
}

// The editor writes only into the show it plays: a show folder keeps its
// track files in data/, their texts in saved/ and the recovery file at
// its top; a source tree's built-in show (content/choreo beside data/)
// keeps the texts among the content sources. An installed built-in show
// is the package's own and is never written.
TrackEditPlaces placesFor(const sync_device* device) {
  TrackEditPlaces at;
  at.dataPrefix = device->path_prefix;
  std::string show = resdir_show();
  if (!show.empty()) {
    at.textFolder = show + "/saved";
    at.recoveryPath = show + "/.preview-edits.recovery";
    return at;
  }
  std::string data = folderOf(at.dataPrefix);
  std::string content = contentFolderFor(data);
  if (!content.empty()) {
    at.textFolder = content + "/choreo/saved";
    at.recoveryPath = data + "/.preview-edits.recovery";
    return at;
  }
  at.readOnly =
      "built-in show, not saved: " + showMakerName() + " DIR makes your own copy, then --show DIR";
  return at;
}

// The show's own section table in its data folder; without one (a show
// made before shows kept it), the source tree's table of the built-in music.
std::string sectionsPathFor(const sync_device* device) {
  std::string data = folderOf(device->path_prefix);
  std::string own = data + "/" + SHOW_SECTIONS_FILE;
  struct stat info;
  if (stat(own.c_str(), &info) == 0) return own;
  std::string content = contentFolderFor(data);
  return content.empty() ? "" : content + "/music/sections.txt";
}

// ---- GLUT's events as the controller's ------------------------------------------

TrackEditorKey withModifiers(TrackEditorKey k) {
  int held = glutGetModifiers();
  k.shift = held & GLUT_ACTIVE_SHIFT;
  k.ctrl = k.ctrl || (held & GLUT_ACTIVE_CTRL);
  k.alt = held & GLUT_ACTIVE_ALT;
  return k;
}

TrackEditorKey fromCharacter(unsigned char key) {
  using K = TrackEditorKey;
  switch (key) {
    case 13:
      return {K::Enter};
    case 27:
      return {K::Escape};
    case '\t':
      return {K::Tab};
    case 8:
      return {K::Backspace};
    case 127:
      return {K::Delete};
    default:
      // GLUT gives Ctrl+letter as its control code (Ctrl+S is 19).
      if (key >= 1 && key <= 26) return K::withCtrl((char)('a' + key - 1));
      return K::typed((char)key);
  }
}

bool fromSpecial(int key, TrackEditorKey* k) {
  using K = TrackEditorKey;
  switch (key) {
    case GLUT_KEY_UP:
      return *k = {K::Up}, true;
    case GLUT_KEY_DOWN:
      return *k = {K::Down}, true;
    case GLUT_KEY_LEFT:
      return *k = {K::Left}, true;
    case GLUT_KEY_RIGHT:
      return *k = {K::Right}, true;
    case GLUT_KEY_PAGE_UP:
      return *k = {K::PageUp}, true;
    case GLUT_KEY_PAGE_DOWN:
      return *k = {K::PageDown}, true;
    case GLUT_KEY_HOME:
      return *k = {K::Home}, true;
    default:
      return false;
  }
}

// GLUT's wheel is buttons 3 (up) and 4 (down).
constexpr int kWheelUp = 3, kWheelDown = 4;

// Starts reading the music's loudness per row, from row 0 at the downbeat,
// on a thread of its own.
void readMusicLevels(const std::string& path, double rowsPerSecond, double downbeat) {
  if (path.empty()) return;
  auto levels = std::make_shared<EditorMusicLevels>();
  g_editor.levels = levels;
  std::thread([levels, path, rowsPerSecond, downbeat] {
    int error;
    // An hour of rows at most: the music of a show is minutes long.
    audio_file_levels(path.c_str(), 1.0 / rowsPerSecond, (size_t)(3600 * rowsPerSecond),
                      &levels->stop, &levels->perRow, &error, downbeat);
    levels->done = true;
  }).detach();
}

// The loudness, once read, goes to the controller.
void takeMusicLevels() {
  if (!g_editor.levels || !g_editor.levels->done) return;
  E().setLoudness(std::move(g_editor.levels->perRow));
  g_editor.levels.reset();
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// ---- the interface -------------------------------------------------------------

void editor_init(sync_device* device, const EditorPlayer& player) {
  std::vector<sync_track*> tracks(device->data.tracks,
                                  device->data.tracks + device->data.track_count);
  g_editor.editor = std::make_unique<TrackEditor>(
      tracks, placesFor(device),
      TrackEditorPlayer{player.row, player.seek, player.paused, player.rowsPerSecond,
                        player.halfSpeed, player.downbeat});
  readMusicLevels(player.musicPath, player.rowsPerSecond, player.downbeat);
  std::string sections = sectionsPathFor(device);
  if (!sections.empty()) {
    TrackEditSections found;
    if (trackedit_read_sections(sections, &found).empty()) E().setSections(found);
  }

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini beside the program
  ImGui::StyleColorsDark();
  ImGui_ImplGLUT_Init();
  ImGui_ImplOpenGL2_Init();
  E().start();
}

bool editor_key(unsigned char key) { return ready() && E().key(withModifiers(fromCharacter(key))); }

bool editor_special_key(int key) {
  TrackEditorKey k;
  return ready() && fromSpecial(key, &k) && E().key(withModifiers(k));
}

void editor_mouse(int button, int state, int x, int y) {
  if (!ready() || !E().shown()) return;
  if (button == kWheelUp || button == kWheelDown) {
    if (state == GLUT_DOWN)
      E().wheel(button == kWheelUp ? -1 : 1, glutGetModifiers() & GLUT_ACTIVE_SHIFT);
    return;
  }
  // A release waits until a frame has seen the press: a quick click between
  // two frames would otherwise never reach the buttons.
  if (state == GLUT_UP)
    g_editor.releases.push_back([=] { ImGui_ImplGLUT_MouseFunc(button, state, x, y); });
  else
    ImGui_ImplGLUT_MouseFunc(button, state, x, y);
  if (button != GLUT_LEFT_BUTTON) return;
  if (state == GLUT_UP) return E().release();
  int column;
  int32_t row;
  const EditorLayout& l = g_editor.layout;
  if (editor_heading_at(l, (float)x, (float)y, &column)) return E().clickHeading(column);
  if (!editor_cell_at(l, (float)x, (float)y, &column, &row)) return;
  g_editor.dragStartY = y;
  E().clickCell(column, row, glutGetModifiers() & GLUT_ACTIVE_SHIFT);
}

void editor_motion(int x, int y) {
  if (!ready() || !E().shown()) return;
  ImGui_ImplGLUT_MotionFunc(x, y);
  E().drag(y - g_editor.dragStartY, glutGetModifiers() & GLUT_ACTIVE_SHIFT);
}

bool editor_track_file_changed(const std::string& name, const std::vector<sync_key>& keys) {
  return ready() && E().trackFileChanged(name, keys);
}

void editor_frame(double row) {
  editor_frame_sized(row, (float)glutGet(GLUT_WINDOW_WIDTH), (float)glutGet(GLUT_WINDOW_HEIGHT));
}

void editor_frame_sized(double row, float width, float height) {
  if (!ready()) return;
  TrackEditor& e = E();
  takeMusicLevels();
  e.frame(steadySeconds());
  if (!e.shown()) return;

  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(width, height);
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplGLUT_NewFrame();  // and ImGui::NewFrame
  EditorClicks clicks = editor_draw(e, &g_editor.layout, width, height, row, e.playing());
  ImGui::Render();
  // The show leaves its alpha test on; ImGui's faint edges need it off.
  glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT);
  glDisable(GL_ALPHA_TEST);
  glViewport(0, 0, (GLsizei)width, (GLsizei)height);
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  glPopAttrib();
  for (const auto& release : g_editor.releases) release();
  g_editor.releases.clear();
  if (clicks.answer) e.answer(clicks.answer);
  if (clicks.filter) e.key(TrackEditorKey::withCtrl('f'));
}

bool editor_may_quit() { return !ready() || E().mayQuit(); }

std::string editor_status() { return ready() ? E().status() : ""; }
