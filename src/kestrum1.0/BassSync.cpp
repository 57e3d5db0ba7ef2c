// BassSync.cpp - the music driver: sound track on the audio layer
// (platform/audio.h), rows from its play position, sync tracks by name.
#include "kestrum1.0/BassSync.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/Rows.h"
#include "platform/audio.h"
#include "sync/device.h"
#include "sync/track.h"

namespace KestrumSpace {

namespace {

const char* const kDataPath = "../data/";
const int kPathSize = 128;

// "../data/" + `name` into `out`; a name that does not fit is fatal.
void formatDataPath(char (&out)[kPathSize], const char* name) {
  int length = std::snprintf(out, kPathSize, "%s%s", kDataPath, name);
  if (length < 0 || length >= kPathSize)
    Kestrum::Error("Data path too long (more than %d characters): %s%s\n", kPathSize - 1,
                   kDataPath, name);
}

}  // namespace

BassTimer::BassTimer(uint32_t stream, double rowsPerSecond)
    : m_stream(stream), m_rowsPerSecond(rowsPerSecond) {}

void BassTimer::pause() { audio_channel_pause(m_stream); }

void BassTimer::play() { audio_channel_play(m_stream, 0); }

void BassTimer::setRow(float row) {
  float seconds = secondsAtRow(row, m_rowsPerSecond);
  int64_t bytes = audio_channel_seconds_to_bytes(m_stream, seconds);
  audio_channel_set_position(m_stream, bytes);
}

bool BassTimer::isPlaying() { return audio_channel_is_active(m_stream) == AUDIO_ACTIVE_PLAYING; }

BassSync::BassSync()
    : m_pTimer(nullptr), m_pSync(nullptr), m_paused(false), m_heldRow(0.0), m_atEnd(false) {}

void BassSync::init(std::string trackFile, float bpm) {
  if (!audio_init(AUDIO_DEVICE_DEFAULT, 44100))
    Kestrum::Error("Failed to initialize BASS\n\n");

  char path[kPathSize];
  formatDataPath(path, trackFile.c_str());
  uint32_t stream = audio_stream_create_file(path, AUDIO_STREAM_PRESCAN);
  if (!stream) Kestrum::Error("Failed to open %s\n", path);

  m_pTimer = new BassTimer(stream, rowsPerSecond(bpm));

  char prefix[kPathSize];
  formatDataPath(prefix, "sync");
  SyncHandle* sync = new SyncHandle();
  sync->device = sync_create_device(prefix);
  if (!sync->device) {
    delete sync;
    Kestrum::Error("Failed to create sync device\n");
  }
  sync->pause = Sync::xpause;
  sync->set_row = Sync::xset_row;
  sync->is_playing = Sync::xis_playing;
  m_pSync = sync;
}

void BassSync::startPlaying() {
  if (!audio_start()) Kestrum::Error("Error while BASS_Start: %i\n", audio_error_code());
  if (!m_paused && !audio_channel_play(m_pTimer->m_stream, 0))
    Kestrum::Error("BASS_ChannelPlay failed: %i\n", audio_error_code());
  Kestrum::Log("Started playing\n");
}

double BassSync::getRow() {
  if (!m_pTimer->isPlaying()) Kestrum::getInstance()->m_quit = true;
  return getPositionRow();
}

double BassSync::getPositionRow() {
  int64_t bytes = audio_channel_get_position(m_pTimer->m_stream);
  double seconds = audio_channel_bytes_to_seconds(m_pTimer->m_stream, bytes);
  return rowAtSeconds(seconds, m_pTimer->m_rowsPerSecond);
}

void BassSync::setRow(double row) { m_pTimer->setRow((float)row); }

// ---- a player's transport --------------------------------------------------

double BassSync::getHoldingRow() {
  if (m_paused) return m_heldRow;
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
  m_heldRow = getPositionRow();
  m_pTimer->pause();
  m_paused = true;
}

void BassSync::play() {
  if (!m_paused) return;
  if (m_atEnd) seek(0.0);
  m_paused = false;
  m_pTimer->play();
}

bool BassSync::seek(double row) {
  row = std::max(row, 0.0);
  double before = getPositionRow();
  setRow(row);
  // The audio layer refuses a position past the end: the music stays put.
  double landed = getPositionRow();
  if (std::fabs(landed - row) > 1.0 && std::fabs(landed - before) < 1e-3) return false;
  m_heldRow = row;
  m_atEnd = false;
  return true;
}

bool BassSync::isPlaying() { return !m_paused && m_pTimer->isPlaying(); }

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
  Kestrum::Log("closing bass + sync\n");
  audio_stream_free(m_pTimer->m_stream);
  delete m_pTimer;
  m_pTimer = nullptr;
  delete m_pSync;
  m_pSync = nullptr;
  audio_free();
}

}  // namespace KestrumSpace
