// The sync device: tracks by name, track file paths and the track file reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sync/device.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A fresh directory per test, holding track files written by the test.
class TrackDir : public testing::Test {
 protected:
  // Private to one test and made by SetUp. TearDown removes it with everything in it, so tests
  // need not delete their files.
  std::string dir;
  sync_device* dev = nullptr;

  void SetUp() override {
    char pattern[] = "/tmp/synctest.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // The second part is a file name prefix, not a folder: a track "t" is looked for in dir +
    // "/sync_t.track", which is the name writeTrack builds.
    dev = sync_create_device((dir + "/sync").c_str());
    ASSERT_NE(dev, nullptr);
  }
  void TearDown() override {
    sync_destroy_device(dev);
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  // Has to run before the first sync_get_track for that name, because the device keeps the result
  // of its first try. A failed ASSERT_NE leaves only this helper, not the calling test.
  void writeTrack(const std::string& name, const Bytes& bytes) {
    FILE* f = std::fopen((dir + "/sync_" + name + ".track").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) /* an empty vector's data() may be null */
      std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
};

// The two keys (0, 1.0, linear) and (16, -2.5, hold).
const Bytes twoKeys = {0x02, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0,    0,    0,
                       0,    0x80, 0x3F, 0x01, 0x10, 0, 0, 0, 0, 0, 0x20, 0xC0, 0x00};

// Overwrites only as many leading bytes as are given, so {0x01} turns a count of 2 into 1 and
// leaves the other count bytes alone. `b` is a copy, which keeps twoKeys intact for the other
// cases.
Bytes withCount(Bytes b, std::initializer_list<unsigned char> count) {
  std::copy(count.begin(), count.end(), b.begin());
  return b;
}

struct ReadCase {
  const char* what;
  Bytes bytes;
  std::vector<sync_key> expected;
};

// googletest finds this by name and prints the case's title instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class ReadTrackFile : public TrackDir, public testing::WithParamInterface<ReadCase> {};

// The count is asserted first, so the loop cannot index past the keys that were read. Values are
// compared exactly, since the reader only has to carry the bits over.
TEST_P(ReadTrackFile, KeepsExactlyTheWholeKeys) {
  const ReadCase& c = GetParam();
  writeTrack("t", c.bytes);
  const sync_track* t = sync_get_track(dev, "t");
  ASSERT_EQ(t->key_count, (int)c.expected.size()) << c.what;
  for (size_t i = 0; i < c.expected.size(); ++i) {
    EXPECT_EQ(t->keys[i].row, c.expected[i].row) << c.what << " key " << i;
    EXPECT_EQ(t->keys[i].value, c.expected[i].value) << c.what << " key " << i;
    EXPECT_EQ(t->keys[i].interpolation, c.expected[i].interpolation) << c.what << " key " << i;
  }
}

const sync_key k0{0, 1.0f, SYNC_LINEAR}, k1{16, -2.5f, SYNC_HOLD};

// A file is 8 bytes of count and 9 bytes per key, and the smaller of the announced and the whole
// keys wins. Cut to 8 + 9 + 6 = 23 bytes, twoKeys has 15 bytes of keys, which is one whole key.
// With a huge count the 18 bytes present still give two. Only the low four count bytes matter,
// read as signed, so 0xFFFFFFFE is -2 and gives no keys.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadTrackFile,
    testing::Values(ReadCase{"two keys", twoKeys, {k0, k1}}, ReadCase{"count 0", Bytes(8, 0), {}},
                    ReadCase{"empty file", {}, {}}, ReadCase{"count cut short", {0x02, 0, 0}, {}},
                    ReadCase{"ends inside the second key's value",
                             Bytes(twoKeys.begin(), twoKeys.begin() + 8 + 9 + 6),
                             {k0}},
                    ReadCase{"ends just before the last interpolation byte",
                             Bytes(twoKeys.begin(), twoKeys.end() - 1),
                             {k0}},
                    ReadCase{"count larger than the file",
                             withCount(twoKeys, {0xFF, 0xFF, 0xFF, 0x7F}),
                             {k0, k1}},
                    ReadCase{"negative count", withCount(twoKeys, {0xFE, 0xFF, 0xFF, 0xFF}), {}},
                    ReadCase{"high count bits ignored",
                             withCount(twoKeys, {0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
                             {k0}},
                    ReadCase{"fewer keys announced than held", withCount(twoKeys, {0x01}), {k0}},
                    ReadCase{"interpolation byte is signed",
                             {0x01, 0, 0, 0, 0, 0, 0, 0, 0x05, 0, 0, 0, 0, 0, 0x40, 0x40, 0xFF},
                             {{5, 3.0f, (sync_interpolation)-1}}}));

// A missing file is no error for the caller: the track pointer can be used, and evaluating it
// gives 0 at rows before and after zero.
TEST_F(TrackDir, MissingFileGivesAnEmptyTrack) {
  const sync_track* t = sync_get_track(dev, "absent");
  EXPECT_EQ(t->key_count, 0);
  EXPECT_EQ(t->keys, nullptr);
  EXPECT_EQ(sync_get_val(t, -3.0), 0.0);
  EXPECT_EQ(sync_get_val(t, 100.5), 0.0);
}

// "b" is asked for first and so gets index 0, which shows that the order is that of the requests
// and not of the names. Removing b's file and then creating a's would change both results if
// either file were read again.
TEST_F(TrackDir, FileIsReadOnceAndOrderSetsIndices) {
  writeTrack("b", twoKeys);
  const sync_track* b = sync_get_track(dev, "b");
  const sync_track* a = sync_get_track(dev, "a");
  std::remove((dir + "/sync_b.track").c_str());
  writeTrack("a", twoKeys);

  EXPECT_EQ(sync_get_track(dev, "b"), b);
  EXPECT_EQ(b->key_count, 2);
  EXPECT_EQ(sync_get_track(dev, "a"), a);
  EXPECT_EQ(a->key_count, 0) << "a missing file is not tried again";
  EXPECT_EQ(sync_find_track(&dev->data, "b"), 0);
  EXPECT_EQ(sync_find_track(&dev->data, "a"), 1);
}

// Records what the device asks of its io callbacks.
struct IoLog {
  // Static because the callbacks are plain functions with no object of their own. The log
  // therefore outlives a test, and each test that uses it clears it first.
  static std::vector<std::string> opened;
  static int closes;
  static void* open(const char* path, const char* mode) {
    // Logged before fopen, so an attempt on a missing file counts too. Path and mode are joined by
    // a space, hence the " rb" at the end of the expected strings.
    opened.push_back(std::string(path) + " " + mode);
    return std::fopen(path, mode);
  }
  static size_t read(void* p, size_t size, size_t n, void* h) {
    return std::fread(p, size, n, (FILE*)h);
  }
  static int close(void* h) {
    ++closes;
    return std::fclose((FILE*)h);
  }
};
std::vector<std::string> IoLog::opened;
int IoLog::closes;

TEST_F(TrackDir, PathIsPrefixUnderscoreNameDotTrackThroughTheCallbacks) {
  IoLog::opened.clear();
  IoLog::closes = 0;
  const sync_io_cb io{IoLog::open, IoLog::read, IoLog::close};
  // Installed before the first track is requested; a track already looked up would not reach the
  // callbacks any more.
  sync_set_io_cb(dev, &io);

  writeTrack("Camera:fov.x", twoKeys);
  EXPECT_EQ(sync_get_track(dev, "Camera:fov.x")->key_count, 2);
  sync_get_track(dev, "Camera:fov.x");
  sync_get_track(dev, "gone");

  // Three requests make two opens, as the second one for the camera track is answered from memory.
  // Only one close follows, because the missing file never gave a handle.
  ASSERT_EQ(IoLog::opened.size(), 2u);
  EXPECT_EQ(IoLog::opened[0], dir + "/sync_Camera:fov.x.track rb");
  EXPECT_EQ(IoLog::opened[1], dir + "/sync_gone.track rb");
  EXPECT_EQ(IoLog::closes, 1);
}

TEST_F(TrackDir, PathLongerThan1023CharactersIsNotOpened) {
  IoLog::opened.clear();
  const sync_io_cb io{IoLog::open, IoLog::read, IoLog::close};
  sync_set_io_cb(dev, &io);

  // prefix + "_" + name + ".track" is exactly 1023 characters: still opened.
  std::string prefix = dev->path_prefix;
  // The 1 is the underscore and the 6 is ".track". With a 25-character prefix such as
  // /tmp/synctest.XXXXXX/sync the name gets 1023 - 25 - 7 = 991 characters. A file system usually
  // refuses so long a name, which does not matter here: the log counts the attempt.
  std::string fits(1023 - prefix.size() - 1 - 6, 'n');
  sync_get_track(dev, fits.c_str());
  ASSERT_EQ(IoLog::opened.size(), 1u);

  // One more character makes 1024. The open callback is not reached, yet the track exists under
  // its full name, with no keys.
  const sync_track* t = sync_get_track(dev, (fits + "n").c_str());
  EXPECT_EQ(IoLog::opened.size(), 1u);
  EXPECT_EQ(t->key_count, 0);
  EXPECT_STREQ(t->name, (fits + "n").c_str());
}

}  // namespace
