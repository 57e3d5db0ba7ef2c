// Rows.h - the music position in rows: ROWS_PER_BEAT rows a beat,
// BEATS_PER_BAR beats a bar, and the one rule that turns a time into the row
// the show draws at that time. Every other part of the project (the
// preview's seeking and status line, the track editor's grid, the capture's
// limits) takes these sizes from here.
//
//     double perSecond = rowsPerSecond(175.0f);      // 23.333... at 175 BPM
//     double row = rowAtSeconds(1.0, perSecond);     // 70/3 as a float
//     float seconds = secondsAtRow(row, perSecond);  // where a seek lands
//
// rowAtSeconds rounds the time to float and the row to float again: rows are
// exactly the float values the tracks were authored against. The music
// driver, the preview and the capture all go through it, so a captured frame
// shows the row the running show would show at that time.
//
// A song's Tempo adds where row 0 lies in the music (its first downbeat):
//
//     Tempo tempo(120.0f, 0.5);                       // row 0 at 0.5 s
//     double row = rowAtMusicSeconds(0.5, tempo);     // 0
//     double first = rowAtMusicSeconds(0.0, tempo);   // -8: before the downbeat
//     double seconds = musicSecondsAtRow(16, tempo);  // 1.5
//
// With the downbeat at 0 both are exactly rowAtSeconds and secondsAtRow.
#pragma once

namespace KestrumSpace {

constexpr int ROWS_PER_BEAT = 8;
constexpr int BEATS_PER_BAR = 4;
constexpr int ROWS_PER_BAR = BEATS_PER_BAR * ROWS_PER_BEAT;

// Rows a second at `bpm` beats a minute (the division first, in double).
inline double rowsPerSecond(float bpm) { return (double)bpm / 60.0 * ROWS_PER_BEAT; }

inline double rowAtSeconds(double seconds, double rowsPerSecond) {
  return (double)(float)((double)(float)seconds * rowsPerSecond);
}

// The time of `row`, rounded to float as the music is moved there.
inline float secondsAtRow(double row, double rowsPerSecond) { return (float)(row / rowsPerSecond); }

// A song's beats a minute and the time in it (seconds) of row 0, a
// downbeat; the music before it plays on rows below 0.
struct Tempo {
  float bpm;
  double downbeat;
  // Not explicit: a tempo given as beats a minute alone has its row 0 at
  // the music's start.
  Tempo(float bpm, double downbeat = 0.0) : bpm(bpm), downbeat(downbeat) {}
};

inline double rowAtMusicSeconds(double seconds, const Tempo& tempo) {
  return rowAtSeconds(seconds - tempo.downbeat, rowsPerSecond(tempo.bpm));
}

inline double musicSecondsAtRow(double row, const Tempo& tempo) {
  return tempo.downbeat + secondsAtRow(row, rowsPerSecond(tempo.bpm));
}

}  // namespace KestrumSpace
