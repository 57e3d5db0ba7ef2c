// web_audio.cpp - audio.h in the browser, on Web Audio. The page decodes
// every MP3 of the show with decodeAudioData before the program starts
// (Module.showAudio.buffers, by file name) on an AudioContext it has made
// at 44100 Hz (Module.showAudio.context), so that a stream here is one
// decoded buffer played by an AudioBufferSourceNode.
//
// The playing position is the context's clock: currentTime less the moment
// the stream started and the output's latency (what is being heard now),
// never less than the position last reported while it plays. Browsers let
// the context run only after a click: the page resumes it on its start
// button. No spectrum here (audio_channel_get_data fails with
// AUDIO_ERROR_ILLPARAM), no silent output (the page always plays sound).
#include <emscripten.h>

#include "platform/audio.h"

namespace {

int s_error = AUDIO_OK;
bool s_open = false;

bool fail(int error) {
  s_error = error;
  return false;
}

}  // namespace

// Streams live in Module.showAudio.streams[handle - 1]: the buffer, whether
// it plays, the context time its frame 0 would have played at, the frame it
// stands at while stopped, the last position reported.
EM_JS(int, webaudio_create, (const char* path), {
  var audio = Module.showAudio;
  var name = UTF8ToString(path).split('/').pop();
  if (!audio || !audio.buffers[name]) return 0;
  audio.streams = audio.streams || [];
  audio.streams.push(
      {buffer : audio.buffers[name], source : null, origin : 0, frame : 0, last : 0});
  return audio.streams.length;
});

EM_JS(int, webaudio_exists, (int handle), {
  var audio = Module.showAudio;
  return audio && audio.streams && audio.streams[handle - 1] ? 1 : 0;
});

EM_JS(void, webaudio_free, (int handle), {
  var s = Module.showAudio.streams[handle - 1];
  if (s.source) s.source.stop();
  Module.showAudio.streams[handle - 1] = null;
});

// The position helpers the calls below share, installed by audio_init.
EM_JS(void, webaudio_install, (), {
  Module.webAudio = {// The frame being heard now, by the context's clock.
                     clockFrame : function(s){var ctx = Module.showAudio.context;
  var heard = ctx.currentTime - (ctx.outputLatency || 0) - s.origin;
  var frame = Math.min(Math.max(heard * s.buffer.sampleRate, s.last), s.buffer.length);
  s.last = frame;
  return frame;
    },
    // The stream's position; a stream that has played to its end stops there.
    frame: function(s) {
  if (!s.source) return s.frame;
  var frame = Module.webAudio.clockFrame(s);
  if (frame >= s.buffer.length) {
    s.source.stop();
    s.source = null;
    s.frame = s.buffer.length;
  }
  return frame;
    }
}
;
});

EM_JS(double, webaudio_frame, (int handle),
      { return Module.webAudio.frame(Module.showAudio.streams[handle - 1]); });

EM_JS(void, webaudio_stop, (int handle), {
  var s = Module.showAudio.streams[handle - 1];
  if (!s.source) return;
  s.frame = Math.floor(Module.webAudio.clockFrame(s));
  s.source.stop();
  s.source = null;
});

EM_JS(void, webaudio_start, (int handle, double frame), {
  var audio = Module.showAudio, s = audio.streams[handle - 1], ctx = audio.context;
  if (s.source) s.source.stop();
  var source = ctx.createBufferSource();
  source.buffer = s.buffer;
  source.connect(ctx.destination);
  var offset = frame / s.buffer.sampleRate;
  s.origin = ctx.currentTime - offset;
  s.last = frame;
  s.frame = frame;
  source.start(0, offset);
  s.source = source;
});

EM_JS(void, webaudio_place, (int handle, double frame), {
  var s = Module.showAudio.streams[handle - 1];
  s.frame = frame;
  s.last = frame;
});

EM_JS(int, webaudio_playing, (int handle), {
  var s = Module.showAudio.streams[handle - 1];
  Module.webAudio.frame(s);
  return s.source ? 1 : 0;
});

EM_JS(double, webaudio_length, (int handle),
      { return Module.showAudio.streams[handle - 1].buffer.length; });

EM_JS(double, webaudio_rate, (int handle),
      { return Module.showAudio.streams[handle - 1].buffer.sampleRate; });

bool audio_init(int device, unsigned frequency) {
  (void)device;
  (void)frequency;
  if (s_open) return fail(AUDIO_ERROR_ALREADY);
  webaudio_install();
  s_open = true;
  s_error = AUDIO_OK;
  return true;
}

bool audio_start() { return s_open || fail(AUDIO_ERROR_INIT); }

bool audio_free() {
  s_open = false;
  return true;
}

bool audio_update(unsigned period) {
  (void)period;
  return s_open;
}

int audio_error_code() { return s_error; }

uint32_t audio_stream_create_file(const char* path, uint32_t flags) {
  (void)flags;
  if (!s_open) return fail(AUDIO_ERROR_INIT), 0;
  int handle = webaudio_create(path);
  if (!handle) return fail(AUDIO_ERROR_FILEOPEN), 0;
  return (uint32_t)handle;
}

bool audio_stream_free(uint32_t stream) {
  if (!webaudio_exists((int)stream)) return fail(AUDIO_ERROR_HANDLE);
  webaudio_free((int)stream);
  return true;
}

bool audio_channel_play(uint32_t stream, int restart) {
  if (!webaudio_exists((int)stream)) return fail(AUDIO_ERROR_HANDLE);
  double frame = restart ? 0.0 : webaudio_frame((int)stream);
  if (frame >= webaudio_length((int)stream)) return true;  // stays at its end
  if (!webaudio_playing((int)stream) || restart) webaudio_start((int)stream, frame);
  return true;
}

bool audio_channel_pause(uint32_t stream) {
  if (!webaudio_exists((int)stream)) return fail(AUDIO_ERROR_HANDLE);
  webaudio_stop((int)stream);
  return true;
}

int audio_channel_is_active(uint32_t stream) {
  if (!webaudio_exists((int)stream)) return fail(AUDIO_ERROR_HANDLE), AUDIO_ACTIVE_STOPPED;
  if (webaudio_playing((int)stream)) return AUDIO_ACTIVE_PLAYING;
  double frame = webaudio_frame((int)stream);
  return frame > 0 && frame < webaudio_length((int)stream) ? AUDIO_ACTIVE_PAUSED
                                                           : AUDIO_ACTIVE_STOPPED;
}

int64_t audio_channel_get_position(uint32_t stream) {
  if (!webaudio_exists((int)stream)) return fail(AUDIO_ERROR_HANDLE), -1;
  return (int64_t)webaudio_frame((int)stream) * AUDIO_BYTES_PER_FRAME;
}

bool audio_channel_set_position(uint32_t stream, int64_t bytes) {
  if (!webaudio_exists((int)stream)) return fail(AUDIO_ERROR_HANDLE);
  double frame = (double)(bytes / AUDIO_BYTES_PER_FRAME);
  if (bytes < 0 || frame > webaudio_length((int)stream)) return fail(AUDIO_ERROR_POSITION);
  if (webaudio_playing((int)stream))
    webaudio_start((int)stream, frame);
  else
    webaudio_place((int)stream, frame);
  return true;
}

int64_t audio_channel_get_length(uint32_t stream) {
  if (!webaudio_exists((int)stream)) return fail(AUDIO_ERROR_HANDLE), -1;
  return (int64_t)webaudio_length((int)stream) * AUDIO_BYTES_PER_FRAME;
}

double audio_channel_bytes_to_seconds(uint32_t stream, int64_t bytes) {
  if (!webaudio_exists((int)stream)) return fail(AUDIO_ERROR_HANDLE), -1.0;
  return (double)(bytes / AUDIO_BYTES_PER_FRAME) / webaudio_rate((int)stream);
}

int64_t audio_channel_seconds_to_bytes(uint32_t stream, double seconds) {
  if (!webaudio_exists((int)stream)) return fail(AUDIO_ERROR_HANDLE), -1;
  return (int64_t)(seconds * webaudio_rate((int)stream)) * AUDIO_BYTES_PER_FRAME;
}

uint32_t audio_channel_get_data(uint32_t stream, void* buffer, uint32_t length) {
  (void)stream;
  (void)buffer;
  (void)length;
  return fail(AUDIO_ERROR_ILLPARAM), AUDIO_FAIL;
}
