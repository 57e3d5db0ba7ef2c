// audio.h - sound output and MP3 streams: the music player under the
// music driver.
//
//     audio_init(AUDIO_DEVICE_DEFAULT, 44100);      // or AUDIO_DEVICE_SILENT
//     uint32_t s = audio_stream_create_file("song.mp3", AUDIO_STREAM_PRESCAN);
//     audio_start();
//     audio_channel_play(s, 0);
//     ... each frame:
//     double t = audio_channel_bytes_to_seconds(s, audio_channel_get_position(s));
//     if (audio_channel_is_active(s) != AUDIO_ACTIVE_PLAYING) ...the end...
//     ...
//     audio_stream_free(s);
//     audio_free();
//
// Decoding is libmpg123's, output SDL2's (PipeWire, PulseAudio or ALSA,
// whichever the system runs). When no output device can be opened, or when
// AUDIO_DEVICE_SILENT is asked for, a silent output takes its place: a thread
// that consumes the streams in real time, so positions advance and streams
// end exactly as they would when heard. Nothing here ever prints.
//
// Positions are byte offsets into the decoded stream, counted as 32-bit
// float stereo at the output rate: AUDIO_BYTES_PER_FRAME bytes per sample
// frame. The playing position is the frame being heard now: the output's
// latency is taken off, and between two device callbacks the position runs
// on the monotonic clock, so it rises smoothly and never steps backwards
// while the stream plays.
//
// Calls that can fail return 0 or false (AUDIO_FAIL or -1 where 0 is a
// valid result) and leave the reason for audio_error_code(). Every call
// comes from one thread; the output runs on threads of its own. Up to 8
// streams play at once, mixed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

enum {
  AUDIO_DEVICE_DEFAULT = -1,  // the system's default output
  AUDIO_DEVICE_SILENT = 0     // no sound, real-time consumption only
};

enum { AUDIO_BYTES_PER_FRAME = 8 };  // stereo, 32-bit float

// audio_stream_create_file flag: scan the whole file when opening it, for an
// exact length and sample-exact seeking.
enum { AUDIO_STREAM_PRESCAN = 0x20000 };

// audio_channel_is_active results.
enum audio_activity {
  AUDIO_ACTIVE_STOPPED = 0,  // not started, or played to its end
  AUDIO_ACTIVE_PLAYING = 1,
  AUDIO_ACTIVE_PAUSED = 3
};

// audio_channel_get_data lengths: AUDIO_DATA_FFTn asks for the magnitude
// spectrum of the last n sample frames heard (channels mixed to mono, Hann
// window), n/2 floats: bin k is frequency k * rate / n, and a full-scale sine
// in the middle of a bin reads about 1.0. The call returns the bytes written,
// n/2 * sizeof(float).
enum : uint32_t {
  AUDIO_DATA_FFT256 = 0x80000000u,
  AUDIO_DATA_FFT512 = 0x80000001u,
  AUDIO_DATA_FFT1024 = 0x80000002u,
  AUDIO_DATA_FFT2048 = 0x80000003u,
  AUDIO_DATA_FFT4096 = 0x80000004u,
  AUDIO_DATA_FFT8192 = 0x80000005u
};

enum { AUDIO_FAIL = 0xFFFFFFFFu };  // audio_channel_get_data failure

enum audio_error {
  AUDIO_OK = 0,
  AUDIO_ERROR_INIT,      // audio_init has not been called
  AUDIO_ERROR_ALREADY,   // audio_init was called already
  AUDIO_ERROR_DEVICE,    // no such device
  AUDIO_ERROR_FILEOPEN,  // the file cannot be opened
  AUDIO_ERROR_FORMAT,    // the file holds no decodable audio
  AUDIO_ERROR_NOCHAN,    // every stream slot is taken
  AUDIO_ERROR_HANDLE,    // not a stream handle
  AUDIO_ERROR_POSITION,  // position outside the stream
  AUDIO_ERROR_ILLPARAM,  // a length code or value not offered
  AUDIO_ERROR_MEMORY
};

// Opens `device` at `frequency` samples per second and starts the output.
bool audio_init(int device, unsigned frequency);
// Starts the output again; true when audio_init has opened it.
bool audio_start();
// Frees every stream and closes the output.
bool audio_free();
// The output feeds itself from its own thread; this only reports whether
// the output is open. Callers may call it once per frame.
bool audio_update(unsigned period);
// Why the last failing call failed (audio_error).
int audio_error_code();

// A stream handle, or 0 when the file cannot be opened or holds no
// decodable MP3 audio. The stream is stopped at its start.
uint32_t audio_stream_create_file(const char* path, uint32_t flags);
bool audio_stream_free(uint32_t stream);

// Plays from the current position, or from the start when `restart` is
// set. A stream that has played to its end stays there unless restarted.
bool audio_channel_play(uint32_t stream, int restart);
bool audio_channel_pause(uint32_t stream);
int audio_channel_is_active(uint32_t stream);  // audio_activity
// Byte position of the frame being heard; -1 on failure.
int64_t audio_channel_get_position(uint32_t stream);
bool audio_channel_set_position(uint32_t stream, int64_t bytes);
// Byte length of the stream: exact when opened with AUDIO_STREAM_PRESCAN,
// the decoder's estimate otherwise; -1 on failure or when not known.
int64_t audio_channel_get_length(uint32_t stream);
// Whole frames, in seconds at the output rate; -1 on failure.
double audio_channel_bytes_to_seconds(uint32_t stream, int64_t bytes);
// Whole frames, rounded down; -1 on failure.
int64_t audio_channel_seconds_to_bytes(uint32_t stream, double seconds);
// Fills `buffer` as `length` (an AUDIO_DATA_FFT* code) says; returns the
// bytes written or AUDIO_FAIL.
uint32_t audio_channel_get_data(uint32_t stream, void* buffer, uint32_t length);

// The loudness of a sound file apart from any playback: the root mean
// square of its samples (both channels) in each slot of `slotSeconds` from
// `fromSeconds` on, at most `mostSlots` of them, into *levels. After
// audio_init; unlike the rest it may run on a thread of its own (so it
// leaves audio_error_code alone), and gives up early when *stop turns true.
// False with *error an audio_error when the file cannot be decoded.
bool audio_file_levels(const char* path, double slotSeconds, size_t mostSlots,
                       const std::atomic<bool>* stop, std::vector<float>* levels, int* error,
                       double fromSeconds = 0.0);
