// track_editor.cpp - the track editor's controller: events in, state out.
// The keys of the tracks and their undo are the edit model (track_edit.h),
// the files are track_edit_files.h. See track_editor.h.
#include "trackedit/track_editor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestrum1.0/Rows.h"

namespace {

using KestrumSpace::ROWS_PER_BAR;
using KestrumSpace::ROWS_PER_BEAT;
constexpr double kRecoverySeconds = 3.0;
constexpr size_t kLongestEntry = 40;
constexpr size_t kLongestFilter = 63;

std::string groupOf(const std::string& name) {
  size_t colon = name.find(':');
  return colon == std::string::npos ? "" : name.substr(0, colon);
}

int32_t clampRow(int64_t row) {
  return (int32_t)std::max<int64_t>(0, std::min<int64_t>(row, INT32_MAX));
}

// The row a player's position stands in (a seek to a row may come back a
// hair below it).
int32_t rowOf(double position) {
  double row = std::floor(position + 1e-6);
  return row >= INT32_MAX ? INT32_MAX : row <= 0 ? 0 : (int32_t)row;
}

char kindMark(sync_interpolation kind) {
  switch (kind) {
    case SYNC_HOLD:
      return '-';
    case SYNC_LINEAR:
      return '/';
    case SYNC_SMOOTHSTEP:
      return '~';
    case SYNC_EASE_IN:
      return '^';
    default:
      return '?';
  }
}

const char* kindName(sync_interpolation kind) {
  static const char* names[] = {"hold", "linear", "smoothstep", "easein"};
  return kind >= 0 && kind < 4 ? names[kind] : "other";
}

std::string plural(size_t n, const char* one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

// What a drag of one pixel adds to a key: a two-hundredth of the span of
// the track's values (of the value itself for a flat track, at least 0.001).
float dragStep(const TrackEditKeys& keys, float value) {
  float low = value, high = value;
  for (const sync_key& k : keys) {
    low = std::min(low, k.value);
    high = std::max(high, k.value);
  }
  float span = high - low > 0 ? high - low : std::fabs(value);
  return std::max(span / 200.0f, 0.001f);
}

}  // namespace

TrackEditor::TrackEditor(std::vector<sync_track*> tracks, TrackEditPlaces places,
                         TrackEditorPlayer player)
    : m_places(std::move(places)), m_player(std::move(player)) {
  // Groups in order of name, tracks by name within them.
  std::sort(tracks.begin(), tracks.end(), [](const sync_track* a, const sync_track* b) {
    std::string ga = groupOf(a->name), gb = groupOf(b->name);
    return ga != gb ? ga < gb : strcmp(a->name, b->name) < 0;
  });
  for (const sync_track* t : tracks) m_names.push_back(t->name);
  m_edit = std::make_unique<TrackEdit>(tracks);
  for (int t = 0; t < (int)m_names.size(); ++t) {
    std::string g = groupOf(m_names[t]);
    if (m_groups.empty() || m_groups.back().name != g) m_groups.push_back({g, {}, false});
    m_groups.back().tracks.push_back(t);
  }
  // The player is not asked yet: it may not have started (and asking a
  // music driver before it plays can count as its end). The first frame
  // or key takes the cursor to where it is.
  rebuildColumns();
}

void TrackEditor::start() { offerRecovery(); }

// ---- columns and the cursor ----------------------------------------------------

int TrackEditor::trackAt(int column) const {
  if (column < 0 || column >= (int)m_columns.size()) return -1;
  return m_columns[column] >= 0 ? m_columns[column] : -1;
}

std::string TrackEditor::groupAt(int column) const {
  if (column < 0 || column >= (int)m_columns.size()) return "";
  int t = trackAt(column);
  return t >= 0 ? groupOf(m_names[t]) : m_groups[-1 - m_columns[column]].name;
}

// Columns are in the order of the model's tracks; a folded group stands
// where its first track would.
int TrackEditor::orderOf(int entry) const {
  return entry >= 0 ? entry : m_groups[-1 - entry].tracks.front();
}

// The column of `entry`, or of the first one after it on screen.
int TrackEditor::columnNear(int entry) const {
  int want = orderOf(entry);
  for (int c = 0; c < (int)m_columns.size(); ++c) {
    if (m_columns[c] == entry) return c;
    if (orderOf(m_columns[c]) > want) return c;
  }
  return std::max(0, (int)m_columns.size() - 1);
}

void TrackEditor::rebuildColumns() {
  // The cursor and the anchor stay on their tracks, not on their column numbers.
  int cursor = m_columns.empty() ? 0 : m_columns[m_column];
  int anchor = m_columns.empty() ? 0 : m_columns[m_anchorColumn];
  m_columns.clear();
  for (size_t g = 0; g < m_groups.size(); ++g) {
    const TrackEditorGroup& group = m_groups[g];
    std::vector<int> shown;
    for (int t : group.tracks)
      if (m_filter.empty() || m_names[t].find(m_filter) != std::string::npos) shown.push_back(t);
    if (shown.empty()) continue;
    if (group.folded)
      m_columns.push_back(-1 - (int)g);
    else
      m_columns.insert(m_columns.end(), shown.begin(), shown.end());
  }
  if (m_columns.empty()) {
    m_column = m_anchorColumn = 0;
    return;
  }
  m_column = columnNear(cursor);
  m_anchorColumn = columnNear(anchor);
}

void TrackEditor::seekTo(int32_t row) {
  m_player.seek(row);
  m_playerRow = m_player.row();
}

void TrackEditor::moveCursor(int column, int32_t row, bool extend) {
  if (extend && !m_selecting) {
    m_selecting = true;
    m_anchorColumn = m_column;
    m_anchorRow = m_row;
  } else if (!extend) {
    m_selecting = false;
  }
  m_column = std::max(0, std::min(column, (int)m_columns.size() - 1));
  m_row = std::max(0, row);
  seekTo(m_row);
}

// The cursor goes where the player is while it plays, and where something
// else (its own keys, the start position, a pause) put it.
void TrackEditor::followPlayer() {
  double at = m_player.row();
  if (!m_player.paused() || std::fabs(at - m_playerRow) > 1e-6) m_row = rowOf(at);
  m_playerRow = at;
}

bool TrackEditor::inSelection(int column, int32_t row) const {
  if (!m_selecting) return false;
  return column >= std::min(m_anchorColumn, m_column) &&
         column <= std::max(m_anchorColumn, m_column) && row >= std::min(m_anchorRow, m_row) &&
         row <= std::max(m_anchorRow, m_row);
}

// The tracks of the selection's columns on screen (the cursor's cell
// without one): a folded group or a filter hides its tracks from it.
bool TrackEditor::selectionRange(TrackEditRange* r) const {
  int c0 = m_selecting ? std::min(m_anchorColumn, m_column) : m_column;
  int c1 = m_selecting ? std::max(m_anchorColumn, m_column) : m_column;
  r->tracks.clear();
  for (int c = c0; c <= c1; ++c)
    if (trackAt(c) >= 0) r->tracks.push_back(trackAt(c));
  r->firstRow = m_selecting ? std::min(m_anchorRow, m_row) : m_row;
  r->lastRow = m_selecting ? std::max(m_anchorRow, m_row) : m_row;
  return !r->tracks.empty();
}

// Where a paste goes: the tracks on screen from the cursor's column on.
std::vector<int> TrackEditor::tracksFromCursor() const {
  std::vector<int> out;
  for (int c = m_column; c < (int)m_columns.size(); ++c)
    if (trackAt(c) >= 0) out.push_back(trackAt(c));
  return out;
}

void TrackEditor::toggleFold() {
  std::string group = groupAt(m_column);
  for (size_t g = 0; g < m_groups.size(); ++g)
    if (m_groups[g].name == group) {
      m_groups[g].folded = !m_groups[g].folded;
      // The cursor stays with the group: on its folded column, or its first track.
      m_columns[m_column] = m_groups[g].folded ? -1 - (int)g : m_groups[g].tracks.front();
    }
  m_selecting = false;
  rebuildColumns();
}

// ---- cells and text ------------------------------------------------------------

TrackEditorCell TrackEditor::cell(int t, int32_t row) const {
  TrackEditorCell out;
  char text[48];
  int k = m_edit->keyAt(t, row);
  if (k >= 0) {
    const sync_key& key = m_edit->keys(t)[k];
    snprintf(text, sizeof text, "%.*f", m_decimals, key.value);
    out.text = text;
    out.key = true;
    out.kind = kindMark(key.interpolation);
    return out;
  }
  // From the first key on: the value the show reads there (a single key
  // holds its value for good).
  const TrackEditKeys& keys = m_edit->keys(t);
  if (keys.empty() || row < keys.front().row) return out;
  sync_track now = {nullptr, const_cast<sync_key*>(keys.data()), (int32_t)keys.size()};
  snprintf(text, sizeof text, "%.*f", m_decimals, sync_get_val(&now, row));
  out.text = text;
  return out;
}

void TrackEditor::setLoudness(std::vector<float> perRow) {
  float loudest = 0;
  for (float level : perRow) loudest = std::max(loudest, level);
  for (float& level : perRow) level = loudest > 0 ? level / loudest : 0.0f;
  m_loudness = std::move(perRow);
}

float TrackEditor::loudness(int32_t row) const {
  return row >= 0 && row < (int32_t)m_loudness.size() ? m_loudness[row] : 0.0f;
}

const TrackEditSection* TrackEditor::sectionAt(int32_t row) const {
  for (const TrackEditSection& s : m_sections)
    if (row >= s.firstRow && row - s.firstRow < s.rows) return &s;
  return nullptr;
}

std::string TrackEditor::cursorText() const {
  std::string where = "row " + std::to_string(m_row);
  if (const TrackEditSection* s = sectionAt(m_row)) where += " (" + s->name + ")";
  int t = trackAt(m_column);
  if (t < 0) return where;
  where += "  " + m_names[t];
  int k = m_edit->keyAt(t, m_row);
  if (k < 0) return where;
  const sync_key& key = m_edit->keys(t)[k];
  char value[32];
  snprintf(value, sizeof value, "%.9g", key.value);  // every digit a float holds
  return where + "  key " + value + ", " + kindName(key.interpolation);
}

std::string TrackEditor::status() const {
  int n = m_edit->changedCount();
  std::string unsaved = n == 0 ? "" : plural(n, "track") + " unsaved";
  std::string saving;
  if (!m_places.readOnly.empty())
    saving = unsaved.empty() ? m_places.readOnly : unsaved + ", " + m_places.readOnly;
  else if (n > 0)
    saving = unsaved + (m_recoveryFault.empty() ? "" : " (recovery file not written)");
  if (!m_halfSpeed) return saving;
  return saving.empty() ? "half speed" : "half speed, " + saving;
}

void TrackEditor::report(const std::string& fault) {
  // A report of the last action replaces what an earlier one said.
  tell(fault.empty() ? "" : "refused: " + fault);
}

// ---- keys -------------------------------------------------------------------------

bool TrackEditor::key(const TrackEditorKey& k) {
  if (!(k.code == TrackEditorKey::Escape)) m_quitAsked = false;
  if (!m_questions.empty()) {
    if (k.code == TrackEditorKey::Char) answer(k.text);
    return true;  // nothing else until it is answered
  }
  followPlayer();
  bool save = k.code == TrackEditorKey::Char && k.ctrl && (k.text == 's' || k.text == 'S');
  if (save) {  // shown or not, filtering or not
    this->save();
    return true;
  }
  if (m_filtering && m_shown) return filterKey(k);
  if (k.code == TrackEditorKey::Tab) {
    m_shown = !m_shown;
    return true;
  }
  if (!m_shown) return false;
  if (k.code == TrackEditorKey::Escape) {
    if (m_entry.empty()) return false;  // the player's: quitting
    m_entry.clear();
    return true;
  }
  if (moveKey(k)) return true;
  return editingKey(k);
}

bool TrackEditor::moveKey(const TrackEditorKey& k) {
  using K = TrackEditorKey;
  int32_t rows = k.code == K::Up         ? -1
                 : k.code == K::Down     ? 1
                 : k.code == K::PageUp   ? -ROWS_PER_BAR
                 : k.code == K::PageDown ? ROWS_PER_BAR
                                         : 0;
  if (rows && k.alt) {
    shiftSelection(rows);
  } else if (rows && k.ctrl && (k.code == K::Up || k.code == K::Down)) {
    jumpToKey(rows);
  } else if (rows && k.ctrl) {
    jumpToBookmark(rows);
  } else if (rows) {
    moveCursor(m_column, clampRow((int64_t)m_row + rows), k.shift);
  } else if (k.code == K::Left || k.code == K::Right) {
    moveCursor(m_column + (k.code == K::Left ? -1 : 1), m_row, k.shift);
  } else if (k.code == K::Home) {
    moveCursor(m_column, 0, k.shift);
  } else {
    return false;
  }
  return true;
}

bool TrackEditor::editingKey(const TrackEditorKey& k) {
  using K = TrackEditorKey;
  TrackEditRange r;
  char c = k.code == K::Char ? k.text : 0;
  if (k.code == K::Enter) {
    if (!m_entry.empty()) setKeyFromEntry();
  } else if (k.code == K::Backspace) {
    if (!m_entry.empty()) m_entry.pop_back();
  } else if (k.code == K::Delete) {
    if (selectionRange(&r)) report(m_edit->removeKeys(r));
  } else if (k.code != K::Char) {
    return false;
  } else if (k.ctrl) {
    switch (c | 0x20) {  // Ctrl with a letter, either case
      case 'c':
        if (selectionRange(&r)) report(m_edit->copy(r));
        break;
      case 'x':
        if (selectionRange(&r)) report(m_edit->cut(r));
        break;
      case 'v':
        report(m_edit->paste(tracksFromCursor(), m_row));
        break;
      case 'z':
        if (k.shift ? m_edit->redo() : m_edit->undo())
          tell("");
        else
          tell(k.shift ? "nothing to redo" : "nothing to undo");
        break;
      case 'y':
        tell(m_edit->redo() ? "" : "nothing to redo");
        break;
      case 'f':
        m_filtering = true;
        break;
      default:
        return false;
    }
  } else if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+') {
    if (m_entry.size() < kLongestEntry) m_entry += c;
  } else if (c == '*') {
    rangeWithEntry(&TrackEdit::scaleValues);
  } else if (c == 'a') {
    rangeWithEntry(&TrackEdit::addToValues);
  } else if (c == 'i') {
    int t = trackAt(m_column);
    if (t >= 0) report(m_edit->cycleInterpolation(t, m_row));
  } else if (c == 'I') {
    if (selectionRange(&r)) report(m_edit->interpolateEnds(r));
  } else if (c == 'g') {
    toggleFold();
  } else if (c == 'j' || c == 't') {
    double at;
    if (!takeEntry(&at)) return true;
    double row = c == 'j' ? at : (at - m_player.downbeat) * m_player.rowsPerSecond;
    // A time in the music before its first downbeat goes to row 0.
    if (!(c == 't' ? at >= 0 : row >= 0) || !(row <= INT32_MAX))
      return tell("refused: no such row or time"), true;
    // The music driver's rule (Rows.h rowAtMusicSeconds), from its rows a second.
    if (c == 't') row = KestrumSpace::rowAtSeconds(at - m_player.downbeat, m_player.rowsPerSecond);
    moveCursor(m_column, rowOf(row), false);
  } else if (c == 'b') {
    if (!m_bookmarks.erase(m_row)) m_bookmarks.insert(m_row);
  } else if (c == 'l') {
    toggleLoop();
  } else if (c == 'd') {
    m_decimals = m_decimals == 3 ? 6 : 3;
  } else if (c == 'h') {
    toggleHalfSpeed();
  } else {
    return false;
  }
  return true;
}

// While the filter is typed: its text; Enter, Esc or Tab ends it.
bool TrackEditor::filterKey(const TrackEditorKey& k) {
  using K = TrackEditorKey;
  if (k.code == K::Enter || k.code == K::Escape || k.code == K::Tab) {
    m_filtering = false;
  } else if (k.code == K::Backspace || k.code == K::Delete) {
    if (!m_filter.empty()) m_filter.pop_back();
  } else if (k.code == K::Char && !k.ctrl && k.text >= ' ' && k.text < 127 &&
             m_filter.size() < kLongestFilter) {
    m_filter += k.text;
  }
  m_selecting = false;
  rebuildColumns();
  return true;
}

// The typed number, taken out of the entry; false (and a message) when the
// entry is no number.
bool TrackEditor::takeEntry(double* number) {
  std::string text = m_entry;
  m_entry.clear();
  char* end = nullptr;
  *number = std::strtod(text.c_str(), &end);
  if (text.empty() || *end) {
    tell("refused: '" + text + "' is not a number");
    return false;
  }
  return true;
}

void TrackEditor::setKeyFromEntry() {
  double value;
  if (!takeEntry(&value)) return;
  int t = trackAt(m_column);
  if (t < 0) return tell("refused: no track here (the group is folded)");
  // A number beyond the float range becomes infinite: refused there.
  report(m_edit->setKey(t, m_row, (float)value));
}

void TrackEditor::rangeWithEntry(std::string (TrackEdit::*op)(const TrackEditRange&, double)) {
  double number;
  TrackEditRange r;
  if (takeEntry(&number) && selectionRange(&r)) report(((*m_edit).*op)(r, number));
}

void TrackEditor::shiftSelection(int32_t rows) {
  TrackEditRange r;
  if (!selectionRange(&r)) return;
  std::string fault = m_edit->shiftRows(r, rows);
  report(fault);
  if (!fault.empty()) return;
  // The selection travels with its keys.
  m_anchorRow = clampRow((int64_t)m_anchorRow + rows);
  moveCursor(m_column, clampRow((int64_t)m_row + rows), m_selecting);
}

void TrackEditor::jumpToKey(int direction) {
  int t = trackAt(m_column);
  if (t < 0) return;
  const TrackEditKeys& keys = m_edit->keys(t);
  if (direction > 0) {
    for (const sync_key& k : keys)
      if (k.row > m_row) return moveCursor(m_column, k.row, false);
  } else {
    for (auto k = keys.rbegin(); k != keys.rend(); ++k)
      if (k->row < m_row && k->row >= 0) return moveCursor(m_column, k->row, false);
  }
  tell(direction > 0 ? "no key below" : "no key above");
}

void TrackEditor::jumpToBookmark(int direction) {
  if (direction > 0) {
    auto next = m_bookmarks.upper_bound(m_row);
    if (next != m_bookmarks.end()) return moveCursor(m_column, *next, false);
  } else {
    auto next = m_bookmarks.lower_bound(m_row);
    if (next != m_bookmarks.begin()) return moveCursor(m_column, *--next, false);
  }
  tell(direction > 0 ? "no bookmark below" : "no bookmark above");
}

void TrackEditor::toggleLoop() {
  if (m_selecting) {
    m_loopFirst = std::min(m_anchorRow, m_row);
    m_loopLast = std::max(m_anchorRow, m_row);
  } else if (m_loopFirst <= m_loopLast) {
    m_loopFirst = 0, m_loopLast = -1;
  } else {
    tell("refused: select the rows to loop first");
  }
}

void TrackEditor::toggleHalfSpeed() {
  m_halfSpeed = !m_halfSpeed;
  if (m_player.halfSpeed) m_player.halfSpeed(m_halfSpeed);
}

// ---- the mouse ---------------------------------------------------------------------

void TrackEditor::clickCell(int column, int32_t row, bool shift) {
  if (!m_shown || !m_questions.empty()) return;
  moveCursor(column, row, shift);
  int t = trackAt(m_column);
  int k = t >= 0 ? m_edit->keyAt(t, m_row) : -1;
  m_dragging = k >= 0;
  m_dragMoved = false;
  if (m_dragging) m_dragStartValue = m_edit->keys(t)[k].value;
}

void TrackEditor::clickHeading(int column) {
  if (!m_shown || !m_questions.empty() || column < 0 || column >= (int)m_columns.size()) return;
  m_column = column;
  toggleFold();
}

void TrackEditor::drag(int dy, bool shift) {
  if (!m_dragging || dy == 0) return;
  int t = trackAt(m_column);
  if (t < 0 || m_edit->keyAt(t, m_row) < 0) return;
  // One undo step per drag; Shift moves ten times as fast.
  float step = dragStep(m_edit->keys(t), m_dragStartValue) * (shift ? 10.0f : 1.0f);
  report(m_edit->setKey(t, m_row, m_dragStartValue - dy * step, m_dragMoved));
  m_dragMoved = true;
}

void TrackEditor::release() { m_dragging = false; }

void TrackEditor::wheel(int notches, bool shift) {
  if (!m_shown || !m_questions.empty()) return;
  followPlayer();
  moveCursor(m_column, clampRow((int64_t)m_row + (int64_t)notches * (shift ? 1 : ROWS_PER_BEAT)),
             false);
}

// ---- questions ------------------------------------------------------------------------

void TrackEditor::answer(char choice) {
  if (m_questions.empty()) return;
  for (const TrackEditorQuestion::Choice& c : m_questions.front().choices)
    if (choice == c.key || choice == c.key - 'a' + 'A') {
      auto act = c.act;
      m_questions.erase(m_questions.begin());
      act();
      return;
    }
}

// ---- saving ------------------------------------------------------------------------------

std::vector<int> TrackEditor::changedTracks() const {
  std::vector<int> out;
  for (int t = 0; t < m_edit->trackCount(); ++t)
    if (m_edit->changed(t)) out.push_back(t);
  return out;
}

void TrackEditor::removeRecovery() {
  if (m_recoveryHeld.empty() && m_places.readOnly.empty())
    trackedit_remove_recovery(m_places.recoveryPath);
}

void TrackEditor::writeTracks(const std::vector<int>& tracks) {
  int saved = 0;
  for (int t : tracks) {
    std::string fault = trackedit_save(m_places, m_names[t], m_edit->keys(t));
    if (!fault.empty()) {
      tell("not saved: " + fault);
      continue;
    }
    m_edit->markSaved(t, m_edit->keys(t));
    ++saved;
  }
  if (saved == (int)tracks.size())
    tell("saved " + plural(saved, "track") +
         (m_places.textFolder.empty() ? " (no content sources here: no text)" : ""));
  if (m_edit->changedCount() == 0) removeRecovery();
}

// Saves every changed track; a track whose file changed on disk since it
// was loaded or saved is not overwritten without asking.
void TrackEditor::save() {
  if (!m_places.readOnly.empty()) return tell(m_places.readOnly);
  std::vector<int> ready;
  for (int t : changedTracks()) {
    TrackEditKeys onDisk;
    std::string fault = trackedit_load(m_places, m_names[t], &onDisk);
    if (fault.empty() && !trackedit_same_keys(onDisk, m_edit->saved(t)))
      askAboutFileChanged(t);
    else
      ready.push_back(t);
  }
  writeTracks(ready);
}

void TrackEditor::askAboutFileChanged(int t) {
  for (const TrackEditorQuestion& q : m_questions)
    if (q.text.find("\"" + m_names[t] + "\"") != std::string::npos) return;  // asked already
  TrackEditorQuestion q;
  q.text = "The file of \"" + m_names[t] + "\" changed on disk, and it has unsaved edits.";
  q.choices.push_back({'k', "keep my edits (the next save writes them)", [this, t] {
                         TrackEditKeys onDisk;
                         trackedit_load(m_places, m_names[t], &onDisk);
                         m_edit->markSaved(t, onDisk);
                       }});
  q.choices.push_back({'l', "load the file (undo brings my edits back)", [this, t] {
                         TrackEditKeys onDisk;
                         std::string fault = trackedit_load(m_places, m_names[t], &onDisk);
                         if (!fault.empty()) return tell(fault);
                         m_edit->replace(t, onDisk);
                         m_edit->markSaved(t, onDisk);
                       }});
  m_questions.push_back(std::move(q));
  m_shown = true;
}

bool TrackEditor::trackFileChanged(const std::string& name, const TrackEditKeys& keys) {
  auto at = std::find(m_names.begin(), m_names.end(), name);
  if (at == m_names.end()) return false;
  int t = (int)(at - m_names.begin());
  if (trackedit_same_keys(keys, m_edit->saved(t))) return true;  // our own save
  if (m_edit->changed(t)) {
    askAboutFileChanged(t);  // the picture keeps the edits until answered
    return true;
  }
  // Nothing of ours to lose: the file's keys become the saved state.
  m_edit->replace(t, keys);
  m_edit->markSaved(t, keys);
  return true;
}

// ---- recovery -----------------------------------------------------------------------------

void TrackEditor::offerRecovery() {
  if (!m_places.readOnly.empty()) return;
  TrackEditRecovery found;
  std::string fault = trackedit_read_recovery(m_places.recoveryPath, &found);
  TrackEditNamedKeys known;
  for (const auto& track : found.tracks) {
    if (std::find(m_names.begin(), m_names.end(), track.first) != m_names.end())
      known.push_back(track);
    else
      found.skipped.push_back(track.first + ": no such track in this show");
  }
  std::string damage;
  if (!fault.empty() || !found.skipped.empty()) {
    // Not read whole: the file is kept aside, so that the next recovery
    // file does not take its place before anyone could look at it.
    std::string keptAs;
    std::string moved = trackedit_keep_damaged_recovery(m_places.recoveryPath, &keptAs);
    if (!moved.empty()) m_recoveryHeld = "the earlier one could not be kept aside: " + moved;
    damage = "The recovery file " + m_places.recoveryPath + " was not read whole" +
             (keptAs.empty() ? "" : "; it is kept as " + keptAs) +
             (moved.empty() ? "" : "; it could not be kept aside: " + moved) + ".";
    if (!fault.empty()) m_notices.push_back("recovery file not read: " + fault);
    for (const std::string& line : found.skipped) m_notices.push_back("recovery skipped " + line);
    if (!keptAs.empty()) m_notices.push_back("the damaged recovery file is kept as " + keptAs);
  }
  if (known.empty() && damage.empty()) return;
  TrackEditorQuestion q;
  if (known.empty()) {
    q.text = damage + " Nothing in it can be restored (the reasons stay below the grid).";
    q.choices.push_back({'o', "ok", [] {}});
  } else {
    q.text = "Unsaved edits of " + plural(known.size(), "track") +
             " were left by an earlier session." +
             (damage.empty() ? ""
                             : " " + damage + " Skipped: " + plural(found.skipped.size(), "part") +
                                   " (listed below the grid).");
    q.choices.push_back({'r', "restore them (unsaved until saved)", [this, known] {
                           for (const auto& [name, keys] : known) {
                             int t = (int)(std::find(m_names.begin(), m_names.end(), name) -
                                           m_names.begin());
                             report(m_edit->replace(t, keys));
                           }
                         }});
    q.choices.push_back({'d', "discard them", [this, damage] {
                           if (damage.empty()) removeRecovery();
                         }});
  }
  m_questions.push_back(std::move(q));
  m_shown = true;
}

void TrackEditor::keepRecovery(double seconds) {
  if (!m_places.readOnly.empty()) return;
  if (seconds - m_lastRecovery < kRecoverySeconds) return;
  if (m_edit->generation() == m_recoveryGeneration || !m_questions.empty()) return;
  m_lastRecovery = seconds;
  m_recoveryGeneration = m_edit->generation();
  if (!m_recoveryHeld.empty()) {
    m_recoveryFault = m_recoveryHeld;
    return;
  }
  TrackEditNamedKeys unsaved;
  for (int t : changedTracks()) unsaved.emplace_back(m_names[t], m_edit->keys(t));
  if (unsaved.empty()) {
    m_recoveryFault.clear();
    removeRecovery();
    return;
  }
  m_recoveryFault = trackedit_write_recovery(m_places.recoveryPath, unsaved);
  if (!m_recoveryFault.empty()) tell("recovery file not written: " + m_recoveryFault);
}

void TrackEditor::frame(double seconds) {
  followPlayer();
  // The loop: past its last row, the player goes back to its first.
  if (!m_player.paused() && m_loopFirst <= m_loopLast &&
      (m_playerRow >= m_loopLast + 1.0 || m_playerRow < m_loopFirst))
    seekTo(m_loopFirst);
  keepRecovery(seconds);
}

bool TrackEditor::mayQuit() {
  if (m_edit->changedCount() == 0) return true;
  if (m_quitAsked) {
    removeRecovery();  // thrown away on purpose: not offered again
    return true;
  }
  m_quitAsked = true;
  m_shown = true;
  tell(plural(m_edit->changedCount(), "track") +
       " with unsaved edits: Esc again quits without saving them, Ctrl+S saves");
  return false;
}
