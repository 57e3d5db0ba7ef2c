// test_capture_rows.cpp - a captured frame shows the row the running show
// would show at that frame's time: for every frame of a 60 fps capture of the
// whole sound track, capture_row_of_frame equals the music driver's row with
// the music standing at that time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "capture_frames.h"
#include "kestrum1.0/BassSync.h"
#include "platform/audio.h"
#include "sound_files.h"
#include "test3d/test3d.h"
#include "video_out.h"

using namespace KestrumSpace;

namespace {

TEST(CaptureRows, EveryFrameShowsTheDriversRowAtItsTime) {
  const int fps = 60;
  const std::string sound = std::string(SOURCE_DATA) + "/" + SHOW_SOUND_TRACK;
  std::string error;
  double seconds = video_probe_seconds(sound, &error);
  ASSERT_GT(seconds, 0.0) << error;
  long frames = (long)std::ceil(seconds * fps - 1e-6);

  // The driver opens "../data/" + the sound track: a tree of our own.
  std::string root = soundfile_temp_dir();
  ASSERT_NE("", root);
  ASSERT_EQ(0, system(("mkdir '" + root + "/bin' '" + root + "/data' && ln -s '" + sound + "' '" +
                       root + "/data/'")
                          .c_str()));
  char here[4096];
  ASSERT_NE(nullptr, getcwd(here, sizeof here));
  ASSERT_EQ(0, chdir((root + "/bin").c_str()));
  BassSync music;
  music.init(SHOW_SOUND_TRACK, SHOW_BPM);
  uint32_t stream = music.m_pTimer->m_stream;

  // Frame n stands at n / 60 s: a whole number of sample frames when the
  // output rate is a multiple of 60 (44100 and 48000 are).
  int64_t bytesPerSecond = audio_channel_seconds_to_bytes(stream, 1.0);
  ASSERT_EQ(0, bytesPerSecond % fps);
  // Up to the end of the stream as the driver decodes it; ffprobe's length,
  // which sets the capture's frame count, may add the encoder's padding.
  long differing = 0, n = 0;
  for (; n < frames && audio_channel_set_position(stream, n * (bytesPerSecond / fps)); ++n)
    if (music.getPositionRow() != capture_row_of_frame(n, fps) && ++differing <= 5)
      ADD_FAILURE() << "frame " << n << ": driver " << music.getPositionRow() << ", capture "
                    << capture_row_of_frame(n, fps);
  EXPECT_EQ(0, differing) << "of " << n << " frames";
  EXPECT_GT(n, frames - fps) << "the stream ends more than a second before ffprobe says";

  music.close();
  chdir(here);
  soundfile_remove_dir(root);
}

}  // namespace
