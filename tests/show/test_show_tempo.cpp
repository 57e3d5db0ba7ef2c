// A show's tempo file: a table of texts, each good one with the tempo it
// gives and each fault with the words that name it; and reading the file,
// where no file is the built-in show's tempo.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "test3d/show_tempo.h"

namespace fs = std::filesystem;
using KestrumSpace::Tempo;

namespace {

// Checks showTempoParse on texts in memory and showTempoRead on real files. Each table row becomes
// one TempoText test, which parses the row's text and then checks either both numbers or the
// fault's words and an untouched tempo. The TempoFile tests work in a temporary folder of their
// own; there a missing or bad file sets the caller's tempo to the built-in one instead of leaving
// it alone.
struct TempoCase {
  std::string text;
  float bpm;          // when taken
  double downbeat;    // when taken
  // The test tells the two kinds of row apart by this being empty, so a refused row needs at least
  // one word here. Part of the message is enough, as it is searched for.
  const char* fault;  // "" when taken; else words the fault holds
};

// Both ranges are tried at their edges: bpm 30 and 300 are taken, 29.99 and 300.01 refused;
// downbeat 0 and 59.999 are taken, -0.1 and 60 refused. The last row gives its length, 20, because
// a string made from the bare literal would end at the zero byte after "bpm 120".
const TempoCase kCases[] = {
    // Taken.
    {"# The show's tempo\nbpm 128.000\ndownbeat 0.372\n", 128.0f, 0.372, ""},
    {"downbeat 0\nbpm 175\n", 175.0f, 0.0, ""},
    {"bpm 120\r\ndownbeat 0.5\r\n", 120.0f, 0.5, ""},
    {"\n  bpm\t30  \n\n   # a comment\ndownbeat 59.999", 30.0f, 59.999, ""},
    {"bpm 300\ndownbeat 0", 300.0f, 0.0, ""},
    {"bpm 1.2e2\ndownbeat 5e-1\n", 120.0f, 0.5, ""},
    {"bpm +120\ndownbeat .25\n", 120.0f, 0.25, ""},
    // Refused.
    {"", 0, 0, "no bpm line"},
    {"# only a comment\n", 0, 0, "no bpm line"},
    {"bpm 120\n", 0, 0, "no downbeat line"},
    {"downbeat 0.5\n", 0, 0, "no bpm line"},
    {"bpm 120\ndownbeat 0.5\nbpm 121\n", 0, 0, "line 3: bpm given twice"},
    {"bpm 120\ndownbeat 0.5\ndownbeat 0.6\n", 0, 0, "line 3: downbeat given twice"},
    {"bpm 29.99\ndownbeat 0\n", 0, 0, "line 1: bpm is not from 30 to 300"},
    {"bpm 300.01\ndownbeat 0\n", 0, 0, "line 1: bpm is not from 30 to 300"},
    {"bpm 120\ndownbeat -0.1\n", 0, 0, "line 2: downbeat is not from 0 to under 60"},
    {"bpm 120\ndownbeat 60\n", 0, 0, "line 2: downbeat is not from 0 to under 60"},
    {"bpm nan\ndownbeat 0\n", 0, 0, "line 1: bpm \"nan\" is not a number"},
    {"bpm inf\ndownbeat 0\n", 0, 0, "line 1: bpm \"inf\" is not a number"},
    {"bpm 1e400\ndownbeat 0\n", 0, 0, "line 1: bpm \"1e400\" is not a number"},
    {"bpm 0x78\ndownbeat 0\n", 0, 0, "line 1: bpm \"0x78\" is not a number"},
    {"bpm 120\ndownbeat 0.5s\n", 0, 0, "line 2: downbeat \"0.5s\" is not a number"},
    {"bpm 1,5e2\ndownbeat 0\n", 0, 0, "line 1: bpm \"1,5e2\" is not a number"},
    {"bpm 120 140\ndownbeat 0\n", 0, 0, "line 1: not \"bpm NUMBER\""},
    {"bpm\ndownbeat 0\n", 0, 0, "line 1: not \"bpm NUMBER\""},
    {"tempo 120\n", 0, 0, "line 1: not \"bpm NUMBER\" or \"downbeat NUMBER\""},
    {"BPM 120\ndownbeat 0\n", 0, 0, "line 1: not"},
    {"bpm 120 # fast\ndownbeat 0\n", 0, 0, "line 1: not"},
    {std::string("bpm 120\0\ndownbeat 0\n", 20), 0, 0, "line 1: bpm \""},
};

// The text with its line ends and other control bytes shown, as a test's name.
void PrintTo(const TempoCase& c, std::ostream* out) {
  // Walks the string by its length, so a zero byte is shown as \x0 and the text after it still
  // follows.
  for (char ch : c.text) {
    // std::hex stays set on a stream, so the control byte branch puts it back to decimal for
    // whatever is printed next.
    if (ch == '\n')
      *out << "\\n";
    else if (ch == '\r')
      *out << "\\r";
    else if (ch == '\t')
      *out << "\\t";
    else if ((unsigned char)ch < 32)
      *out << "\\x" << std::hex << (int)ch << std::dec;
    else
      *out << ch;
  }
}

class TempoText : public testing::TestWithParam<TempoCase> {};

TEST_P(TempoText, IsTakenOrRefusedWithItsFault) {
  const TempoCase& c = GetParam();
  // Neither value is one a good text can give, so a parse that stores anything before refusing
  // shows up below.
  Tempo tempo(-1.0f, -1.0);
  std::string fault = showTempoParse(c.text, &tempo);
  if (!*c.fault) {
    EXPECT_EQ("", fault);
    // Compared exactly, not nearly: "1.2e2" has to come out as the very float 120.
    EXPECT_EQ(c.bpm, tempo.bpm);
    EXPECT_EQ(c.downbeat, tempo.downbeat);
  } else {
    EXPECT_NE(std::string::npos, fault.find(c.fault)) << fault;
    EXPECT_EQ(-1.0f, tempo.bpm) << "a refused text leaves the tempo alone";
    EXPECT_EQ(-1.0, tempo.downbeat);
  }
}

INSTANTIATE_TEST_SUITE_P(ShowTempo, TempoText, testing::ValuesIn(kCases));

class TempoFile : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/test_show_tempo.XXXXXX";
    // mkdtemp writes the folder's real name over the X's, which is why the pattern is a local
    // array and not a literal.
    ASSERT_NE(nullptr, mkdtemp(folder));
    dir = folder;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string write(const std::string& text) {
    std::string path = dir + "/tempo.txt";
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before its path goes to a reader.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string dir;
};

TEST_F(TempoFile, NoFileIsTheBuiltInShowsTempo) {
  // Differs from the built-in tempo in both fields, so the checks fail unless the read sets both.
  Tempo tempo(1.0f, 1.0);
  EXPECT_EQ("", showTempoRead(dir + "/tempo.txt", &tempo));
  EXPECT_EQ(SHOW_BPM, tempo.bpm);
  // Pins the constant itself; the line above would still pass if SHOW_BPM changed.
  EXPECT_EQ(175.0f, tempo.bpm);
  EXPECT_EQ(0.0, tempo.downbeat);
}

TEST_F(TempoFile, AGoodFileGivesItsTempo) {
  Tempo tempo = showDefaultTempo();
  EXPECT_EQ("", showTempoRead(write("bpm 120\ndownbeat 0.5\n"), &tempo));
  EXPECT_EQ(120.0f, tempo.bpm);
  EXPECT_EQ(0.5, tempo.downbeat);
}

TEST_F(TempoFile, ABadFileSaysWhyAndLeavesTheDefault) {
  Tempo tempo(1.0f, 1.0);
  // Compares the whole message, where the table looks for only a part of it.
  EXPECT_EQ("line 1: bpm is not from 30 to 300 beats a minute",
            showTempoRead(write("bpm 500\ndownbeat 0\n"), &tempo));
  EXPECT_EQ(SHOW_BPM, tempo.bpm);
  EXPECT_EQ(0.0, tempo.downbeat);
  fs::remove(dir + "/tempo.txt");
  // A folder under the file's name exists but holds no text, so it must be reported and not taken
  // for a missing file. The file has to go first, or the folder could not be made.
  fs::create_directory(dir + "/tempo.txt");
  EXPECT_NE(std::string::npos, showTempoRead(dir + "/tempo.txt", &tempo).find("cannot read"));
  fs::remove(dir + "/tempo.txt");
  // One overlong comment line. A short text of comments is refused with "no bpm line", so "cannot
  // read" shows that the size was what counted.
  write(std::string(100000, '#'));
  EXPECT_NE(std::string::npos, showTempoRead(dir + "/tempo.txt", &tempo).find("cannot read"));
}

}  // namespace
