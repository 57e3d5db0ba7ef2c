// The audio layer on its silent output: opening MP3 files, real-time play,
// the position clock, the end of a stream, pause, seeking, FFT data, and
// that it prints nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "sound_files.h"

namespace {

const int kRate = 44100;

double nowSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

double positionSeconds(uint32_t s) {
  return audio_channel_bytes_to_seconds(s, audio_channel_get_position(s));
}

class AudioLayer : public testing::Test {
 protected:
  static std::string dir;

  static void SetUpTestSuite() {
    dir = soundfile_temp_dir();
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(soundfile_make_tone(dir + "/tone3s.mp3", 3.0));
    ASSERT_TRUE(soundfile_make_tone(dir + "/tone1s.mp3", 1.0));
    ASSERT_TRUE(soundfile_make_tone(dir + "/mono48k.mp3", 2.0, 48000, 1, 440.0));
    ASSERT_TRUE(soundfile_write(dir + "/text.mp3", "this is no MPEG audio at all\n"));
    std::string noise;
    for (int i = 0; i < 5000; i++) noise += (char)(i * 7919 % 251);
    ASSERT_TRUE(soundfile_write(dir + "/noise.mp3", noise));
    ASSERT_TRUE(soundfile_write(dir + "/empty.mp3", ""));
  }
  static void TearDownTestSuite() { soundfile_remove_dir(dir); }

  void SetUp() override { ASSERT_TRUE(audio_init(AUDIO_DEVICE_SILENT, kRate)); }
  void TearDown() override { audio_free(); }

  uint32_t open(const char* name) {
    return audio_stream_create_file((dir + "/" + name).c_str(), AUDIO_STREAM_PRESCAN);
  }
};

std::string AudioLayer::dir;

TEST_F(AudioLayer, RefusesFilesWithoutDecodableAudio) {
  const struct {
    const char* name;
    int error;
  } cases[] = {
      {"missing.mp3", AUDIO_ERROR_FILEOPEN},
      {"text.mp3", AUDIO_ERROR_FORMAT},
      {"noise.mp3", AUDIO_ERROR_FORMAT},
      {"empty.mp3", AUDIO_ERROR_FORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(open(c.name), 0u);
    EXPECT_EQ(audio_error_code(), c.error);
  }
}

// 384 bytes whose info frame announces 4294966789 MPEG frames: refused at
// once (the test's time limit catches minutes spent on it).
TEST_F(AudioLayer, RefusesAnInfoFrameAnnouncingMoreFramesThanTheFileHolds) {
  EXPECT_EQ(audio_stream_create_file(KESTRUM_AUDIO_TEST_DATA "/lying-info-frame.mp3",
                                     AUDIO_STREAM_PRESCAN),
            0u);
  EXPECT_EQ(audio_error_code(), AUDIO_ERROR_FORMAT);
}

// A sine of amplitude 0.5 has a root mean square of 0.5 / sqrt(2) in every
// slot; the slots start at the time asked for and end with the sound, or at
// the most asked for.
TEST_F(AudioLayer, LevelsOfAFileApartFromPlayback) {
  std::atomic<bool> stop{false};
  std::vector<float> levels;
  int error = -1;
  std::string tone = dir + "/tone3s.mp3";
  ASSERT_TRUE(audio_file_levels(tone.c_str(), 0.5, 1000, &stop, &levels, &error));
  EXPECT_EQ(AUDIO_OK, error);
  ASSERT_EQ(6u, levels.size());
  for (size_t i = 1; i + 1 < levels.size(); ++i)
    EXPECT_NEAR(0.5 / std::sqrt(2.0), levels[i], 0.02) << i;
  ASSERT_TRUE(audio_file_levels(tone.c_str(), 0.5, 2, &stop, &levels, &error));
  EXPECT_EQ(2u, levels.size());
  // From a time on (a song's first downbeat): the slots start there.
  ASSERT_TRUE(audio_file_levels(tone.c_str(), 0.5, 1000, &stop, &levels, &error, 1.0));
  ASSERT_EQ(4u, levels.size());
  EXPECT_NEAR(0.5 / std::sqrt(2.0), levels[0], 0.02);
  ASSERT_TRUE(audio_file_levels(tone.c_str(), 0.5, 1000, &stop, &levels, &error, 2.75));
  EXPECT_EQ(1u, levels.size());
  stop = true;
  ASSERT_TRUE(audio_file_levels(tone.c_str(), 0.5, 1000, &stop, &levels, &error));
  EXPECT_TRUE(levels.empty());
  stop = false;
  EXPECT_FALSE(audio_file_levels((dir + "/text.mp3").c_str(), 0.5, 1000, &stop, &levels, &error));
  EXPECT_EQ(AUDIO_ERROR_FORMAT, error);
  EXPECT_FALSE(
      audio_file_levels((dir + "/missing.mp3").c_str(), 0.5, 1000, &stop, &levels, &error));
  EXPECT_EQ(AUDIO_ERROR_FILEOPEN, error);
}

TEST_F(AudioLayer, PrescanGivesTheExactLength) {
  uint32_t s = open("tone3s.mp3");
  ASSERT_NE(s, 0u);
  int64_t end = audio_channel_seconds_to_bytes(s, 3.0);
  EXPECT_EQ(end, 3 * kRate * AUDIO_BYTES_PER_FRAME);
  EXPECT_EQ(audio_channel_get_length(s), end);
  EXPECT_TRUE(audio_channel_set_position(s, end));
  EXPECT_EQ(audio_channel_get_position(s), end);
  EXPECT_FALSE(audio_channel_set_position(s, end + AUDIO_BYTES_PER_FRAME));
  EXPECT_EQ(audio_error_code(), AUDIO_ERROR_POSITION);
}

TEST_F(AudioLayer, ResamplesOtherRatesToTheOutputRate) {
  uint32_t s = open("mono48k.mp3");
  ASSERT_NE(s, 0u);
  int64_t twoSeconds = audio_channel_seconds_to_bytes(s, 2.0);
  EXPECT_TRUE(audio_channel_set_position(s, twoSeconds - 4 * AUDIO_BYTES_PER_FRAME));
  EXPECT_FALSE(audio_channel_set_position(s, twoSeconds + 4 * AUDIO_BYTES_PER_FRAME));
}

TEST_F(AudioLayer, ConvertsBetweenBytesAndSeconds) {
  uint32_t s = open("tone1s.mp3");
  ASSERT_NE(s, 0u);
  EXPECT_EQ(audio_channel_seconds_to_bytes(s, 60.0), 60LL * kRate * AUDIO_BYTES_PER_FRAME);
  EXPECT_EQ(audio_channel_bytes_to_seconds(s, 60LL * kRate * AUDIO_BYTES_PER_FRAME), 60.0);
  EXPECT_EQ(audio_channel_bytes_to_seconds(s, kRate / 2 * AUDIO_BYTES_PER_FRAME), 0.5);
  // Whole frames, rounded down.
  EXPECT_EQ(audio_channel_seconds_to_bytes(s, 1.5 / kRate), 1 * AUDIO_BYTES_PER_FRAME);
}

// Plays the 1 s stream `s` to its end: the position follows the clock,
// never steps back, and the stream stops once its end is heard.
void expectRealTimePlayToTheEnd(uint32_t s) {
  EXPECT_EQ(audio_channel_is_active(s), AUDIO_ACTIVE_STOPPED);
  ASSERT_TRUE(audio_start());
  ASSERT_TRUE(audio_channel_play(s, 0));
  double start = nowSeconds();
  double previous = 0.0, atHalf = -1.0;
  int backwards = 0;
  while (audio_channel_is_active(s) == AUDIO_ACTIVE_PLAYING && nowSeconds() - start < 5.0) {
    double position = positionSeconds(s);
    if (position < previous) backwards++;
    if (atHalf < 0 && nowSeconds() - start >= 0.5) atHalf = position;
    previous = position;
    usleep(1000);
  }
  double elapsed = nowSeconds() - start;
  EXPECT_EQ(backwards, 0);
  EXPECT_EQ(audio_channel_is_active(s), AUDIO_ACTIVE_STOPPED);
  EXPECT_EQ(positionSeconds(s), 1.0);  // the end, exactly
  // One output buffer of latency, plus scheduling slack.
  EXPECT_GE(elapsed, 1.0);
  EXPECT_LT(elapsed, 1.5);
  EXPECT_NEAR(atHalf, 0.5, 0.1);
}

TEST_F(AudioLayer, SilentOutputPlaysInRealTimeToTheEnd) {
  uint32_t s = open("tone1s.mp3");
  ASSERT_NE(s, 0u);
  expectRealTimePlayToTheEnd(s);
}

// The device path: SDL's callback, here driven by SDL's own dummy driver,
// which calls back on a timer with some jitter.
class AudioLayerSdlDummy : public AudioLayer {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(audio_init(AUDIO_DEVICE_DEFAULT, kRate));
  }
  void TearDown() override {
    audio_free();
    unsetenv("SDL_AUDIODRIVER");
  }
};

TEST_F(AudioLayerSdlDummy, DeviceOutputPlaysInRealTimeToTheEnd) {
  uint32_t s = open("tone1s.mp3");
  ASSERT_NE(s, 0u);
  expectRealTimePlayToTheEnd(s);
}

// Waits, at most `timeout` seconds, for `s` to stop playing.
void waitWhilePlaying(uint32_t s, double timeout) {
  double start = nowSeconds();
  while (audio_channel_is_active(s) == AUDIO_ACTIVE_PLAYING && nowSeconds() - start < timeout)
    usleep(1000);
}

// Sleeps were measured: a loaded machine may oversleep, never undersleep.
// A restarted clock waits for the output's next buffer (23 ms) and its
// latency (23 ms) before it moves.
const double kClockStart = 0.05;

TEST_F(AudioLayer, PauseHoldsThePositionAndPlayContinuesFromIt) {
  uint32_t s = open("tone3s.mp3");
  ASSERT_NE(s, 0u);
  ASSERT_TRUE(audio_channel_play(s, 0));
  usleep(300000);
  ASSERT_TRUE(audio_channel_pause(s));
  EXPECT_EQ(audio_channel_is_active(s), AUDIO_ACTIVE_PAUSED);
  double held = positionSeconds(s);
  EXPECT_GT(held, 0.0);
  usleep(200000);
  EXPECT_EQ(positionSeconds(s), held);

  double resumed = nowSeconds();
  ASSERT_TRUE(audio_channel_play(s, 0));
  EXPECT_EQ(audio_channel_is_active(s), AUDIO_ACTIVE_PLAYING);
  usleep(200000);
  double later = positionSeconds(s);
  EXPECT_GT(later, held + 0.2 - kClockStart);
  EXPECT_LE(later, held + (nowSeconds() - resumed));
}

TEST_F(AudioLayer, SetPositionMovesAPlayingStream) {
  uint32_t s = open("tone3s.mp3");
  ASSERT_NE(s, 0u);
  ASSERT_TRUE(audio_channel_play(s, 0));
  usleep(100000);
  double moved = nowSeconds();
  ASSERT_TRUE(audio_channel_set_position(s, audio_channel_seconds_to_bytes(s, 2.5)));
  EXPECT_EQ(positionSeconds(s), 2.5);
  usleep(200000);
  double later = positionSeconds(s);
  EXPECT_GT(later, 2.5 + 0.2 - kClockStart);
  EXPECT_LE(later, 2.5 + (nowSeconds() - moved));

  // Played to its end it stops; a restart plays it from the start again.
  waitWhilePlaying(s, 2.0);
  EXPECT_EQ(audio_channel_is_active(s), AUDIO_ACTIVE_STOPPED);
  EXPECT_EQ(positionSeconds(s), 3.0);
  ASSERT_TRUE(audio_channel_play(s, 1));
  EXPECT_EQ(audio_channel_is_active(s), AUDIO_ACTIVE_PLAYING);
  EXPECT_EQ(positionSeconds(s), 0.0);
}

TEST_F(AudioLayer, FftFindsTheTone) {
  uint32_t s = open("tone3s.mp3");  // 1000 Hz, peak 0.5
  ASSERT_NE(s, 0u);
  ASSERT_TRUE(audio_channel_play(s, 0));
  usleep(400000);
  std::vector<float> bins(512);
  ASSERT_EQ(audio_channel_get_data(s, bins.data(), AUDIO_DATA_FFT1024), 512 * sizeof(float));
  int peak = (int)(std::max_element(bins.begin(), bins.end()) - bins.begin());
  EXPECT_EQ(peak, (int)std::lround(1000.0 * 1024 / kRate));
  // 1000 Hz falls between bins: the Hann window loses up to 15% there.
  EXPECT_NEAR(bins[peak], 0.5, 0.1);
  EXPECT_LT(bins[200], 0.01f);

  EXPECT_EQ(audio_channel_get_data(s, bins.data(), 1024), (uint32_t)AUDIO_FAIL);
  EXPECT_EQ(audio_error_code(), AUDIO_ERROR_ILLPARAM);
}

TEST_F(AudioLayer, RefusesUnknownHandlesAndSecondInit) {
  uint32_t s = open("tone1s.mp3");
  ASSERT_NE(s, 0u);
  ASSERT_TRUE(audio_stream_free(s));
  EXPECT_FALSE(audio_channel_play(s, 0));
  EXPECT_EQ(audio_error_code(), AUDIO_ERROR_HANDLE);
  EXPECT_EQ(audio_channel_get_position(s), -1);
  EXPECT_EQ(audio_channel_get_length(s), -1);
  uint32_t again = open("tone1s.mp3");  // the same slot, a new handle
  EXPECT_NE(again, s);
  EXPECT_FALSE(audio_channel_play(s, 0));
  EXPECT_FALSE(audio_init(AUDIO_DEVICE_SILENT, kRate));
  EXPECT_EQ(audio_error_code(), AUDIO_ERROR_ALREADY);
}

TEST(AudioLayerOutput, NeedsInitFirst) {
  EXPECT_EQ(audio_stream_create_file("/dev/null", 0), 0u);
  EXPECT_EQ(audio_error_code(), AUDIO_ERROR_INIT);
  EXPECT_FALSE(audio_start());
}

// Whatever output the system has (none here), opening, playing and closing
// it writes nothing to standard output or standard error, also when the
// home folder cannot take the sound server client's settings.
class AudioLayerQuiet : public testing::TestWithParam<const char*> {};

TEST_P(AudioLayerQuiet, DefaultOutputPrintsNothing) {
  std::string dir = soundfile_temp_dir();
  ASSERT_TRUE(soundfile_make_tone(dir + "/short.mp3", 0.2));
  EXPECT_EXIT(
      {
        fflush(stdout);  // gtest's own lines go to the real output
        dup2(STDERR_FILENO, STDOUT_FILENO);
        if (*GetParam()) {
          setenv("HOME", GetParam(), 1);
          unsetenv("XDG_CONFIG_HOME");
          unsetenv("XDG_RUNTIME_DIR");
        }
        audio_init(AUDIO_DEVICE_DEFAULT, kRate);
        uint32_t s = audio_stream_create_file((dir + "/short.mp3").c_str(), 0);
        audio_start();
        audio_channel_play(s, 0);
        while (audio_channel_is_active(s) == AUDIO_ACTIVE_PLAYING) usleep(10000);
        audio_free();
        exit(s ? 0 : 2);
      },
      testing::ExitedWithCode(0), testing::Eq(""));
  soundfile_remove_dir(dir);
}

// "" keeps the environment as it is; /proc/self takes no folders, even from root.
INSTANTIATE_TEST_SUITE_P(Homes, AudioLayerQuiet, testing::Values("", "/proc/self"));

TEST(AudioLayerOutput, StandardErrorWorksAfterOpeningTheOutput) {
  EXPECT_EXIT(
      {
        audio_init(AUDIO_DEVICE_DEFAULT, kRate);
        fprintf(stderr, "still heard\n");
        exit(0);
      },
      testing::ExitedWithCode(0), testing::Eq("still heard\n"));
}

}  // namespace
