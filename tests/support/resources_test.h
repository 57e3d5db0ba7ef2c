// resources_test.h - fixtures for the resource tests: a private data
// directory, optionally with a fresh GL context and engine state.
//
//     class DatafileTest : public DataDirTest {};
//     TEST_F(DatafileTest, X) { writeData("a.txt", "abc"); Datafile f("a.txt"); }
//
//     class ShaderTest : public ResourcesGlTest {};  // GlTest + data dir
//
// Each fixture makes a temporary tree ROOT/res and ROOT/data, and works in
// ROOT/res, so "../data/NAME" reaches the files the test writes.
// EXPECT_FATAL checks that a statement ends the process with status 1 and
// prints text matching a regular expression (the engine prints its fatal
// messages on standard output).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstdint>
#include <string>
#include <vector>

#include "gl_test.h"

class DataDir {
 public:
  DataDir();
  ~DataDir();
  // Writes ROOT/data/name with these bytes; returns the full path.
  std::string writeData(const std::string& name, const std::string& bytes);
  // Writes ROOT/data/name as a PNG of width x height pixels, each of
  // components bytes, rows top first.
  void writePng(const std::string& name, int width, int height, int components,
                const std::vector<uint8_t>& pixels);
  std::string dataPath(const std::string& name) const;
  std::string root() const { return m_root; }
  // Moves the file's modification time by seconds from its current value.
  void shiftModified(const std::string& name, long seconds);
  // Sets the file's modification time, to the nanosecond.
  void setModified(const std::string& name, time_t seconds, long nanoseconds);

 private:
  std::string m_root;
  std::string m_previousDir;
};

class DataDirTest : public ::testing::Test, public DataDir {};

// GlTest's context plus the data directory, and a fresh engine singleton
// (engine_reset.h) whose window is the context's size.
class ResourcesGlTest : public GlTest, public DataDir {
 protected:
  void SetUp() override;
};

// Death tests run in a re-executed child so that it makes its own GL context.
#define EXPECT_FATAL(statement, regex)              \
  do {                                              \
    GTEST_FLAG_SET(death_test_style, "threadsafe"); \
    EXPECT_EXIT(                                    \
        {                                           \
          fflush(stdout);                           \
          dup2(STDERR_FILENO, STDOUT_FILENO);       \
          statement;                                \
        },                                          \
        ::testing::ExitedWithCode(1), regex);       \
  } while (0)
