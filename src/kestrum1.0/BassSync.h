// BassSync.h - the music driver: plays the sound track, turns its position
// into rows and answers sync-track values by name.
//
//     BassSync* music = new BassSync();
//     music->init("song.mp3", 175);        // "../data/song.mp3", 175 BPM
//     (or init("song.mp3", Tempo(120, 0.5)): row 0 half a second in)
//     float v = music->getValue("Camera:fov", 0.0);  // reads the track file
//     music->startPlaying();
//     ... every frame:
//     double row = music->getRow();
//     if (music->isAtEnd()) ...this was the last row: quit after this frame...
//     float fov = music->getValue("Camera:fov", row);
//     music->update();
//     ...
//     music->close();
//     delete music;
//
// A player drives it with pause(), play(), seek(row) and isPlaying(), and
// reads rows through getHoldingRow(), which holds the picture at the music's
// end instead of quitting. setHalfSpeed(true) runs the player's rows at half
// the music's rate: the music is silent meanwhile (paused), the rows come
// from a clock of the driver's own, and the music is put back at the row
// reached when half speed ends or the player pauses, so that at normal speed
// the rows are the music's position again and cannot drift from it.
//
// Rows.h sets how many rows make a beat; getRow turns the position into a row
// by its rule (rowAtMusicSeconds): where the song's first downbeat comes
// after the music's start, the music before it plays on rows below 0.
// getValue finds a track once by name (the names must outlive the driver:
// the cache keeps the caller's pointer, not a copy) and then only
// evaluates it. Every set-up failure is fatal through
// kestrumError. The driver only reports the music's end; what follows from it
// (the show quits, a player holds) is the frame loop's decision (Kestrum.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "kestrum1.0/Rows.h"
#include "sync-timer.h"

struct sync_device;
struct sync_track;

namespace KestrumSpace {

// Play-position timer over one audio stream (platform/audio.h).
class BassTimer : public Sync::Timer {
 public:
  uint32_t m_stream;
  double m_rowsPerSecond;  // rowsPerSecond(beats per minute), Rows.h
  double m_downbeat;       // seconds into the music of row 0

  BassTimer(uint32_t stream, double rowsPerSecond, double downbeat = 0.0);
  void pause() override;
  void play() override;
  void setRow(float row) override;
  bool isPlaying() override;
};

// The sync device the driver reads its tracks from.
struct SyncHandle {
  sync_device* device;
};

// Orders track names by content, so equal text finds one cache entry.
struct ltstr {
  bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

class BassSync {
 public:
  BassTimer* m_pTimer;  // owned; null until init
  SyncHandle* m_pSync;  // owned; null until init
  std::map<const char*, const sync_track*, ltstr> m_trackCache;

  // A player's transport (pause, play, seek); the show never pauses.
  bool m_paused;     // paused by pause(), or at the music's end under getHoldingRow
  double m_heldRow;  // the row that stands while paused
  bool m_atEnd;      // the music has played to its end (see isAtEnd)
  // Half speed: while playing, the row is m_halfFromRow plus half the rows
  // of the seconds since m_halfFromSeconds on m_seconds (a steady clock;
  // tests put their own).
  bool m_halfSpeed;
  double m_halfFromRow, m_halfFromSeconds;
  double (*m_seconds)();

  BassSync();
  // `silent`: no sound, the same timing (platform/audio.h).
  void init(std::string trackFile, Tempo tempo, bool silent = false);
  // Starts the output and the music; the music stays still if paused before.
  void startPlaying();
  // The row of the play position; notes whether the music had stopped
  // playing when it was read (its end, or any state but playing) for isAtEnd.
  double getRow();
  // The row of the play position, with no end-of-music check.
  double getPositionRow();
  void setRow(double row);

  // The row for a player: the play position while playing, the held row while
  // paused. At the music's end the music pauses there instead of quitting.
  double getHoldingRow();
  void pause();
  // Plays on from where it stands; from the start when it is at its end.
  void play();
  // Moves the music to `row` (before the music's start: to its start); a
  // paused player shows exactly that row. False, with nothing moved, when
  // `row` lies past the music's end.
  bool seek(double row);
  // The row of the music's start: 0, or below 0 when row 0 is a downbeat
  // later in the music.
  double firstRow();
  bool isPlaying();  // not paused, and the music (or the half-speed clock) is playing
  // Rows at half the music's rate, silent; off: the music plays on from the
  // row reached. Paused, it takes effect when play() comes.
  void setHalfSpeed(bool on);
  // The music has played to its end: the last getRow found it no longer
  // playing, or getHoldingRow holds it there (until play or seek).
  bool isAtEnd();
  // The sync device the tracks come from (a player reloads their files).
  sync_device* getSyncDevice();
  float getValue(const char* name, double row);
  void update();
  // Audio data of the stream as the audio layer's get-data call gives it;
  // `length` is one of its AUDIO_DATA_FFT* codes (platform/audio.h).
  uint32_t getFFT(void* buffer, unsigned int length);
  void close();

 private:
  double rowAtMusicSeconds(double seconds);
  double halfSpeedRow();
  void startHalfSpeedClock(double row);
  double endRow();
  void holdAtEnd(double row);
};

}  // namespace KestrumSpace
