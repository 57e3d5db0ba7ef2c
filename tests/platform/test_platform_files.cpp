// test_platform_files.cpp - the files module: a file's stamp tells every
// kind of change apart (within one second, same time but another size,
// gone, back), and a file is read whole or refused with its reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_watch.h"
#include "platform/input_file.h"

namespace fs = std::filesystem;

namespace {

// Tries the stamp functions and the whole-file reader on real files, in a temporary directory that
// is made anew for each test and removed after it. The stamp cases run from a table: one test
// writes a file, pins its time, takes a stamp, applies the case's change and compares a second
// stamp with the first. Times are set by hand after the table's writes, so the outcome does not
// depend on how fast the test runs.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Sets the file's modification time to `seconds` and `nanoseconds`.
void setModified(const std::string& path, long seconds, long nanoseconds) {
  // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
  // modification time.
  struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
}

class FilesDir : public testing::Test {
 protected:
  FilesDir() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/platform-files-XXXXXX";
    dir = mkdtemp(pattern);
    path = dir + "/f";
  }
  ~FilesDir() override { fs::remove_all(dir); }
  void write(const std::string& bytes) { writeFile(path, bytes); }
  std::string dir, path;
};

struct StampCase {
  const char* what;
  // A plain function pointer: the table's lambdas capture nothing and get the path as an argument.
  void (*change)(const std::string& path);  // after the first stamp
  bool changed;
};

// googletest finds this by argument lookup and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.what; }

class Stamps : public FilesDir, public testing::WithParamInterface<StampCase> {};

TEST_P(Stamps, TellChangesApart) {
  write("four");
  setModified(path, 1000, 100);
  FileStamp before = filewatch_stamp(path);
  EXPECT_TRUE(before.exists);
  GetParam().change(path);
  EXPECT_EQ(GetParam().changed, !filewatch_same(before, filewatch_stamp(path))) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Stamps,
    testing::Values(StampCase{"untouched", [](const std::string&) {}, false},
                    StampCase{"saved again within the same second",
                              [](const std::string& path) {
                                // The whole second stays 1000 while the nanoseconds go from 100 to
                                // 200 and the size from 4 to 5 bytes.
                                writeFile(path, "five!");
                                setModified(path, 1000, 200);
                              },
                              true},
                    StampCase{"the same time and another size",
                              [](const std::string& path) {
                                // 6 bytes against 4 at an identical time, so the size must tell
                                // them apart.
                                writeFile(path, "longer");
                                setModified(path, 1000, 100);
                              },
                              true},
                    StampCase{"the same time and size, other bytes",
                              [](const std::string& path) {
                                // Size 4 and time 1000.100 are both as before, so the stamps must
                                // match: the bytes are no part of a stamp.
                                writeFile(path, "FOUR");
                                setModified(path, 1000, 100);
                              },
                              false},
                    StampCase{"removed", [](const std::string& path) { fs::remove(path); }, true}));

TEST_F(FilesDir, AMissingFileStaysTheSameUntilItComesBack) {
  FileStamp gone = filewatch_stamp(path);
  EXPECT_FALSE(gone.exists);
  EXPECT_TRUE(filewatch_same(gone, filewatch_stamp(path)));
  // An empty path names no file, and one missing file compares equal to another whatever its path.
  EXPECT_TRUE(filewatch_same(gone, filewatch_stamp("")));
  write("back");
  EXPECT_FALSE(filewatch_same(gone, filewatch_stamp(path)));
}

TEST_F(FilesDir, AStampOfAnOpenFileIsTheStampOfItsPath) {
  write("open");
  int fd = open(path.c_str(), O_RDONLY);
  struct stat status;
  ASSERT_EQ(0, fstat(fd, &status));
  close(fd);
  EXPECT_TRUE(filewatch_same(filewatch_stamp_of(status), filewatch_stamp(path)));
}

TEST_F(FilesDir, AFileIsReadWholeNulBytesAndAll) {
  std::string bytes(200000, 'x');  // more than one read's buffer
  bytes[7] = '\0';
  bytes.back() = '\0';
  write(bytes);
  // Old content and an error of -1 show that a successful read replaces the one and sets the other
  // to 0.
  std::string read = "stale";
  int error = -1;
  ASSERT_TRUE(input_read_file(path, &read, &error));
  EXPECT_EQ(bytes, read);
  EXPECT_EQ(0, error);
  // read still holds 200000 bytes here, so an empty file has to clear it.
  write("");
  ASSERT_TRUE(input_read_file(path, &read, &error));
  EXPECT_EQ("", read);
}

TEST_F(FilesDir, WhatCannotBeReadSaysWhy) {
  std::string read;
  int error = 0;
  EXPECT_FALSE(input_read_file(path, &read, &error));
  EXPECT_EQ(ENOENT, error);
  // Linux opens a directory for reading without complaint; it is reading from it that gives
  // EISDIR.
  EXPECT_FALSE(input_read_file(dir, &read, &error));
  EXPECT_EQ(EISDIR, error);
}

}  // namespace
