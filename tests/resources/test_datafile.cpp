// test_datafile.cpp - reading data files whole, change detection, and the
// fatal paths for missing, vanished and oversized files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "kestrum1.0/Datafile.h"
#include "resources_test.h"

using KestrumSpace::Datafile;

class DatafileTest : public DataDirTest {};

TEST_F(DatafileTest, ReadsTheWholeFileWithoutAddingANul) {
  std::string bytes("ab\0cd\n", 6);
  writeData("raw.bin", bytes);
  Datafile file("raw.bin");
  ASSERT_EQ(file.m_size, 6);
  EXPECT_EQ(std::string(file.m_data, file.m_size), bytes);
  EXPECT_EQ(file.path(), "../data/raw.bin");
}

TEST_F(DatafileTest, EmptyFileHasSizeZero) {
  writeData("empty.txt", "");
  Datafile file("empty.txt");
  EXPECT_EQ(file.m_size, 0);
}

TEST_F(DatafileTest, MissingFileIsFatalAndNamesTheFullPath) {
  EXPECT_FATAL(Datafile("spiral.glsl"), "^Error opening file: \\.\\./data/spiral\\.glsl\n$");
}

// Reading a directory "works" on Linux; it must fail as an unopenable file.
TEST_F(DatafileTest, DirectoryIsAFileThatCannotBeOpened) {
  ASSERT_EQ(mkdir(dataPath("title.png").c_str(), 0755), 0);
  EXPECT_FATAL(Datafile("title.png"), "^Error opening file: \\.\\./data/title\\.png\n$");
}

TEST_F(DatafileTest, UntouchedFileIsNotReloaded) {
  writeData("a.txt", "one");
  Datafile file("a.txt");
  EXPECT_FALSE(file.reloadIfChanged());
  EXPECT_FALSE(file.reloadIfChanged());
}

TEST_F(DatafileTest, NewModificationTimeReloadsTheContent) {
  // A time moved backwards counts as a change as well as a later one.
  for (long shift : {+5L, -5L}) {
    writeData("a.txt", "one");
    Datafile file("a.txt");
    writeData("a.txt", "three");
    shiftModified("a.txt", shift);
    EXPECT_TRUE(file.reloadIfChanged()) << "shift " << shift;
    EXPECT_EQ(std::string(file.m_data, file.m_size), "three");
    EXPECT_FALSE(file.reloadIfChanged()) << "shift " << shift;
  }
}

TEST_F(DatafileTest, ChangeWithinTheSameSecondIsNotSeen) {
  writeData("a.txt", "one");
  Datafile file("a.txt");
  shiftModified("a.txt", -1);
  shiftModified("a.txt", +1);  // back to the recorded second
  EXPECT_FALSE(file.reloadIfChanged());
}

TEST_F(DatafileTest, VanishedFileIsFatalOnTheChangeCheck) {
  writeData("gone.txt", "x");
  EXPECT_FATAL(
      {
        Datafile file("gone.txt");
        std::remove(dataPath("gone.txt").c_str());
        file.reloadIfChanged();
      },
      "^stat\\(\\) failed for \\.\\./data/gone\\.txt$");
}

TEST_F(DatafileTest, FileOf2GiBIsRefusedByName) {
  // Sparse: takes no disk space and is never read.
  std::string path = writeData("huge.bin", "");
  ASSERT_EQ(truncate(path.c_str(), 2147483648LL), 0);
  EXPECT_FATAL(Datafile("huge.bin"),
               "^File too large \\(2 GiB or more\\): \\.\\./data/huge\\.bin\n$");
}
