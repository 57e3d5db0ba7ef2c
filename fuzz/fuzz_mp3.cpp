// fuzz_mp3 - the audio layer opening outside bytes as an MP3 sound track,
// with the pre-scan, then seeking in what it accepted; and its loudness read
// apart from playback.
//
// The bytes live in an in-memory file that the layer opens by its
// /proc/self/fd path, as it opens any sound track by name.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int fd = memfd_create("fuzz_mp3", 0);
  static bool ready = fd >= 0 && audio_init(AUDIO_DEVICE_SILENT, 44100);
  if (!ready) return 0;
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size) return 0;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);

  static std::atomic<bool> stop{false};
  std::vector<float> levels;
  int error;
  audio_file_levels(path, 0.05, 1000, &stop, &levels, &error);

  uint32_t stream = audio_stream_create_file(path, AUDIO_STREAM_PRESCAN);
  if (!stream) return 0;
  int64_t middle = audio_channel_seconds_to_bytes(stream, 0.01);
  audio_channel_set_position(stream, middle);
  audio_channel_get_position(stream);
  audio_stream_free(stream);
  return 0;
}
