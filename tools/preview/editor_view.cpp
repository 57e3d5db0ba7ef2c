// editor_view.cpp - draws the track editor with Dear ImGui from the
// controller's state, which it only reads: the tracker (rows down, Rows.h's
// beats and bars, the music's sections, bookmarks and the loop beside the
// row numbers, the playing row marked; one column per track under its
// group's name, as wide as its name), the curve of the cursor's track, the
// status line and any open question. Cells are drawn straight into the
// window's draw list, which keeps a frame of thousands of cells cheap.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor_state.h"
#include "kestrum1.0/Rows.h"
#include "sync/track.h"

namespace {

// A loudness of 1 fills 11 of these 14 pixels: the bar starts at gridX + 1 and is scaled by this
// width less 3, which leaves a gap before the row number.
constexpr float kLoudnessWidth = 14.0f;   // the music's loudness, left of the row number
constexpr float kRowNumberWidth = 72.0f;  // the loudness, the number and a bookmark's mark
constexpr float kLongestColumn = 150.0f;
constexpr float kCurveHeight = 110.0f;
constexpr float kPlayerStatusHeight = 24.0f;  // left free for the player's line
// The curve therefore spans 128 rows with the cursor's row in the middle.
constexpr int32_t kCurveRows = 64;            // each side of the cursor
using KestrumSpace::ROWS_PER_BAR;
using KestrumSpace::ROWS_PER_BEAT;

const ImU32 kText = IM_COL32(235, 235, 235, 255);
const ImU32 kDim = IM_COL32(140, 140, 150, 255);
const ImU32 kFaint = IM_COL32(90, 90, 100, 255);
const ImU32 kBeatBand = IM_COL32(255, 255, 255, 14);
const ImU32 kBarLine = IM_COL32(200, 200, 220, 120);
const ImU32 kPlayRow = IM_COL32(40, 110, 200, 150);
const ImU32 kCursor = IM_COL32(255, 200, 40, 255);
const ImU32 kSelection = IM_COL32(255, 200, 40, 60);
const ImU32 kChanged = IM_COL32(255, 150, 80, 255);
const ImU32 kCurve = IM_COL32(120, 220, 140, 255);
const ImU32 kBookmark = IM_COL32(120, 200, 255, 255);
const ImU32 kLoop = IM_COL32(120, 220, 140, 60);
const ImU32 kSection = IM_COL32(200, 170, 255, 255);
const ImU32 kLoudness = IM_COL32(255, 170, 60, 170);
const ImU32 kNotice = IM_COL32(255, 120, 90, 255);

// Cuts at the first colon only: "a:b:c" becomes "b:c", and a name without a colon stays whole.
std::string shortName(const std::string& name) {
  size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// ---- the tracker ---------------------------------------------------------------

float textWidth(const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; }

// A column as wide as its track's name and its widest value, within bounds.
float columnWidth(const TrackEditor& e, int c, float valueWidth) {
  // A negative track index marks a column that stands for a folded group; it has no cells of its
  // own, so the group's "[+]" heading alone sets its width.
  int t = e.trackAt(c);
  float name = t >= 0 ? textWidth(shortName(e.names()[t])) : textWidth("[+] " + e.groupAt(c));
  // The 8 pixels of padding count towards the limit, so a name of 145 pixels gets 150 and not 153,
  // and drawHeading may have to shorten it.
  return std::min(kLongestColumn, std::max(valueWidth, name) + 8.0f);
}

// The columns that fit between left and right, the cursor's among them.
void layColumns(const TrackEditor& e, EditorLayout* l, float left, float right) {
  int count = (int)e.columns().size();
  // A sample of a wide value: sign, three digits, the decimals in use and one character for the
  // interpolation mark that drawCell appends to a key.
  float valueWidth = textWidth("-000." + std::string(e.decimals(), '0') + "~");
  std::vector<float> width(count);
  for (int c = 0; c < count; ++c) width[c] = columnWidth(e, c, valueWidth);
  auto span = [&](int from, int to) {  // from..to inclusive
    float sum = 0;
    for (int c = from; c <= to; ++c) sum += width[c];
    return sum;
  };
  float room = right - left;
  // The first column is kept from the last frame, so the view scrolls only when it must. The clamp
  // covers a column list that has shrunk since, or is empty (giving 0).
  int first = std::max(0, std::min(l->firstColumn, count - 1));
  // Scrolls left to the cursor, then right until the cursor's column fits, then back left while
  // everything to the end still fits. With room for 300 pixels and six columns of 100, a cursor on
  // column 4 moves the first column from 0 to 2.
  if (e.column() < first) first = e.column();
  while (first < e.column() && span(first, e.column()) > room) ++first;
  while (first > 0 && span(first - 1, count - 1) <= room) --first;  // no room left empty
  l->firstColumn = first;
  // Holds one edge more than there are columns, since each column's right edge is the next one's
  // left. columnCount and columnRight rely on that.
  l->columnLeft.assign(1, left);
  for (int c = first; c < count && l->columnLeft.back() + width[c] <= right; ++c)
    l->columnLeft.push_back(l->columnLeft.back() + width[c]);
  // Reached when even the first column is wider than the room: it is cut to the space there is, so
  // the cursor's column stays on screen.
  if (l->columnLeft.size() == 1 && first < count)  // one column at least
    l->columnLeft.push_back(right);
}

// Both take a display column, not an index into columnLeft, and it must be one that layColumns put
// on screen; nothing checks the range.
float columnX(const EditorLayout& l, int c) { return l.columnLeft[c - l.firstColumn]; }
float columnRight(const EditorLayout& l, int c) { return l.columnLeft[c - l.firstColumn + 1]; }

void drawHeading(ImDrawList* dl, const TrackEditor& e, const EditorLayout& l, float y, float line) {
  // Differs from an empty group name, so a first column without a group still gets its "(none)"
  // label.
  std::string lastGroup = "\x01";
  for (int c = l.firstColumn; c < l.firstColumn + l.columnCount(); ++c) {
    float cx = columnX(l, c), width = columnRight(l, c) - cx;
    std::string group = e.groupAt(c);
    int t = e.trackAt(c);
    if (group != lastGroup) {
      std::string label = (t < 0 ? "[+] " : "[-] ") + (group.empty() ? "(none)" : group);
      dl->AddText(ImVec2(cx + 2, y), kDim, label.c_str());
      dl->AddLine(ImVec2(cx, y), ImVec2(cx, y + 2 * line), kBarLine);
      lastGroup = group;
    }
    // Shortening first swaps two characters for "~", then drops one more each time round:
    // "hand_left" becomes "~nd_left", then "~d_left". It stops at two characters, however narrow
    // the column.
    std::string name = t < 0 ? "" : shortName(e.names()[t]);
    // A name longer than the widest column shows its end, which tells its
    // neighbours apart (hand_left1_y, _z).
    while (name.size() > 2 && textWidth(name) > width - 6) name = "~" + name.substr(2);
    ImU32 colour = t >= 0 && e.edit().changed(t) ? kChanged : kText;
    dl->AddText(ImVec2(cx + 2, y + line), colour, name.c_str());
  }
}

void drawCell(ImDrawList* dl, const TrackEditor& e, int t, int32_t row, ImVec2 at) {
  TrackEditorCell cell = e.cell(t, row);
  if (cell.text.empty()) return;
  // Only a row that holds a key shows the mark and the bright colour; other rows with a value are
  // dim.
  if (cell.key) cell.text += cell.kind;
  dl->AddText(at, cell.key ? kText : kDim, cell.text.c_str());
}

// Counts whole rows only: 100 pixels at 15 a line give 6. A grid with no height gives zero or
// less, and the drawing loops then do nothing.
int gridRows(const EditorLayout& l) { return (int)((l.gridBottom - l.gridY) / l.lineHeight); }

// Row bands, bar lines, the playing row, the row numbers with bookmarks and
// the loop, and the sections' names where they start (or at the top).
void drawRows(ImDrawList* dl, const TrackEditor& e, const EditorLayout& l, float stripX,
              double playRow, bool playing) {
  float right = l.columnLeft.empty() ? l.gridX + kRowNumberWidth : l.columnLeft.back();
  // Floor rather than a plain cast, which would round -0.5 up to row 0 and mark it too early.
  int32_t playingRow = (int32_t)std::floor(playRow);
  for (int i = 0; i < gridRows(l); ++i) {
    int32_t row = l.topRow + i;
    // topRow goes negative when the cursor is near the start, because the cursor stays in the
    // middle; the lines above row 0 are left blank.
    if (row < 0) continue;
    float y = l.gridY + i * l.lineHeight;
    // Every other beat is shaded: with 8 rows a beat, rows 0 to 7 are and 8 to 15 are not.
    if ((row / ROWS_PER_BEAT) % 2 == 0)
      dl->AddRectFilled(ImVec2(l.gridX, y), ImVec2(right, y + l.lineHeight), kBeatBand);
    if (row >= e.loopFirst() && row <= e.loopLast())
      dl->AddRectFilled(ImVec2(l.gridX, y), ImVec2(l.gridX + kRowNumberWidth, y + l.lineHeight),
                        kLoop);
    if (row % ROWS_PER_BAR == 0) dl->AddLine(ImVec2(l.gridX, y), ImVec2(right, y), kBarLine);
    // Drawn after the bands so that it tints them, and before the number so that the number stays
    // readable. Paused, it is fainter.
    if (row == playingRow)
      dl->AddRectFilled(ImVec2(l.gridX, y), ImVec2(right, y + l.lineHeight),
                        playing ? kPlayRow : IM_COL32(40, 110, 200, 70));
    float level = e.loudness(row);
    if (level > 0)
      dl->AddRectFilled(ImVec2(l.gridX + 1, y + 1),
                        ImVec2(l.gridX + 1 + level * (kLoudnessWidth - 3), y + l.lineHeight - 1),
                        kLoudness);
    char number[16];
    snprintf(number, sizeof number, "%6d", row);
    dl->AddText(ImVec2(l.gridX + kLoudnessWidth, y), row % ROWS_PER_BEAT == 0 ? kText : kFaint,
                number);
    if (e.bookmarks().count(row))
      dl->AddText(ImVec2(l.gridX + kRowNumberWidth - 10, y), kBookmark, "*");
    const TrackEditSection* s = e.sectionAt(row);
    // The top line names the section already running there, whose first row may have scrolled off.
    if (s && (row == s->firstRow || i == 0))
      dl->AddText(ImVec2(stripX, y), kSection, s->name.c_str());
  }
}

void drawColumn(ImDrawList* dl, const TrackEditor& e, const EditorLayout& l, int c) {
  float x = columnX(l, c), end = columnRight(l, c);
  int t = e.trackAt(c);
  for (int i = 0; i < gridRows(l); ++i) {
    int32_t row = l.topRow + i;
    if (row < 0) continue;
    ImVec2 at(x + 2, l.gridY + i * l.lineHeight);
    ImVec2 corner(end - 2, at.y + l.lineHeight);
    // The selection goes by display column, so a folded group's column shows it, and the cursor,
    // though it has no cells. The cursor's frame comes last, over the text.
    if (e.inSelection(c, row)) dl->AddRectFilled(ImVec2(x, at.y), corner, kSelection);
    if (t >= 0) drawCell(dl, e, t, row, at);
    if (c == e.column() && row == e.row())
      dl->AddRect(ImVec2(x, at.y), corner, kCursor, 0.0f, 0, 2.0f);
  }
}

// The cells go into child windows of a few columns each: every window's
// draw list is limited to 65536 vertices (16-bit indices, which the OpenGL2
// backend needs), and a wide screen full of cells holds more than that.
void drawCells(const TrackEditor& e, const EditorLayout& l) {
  // A character takes 4 vertices, so 6 columns of 100 rows with 7 characters each need 16800,
  // while 60 such columns in one list would need 168000.
  constexpr int kColumnsPerList = 6;
  // Here first and last index the columns on screen; firstColumn is added only for drawColumn. The
  // last one is exclusive, and columnLeft[last] is still valid as the closing edge.
  for (int first = 0; first < l.columnCount(); first += kColumnsPerList) {
    int last = std::min(first + kColumnsPerList, l.columnCount());
    ImGui::SetCursorScreenPos(ImVec2(l.columnLeft[first], l.gridY));
    ImGui::BeginChild(
        ImGui::GetID((void*)(intptr_t)(first + 1)),
        ImVec2(l.columnLeft[last] - l.columnLeft[first], l.gridBottom - l.gridY), false,
        ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    // Must be fetched after BeginChild to be the child's own list; the parent's would bring back
    // the vertex limit. Children are rendered after their parent's list, so cells land over the
    // row bands.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (int c = l.firstColumn + first; c < l.firstColumn + last; ++c) drawColumn(dl, e, l, c);
    ImGui::EndChild();
  }
}

// ---- the curve -----------------------------------------------------------------

void drawCurve(ImDrawList* dl, const TrackEditor& e, ImVec2 from, ImVec2 to, double playRow) {
  dl->AddRectFilled(from, to, IM_COL32(0, 0, 0, 120));
  int t = e.trackAt(e.column());
  if (t < 0) return;
  const sync_track* track = e.edit().track(t);
  double first = (double)e.row() - kCurveRows, span = 2.0 * kCurveRows;
  float width = to.x - from.x;
  // One sample for every two pixels, and at least two, because the positions divide by samples -
  // 1.
  int samples = std::max(2, (int)width / 2);
  std::vector<float> values(samples);
  float low = INFINITY, high = -INFINITY;
  for (int i = 0; i < samples; ++i) {
    values[i] = (float)sync_get_val(track, first + span * i / (samples - 1));
    low = std::min(low, values[i]);
    high = std::max(high, values[i]);
  }
  // A flat curve would make yOf divide by zero. A constant 5 gets the range 4 to 6, then 3.8 to
  // 6.2 with the padding.
  if (!(high - low > 1e-6f)) {
    low -= 1.0f;
    high += 1.0f;
  }
  float pad = (high - low) * 0.1f;
  low -= pad;
  high += pad;
  auto yOf = [&](float v) { return to.y - (v - low) / (high - low) * (to.y - from.y); };
  auto xOf = [&](double row) { return from.x + (float)((row - first) / span) * width; };
  std::vector<ImVec2> points(samples);
  for (int i = 0; i < samples; ++i)
    points[i] = ImVec2(from.x + width * i / (samples - 1), yOf(values[i]));
  dl->AddPolyline(points.data(), samples, kCurve, 0, 1.5f);
  for (const sync_key& k : e.edit().keys(t))
    if (k.row >= first && k.row <= first + span) {
      ImVec2 p(xOf(k.row), yOf(k.value));
      dl->AddRectFilled(ImVec2(p.x - 3, p.y - 3), ImVec2(p.x + 3, p.y + 3), kText);
    }
  dl->AddLine(ImVec2(xOf(e.row()), from.y), ImVec2(xOf(e.row()), to.y), kCursor);
  if (playRow >= first && playRow <= first + span)
    dl->AddLine(ImVec2(xOf(playRow), from.y), ImVec2(xOf(playRow), to.y), kPlayRow);
  char range[64];
  // Takes the padding off again, so the label gives the range before it was added.
  snprintf(range, sizeof range, "%.3g .. %.3g", low + pad, high - pad);
  dl->AddText(ImVec2(from.x + 4, from.y + 2), kDim, e.names()[t].c_str());
  dl->AddText(ImVec2(to.x - 110, from.y + 2), kDim, range);
}

// ---- status and questions ----------------------------------------------------------

void drawStatus(const TrackEditor& e) {
  ImGui::TextUnformatted(e.cursorText().c_str());
  ImGui::SameLine();
  if (!e.entry().empty()) {
    ImGui::TextColored(ImVec4(1, 0.8f, 0.2f, 1), "value: %s_", e.entry().c_str());
    ImGui::SameLine();
  }
  int unsaved = e.edit().changedCount();
  if (unsaved && !e.readOnly().empty())
    ImGui::TextColored(ImVec4(1, 0.6f, 0.3f, 1), "%d unsaved (not saved here)", unsaved);
  else if (unsaved)
    ImGui::TextColored(ImVec4(1, 0.6f, 0.3f, 1), "%d unsaved (Ctrl+S saves)", unsaved);
  else
    ImGui::TextDisabled("all saved");
  // Passed through "%s" so that a percent sign in the message is not read as a format.
  ImGui::TextWrapped("%s", e.message().c_str());
  for (const std::string& notice : e.notices())
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(kNotice), "%s", notice.c_str());
}

char drawQuestion(const TrackEditorQuestion& q, float width, float height) {
  ImGui::SetNextWindowPos(ImVec2(width * 0.5f, height * 0.4f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  // A height of 0 lets ImGui fit the window to the text and buttons.
  ImGui::SetNextWindowSize(ImVec2(std::min(width - 20.0f, 520.0f), 0));
  ImGui::Begin("Question", nullptr,
               ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextWrapped("%s", q.text.c_str());
  char answer = 0;
  for (const TrackEditorQuestion::Choice& c : q.choices) {
    std::string label = std::string(1, c.key) + ": " + c.label;
    if (ImGui::Button(label.c_str())) answer = c.key;
  }
  ImGui::End();
  return answer;
}

bool drawFilter(const TrackEditor& e) {
  // ImGui does not show what follows "##"; the underscore stands for a caret while the filter is
  // being typed.
  std::string label = "filter: " + e.filter() + (e.filtering() ? "_" : "") + "##filter";
  bool clicked = ImGui::Button(label.c_str(), ImVec2(180, 0));
  ImGui::SameLine();
  ImGui::TextDisabled("Ctrl+F filters, Tab hides   %zu tracks, %zu columns", e.names().size(),
                      e.columns().size());
  return clicked;
}

// Room left of the row numbers for the sections' names.
float sectionStripWidth(const TrackEditor& e) {
  float widest = 0;
  for (const TrackEditSection& s : e.sections()) widest = std::max(widest, textWidth(s.name));
  return widest > 0 ? widest + 6.0f : 0.0f;
}

}  // namespace

EditorClicks editor_draw(const TrackEditor& e, EditorLayout* layout, float width, float height,
                         double playRow, bool playing) {
  EditorClicks clicks;
  // 62% of the display but at least 420 pixels, and never wider than the display: 1280 gives about
  // 794, 600 gives 420, 400 gives 400.
  float panel = std::min(width, std::max(width * 0.62f, 420.0f));
  ImGui::SetNextWindowPos(ImVec2(width - panel, 0));
  height -= kPlayerStatusHeight;
  ImGui::SetNextWindowSize(ImVec2(panel, height));
  ImGui::SetNextWindowBgAlpha(0.72f);
  ImGui::Begin("Tracks", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  clicks.filter = drawFilter(e);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float line = ImGui::GetTextLineHeight() + 1.0f;
  // Read after drawFilter, which has moved ImGui's cursor below the button; everything underneath
  // is placed from here.
  ImVec2 top = ImGui::GetCursorScreenPos();
  // Three lines plus one for each notice, so notices shrink the grid and not the curve.
  float statusHeight = (3 + e.notices().size()) * ImGui::GetTextLineHeightWithSpacing();
  float left = top.x, right = width - ImGui::GetStyle().WindowPadding.x;
  float bottom = height - statusHeight - kCurveHeight - 8;

  EditorLayout& l = *layout;
  l.gridX = left + sectionStripWidth(e);
  // Two heading lines and a gap of 2; editor_heading_at repeats this sum and must change with it.
  l.gridY = top.y + 2 * line + 2;
  l.gridRight = right;
  l.gridBottom = bottom;
  l.lineHeight = line;
  // Needs gridX, and must run before the drawing below, which reads the column edges it sets.
  layColumns(e, &l, l.gridX + kRowNumberWidth, right);
  int rows = std::max(1, (int)((bottom - l.gridY) / line));
  // Keeps the cursor's row in the middle: with 30 rows, row 100 puts 85 at the top and row 3 puts
  // -12 there.
  l.topRow = e.row() - rows / 2;

  drawHeading(dl, e, l, top.y, line);
  drawRows(dl, e, l, left, playRow, playing);
  drawCells(e, l);
  drawCurve(dl, e, ImVec2(left, bottom + 4), ImVec2(right, bottom + 4 + kCurveHeight), playRow);
  // Draw-list calls do not move ImGui's cursor, so it is set below the curve by hand for the
  // status text.
  ImGui::SetCursorScreenPos(ImVec2(left, bottom + kCurveHeight + 10));
  drawStatus(e);
  ImGui::End();
  if (const TrackEditorQuestion* q = e.question()) clicks.answer = drawQuestion(*q, width, height);
  return clicks;
}

// The column of the layout under x, or -1.
static int columnAtX(const EditorLayout& l, float x) {
  for (int c = 0; c < l.columnCount(); ++c)
    if (x >= l.columnLeft[c] && x < l.columnLeft[c + 1]) return l.firstColumn + c;
  return -1;
}

bool editor_cell_at(const EditorLayout& l, float x, float y, int* column, int32_t* row) {
  // Also keeps y - gridY from being negative, so the cast below rounds down. With lines of 15 and
  // topRow 85, a point 32 pixels down is row 87.
  if (y < l.gridY || y >= l.gridBottom) return false;
  *column = columnAtX(l, x);
  *row = l.topRow + (int32_t)((y - l.gridY) / l.lineHeight);
  // A point over the row numbers has no column, and the blank lines above row 0 have no row. The
  // outputs are written even then, so use them only on true.
  return *column >= 0 && *row >= 0;
}

bool editor_heading_at(const EditorLayout& l, float x, float y, int* column) {
  if (y >= l.gridY || y < l.gridY - 2 * l.lineHeight - 2) return false;
  *column = columnAtX(l, x);
  return *column >= 0;
}
