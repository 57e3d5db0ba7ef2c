// The music driver: rows from the play position with their two roundings to
// float, the track cache of getValue, the end of the music, the timer's
// transport, and its fatal messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kestrum1.0/BassSync.h"
#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/Rows.h"
#include "platform/audio.h"
#include "sound_files.h"
#include "sync/device.h"
#include "track_files.h"

using namespace KestrumSpace;

namespace {

const float kBpm = 175.0f;

// Each test runs in <tmp>/bin, so that "../data/" is <tmp>/data.
class MusicDriver : public testing::Test {
 protected:
  static std::string root;
  std::string cwd;
  BassSync* music = nullptr;

  static void SetUpTestSuite() {
    root = soundfile_temp_dir();
    ASSERT_FALSE(root.empty());
    ASSERT_EQ(mkdir((root + "/bin").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root + "/data").c_str(), 0755), 0);
    ASSERT_TRUE(soundfile_make_tone(root + "/data/half.mp3", 0.5));
    ASSERT_TRUE(soundfile_write(root + "/data/text.mp3", "no audio here\n"));
  }
  static void TearDownTestSuite() { soundfile_remove_dir(root); }

  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    cwd = here;
    ASSERT_EQ(chdir((root + "/bin").c_str()), 0);
    Kestrum::getInstance()->m_quit = false;
    music = new BassSync();
  }
  void TearDown() override {
    if (music->m_pTimer) music->close();
    delete music;
    chdir(cwd.c_str());
  }

  // "long.mp3", 61 s, made on first use: only a few tests need it.
  const char* longTrack() {
    if (access((root + "/data/long.mp3").c_str(), R_OK) != 0) {
      EXPECT_TRUE(soundfile_make_tone(root + "/data/long.mp3", 61.0, 44100, 1));
    }
    return "long.mp3";
  }

  void writeData(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(soundfile_write(root + "/data/" + name, bytes));
  }
};

std::string MusicDriver::root;

TEST_F(MusicDriver, InitOpensTheStreamStoppedWithTheRowRate) {
  music->init("half.mp3", kBpm);
  ASSERT_NE(music->m_pTimer, nullptr);
  ASSERT_NE(music->m_pSync, nullptr);
  EXPECT_EQ(music->m_pTimer->m_rowsPerSecond, 175.0 / 60.0 * 8.0);
  EXPECT_STREQ(music->m_pSync->device->path_prefix, "../data/sync");
  EXPECT_EQ(audio_channel_is_active(music->m_pTimer->m_stream), AUDIO_ACTIVE_STOPPED);
  EXPECT_TRUE(music->m_trackCache.empty());
}

// The position in seconds is rounded to float, the row again: at 1.0 s the
// row is 70/3 as a float, not the double nearest to 70/3.
TEST_F(MusicDriver, RowsCarryBothRoundingsToFloat) {
  music->init(longTrack(), kBpm);
  const struct {
    double seconds;
    double row;
  } cases[] = {
      {60.0, 1400.0},
      {0.5, (double)(float)(35.0 / 3.0)},
      {1.0, (double)(float)(70.0 / 3.0)},
      {0.0, 0.0},
  };
  uint32_t stream = music->m_pTimer->m_stream;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    ASSERT_TRUE(
        audio_channel_set_position(stream, audio_channel_seconds_to_bytes(stream, c.seconds)));
    EXPECT_EQ(music->getRow(), c.row);
  }
  audio_channel_set_position(stream, audio_channel_seconds_to_bytes(stream, 1.0));
  EXPECT_NE(music->getRow(), 70.0 / 3.0);
}

// setRow goes through the timer: seconds = row / rate, rounded to float.
TEST_F(MusicDriver, SetRowMovesTheMusic) {
  music->init(longTrack(), kBpm);
  const double rows[] = {1400.0, 35.0 / 3.0, 700.0, 0.0};
  for (double row : rows) {
    SCOPED_TRACE(row);
    music->setRow(row);
    EXPECT_EQ(music->getRow(), (double)(float)row);
  }
  music->m_pTimer->setRow(1400.0f);
  EXPECT_EQ(music->getRow(), 1400.0);
}

// A song of its own tempo, with its first downbeat half a second in: at 120
// beats a minute (16 rows a second) row 0 is at 0.5 s, the music before it
// plays on rows down to -8, and moving the music to a row goes to the
// downbeat plus the row's time. A seek before the music's start lands on
// its start; playing again after the end starts there too.
TEST_F(MusicDriver, AnotherTempoAndDownbeatPlaceTheRows) {
  music->init(longTrack(), Tempo(120.0f, 0.5));
  EXPECT_EQ(16.0, music->m_pTimer->m_rowsPerSecond);
  EXPECT_EQ(-8.0, music->firstRow());
  const struct {
    double seconds;
    double row;
  } cases[] = {
      {0.5, 0.0}, {0.0, -8.0}, {0.25, -4.0}, {1.5, 16.0}, {0.75, 4.0}, {60.5, 960.0},
  };
  uint32_t stream = music->m_pTimer->m_stream;
  auto seconds = [&] {
    return audio_channel_bytes_to_seconds(stream, audio_channel_get_position(stream));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    ASSERT_TRUE(
        audio_channel_set_position(stream, audio_channel_seconds_to_bytes(stream, c.seconds)));
    EXPECT_EQ(c.row, music->getRow());
    EXPECT_EQ(c.row, rowAtMusicSeconds(c.seconds, Tempo(120.0f, 0.5)));
    music->setRow(c.row);
    EXPECT_DOUBLE_EQ(c.seconds, seconds()) << "back to the same time";
  }

  music->pause();
  ASSERT_TRUE(music->seek(-100.0));
  EXPECT_EQ(-8.0, music->getHoldingRow());
  EXPECT_EQ(0.0, seconds());
  ASSERT_TRUE(music->seek(32.0));
  EXPECT_DOUBLE_EQ(2.5, seconds());
  EXPECT_EQ(32.0, music->getHoldingRow());

  // Before the downbeat every track holds its first key.
  writeData("sync_tempo:test.track",
            trackFileBytes({{0, 3.0f, SYNC_LINEAR}, {32, 5.0f, SYNC_HOLD}}));
  EXPECT_EQ(3.0f, music->getValue("tempo:test", music->firstRow()));
  EXPECT_EQ(3.0f, music->getValue("tempo:test", -0.5));
  EXPECT_EQ(4.0f, music->getValue("tempo:test", 16.0));
}

// Without a downbeat the rows are the bare rule's, bit for bit.
TEST_F(MusicDriver, ATempoWithoutDownbeatIsTheBareRule) {
  music->init(longTrack(), Tempo(kBpm));
  EXPECT_EQ(0.0, music->m_pTimer->m_downbeat);
  EXPECT_EQ(0.0, music->firstRow());
  for (double s : {0.0, 0.1, 1.0, 7.3, 59.9}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(rowAtSeconds(s, rowsPerSecond(kBpm)), rowAtMusicSeconds(s, Tempo(kBpm)));
    EXPECT_EQ((double)secondsAtRow(s * 20, rowsPerSecond(kBpm)),
              musicSecondsAtRow(s * 20, Tempo(kBpm)));
  }
}

TEST_F(MusicDriver, TimerPausesAndPlays) {
  music->init("half.mp3", kBpm);
  music->startPlaying();
  EXPECT_TRUE(music->m_pTimer->isPlaying());
  music->m_pTimer->pause();
  EXPECT_FALSE(music->m_pTimer->isPlaying());
  EXPECT_EQ(audio_channel_is_active(music->m_pTimer->m_stream), AUDIO_ACTIVE_PAUSED);
  music->m_pTimer->play();
  EXPECT_TRUE(music->m_pTimer->isPlaying());
}

// Before startPlaying the stream is not playing: getRow reports the end and
// still answers the row. Quitting on it is the frame loop's decision, not
// the driver's.
TEST_F(MusicDriver, GetRowOfAStoppedStreamReportsTheEnd) {
  music->init(longTrack(), kBpm);
  music->setRow(1400.0);
  EXPECT_EQ(music->getRow(), 1400.0);
  EXPECT_TRUE(music->isAtEnd());
  EXPECT_FALSE(Kestrum::getInstance()->m_quit);
}

// Played to its end, the row keeps rising and getRow then reports the end
// with the row of the last frame heard.
TEST_F(MusicDriver, EndOfMusicIsReportedWithTheLastRow) {
  music->init("half.mp3", kBpm);
  music->startPlaying();
  const double endRow = (double)(float)(35.0 / 3.0);
  double previous = 0.0, row = 0.0;
  int between = 0;  // frames drawn while the music played
  for (int frame = 0; !music->isAtEnd() && frame < 1000; frame++) {
    row = music->getRow();
    EXPECT_GE(row, previous);
    if (row > 0.0 && row < endRow) between++;
    previous = row;
    music->update();
    usleep(16667);
  }
  EXPECT_TRUE(music->isAtEnd());
  EXPECT_FALSE(Kestrum::getInstance()->m_quit);
  EXPECT_EQ(row, endRow);
  EXPECT_GT(between, 0);
}

// A player's transport: paused before the start, the music stays still and
// the sought row stands exactly; a row past the end is refused; played to
// its end, the music holds there, and playing again starts from row 0.
TEST_F(MusicDriver, PlayerPausesSeeksAndHoldsAtTheEnd) {
  music->init("half.mp3", kBpm);
  music->pause();
  ASSERT_TRUE(music->seek(5.0));
  music->startPlaying();
  EXPECT_FALSE(music->isPlaying());
  EXPECT_NE(audio_channel_is_active(music->m_pTimer->m_stream), AUDIO_ACTIVE_PLAYING);
  EXPECT_EQ(5.0, music->getHoldingRow());
  EXPECT_FALSE(music->seek(1000.0)) << "past the end of a half-second track";
  EXPECT_EQ(5.0, music->getHoldingRow());
  EXPECT_TRUE(music->seek(-3.0));
  EXPECT_EQ(0.0, music->getHoldingRow());

  music->play();
  EXPECT_TRUE(music->isPlaying());
  const double endRow = (double)(float)(35.0 / 3.0);
  double row = 0.0;
  for (int frame = 0; !music->isAtEnd() && frame < 1000; frame++) {
    row = music->getHoldingRow();
    music->update();
    usleep(16667);
  }
  EXPECT_TRUE(music->isAtEnd());
  EXPECT_FALSE(music->isPlaying());
  EXPECT_EQ(endRow, row);
  EXPECT_EQ(endRow, music->getHoldingRow());
  EXPECT_FALSE(Kestrum::getInstance()->m_quit) << "a player holds, it does not quit";

  music->play();
  EXPECT_FALSE(music->isAtEnd());
  EXPECT_TRUE(music->isPlaying());
  EXPECT_LT(music->getHoldingRow(), endRow);
}

double g_fakeSeconds = 0.0;
double fakeSeconds() { return g_fakeSeconds; }

// Half speed runs the rows on the driver's own clock (a fake one here) at
// half the music's rate, with the music silent: paused, and put at the row
// reached when playback pauses or half speed ends, so that normal speed
// takes up exactly there. Seeks restart the clock; past the end it holds
// at the end as at normal speed.
TEST_F(MusicDriver, HalfSpeedRowsRunAtHalfTheRateAndTheMusicTakesUpWhereTheyStopped) {
  const double perSecond = 175.0 / 60.0 * 8.0;
  music->init("half.mp3", kBpm, true);
  music->m_seconds = fakeSeconds;
  g_fakeSeconds = 64.0;  // steps of whole binary fractions: exact sums
  music->pause();
  ASSERT_TRUE(music->seek(2.0));
  music->startPlaying();
  music->setHalfSpeed(true);
  EXPECT_EQ(2.0, music->getHoldingRow()) << "paused: it waits for play";
  music->play();
  EXPECT_TRUE(music->isPlaying());
  EXPECT_NE(audio_channel_is_active(music->m_pTimer->m_stream), AUDIO_ACTIVE_PLAYING)
      << "the music is silent at half speed";
  g_fakeSeconds += 0.125;
  EXPECT_DOUBLE_EQ(2.0 + 0.0625 * perSecond, music->getHoldingRow());

  // A seek (the editor's loop, the player's keys) restarts the clock there.
  ASSERT_TRUE(music->seek(1.0));
  g_fakeSeconds += 0.25;
  const double reached = 1.0 + 0.125 * perSecond;
  EXPECT_DOUBLE_EQ(reached, music->getHoldingRow());

  // Pausing holds the row and puts the music there.
  music->pause();
  EXPECT_FALSE(music->isPlaying());
  g_fakeSeconds += 5.0;
  EXPECT_DOUBLE_EQ(reached, music->getHoldingRow());
  EXPECT_NEAR(reached, music->getPositionRow(), 1e-3);

  // Half speed off while paused; playing takes up from the held row, with
  // the music's own position as the clock again.
  music->setHalfSpeed(false);
  EXPECT_DOUBLE_EQ(reached, music->getHoldingRow());
  music->play();
  EXPECT_EQ(audio_channel_is_active(music->m_pTimer->m_stream), AUDIO_ACTIVE_PLAYING);
  EXPECT_GE(music->getHoldingRow(), reached - 1e-3);

  // On again while playing, off again while playing: the music goes on
  // from where the half-speed rows came to, not from where it stopped.
  ASSERT_TRUE(music->seek(3.0));
  music->setHalfSpeed(true);
  double from = music->getHoldingRow();
  EXPECT_NE(audio_channel_is_active(music->m_pTimer->m_stream), AUDIO_ACTIVE_PLAYING);
  g_fakeSeconds += 0.125;
  double now = from + 0.0625 * perSecond;
  EXPECT_DOUBLE_EQ(now, music->getHoldingRow());
  music->setHalfSpeed(false);
  EXPECT_EQ(audio_channel_is_active(music->m_pTimer->m_stream), AUDIO_ACTIVE_PLAYING);
  EXPECT_GE(music->getPositionRow(), now - 1e-3) << "not where it was silenced";

  // Past the music's end at half speed: held on its last row, as at normal
  // speed, and playing again starts from row 0.
  music->setHalfSpeed(true);
  g_fakeSeconds += 10.0;
  const double endRow = (double)(float)(35.0 / 3.0);
  EXPECT_EQ(endRow, music->getHoldingRow());
  EXPECT_TRUE(music->isAtEnd());
  EXPECT_FALSE(music->isPlaying());
  EXPECT_FALSE(Kestrum::getInstance()->m_quit);
  music->play();
  EXPECT_FALSE(music->isAtEnd());
  EXPECT_EQ(0.0, music->getHoldingRow());
}

int g_opens = 0;
void* countingOpen(const char* path, const char* mode) {
  g_opens++;
  return sync_default_io.open(path, mode);
}

// One file lookup per distinct name, whatever pointer carries the name.
// At half speed the rows of a song of its own tempo run at half its rate
// from wherever they stand, below 0 too, and pausing puts the music at the
// downbeat plus the reached row's time.
TEST_F(MusicDriver, HalfSpeedAtAnotherTempoPutsTheMusicAtTheRowsTime) {
  music->init(longTrack(), Tempo(120.0f, 0.5), true);
  music->m_seconds = fakeSeconds;
  g_fakeSeconds = 64.0;
  music->pause();
  ASSERT_TRUE(music->seek(-100.0));  // the music's start: row -8
  music->startPlaying();
  music->setHalfSpeed(true);
  music->play();
  g_fakeSeconds += 1.0;
  EXPECT_DOUBLE_EQ(0.0, music->getHoldingRow()) << "8 rows a second, half of 16";
  g_fakeSeconds += 2.0;
  EXPECT_DOUBLE_EQ(16.0, music->getHoldingRow());
  music->pause();
  uint32_t stream = music->m_pTimer->m_stream;
  EXPECT_DOUBLE_EQ(1.5, audio_channel_bytes_to_seconds(stream, audio_channel_get_position(stream)));
  EXPECT_EQ(16.0, music->getPositionRow());
}

TEST_F(MusicDriver, GetValueLooksEachNameUpOnce) {
  writeData("sync_Camera:fov.track",
            trackFileBytes({{0, 0.0f, SYNC_LINEAR}, {3, 1.0f, SYNC_HOLD}}));
  music->init("half.mp3", kBpm);
  sync_io_cb io = sync_default_io;
  io.open = countingOpen;
  sync_set_io_cb(music->m_pSync->device, &io);
  g_opens = 0;

  EXPECT_EQ(music->getValue("Camera:fov", 1.0), (float)(1.0 / 3.0));
  char copy[] = "Camera:fov";
  EXPECT_EQ(music->getValue(copy, 3.0), 1.0f);
  EXPECT_EQ(music->getValue("Camera:fov", 1.5), 0.5f);
  EXPECT_EQ(g_opens, 1);
  EXPECT_EQ(music->m_trackCache.size(), 1u);

  // A missing file reads 0.0 and is not looked for again.
  EXPECT_EQ(music->getValue("nothing", 5.0), 0.0f);
  writeData("sync_nothing.track", trackFileBytes({{0, 7.0f, SYNC_HOLD}}));
  EXPECT_EQ(music->getValue("nothing", 5.0), 0.0f);
  EXPECT_EQ(g_opens, 2);
  EXPECT_EQ(music->m_trackCache.size(), 2u);
}

struct FatalCase {
  const char* label;
  std::string trackFile;
  std::string message;
};

void PrintTo(const FatalCase& c, std::ostream* out) { *out << c.label; }

class MusicDriverFatal : public MusicDriver, public testing::WithParamInterface<FatalCase> {};

// Fatal messages go to standard output, exactly, with status 1.
TEST_P(MusicDriverFatal, PrintsItsMessageAndExitsWithOne) {
  EXPECT_EXIT(
      {
        fflush(stdout);  // gtest's own lines go to the real output
        dup2(STDERR_FILENO, STDOUT_FILENO);
        music->init(GetParam().trackFile, kBpm);
        exit(0);
      },
      testing::ExitedWithCode(1), testing::Eq(GetParam().message));
}

// "../data/" and the name fill the 128-byte path buffer at 127 characters.
const std::string kLongest(119, 'x');
const std::string kTooLong(120, 'x');

INSTANTIATE_TEST_SUITE_P(
    Messages, MusicDriverFatal,
    testing::Values(FatalCase{"missing", "missing.mp3", "Failed to open ../data/missing.mp3\n"},
                    FatalCase{"undecodable", "text.mp3", "Failed to open ../data/text.mp3\n"},
                    FatalCase{"percent", "100%s.mp3", "Failed to open ../data/100%s.mp3\n"},
                    FatalCase{"longest", kLongest, "Failed to open ../data/" + kLongest + "\n"},
                    FatalCase{"tooLong", kTooLong,
                              "Data path too long (more than 127 characters): ../data/" + kTooLong +
                                  "\n"}),
    [](const testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.label); });

}  // namespace
