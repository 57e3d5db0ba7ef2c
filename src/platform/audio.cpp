// audio.cpp - MP3 streams decoded by libmpg123, mixed into an SDL2 output
// device or into a silent real-time consumer (see audio.h).
//
// The output thread (SDL's callback, or our silent thread) decodes each
// playing stream a device buffer at a time, under the module lock, and
// records when that buffer was handed over. Positions are derived from those
// observations and the monotonic clock, on the caller's thread.
#include "platform/audio.h"

#include <SDL.h>
#include <alsa/asoundlib.h>
#include <kiss_fftr.h>
#include <mpg123.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kChannels = 2;
constexpr int kMaxStreams = 8;
constexpr int kSlotBits = 4;             // handle = serial << 4 | slot + 1
constexpr int kDeviceFrames = 1024;      // frames per output buffer
constexpr int kHistoryFrames = 1 << 15;  // heard-audio history for the FFT
constexpr int kFftSmallest = 256;
constexpr int kFftCodes = 6;            // 256 .. 8192
constexpr int kSmallestMpegFrame = 24;  // bytes: header, side info, no data
// A clock observation this far (in output latencies) from the prediction
// means the output stalled or skipped: start the clock afresh. Smaller
// differences are callback jitter and are folded in by 1/kClockSlew.
constexpr double kClockResync = 1.0;
constexpr double kClockSlew = 8.0;

struct audio_stream_slot {
  mpg123_handle* decoder;  // null: the slot is free
  uint32_t handle;
  int activity;       // audio_activity
  int64_t decoded;    // next frame the decoder gives
  bool decoder_done;  // the decoder has no frame at or after `decoded`
  int64_t length;     // frames; the decoder's estimate without pre-scan
  bool length_exact;  // pre-scanned: `length` is the true length
  int64_t fed;        // frames handed to the output, silence past the
                      // end included; `decoded` until the end
  // The clock: frame `anchor_frame` was heard at `anchor_ns`.
  bool anchored;
  double anchor_frame;
  int64_t anchor_ns;
  double heard;                // the last position handed out
  std::vector<float> history;  // mono, at frame & (kHistoryFrames - 1)
};

struct audio_module {
  bool open;
  int error;
  unsigned rate;
  int latency_frames;        // frames queued ahead of the one heard
  SDL_AudioDeviceID device;  // 0: the silent output
  std::thread silent;
  std::atomic<bool> silent_run;
  std::mutex lock;  // the streams, against the output thread
  audio_stream_slot streams[kMaxStreams];
  std::vector<float> decode_buffer;  // output thread only
  uint32_t serial;
};

// Never destroyed: exit() may come while the output thread still runs, and
// it must find the record intact until the process is gone.
audio_module& g_audio = *new audio_module();

int64_t audio_now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

template <typename T>
T audio_fail(int error, T result) {
  g_audio.error = error;
  return result;
}

template <typename T>
T audio_ok(T result) {
  g_audio.error = AUDIO_OK;
  return result;
}

// ---- the clock ---------------------------------------------------------

// Called by the output as it takes the next buffer of `s` at `now_ns`: the
// frame being heard then is the one handed over a latency earlier.
void audio_clock_observe(audio_stream_slot& s, int64_t now_ns) {
  double observed = (double)(s.fed - g_audio.latency_frames);
  if (s.anchored) {
    double predicted = s.anchor_frame + (now_ns - s.anchor_ns) * (g_audio.rate / 1e9);
    double drift = observed - predicted;
    if (std::fabs(drift) < kClockResync * g_audio.latency_frames) {
      s.anchor_frame += drift / kClockSlew;
      return;
    }
  }
  s.anchor_frame = observed;
  s.anchor_ns = now_ns;
  s.anchored = true;
}

// The stream's last frame, when it is known for sure.
bool audio_known_end(const audio_stream_slot& s, int64_t* end) {
  *end = s.decoder_done ? s.decoded : s.length;
  return s.decoder_done || s.length_exact;
}

// The frame being heard now, fractional; never less than the last answer.
// A device cannot play past what it has been given; the silent output has no
// buffer to run dry, so its clock runs on while its thread is late, up to
// the stream's end. Ends the stream when its last frame has been heard.
// Caller holds the lock.
double audio_heard_now(audio_stream_slot& s) {
  if (s.activity != AUDIO_ACTIVE_PLAYING || !s.anchored) return s.heard;
  double frame = s.anchor_frame + (audio_now_ns() - s.anchor_ns) * (g_audio.rate / 1e9);
  int64_t end;
  bool endKnown = audio_known_end(s, &end);
  frame = std::min(frame, (double)(g_audio.device || !endKnown ? s.decoded : end));
  s.heard = std::max(s.heard, frame);
  if (endKnown && s.heard >= (double)end) s.activity = AUDIO_ACTIVE_STOPPED;
  return s.heard;
}

// ---- decoding and mixing (output thread, lock held) --------------------

// Decodes up to `frames` frames of `s` into `out`; returns how many came.
int audio_decode(audio_stream_slot& s, float* out, int frames) {
  size_t wanted = (size_t)frames * AUDIO_BYTES_PER_FRAME;
  size_t got = 0;
  while (!s.decoder_done && got < wanted) {
    size_t done = 0;
    int result = mpg123_read(s.decoder, (unsigned char*)out + got, wanted - got, &done);
    got += done;
    // A damaged frame further on ends the stream where the damage starts.
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) s.decoder_done = true;
  }
  int count = (int)(got / AUDIO_BYTES_PER_FRAME);
  s.decoded += count;
  if (s.decoder_done) s.length = s.decoded;
  return count;
}

void audio_remember(audio_stream_slot& s, const float* frames, int count, int64_t first) {
  for (int i = 0; i < count; i++)
    s.history[(first + i) & (kHistoryFrames - 1)] =
        0.5f * (frames[i * kChannels] + frames[i * kChannels + 1]);
}

void audio_mix(float* out, int frames, int64_t now_ns) {
  std::fill(out, out + frames * kChannels, 0.0f);
  std::vector<float>& buffer = g_audio.decode_buffer;
  buffer.resize((size_t)frames * kChannels);
  for (audio_stream_slot& s : g_audio.streams) {
    if (!s.decoder || s.activity != AUDIO_ACTIVE_PLAYING) continue;
    audio_clock_observe(s, now_ns);
    int64_t first = s.decoded;
    int count = audio_decode(s, buffer.data(), frames);
    audio_remember(s, buffer.data(), count, first);
    for (int i = 0; i < count * kChannels; i++) out[i] += buffer[i];
    s.fed += frames;
  }
  for (int i = 0; i < frames * kChannels; i++) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

// ---- the two outputs ---------------------------------------------------

void audio_sdl_callback(void*, Uint8* out, int bytes) {
  int64_t now = audio_now_ns();
  std::lock_guard<std::mutex> hold(g_audio.lock);
  audio_mix((float*)out, bytes / AUDIO_BYTES_PER_FRAME, now);
}

// Consumes a buffer every kDeviceFrames / rate seconds, on the monotonic
// clock; a late wake-up catches up at once, so time is never lost.
void audio_silent_output() {
  std::vector<float> sink((size_t)kDeviceFrames * kChannels);
  int64_t start = audio_now_ns();
  for (int64_t period = 0; g_audio.silent_run; period++) {
    int64_t due = start + period * kDeviceFrames * 1000000000LL / g_audio.rate;
    timespec ts = {(time_t)(due / 1000000000), (long)(due % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
    std::lock_guard<std::mutex> hold(g_audio.lock);
    audio_mix(sink.data(), kDeviceFrames, due);
  }
}

void audio_alsa_quiet(const char*, int, const char*, int, const char*, ...) {}
void audio_sdl_quiet(void*, int, SDL_LogPriority, const char*) {}

// Standard error pointed at /dev/null for the object's life. The sound
// server's client library writes there with no way to turn it off (for one,
// "Failed to create secure directory" when the home folder is not
// writable); this runs on the main thread, before the program has anything
// of its own to say.
class AudioStderrMuted {
 public:
  AudioStderrMuted() {
    fflush(stderr);
    m_saved = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~AudioStderrMuted() {
    if (m_saved < 0) return;
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
  }
  AudioStderrMuted(const AudioStderrMuted&) = delete;
  AudioStderrMuted& operator=(const AudioStderrMuted&) = delete;

 private:
  int m_saved;
};

// Opens the system's default output; false when there is none.
bool audio_open_sdl() {
  // The program prints nothing but its fatal messages: keep SDL's log, ALSA's
  // probing errors and the sound server's client to themselves.
  SDL_LogSetOutputFunction(audio_sdl_quiet, nullptr);
  snd_lib_error_set_handler(audio_alsa_quiet);
  AudioStderrMuted muted;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want = {}, have = {};
  want.freq = (int)g_audio.rate;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = kDeviceFrames;
  want.callback = audio_sdl_callback;
  // No changes allowed: SDL converts to whatever the device takes.
  g_audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!g_audio.device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  g_audio.latency_frames = have.samples;
  SDL_PauseAudioDevice(g_audio.device, 0);
  return true;
}

void audio_open_silent() {
  g_audio.device = 0;
  g_audio.latency_frames = kDeviceFrames;  // one buffer queued, as a device would
  g_audio.silent_run = true;
  g_audio.silent = std::thread(audio_silent_output);
}

// ---- streams -----------------------------------------------------------

audio_stream_slot* audio_find(uint32_t handle) {
  int slot = (int)(handle & ((1u << kSlotBits) - 1)) - 1;
  if (slot < 0 || slot >= kMaxStreams) return nullptr;
  audio_stream_slot& s = g_audio.streams[slot];
  return s.decoder && s.handle == handle ? &s : nullptr;
}

// A decoder giving float stereo at the output rate, quiet, with or without
// gapless trimming (the encoder's delay and padding cut off); null without
// memory.
mpg123_handle* audio_new_decoder(bool gapless) {
  mpg123_handle* mh = mpg123_new(nullptr, nullptr);
  if (!mh) return nullptr;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_param(mh, gapless ? MPG123_ADD_FLAGS : MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  mpg123_format_none(mh);
  mpg123_format(mh, (long)g_audio.rate, MPG123_STEREO, MPG123_ENC_FLOAT_32);
  return mh;
}

bool audio_first_frame(mpg123_handle* mh, const char* path, int* error) {
  long rate;
  int channels, encoding;
  if (mpg123_open(mh, path) != MPG123_OK) return *error = AUDIO_ERROR_FILEOPEN, false;
  if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK)
    return *error = AUDIO_ERROR_FORMAT, false;
  return true;
}

// Whether the file can hold the MPEG frames its info frame announces. A
// damaged info frame can announce billions, and libmpg123's gapless
// trimming then works for minutes on a file of a few hundred bytes; this
// looks with trimming off.
bool audio_frames_fit(const char* path, int* error) {
  mpg123_handle* probe = audio_new_decoder(false);
  if (!probe) return *error = AUDIO_ERROR_MEMORY, false;
  bool fit = false;
  struct stat file;
  if (audio_first_frame(probe, path, error) && stat(path, &file) == 0) {
    off_t frames = mpg123_framelength(probe);  // negative: unknown
    fit = frames <= file.st_size / kSmallestMpegFrame + 1;
    if (!fit) *error = AUDIO_ERROR_FORMAT;
  }
  mpg123_delete(probe);
  return fit;
}

// The stream's length in frames: exact after the pre-scan, which must find
// some audio; the decoder's estimate (or -1) without it.
bool audio_measure(mpg123_handle* mh, uint32_t flags, int64_t* length, int* error) {
  bool prescan = (flags & AUDIO_STREAM_PRESCAN) != 0;
  if (prescan && mpg123_scan(mh) != MPG123_OK) return *error = AUDIO_ERROR_FORMAT, false;
  *length = mpg123_length(mh);
  if (prescan && *length <= 0) return *error = AUDIO_ERROR_FORMAT, false;
  return true;
}

// An MP3 decoder on `path`, or null with the reason in *error.
mpg123_handle* audio_open_decoder(const char* path, uint32_t flags, int64_t* length, int* error) {
  if (!audio_frames_fit(path, error)) return nullptr;
  mpg123_handle* mh = audio_new_decoder(true);
  if (!mh) return *error = AUDIO_ERROR_MEMORY, nullptr;
  if (audio_first_frame(mh, path, error) && audio_measure(mh, flags, length, error)) return mh;
  mpg123_delete(mh);
  return nullptr;
}

// Moves the decoder of `s` to `frame`; the stream's clock starts again there.
bool audio_seek(audio_stream_slot& s, int64_t frame) {
  off_t at = mpg123_seek(s.decoder, (off_t)frame, SEEK_SET);
  if (at < 0) return false;
  s.decoded = s.fed = at;
  s.decoder_done = false;
  s.heard = (double)at;
  s.anchored = false;
  std::fill(s.history.begin(), s.history.end(), 0.0f);
  return true;
}

int audio_fft_size(uint32_t code) {
  if (code < AUDIO_DATA_FFT256 || code >= AUDIO_DATA_FFT256 + kFftCodes) return 0;
  return kFftSmallest << (code - AUDIO_DATA_FFT256);
}

// Magnitudes of the Hann-windowed spectrum of `samples` (n of them) into
// `out` (n / 2 of them).
bool audio_spectrum(const std::vector<float>& samples, float* out) {
  int n = (int)samples.size();
  kiss_fftr_cfg fft = kiss_fftr_alloc(n, 0, nullptr, nullptr);
  if (!fft) return false;
  std::vector<float> windowed(n);
  for (int i = 0; i < n; i++)
    windowed[i] = samples[i] * (float)(0.5 - 0.5 * std::cos(2.0 * M_PI * i / n));
  std::vector<kiss_fft_cpx> bins(n / 2 + 1);
  kiss_fftr(fft, windowed.data(), bins.data());
  kiss_fftr_free(fft);
  // The Hann window halves a sine's peak: 4/n brings full scale to 1.0.
  for (int k = 0; k < n / 2; k++) out[k] = std::hypot(bins[k].r, bins[k].i) * 4.0f / n;
  return true;
}

}  // namespace

// ---- the calls -----------------------------------------------------------

bool audio_init(int device, unsigned frequency) {
  if (g_audio.open) return audio_fail(AUDIO_ERROR_ALREADY, false);
  if (device != AUDIO_DEVICE_DEFAULT && device != AUDIO_DEVICE_SILENT)
    return audio_fail(AUDIO_ERROR_DEVICE, false);
  if (frequency == 0) return audio_fail(AUDIO_ERROR_ILLPARAM, false);
  mpg123_init();
  g_audio.rate = frequency;
  if (device == AUDIO_DEVICE_SILENT || !audio_open_sdl()) audio_open_silent();
  g_audio.open = true;
  return audio_ok(true);
}

bool audio_start() {
  if (!g_audio.open) return audio_fail(AUDIO_ERROR_INIT, false);
  if (g_audio.device) SDL_PauseAudioDevice(g_audio.device, 0);
  return audio_ok(true);
}

bool audio_free() {
  if (!g_audio.open) return audio_fail(AUDIO_ERROR_INIT, false);
  if (g_audio.device) {
    SDL_CloseAudioDevice(g_audio.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else {
    g_audio.silent_run = false;
    g_audio.silent.join();
  }
  for (audio_stream_slot& s : g_audio.streams)
    if (s.decoder) audio_stream_free(s.handle);
  g_audio.open = false;
  return audio_ok(true);
}

bool audio_update(unsigned) {
  if (!g_audio.open) return audio_fail(AUDIO_ERROR_INIT, false);
  return audio_ok(true);
}

int audio_error_code() { return g_audio.error; }

uint32_t audio_stream_create_file(const char* path, uint32_t flags) {
  if (!g_audio.open) return audio_fail(AUDIO_ERROR_INIT, 0u);
  int64_t length = -1;
  int error = AUDIO_OK;
  mpg123_handle* decoder = audio_open_decoder(path, flags, &length, &error);
  if (!decoder) return audio_fail(error, 0u);
  std::lock_guard<std::mutex> hold(g_audio.lock);
  for (int slot = 0; slot < kMaxStreams; slot++) {
    audio_stream_slot& s = g_audio.streams[slot];
    if (s.decoder) continue;
    s = audio_stream_slot();
    s.decoder = decoder;
    s.handle = (++g_audio.serial << kSlotBits) | (uint32_t)(slot + 1);
    s.activity = AUDIO_ACTIVE_STOPPED;
    s.length = length;
    s.length_exact = (flags & AUDIO_STREAM_PRESCAN) != 0;
    s.history.assign(kHistoryFrames, 0.0f);
    return audio_ok(s.handle);
  }
  mpg123_delete(decoder);
  return audio_fail(AUDIO_ERROR_NOCHAN, 0u);
}

bool audio_stream_free(uint32_t stream) {
  std::lock_guard<std::mutex> hold(g_audio.lock);
  audio_stream_slot* s = audio_find(stream);
  if (!s) return audio_fail(AUDIO_ERROR_HANDLE, false);
  mpg123_delete(s->decoder);
  *s = audio_stream_slot();
  return audio_ok(true);
}

bool audio_channel_play(uint32_t stream, int restart) {
  std::lock_guard<std::mutex> hold(g_audio.lock);
  audio_stream_slot* s = audio_find(stream);
  if (!s) return audio_fail(AUDIO_ERROR_HANDLE, false);
  if (restart && !audio_seek(*s, 0)) return audio_fail(AUDIO_ERROR_POSITION, false);
  if (s->activity != AUDIO_ACTIVE_PLAYING) {
    s->activity = AUDIO_ACTIVE_PLAYING;
    s->anchored = false;
  }
  return audio_ok(true);
}

bool audio_channel_pause(uint32_t stream) {
  std::lock_guard<std::mutex> hold(g_audio.lock);
  audio_stream_slot* s = audio_find(stream);
  if (!s) return audio_fail(AUDIO_ERROR_HANDLE, false);
  if (s->activity != AUDIO_ACTIVE_PLAYING) return audio_ok(true);
  double heard = audio_heard_now(*s);
  if (s->activity != AUDIO_ACTIVE_PLAYING) return audio_ok(true);  // just ended
  // What was handed to the output but not heard is decoded again on play.
  if (!audio_seek(*s, (int64_t)heard)) return audio_fail(AUDIO_ERROR_POSITION, false);
  s->heard = heard;
  s->activity = AUDIO_ACTIVE_PAUSED;
  return audio_ok(true);
}

int audio_channel_is_active(uint32_t stream) {
  std::lock_guard<std::mutex> hold(g_audio.lock);
  audio_stream_slot* s = audio_find(stream);
  if (!s) return audio_fail(AUDIO_ERROR_HANDLE, (int)AUDIO_ACTIVE_STOPPED);
  audio_heard_now(*s);
  return audio_ok(s->activity);
}

int64_t audio_channel_get_position(uint32_t stream) {
  std::lock_guard<std::mutex> hold(g_audio.lock);
  audio_stream_slot* s = audio_find(stream);
  if (!s) return audio_fail(AUDIO_ERROR_HANDLE, (int64_t)-1);
  return audio_ok((int64_t)audio_heard_now(*s) * AUDIO_BYTES_PER_FRAME);
}

bool audio_channel_set_position(uint32_t stream, int64_t bytes) {
  std::lock_guard<std::mutex> hold(g_audio.lock);
  audio_stream_slot* s = audio_find(stream);
  if (!s) return audio_fail(AUDIO_ERROR_HANDLE, false);
  int64_t frame = bytes / AUDIO_BYTES_PER_FRAME;
  if (bytes < 0 || (s->length >= 0 && frame > s->length) || !audio_seek(*s, frame))
    return audio_fail(AUDIO_ERROR_POSITION, false);
  return audio_ok(true);
}

int64_t audio_channel_get_length(uint32_t stream) {
  std::lock_guard<std::mutex> hold(g_audio.lock);
  audio_stream_slot* s = audio_find(stream);
  if (!s) return audio_fail(AUDIO_ERROR_HANDLE, (int64_t)-1);
  return audio_ok(s->length >= 0 ? s->length * AUDIO_BYTES_PER_FRAME : (int64_t)-1);
}

double audio_channel_bytes_to_seconds(uint32_t stream, int64_t bytes) {
  std::lock_guard<std::mutex> hold(g_audio.lock);
  if (!audio_find(stream)) return audio_fail(AUDIO_ERROR_HANDLE, -1.0);
  return audio_ok((double)(bytes / AUDIO_BYTES_PER_FRAME) / g_audio.rate);
}

int64_t audio_channel_seconds_to_bytes(uint32_t stream, double seconds) {
  std::lock_guard<std::mutex> hold(g_audio.lock);
  if (!audio_find(stream)) return audio_fail(AUDIO_ERROR_HANDLE, (int64_t)-1);
  return audio_ok((int64_t)std::floor(seconds * g_audio.rate) * AUDIO_BYTES_PER_FRAME);
}

uint32_t audio_channel_get_data(uint32_t stream, void* buffer, uint32_t length) {
  int n = audio_fft_size(length);
  std::vector<float> samples(n);
  {
    std::lock_guard<std::mutex> hold(g_audio.lock);
    audio_stream_slot* s = audio_find(stream);
    if (!s) return audio_fail(AUDIO_ERROR_HANDLE, (uint32_t)AUDIO_FAIL);
    if (!n) return audio_fail(AUDIO_ERROR_ILLPARAM, (uint32_t)AUDIO_FAIL);
    int64_t end = (int64_t)audio_heard_now(*s);
    for (int i = 0; i < n; i++) {
      int64_t frame = end - n + i;
      samples[i] = frame < 0 ? 0.0f : s->history[frame & (kHistoryFrames - 1)];
    }
  }
  if (!audio_spectrum(samples, (float*)buffer))
    return audio_fail(AUDIO_ERROR_MEMORY, (uint32_t)AUDIO_FAIL);
  return audio_ok((uint32_t)(n / 2 * sizeof(float)));
}

bool audio_file_levels(const char* path, double slotSeconds, size_t mostSlots,
                       const std::atomic<bool>* stop, std::vector<float>* levels, int* error,
                       double fromSeconds) {
  levels->clear();
  if (!g_audio.open) return *error = AUDIO_ERROR_INIT, false;
  if (!(slotSeconds > 0)) return *error = AUDIO_ERROR_ILLPARAM, false;
  int64_t length;
  mpg123_handle* mh = audio_open_decoder(path, 0, &length, error);
  if (!mh) return false;
  // Slots start at whole frames of their own: slot i at fromSeconds + i *
  // slotSeconds; the frames before the first are skipped.
  double framesPerSlot = slotSeconds * g_audio.rate;
  int64_t skip = std::max<int64_t>(0, std::llround(fromSeconds * g_audio.rate));
  std::vector<float> buffer(4096 * kChannels);
  double sum = 0.0;
  int64_t frame = -skip, count = 0;
  while (levels->size() < mostSlots && !stop->load()) {
    size_t done = 0;
    int result =
        mpg123_read(mh, (unsigned char*)buffer.data(), buffer.size() * sizeof(float), &done);
    size_t frames = done / AUDIO_BYTES_PER_FRAME;
    for (size_t i = 0; i < frames && levels->size() < mostSlots; ++i, ++frame) {
      if (frame < 0) continue;
      if (frame >= (int64_t)((levels->size() + 1) * framesPerSlot)) {
        levels->push_back(count ? (float)std::sqrt(sum / count) : 0.0f);
        sum = 0.0;
        count = 0;
      }
      for (int c = 0; c < kChannels; ++c)
        sum += (double)buffer[i * kChannels + c] * buffer[i * kChannels + c];
      count += kChannels;
    }
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;  // the end, or damage
  }
  if (count && levels->size() < mostSlots) levels->push_back((float)std::sqrt(sum / count));
  mpg123_delete(mh);
  *error = AUDIO_OK;
  return true;
}
