// BassSync.cpp - the music driver: sound track on the audio layer
// (platform/audio.h), rows from its play position, sync tracks by name.
#include "kestrum1.0/BassSync.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "kestrum1.0/KestrumBase.h"
#include "kestrum1.0/Rows.h"
#include "platform/audio.h"
#include "sync/device.h"
#include "sync/track.h"

namespace KestrumSpace {

namespace {

const size_t kPathSize = 128;

// dataPath(name), which must fit the driver's 128-byte path buffers.
std::string boundedDataPath(const char* name) {
  std::string path = dataPath(name);
  if (path.size() >= kPathSize)
    kestrumError("Data path too long (more than %zu characters): %s\n", kPathSize - 1,
                 path.c_str());
  return path;
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

BassTimer::BassTimer(uint32_t stream, double rowsPerSecond, double downbeat)
    : m_stream(stream), m_rowsPerSecond(rowsPerSecond), m_downbeat(downbeat) {}

void BassTimer::pause() { audio_channel_pause(m_stream); }

void BassTimer::play() { audio_channel_play(m_stream, 0); }

// The music's start is as far back as it goes (the first row's time may
// come out a rounding below 0).
void BassTimer::setRow(float row) {
  double seconds = std::max(0.0, m_downbeat + secondsAtRow(row, m_rowsPerSecond));
  int64_t bytes = audio_channel_seconds_to_bytes(m_stream, seconds);
  audio_channel_set_position(m_stream, bytes);
}

bool BassTimer::isPlaying() { return audio_channel_is_active(m_stream) == AUDIO_ACTIVE_PLAYING; }

BassSync::BassSync()
    : m_pTimer(nullptr),
      m_pSync(nullptr),
      m_paused(false),
      m_heldRow(0.0),
      m_atEnd(false),
      m_halfSpeed(false),
      m_halfFromRow(0.0),
      m_halfFromSeconds(0.0),
      m_seconds(steadySeconds) {}

void BassSync::init(std::string trackFile, Tempo tempo, bool silent) {
  if (!audio_init(silent ? AUDIO_DEVICE_SILENT : AUDIO_DEVICE_DEFAULT, 44100))
    kestrumError("Failed to initialize BASS\n\n");

  std::string path = boundedDataPath(trackFile.c_str());
  uint32_t stream = audio_stream_create_file(path.c_str(), AUDIO_STREAM_PRESCAN);
  if (!stream) kestrumError("Failed to open %s\n", path.c_str());

  m_pTimer = new BassTimer(stream, rowsPerSecond(tempo.bpm), tempo.downbeat);

  SyncHandle* sync = new SyncHandle();
  sync->device = sync_create_device(boundedDataPath("sync").c_str());
  if (!sync->device) {
    delete sync;
    kestrumError("Failed to create sync device\n");
  }
  m_pSync = sync;
}

void BassSync::startPlaying() {
  if (!audio_start()) kestrumError("Error while BASS_Start: %i\n", audio_error_code());
  if (!m_paused && !m_halfSpeed && !audio_channel_play(m_pTimer->m_stream, 0))
    kestrumError("BASS_ChannelPlay failed: %i\n", audio_error_code());
  kestrumLog("Started playing\n");
}

// Asked before the position is read, so that at the end the row returned is
// the one the music stopped at.
double BassSync::getRow() {
  m_atEnd = !m_pTimer->isPlaying();
  return getPositionRow();
}

double BassSync::getPositionRow() {
  int64_t bytes = audio_channel_get_position(m_pTimer->m_stream);
  double seconds = audio_channel_bytes_to_seconds(m_pTimer->m_stream, bytes);
  return rowAtMusicSeconds(seconds);
}

double BassSync::rowAtMusicSeconds(double seconds) {
  return rowAtSeconds(seconds - m_pTimer->m_downbeat, m_pTimer->m_rowsPerSecond);
}

double BassSync::firstRow() { return rowAtMusicSeconds(0.0); }

void BassSync::setRow(double row) { m_pTimer->setRow((float)row); }

// ---- a player's transport --------------------------------------------------

double BassSync::getHoldingRow() {
  if (m_paused) return m_heldRow;
  if (m_halfSpeed) {
    double row = halfSpeedRow();
    if (row >= endRow()) holdAtEnd(endRow());
    return m_paused ? m_heldRow : row;
  }
  double row = getPositionRow();
  if (!m_pTimer->isPlaying()) {  // played to its end: hold there
    m_paused = true;
    m_atEnd = true;
    m_heldRow = row;
  }
  return row;
}

void BassSync::pause() {
  if (m_paused) return;
  if (m_halfSpeed) {
    double row = std::min(halfSpeedRow(), endRow());
    setRow(row);  // the silent music waits where the rows stopped
    m_heldRow = row;
  } else {
    m_heldRow = getPositionRow();
    m_pTimer->pause();
  }
  m_paused = true;
}

void BassSync::play() {
  if (!m_paused) return;
  if (m_atEnd) seek(firstRow());
  m_paused = false;
  if (m_halfSpeed)
    startHalfSpeedClock(m_heldRow);
  else
    m_pTimer->play();
}

void BassSync::setHalfSpeed(bool on) {
  if (on == m_halfSpeed) return;
  m_halfSpeed = on;
  if (m_paused) return;  // play() starts the music or the clock
  if (on) {
    double row = getPositionRow();
    m_pTimer->pause();
    startHalfSpeedClock(row);
    return;
  }
  double row = halfSpeedRow();
  if (row >= endRow()) return holdAtEnd(endRow());
  setRow(row);
  m_pTimer->play();
}

double BassSync::halfSpeedRow() {
  return m_halfFromRow + (m_seconds() - m_halfFromSeconds) * m_pTimer->m_rowsPerSecond * 0.5;
}

void BassSync::startHalfSpeedClock(double row) {
  m_halfFromRow = row;
  m_halfFromSeconds = m_seconds();
}

// The music's last row; none (infinity) when the audio layer cannot tell.
double BassSync::endRow() {
  int64_t bytes = audio_channel_get_length(m_pTimer->m_stream);
  if (bytes < 0) return HUGE_VAL;
  double seconds = audio_channel_bytes_to_seconds(m_pTimer->m_stream, bytes);
  return rowAtMusicSeconds(seconds);
}

// As at the end of the music at normal speed: paused there, until play
// starts it again from row 0.
void BassSync::holdAtEnd(double row) {
  setRow(row);
  m_pTimer->pause();
  m_paused = true;
  m_atEnd = true;
  m_heldRow = row;
}

bool BassSync::seek(double row) {
  row = std::max(row, firstRow());
  double before = getPositionRow();
  setRow(row);
  // The audio layer refuses a position past the end: the music stays put.
  double landed = getPositionRow();
  if (std::fabs(landed - row) > 1.0 && std::fabs(landed - before) < 1e-3) return false;
  m_heldRow = row;
  m_atEnd = false;
  if (m_halfSpeed && !m_paused) startHalfSpeedClock(row);
  return true;
}

bool BassSync::isPlaying() { return !m_paused && (m_halfSpeed || m_pTimer->isPlaying()); }

bool BassSync::isAtEnd() { return m_atEnd; }

sync_device* BassSync::getSyncDevice() { return m_pSync->device; }

float BassSync::getValue(const char* name, double row) {
  const sync_track*& track = m_trackCache[name];
  if (!track) track = sync_get_track(m_pSync->device, name);
  return (float)sync_get_val(track, row);
}

void BassSync::update() { audio_update(0); }

uint32_t BassSync::getFFT(void* buffer, unsigned int length) {
  return audio_channel_get_data(m_pTimer->m_stream, buffer, length);
}

void BassSync::close() {
  kestrumLog("closing bass + sync\n");
  audio_stream_free(m_pTimer->m_stream);
  delete m_pTimer;
  m_pTimer = nullptr;
  delete m_pSync;
  m_pSync = nullptr;
  audio_free();
}

}  // namespace KestrumSpace
