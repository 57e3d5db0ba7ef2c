// editor_view.cpp - draws the track editor with Dear ImGui: the tracker
// (rows down, Rows.h's beats and bars, the playing row marked; one column per
// track under its group's name), the curve of the cursor's track, the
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

constexpr float kColumnWidth = 74.0f;
constexpr float kRowNumberWidth = 52.0f;
constexpr float kCurveHeight = 110.0f;
constexpr float kPlayerStatusHeight = 24.0f;  // left free for the player's line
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

std::string shortName(const std::string& name) {
  size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

bool inSelection(const Editor& e, int column, int32_t row) {
  if (!e.selecting) return false;
  return column >= std::min(e.anchorColumn, e.column) &&
         column <= std::max(e.anchorColumn, e.column) && row >= std::min(e.anchorRow, e.row) &&
         row <= std::max(e.anchorRow, e.row);
}

// ---- the tracker ---------------------------------------------------------------

void keepCursorInView(Editor& e, int fit) {
  if (e.column < e.firstColumn) e.firstColumn = e.column;
  if (e.column >= e.firstColumn + fit) e.firstColumn = e.column - fit + 1;
  e.firstColumn = std::max(0, std::min(e.firstColumn, (int)e.columns.size() - fit));
  e.firstColumn = std::max(e.firstColumn, 0);
}

void drawHeader(ImDrawList* dl, const Editor& e, float x, float y, float line) {
  std::string lastGroup = "\x01";
  for (int c = e.firstColumn; c < e.firstColumn + e.layout.columnCount; ++c) {
    float cx = x + kRowNumberWidth + (c - e.firstColumn) * kColumnWidth;
    std::string group = editor_group_at(c);
    int t = editor_track_at(c);
    if (group != lastGroup) {
      std::string label = (t < 0 ? "[+] " : "[-] ") + (group.empty() ? "(none)" : group);
      dl->AddText(ImVec2(cx + 2, y), kDim, label.c_str());
      dl->AddLine(ImVec2(cx, y), ImVec2(cx, y + 2 * line), kBarLine);
      lastGroup = group;
    }
    std::string name = t < 0 ? "" : shortName(e.names[t]);
    // The end of a long name tells its neighbours apart (hand_left1_y, _z).
    if (name.size() > 10) name = "~" + name.substr(name.size() - 9);
    ImU32 colour = t >= 0 && e.edit->changed(t) ? kChanged : kText;
    dl->AddText(ImVec2(cx + 2, y + line), colour, name.c_str());
  }
}

void drawCell(ImDrawList* dl, const Editor& e, int t, int32_t row, ImVec2 at) {
  const sync_track* track = e.edit->track(t);
  char text[32];
  int k = e.edit->keyAt(t, row);
  if (k >= 0) {
    const sync_key& key = e.edit->keys(t)[k];
    snprintf(text, sizeof text, "%.3f%c", key.value, kindMark(key.interpolation));
    dl->AddText(at, kText, text);
    return;
  }
  // Between the first key and the last: the value the show reads there.
  if (track->key_count < 2 || row < track->keys[0].row ||
      row > track->keys[track->key_count - 1].row)
    return;
  snprintf(text, sizeof text, "%.3f", sync_get_val(track, row));
  dl->AddText(at, kDim, text);
}

int gridRows(const EditorLayout& l) { return (int)((l.gridBottom - l.gridY) / l.lineHeight); }

// Row bands, bar lines, the playing row and the row numbers.
void drawRows(ImDrawList* dl, const Editor& e, double playRow, bool playing) {
  const EditorLayout& l = e.layout;
  float right = l.gridX + kRowNumberWidth + l.columnCount * kColumnWidth;
  int32_t playing_row = (int32_t)std::floor(playRow);
  for (int i = 0; i < gridRows(l); ++i) {
    int32_t row = l.topRow + i;
    if (row < 0) continue;
    float y = l.gridY + i * l.lineHeight;
    if ((row / ROWS_PER_BEAT) % 2 == 0)
      dl->AddRectFilled(ImVec2(l.gridX, y), ImVec2(right, y + l.lineHeight), kBeatBand);
    if (row % ROWS_PER_BAR == 0) dl->AddLine(ImVec2(l.gridX, y), ImVec2(right, y), kBarLine);
    if (row == playing_row)
      dl->AddRectFilled(ImVec2(l.gridX, y), ImVec2(right, y + l.lineHeight),
                        playing ? kPlayRow : IM_COL32(40, 110, 200, 70));
    char number[16];
    snprintf(number, sizeof number, "%6d", row);
    dl->AddText(ImVec2(l.gridX, y), row % ROWS_PER_BEAT == 0 ? kText : kFaint, number);
  }
}

void drawColumn(ImDrawList* dl, const Editor& e, int c) {
  const EditorLayout& l = e.layout;
  float x = l.gridX + kRowNumberWidth + (c - e.firstColumn) * kColumnWidth;
  int t = editor_track_at(c);
  for (int i = 0; i < gridRows(l); ++i) {
    int32_t row = l.topRow + i;
    if (row < 0) continue;
    ImVec2 at(x + 2, l.gridY + i * l.lineHeight);
    ImVec2 end(x + kColumnWidth - 2, at.y + l.lineHeight);
    if (inSelection(e, c, row)) dl->AddRectFilled(ImVec2(x, at.y), end, kSelection);
    if (t >= 0) drawCell(dl, e, t, row, at);
    if (c == e.column && row == e.row) dl->AddRect(ImVec2(x, at.y), end, kCursor, 0.0f, 0, 2.0f);
  }
}

// The cells go into child windows of a few columns each: every window's
// draw list is limited to 65536 vertices (16-bit indices, which the OpenGL2
// backend needs), and a wide screen full of cells holds more than that.
void drawCells(Editor& e) {
  constexpr int kColumnsPerList = 6;
  const EditorLayout& l = e.layout;
  for (int first = 0; first < l.columnCount; first += kColumnsPerList) {
    int count = std::min(kColumnsPerList, l.columnCount - first);
    ImGui::SetCursorScreenPos(ImVec2(l.gridX + kRowNumberWidth + first * kColumnWidth, l.gridY));
    ImGui::BeginChild(
        ImGui::GetID((void*)(intptr_t)(first + 1)),
        ImVec2(count * kColumnWidth, l.gridBottom - l.gridY), false,
        ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (int c = e.firstColumn + first; c < e.firstColumn + first + count; ++c)
      drawColumn(dl, e, c);
    ImGui::EndChild();
  }
}

// ---- the curve -----------------------------------------------------------------

void drawCurve(ImDrawList* dl, const Editor& e, ImVec2 from, ImVec2 to, double playRow) {
  dl->AddRectFilled(from, to, IM_COL32(0, 0, 0, 120));
  int t = editor_track_at(e.column);
  if (t < 0) return;
  const sync_track* track = e.edit->track(t);
  double first = (double)e.row - kCurveRows, span = 2.0 * kCurveRows;
  float width = to.x - from.x;
  int samples = std::max(2, (int)width / 2);
  std::vector<float> values(samples);
  float low = INFINITY, high = -INFINITY;
  for (int i = 0; i < samples; ++i) {
    values[i] = (float)sync_get_val(track, first + span * i / (samples - 1));
    low = std::min(low, values[i]);
    high = std::max(high, values[i]);
  }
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
  for (const sync_key& k : e.edit->keys(t))
    if (k.row >= first && k.row <= first + span) {
      ImVec2 p(xOf(k.row), yOf(k.value));
      dl->AddRectFilled(ImVec2(p.x - 3, p.y - 3), ImVec2(p.x + 3, p.y + 3), kText);
    }
  dl->AddLine(ImVec2(xOf(e.row), from.y), ImVec2(xOf(e.row), to.y), kCursor);
  if (playRow >= first && playRow <= first + span)
    dl->AddLine(ImVec2(xOf(playRow), from.y), ImVec2(xOf(playRow), to.y), kPlayRow);
  char range[64];
  snprintf(range, sizeof range, "%.3g .. %.3g", low + pad, high - pad);
  dl->AddText(ImVec2(from.x + 4, from.y + 2), kDim, e.names[t].c_str());
  dl->AddText(ImVec2(to.x - 110, from.y + 2), kDim, range);
}

// ---- status and questions ----------------------------------------------------------

void drawStatus(const Editor& e) {
  int t = editor_track_at(e.column);
  std::string where = "row " + std::to_string(e.row);
  if (t >= 0) {
    where += "  " + e.names[t];
    int k = e.edit->keyAt(t, e.row);
    if (k >= 0) where += std::string("  key, ") + kindName(e.edit->keys(t)[k].interpolation);
  }
  int unsaved = e.edit->changedCount();
  ImGui::TextUnformatted(where.c_str());
  ImGui::SameLine();
  if (!e.entry.empty()) {
    ImGui::TextColored(ImVec4(1, 0.8f, 0.2f, 1), "value: %s_", e.entry.c_str());
    ImGui::SameLine();
  }
  if (unsaved)
    ImGui::TextColored(ImVec4(1, 0.6f, 0.3f, 1), "%d unsaved (Ctrl+S saves)", unsaved);
  else
    ImGui::TextDisabled("all saved");
  ImGui::TextWrapped("%s", e.message.c_str());
}

void drawQuestion(Editor& e, float width, float height) {
  const EditorQuestion& q = e.questions.front();
  ImGui::SetNextWindowPos(ImVec2(width * 0.5f, height * 0.4f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(std::min(width - 20.0f, 520.0f), 0));
  ImGui::Begin("Question", nullptr,
               ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextWrapped("%s", q.text.c_str());
  for (const EditorQuestion::Choice& c : q.choices) {
    std::string label = std::string(1, (char)c.key) + ": " + c.label;
    if (ImGui::Button(label.c_str())) {
      auto act = c.act;
      e.questions.erase(e.questions.begin());
      act();
      break;
    }
  }
  ImGui::End();
}

void drawFilter(Editor& e) {
  std::string label = std::string("filter: ") + e.filter + (e.filtering ? "_" : "") + "##filter";
  if (ImGui::Button(label.c_str(), ImVec2(180, 0))) e.filtering = true;
  ImGui::SameLine();
  ImGui::TextDisabled("Ctrl+F filters, Tab hides   %zu tracks, %zu columns", e.names.size(),
                      e.columns.size());
}

}  // namespace

void editor_draw(float width, float height, double playRow, bool playing) {
  Editor& e = g_editor;
  float panel = std::min(width, std::max(width * 0.62f, 420.0f));
  ImGui::SetNextWindowPos(ImVec2(width - panel, 0));
  height -= kPlayerStatusHeight;
  ImGui::SetNextWindowSize(ImVec2(panel, height));
  ImGui::SetNextWindowBgAlpha(0.72f);
  ImGui::Begin("Tracks", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  drawFilter(e);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float line = ImGui::GetTextLineHeight() + 1.0f;
  ImVec2 top = ImGui::GetCursorScreenPos();
  float statusHeight = 3 * ImGui::GetTextLineHeightWithSpacing();
  float left = top.x, right = width - ImGui::GetStyle().WindowPadding.x;
  float bottom = height - statusHeight - kCurveHeight - 8;

  EditorLayout& l = e.layout;
  int fit = std::max(1, (int)((right - left - kRowNumberWidth) / kColumnWidth));
  keepCursorInView(e, fit);
  l.gridX = left;
  l.gridY = top.y + 2 * line + 2;
  l.gridRight = right;
  l.gridBottom = bottom;
  l.columnWidth = kColumnWidth;
  l.lineHeight = line;
  l.columnCount = std::min(fit, (int)e.columns.size() - e.firstColumn);
  int rows = std::max(1, (int)((bottom - l.gridY) / line));
  l.topRow = e.row - rows / 2;

  drawHeader(dl, e, left, top.y, line);
  drawRows(dl, e, playRow, playing);
  drawCells(e);
  drawCurve(dl, e, ImVec2(left, bottom + 4), ImVec2(right, bottom + 4 + kCurveHeight), playRow);
  ImGui::SetCursorScreenPos(ImVec2(left, bottom + kCurveHeight + 10));
  drawStatus(e);
  ImGui::End();
  if (!e.questions.empty()) drawQuestion(e, width, height);
}

bool editor_cell_at(float x, float y, int* column, int32_t* row) {
  const Editor& e = g_editor;
  const EditorLayout& l = e.layout;
  float cx = x - l.gridX - kRowNumberWidth;
  if (cx < 0 || y < l.gridY || y >= l.gridBottom) return false;
  int c = (int)(cx / l.columnWidth);
  if (c >= l.columnCount) return false;
  *column = e.firstColumn + c;
  *row = l.topRow + (int32_t)((y - l.gridY) / l.lineHeight);
  return *row >= 0;
}

bool editor_header_at(float x, float y, int* column) {
  const Editor& e = g_editor;
  const EditorLayout& l = e.layout;
  float cx = x - l.gridX - kRowNumberWidth;
  if (cx < 0 || y >= l.gridY || y < l.gridY - 2 * l.lineHeight - 2) return false;
  int c = (int)(cx / l.columnWidth);
  if (c >= l.columnCount) return false;
  *column = e.firstColumn + c;
  return true;
}
