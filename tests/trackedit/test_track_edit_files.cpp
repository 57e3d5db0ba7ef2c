// The track editor's files: save then load gives the same keys and bytes,
// the text compiles to the same track file, links are followed, pipes
// written through, directories refused, and the recovery file round trip.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "trackedit/track_edit_files.h"

namespace fs = std::filesystem;

namespace {

// Returns the file's bytes, or an empty string when it cannot be opened. On a FIFO it blocks until
// a writer opens the other end and reads until that end is closed.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Gives each test its own temporary tree, removed afterwards, so tests may leave files, links and
// folders of any kind behind.
class Files : public testing::Test {
 protected:
  Files() {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char dir[] = "/tmp/trackedit-XXXXXX";
    root = mkdtemp(dir);
    // In order: the prefix that "_NAME.track" is added to, the folder of the texts, and the
    // recovery file. Only data/ is created here; the saver has to make saved/ itself.
    at = {root + "/data/sync", root + "/saved", root + "/data/.recovery"};
    fs::create_directory(root + "/data");
  }
  ~Files() override { fs::remove_all(root); }
  std::string root;
  TrackEditPlaces at;
  // Covers all four kinds, a negative value, neighbouring rows, and values such as 0.1 and 3.0e-7
  // that come back bit for bit only if the text is written with enough digits.
  const TrackEditKeys keys = {{0, 1.0f, SYNC_LINEAR},
                              {16, -2.5f, SYNC_HOLD},
                              {17, 0.1f, SYNC_SMOOTHSTEP},
                              {900, 3.0e-7f, SYNC_EASE_IN}};
};

// A new file gets what the umask leaves of 0666; a replaced one keeps its
// permissions.
TEST_F(Files, SaveThenLoadGivesTheSameKeysAndBytes) {
  // The umask belongs to the whole process, so it is put back right after the save. 0666 without
  // the bits of 027 leaves the 0640 expected below.
  mode_t umaskBefore = umask(027);
  ASSERT_EQ("", trackedit_save(at, "Camera:fov", keys));
  umask(umaskBefore);
  std::string path = root + "/data/sync_Camera:fov.track";
  EXPECT_EQ(fs::perms(0640), fs::status(path).permissions());
  std::string bytes = slurp(path);
  // An 8-byte count and 9 bytes per key: 44 bytes for the four keys.
  EXPECT_EQ(8u + 9u * keys.size(), bytes.size());
  TrackEditKeys loaded;
  ASSERT_EQ("", trackedit_load(at, "Camera:fov", &loaded));
  EXPECT_TRUE(trackedit_same_keys(keys, loaded));
  // An unusual mode, different from the 0640 the file was created with, so finding it after the
  // second save shows that the permissions were carried over to the replacement.
  fs::permissions(path, fs::perms(0604));
  ASSERT_EQ("", trackedit_save(at, "Camera:fov", loaded));
  EXPECT_EQ(bytes, slurp(path));
  EXPECT_EQ(fs::perms(0604), fs::status(path).permissions());
  EXPECT_EQ(trackedit_key_text("Camera:fov", keys), slurp(root + "/saved/Camera:fov.txt"));
}

// The text is written first: when it cannot be, the track file stays as it
// was, so that the file never holds keys the editor does not count as saved.
TEST_F(Files, ATextThatCannotBeWrittenLeavesTheTrackFileAsItWas) {
  // One key instead of four, so the file's bytes would visibly change if the failing save below
  // reached it.
  const TrackEditKeys earlier = {keys[0]};
  ASSERT_EQ("", trackedit_save(at, "strobo", earlier));
  std::string file = root + "/data/sync_strobo.track", text = root + "/saved/strobo.txt";
  std::string before = slurp(file);
  fs::remove(text);
  fs::create_directory(text);  // a folder in the text's place
  std::string fault = trackedit_save(at, "strobo", keys);
  EXPECT_NE(std::string::npos, fault.find("cannot write " + text + ": Is a directory")) << fault;
  EXPECT_EQ(before, slurp(file));
  // The same failure for a track that has no file yet: none may appear.
  fs::create_directory(root + "/saved/new.txt");
  EXPECT_NE("", trackedit_save(at, "new", keys));
  EXPECT_FALSE(fs::exists(root + "/data/sync_new.track"));
}

// The separate compiler has to arrive at the same bytes from the text alone, which ties the text's
// number format to the binary file. The paths are quoted for the shell.
TEST_F(Files, TheSavedTextCompilesToTheSameTrackFile) {
  ASSERT_EQ("", trackedit_save(at, "spiral:freq", keys));
  std::string out = root + "/compiled.track";
  std::string command =
      std::string(SYNCTRACK_PATH) + " compile '" + root + "/saved/spiral:freq.txt' '" + out + "'";
  ASSERT_EQ(0, std::system(command.c_str()));
  EXPECT_EQ(slurp(root + "/data/sync_spiral:freq.track"), slurp(out));
}

TEST_F(Files, AMissingFileHoldsNoKeysAndABrokenOneIsAFault) {
  // Starts filled, so an empty result proves that loading clears what the caller passed in.
  TrackEditKeys loaded = keys;
  EXPECT_EQ("", trackedit_load(at, "nothing", &loaded));
  EXPECT_TRUE(loaded.empty());
  // Twelve bytes hold the 8-byte count and only part of one key.
  std::ofstream(root + "/data/sync_short.track", std::ios::binary) << std::string(12, '\1');
  EXPECT_NE("", trackedit_load(at, "short", &loaded));
  EXPECT_TRUE(loaded.empty());
}

TEST_F(Files, ALinkIsFollowedAndItsTargetReplaced) {
  fs::create_directory(root + "/elsewhere");
  std::ofstream(root + "/elsewhere/real.track") << "old";
  // The target is relative to the link's own folder, data/, not to the directory the test runs in.
  // The saver has to resolve it the same way.
  fs::create_symlink("../elsewhere/real.track", root + "/data/sync_linked.track");
  ASSERT_EQ("", trackedit_save(at, "linked", keys));
  EXPECT_TRUE(fs::is_symlink(root + "/data/sync_linked.track"));
  EXPECT_EQ(8u + 9u * keys.size(), slurp(root + "/elsewhere/real.track").size());
}

TEST_F(Files, AFileThatIsNotRegularIsWrittenThrough) {
  std::string fifo = root + "/data/sync_piped.track";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
  std::string received;
  // The reader needs its own thread: opening a FIFO for writing normally waits for a reader, so on
  // one thread the two ends would block each other.
  std::thread reader([&] { received = slurp(fifo); });
  at.textFolder = "";
  EXPECT_EQ("", trackedit_save(at, "piped", keys));
  // `received` belongs to the reader until the join; reading it earlier would be a data race.
  reader.join();
  EXPECT_EQ(8u + 9u * keys.size(), received.size());
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(Files, ADirectoryIsAnErrorAndNothingIsLeftBehind) {
  fs::create_directory(root + "/data/sync_dir.track");
  std::string fault = trackedit_save(at, "dir", keys);
  EXPECT_NE(std::string::npos,
            fault.find("cannot write " + root + "/data/sync_dir.track: Is a directory"))
      << fault;
  int entries = 0;
  // The directory made above is the single entry expected; a temporary file left by the failed
  // save would make it two.
  for (auto& e : fs::directory_iterator(root + "/data")) entries += (bool)e.exists();
  EXPECT_EQ(1, entries);
}

TEST_F(Files, RecoveryFileRoundTrip) {
  // Includes a track without keys, which must survive as a name with an empty list, and a name
  // that starts with a digit as the key lines do.
  TrackEditNamedKeys tracks = {{"Camera:fov", keys}, {"strobo", {}}, {"3dscale", {keys[1]}}};
  ASSERT_EQ("", trackedit_write_recovery(at.recoveryPath, tracks));
  TrackEditRecovery read;
  ASSERT_EQ("", trackedit_read_recovery(at.recoveryPath, &read));
  ASSERT_EQ(3u, read.tracks.size());
  EXPECT_TRUE(read.skipped.empty());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(tracks[i].first, read.tracks[i].first);
    EXPECT_TRUE(trackedit_same_keys(tracks[i].second, read.tracks[i].second)) << tracks[i].first;
  }
  // No recovery file is the normal case and no fault; the result is also emptied of the three
  // tracks read before.
  fs::remove(at.recoveryPath);
  EXPECT_EQ("", trackedit_read_recovery(at.recoveryPath, &read));
  EXPECT_TRUE(read.tracks.empty());
}

// A damaged recovery file gives up only its damaged parts, each named with
// the reason: the tracks that read whole are kept.
struct DamagedCase {
  const char* what;
  std::string text;
  const char* kept;     // names of the tracks taken, space-separated
  const char* skipped;  // the skipped lines, joined by " | "
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.what; }

class DamagedRecovery : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedRecovery, KeepsTheGoodTracksAndSaysWhatWasSkipped) {
  const DamagedCase& c = GetParam();
  TrackEditRecovery found;
  // Parses text directly and returns no overall fault: what could not be used is reported in
  // `skipped`, beside the tracks that were kept.
  trackedit_parse_recovery(c.text, &found);
  std::string kept, skipped;
  for (const auto& track : found.tracks) kept += (kept.empty() ? "" : " ") + track.first;
  for (const std::string& line : found.skipped) skipped += (skipped.empty() ? "" : " | ") + line;
  EXPECT_EQ(c.kept, kept);
  EXPECT_EQ(c.skipped, skipped);
}

// In a skipped line the number counts from the line after the track's name: "x: 2:" is the second
// line of track x, although it is the fifth of the whole text.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRecovery,
    testing::Values(
        DamagedCase{"whole", "# x\ntrack a\n0 1 hold\ntrack b\n", "a b", ""},
        DamagedCase{"one bad track among good ones",
                    "track a\n0 1 hold\ntrack x\n5 1 hold\n3 1 hold\ntrack b\n4 2 linear\n", "a b",
                    "x: 2: row 3 does not come after row 5"},
        DamagedCase{"CR LF line ends", "# x\r\ntrack a\r\n0 1 hold\r\n8 2 linear\r\n", "a", ""},
        DamagedCase{"a name line ending in CR CR LF", "track b\r\r\n0 1 hold\r\n", "b", ""},
        DamagedCase{"a NUL in a name", std::string("track a\n0 0 hold\ntrack Cam\0era\n", 29), "a",
                    "a track name holding a NUL byte"},
        DamagedCase{"a track twice", "track a\n0 1 hold\ntrack a\n0 2 hold\n", "a",
                    "a: given twice; the first is kept"},
        DamagedCase{"text before the first track", "junk\ntrack a\n", "a",
                    "(before the first track): lines of no track"}));

// The music's section table: names and rows; a line that is not one fails
// the table with its number.
TEST(Sections, ReadsTheTableAndNamesAWrongLine) {
  TrackEditSections s;
  // Comment lines and blank lines are passed over, and fields after the third are ignored, as in
  // the intro line.
  EXPECT_EQ("", trackedit_parse_sections("# name first rows\n\nintro 0 512 0 16 what\n"
                                         "drop1 1024 1024\n",
                                         &s));
  ASSERT_EQ(2u, s.size());
  EXPECT_EQ("drop1", s[1].name);
  EXPECT_EQ(1024, s[1].firstRow);
  EXPECT_EQ(1024, s[1].rows);
  // The last of these has valid numbers, but 2147483000 + 1000 lies beyond the largest int32_t,
  // 2147483647. The first one runs while `s` still holds two sections, so it also shows that a
  // fault empties the table.
  for (const char* wrong :
       {"intro 0\n", "intro -1 5\n", "intro 0 0\n", "intro x 5\n", "intro 2147483000 1000\n"}) {
    EXPECT_EQ("line 1: not NAME FIRST_ROW ROWS", trackedit_parse_sections(wrong, &s)) << wrong;
    EXPECT_TRUE(s.empty());
  }
  EXPECT_NE(std::string::npos,
            trackedit_read_sections("/nonexistent/sections.txt", &s).find("No such file"));
}

TEST_F(Files, ADamagedRecoveryFileIsKeptAsideUnderAFreeName) {
  std::ofstream(at.recoveryPath) << "track x\n5 1 hold\n3 1 hold\n";
  // Occupies the first name that would be tried, so the file must move on to "-2" and leave the
  // older one's content alone.
  std::ofstream(at.recoveryPath + ".damaged") << "older";
  std::string keptAs;
  ASSERT_EQ("", trackedit_keep_damaged_recovery(at.recoveryPath, &keptAs));
  EXPECT_EQ(at.recoveryPath + ".damaged-2", keptAs);
  EXPECT_FALSE(fs::exists(at.recoveryPath));
  EXPECT_EQ("older", slurp(at.recoveryPath + ".damaged"));
  EXPECT_EQ("track x\n5 1 hold\n3 1 hold\n", slurp(keptAs));
}

TEST_F(Files, ARecoveryFileTooLargeIsNeitherReadNorWritten) {
  {
    // The stream lives in its own block so that it is flushed and closed before the file is read.
    std::ofstream big(at.recoveryPath);
    big << "track a\n";
    // The filler is made of comment lines, so apart from its size the file would be a valid one
    // holding track a.
    std::string line(1 << 20, '#');
    line += "\n";
    for (size_t written = 0; written <= kTrackEditRecoveryMost; written += line.size()) big << line;
  }
  TrackEditRecovery read;
  std::string fault = trackedit_read_recovery(at.recoveryPath, &read);
  EXPECT_NE(std::string::npos, fault.find("larger than the 16.0 MB a recovery file may hold"))
      << fault;
  EXPECT_TRUE(read.tracks.empty());

  TrackEditKeys many;
  // Even the shortest key line, "0 1 hold" and its line end, takes 9 bytes, so three million keys
  // need at least 27 MB of text, well over the limit. The write must be refused without leaving a
  // file.
  for (int32_t row = 0; row < 3000000; ++row) many.push_back({row, 1.0f, SYNC_HOLD});
  fault = trackedit_write_recovery(at.recoveryPath + "2", {{"a", many}});
  EXPECT_NE(std::string::npos, fault.find("a recovery file may hold: save them")) << fault;
  EXPECT_FALSE(fs::exists(at.recoveryPath + "2"));
}

// The recovery file is the editor's own: written, read and removed only as
// a regular file at its path. Each case prepares the data folder with shell
// commands and checks it afterwards.
struct RecoveryCase {
  const char* what;
  const char* setup;  // run in the data folder
  const char* fault;  // what writing and reading say; "" when both work
  const char* check;  // a shell test run there after writing and removing
};

void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.what; }

// Files already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RecoveryPlace : public Files, public testing::WithParamInterface<RecoveryCase> {
 protected:
  // The braces put all the commands behind the cd: if it fails, none of them runs in some other
  // directory. Returns 0 when the last command succeeds.
  int sh(const std::string& commands) {
    return std::system(("cd '" + root + "/data' && { " + commands + "; }").c_str());
  }
};

TEST_P(RecoveryPlace, OnlyARegularFileIsTheEditorsOwn) {
  const RecoveryCase& c = GetParam();
  // Lies beside data/, not in it, so link targets do not show up in the listing checked below.
  fs::create_directory(root + "/elsewhere");
  ASSERT_EQ(0, sh(c.setup));
  TrackEditNamedKeys tracks = {{"strobo", keys}};
  TrackEditRecovery read;
  std::string wrote = trackedit_write_recovery(at.recoveryPath, tracks);
  std::string readBack = trackedit_read_recovery(at.recoveryPath, &read);
  // A place that is refused must be refused by both writing and reading, each naming the path and
  // the same reason.
  if (*c.fault) {
    EXPECT_NE(std::string::npos, wrote.find(at.recoveryPath + ": " + c.fault)) << wrote;
    EXPECT_NE(std::string::npos, readBack.find(at.recoveryPath + ": " + c.fault)) << readBack;
  } else {
    EXPECT_EQ("", wrote);
    EXPECT_EQ("", readBack);
    EXPECT_EQ(1u, read.tracks.size());
  }
  // After the case's own check, the listing must show nothing but the recovery file, so a
  // temporary file left by either outcome fails here. It has to run before the removal below.
  EXPECT_EQ(0, sh(std::string(c.check) + " && test -z \"$(ls -A . | grep -v '^.recovery$')\""))
      << c.check;
  trackedit_remove_recovery(at.recoveryPath);
  // Removing must leave anything that is not the editor's own in place. `test -e` follows links
  // and is false for a dangling one, hence the extra `test -L`.
  EXPECT_EQ(0, sh(*c.fault ? "test -e .recovery || test -L .recovery" : "! test -e .recovery"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryPlace,
    testing::Values(
        RecoveryCase{"a regular file is replaced and keeps its permissions",
                     "echo old >.recovery && chmod 600 .recovery", "",
                     "test $(stat -c %a .recovery) = 600 && grep -q '^track strobo$' .recovery"},
        RecoveryCase{"a link to a file elsewhere is not followed",
                     "echo precious >../elsewhere/f && ln -s ../elsewhere/f .recovery",
                     "a symbolic link is there (not followed)",
                     "test -L .recovery && test \"$(cat ../elsewhere/f)\" = precious"},
        RecoveryCase{"a dangling link makes no file", "ln -s ../elsewhere/new .recovery",
                     "a symbolic link is there (not followed)",
                     "test -L .recovery && ! test -e ../elsewhere/new"},
        RecoveryCase{"a FIFO is neither written nor read", "mkfifo .recovery",
                     "something other than a regular file is there", "test -p .recovery"},
        RecoveryCase{"a directory", "mkdir .recovery", "Is a directory",
                     "test -d .recovery && test -z \"$(ls -A .recovery)\""}));

}  // namespace
