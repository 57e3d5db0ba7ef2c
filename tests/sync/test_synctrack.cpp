// The synctrack tool: compile, dump and eval, their round trip and errors.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one run left behind. The status is the exit status of the shell that started the tool, or
// -1 when that shell did not exit normally.
struct ToolRun {
  int status;
  std::string out, err;
};

// Runs the real program, whose path the build passes in as SYNCTRACK_PATH, inside a folder that
// lasts for one test. The helpers take names relative to that folder.
class Synctrack : public testing::Test {
 protected:
  std::string dir;

  void SetUp() override {
    char pattern[] = "/tmp/synctracktest.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  std::string path(const std::string& name) const { return dir + "/" + name; }

  void write(const std::string& name, const std::string& content) const {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any tool is started on the file. Binary mode keeps the bytes as given.
    std::ofstream(path(name), std::ios::binary) << content;
  }
  // A missing file reads as "" just like an empty one, so comparing with "" does not show that the
  // file exists.
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The arguments go through a shell unquoted, so blanks separate them and each test builds its
  // own command line. Every run overwrites the files "out" and "err" in the folder, which is why
  // their text is copied into the result at once.
  ToolRun run(const std::string& args) const {
    std::string cmd = std::string(SYNCTRACK_PATH) + " " + args + " >'" + path("out") + "' 2>'" +
                      path("err") + "'";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read("out"), read("err")};
  }
};

// The input mixes in a comment line, an empty line and a trailing comment to show that none of
// them leaves a trace in the binary file.
TEST_F(Synctrack, CompileWritesTheTrackFileFormat) {
  write("in.txt", "# two keys\n0 1.0 linear\n\n16 -2.5 hold   # comment\n");
  ToolRun r = run("compile " + path("in.txt") + " " + path("t.track"));
  ASSERT_EQ(r.status, 0) << r.err;
  const unsigned char expected[] = {0x02, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0,    0,    0,
                                    0,    0x80, 0x3F, 0x01, 0x10, 0, 0, 0, 0, 0, 0x20, 0xC0, 0x00};
  // The length is passed explicitly because the data holds zero bytes, which would end a C string
  // early.
  EXPECT_EQ(read("t.track"), std::string((const char*)expected, sizeof(expected)));
}

// Both spellings of a code have to compile to the same bytes. -1 has no word, so it is written as
// a number in both files.
TEST_F(Synctrack, InterpolationByWordOrNumber) {
  write("words.txt", "0 0 hold\n1 0 linear\n2 0 smoothstep\n3 0 easein\n4 0 -1\n");
  write("numbers.txt", "0 0 0\n1 0 1\n2 0 2\n3 0 3\n4 0 -1\n");
  ASSERT_EQ(run("compile " + path("words.txt") + " " + path("w.track")).status, 0);
  ASSERT_EQ(run("compile " + path("numbers.txt") + " " + path("n.track")).status, 0);
  EXPECT_EQ(read("w.track"), read("n.track"));
  // The last byte of the fifth key: 8 bytes of count, four keys of 9 bytes, then 4 of row and 4 of
  // value, which is offset 52. The code -1 is stored there as 0xFF; the cast is needed where char
  // is signed.
  EXPECT_EQ((unsigned char)read("n.track")[8 + 9 * 4 + 8], 0xFF);
}

// The values are ones a careless decimal round trip would lose: negative zero, the smallest and
// largest floats, infinities, NaNs with particular bits, codes without a word and the highest row.
// Files are compared rather than numbers, since a NaN never equals itself and -0 equals 0.
TEST_F(Synctrack, DumpThenCompileGivesTheSameBytes) {
  write("in.txt",
        "-40 0.1 easein\n0 -0 linear\n3 1e-45 smoothstep\n7 3.40282347e+38 hold\n"
        "8 -inf linear\n9 inf 3\n10 nan:0x7fa00001 127\n11 nan:0xffc00000 -128\n"
        "2147483647 0.333333343 hold\n");
  ASSERT_EQ(run("compile " + path("in.txt") + " " + path("a.track")).status, 0);
  ToolRun dumped = run("dump " + path("a.track"));
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  write("dumped.txt", dumped.out);
  ASSERT_EQ(run("compile " + path("dumped.txt") + " " + path("b.track")).status, 0);
  EXPECT_EQ(read("a.track"), read("b.track")) << dumped.out;
}

// Two keys need 8 + 2 * 9 = 26 bytes. With the last one gone, 17 bytes of keys remain, which is
// one whole key. The status stays 0, and the notice starts with "#", so the output is still valid
// input for compile.
TEST_F(Synctrack, DumpSaysWhenAFileIsNotWellFormed) {
  write("in.txt", "0 1 linear\n16 -2.5 hold\n");
  ASSERT_EQ(run("compile " + path("in.txt") + " " + path("a.track")).status, 0);
  std::string cut = read("a.track");
  cut.pop_back();
  write("cut.track", cut);
  ToolRun r = run("dump " + path("cut.track"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.out,
      "# " + path("cut.track") +
          " announces 2 keys (26 bytes) but holds 25 bytes; read as the show reads it: 1 whole "
          "keys\n0 1 linear\n");
}

// Rows 10.5 and 19.5 lie 0.5 / 10 and 9.5 / 10 into the span. The long digits are the nearest
// doubles to 0.05 and 0.95, so the tool must print enough digits to tell doubles apart. Rows
// outside the keys give the first and the last value.
TEST_F(Synctrack, EvalPrintsWhatTheLibraryReturns) {
  write("in.txt", "10 0 linear\n20 1 hold\n");
  ASSERT_EQ(run("compile " + path("in.txt") + " " + path("t.track")).status, 0);
  ToolRun r = run("eval " + path("t.track") + " 10 10.5 19.5 20 -3 1e40");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0\n0.050000000000000003\n0.94999999999999996\n1\n0\n1\n");
}

// Unlike the device, which turns a missing file into an empty track, eval reports it and exits
// with 1. A row with trailing characters is refused as a whole instead of being read as 1.
TEST_F(Synctrack, EvalOfAMissingFileOrBadRowFails) {
  ToolRun r = run("eval " + path("none.track") + " 1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(path("none.track")), std::string::npos) << r.err;

  write("in.txt", "0 1 hold\n");
  ASSERT_EQ(run("compile " + path("in.txt") + " " + path("t.track")).status, 0);
  r = run("eval " + path("t.track") + " 1x");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("'1x'"), std::string::npos) << r.err;
}

struct BadInput {
  // A std::string and not a char pointer, since two of the cases contain NUL bytes.
  std::string text;
  const char* message;  // expected after "IN:LINE: "
};

void PrintTo(const BadInput& b, std::ostream* os) { *os << b.message; }

class SynctrackBadInput : public Synctrack, public testing::WithParamInterface<BadInput> {};

// The old output is written first, so the test can tell a refused compile from one that emptied or
// replaced the file before it met the bad line.
TEST_P(SynctrackBadInput, NamesFileAndLineAndLeavesOutputUntouched) {
  write("out.track", "previous");
  write("in.txt", GetParam().text);
  ToolRun r = run("compile " + path("in.txt") + " " + path("out.track"));
  EXPECT_EQ(r.status, 1);
  // The message begins with the line number, so the text searched for is the path, a colon and,
  // for instance, "2: unknown interpolation 'wobble'".
  EXPECT_NE(r.err.find(path("in.txt") + ":" + GetParam().message), std::string::npos) << r.err;
  EXPECT_EQ(read("out.track"), "previous");
  // The four files are in.txt, out.track and the "out" and "err" that run() redirects to. A fifth
  // would be a leftover of the tool.
  EXPECT_EQ(std::system(("test $(ls '" + dir + "' | wc -l) -eq 4").c_str()), 0)
      << "no temporary file is left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SynctrackBadInput,
    testing::Values(
        BadInput{"0 1 linear\n4 2 wobble\n", "2: unknown interpolation 'wobble'"},
        BadInput{"0 1 128\n", "1: unknown interpolation '128'"},
        BadInput{"# c\n0 one linear\n", "2: value 'one' is not a number"},
        BadInput{"0 1e39 linear\n", "1: value '1e39' is not a number"},
        BadInput{"1.5 1 linear\n", "1: row '1.5' is not a 32-bit integer"},
        BadInput{"2147483648 1 linear\n", "1: row '2147483648' is not a 32-bit integer"},
        BadInput{"5 1 hold\n\n5 2 hold\n", "3: row 5 does not come after row 5"},
        BadInput{"5 1 hold\n4 2 hold\n", "2: row 4 does not come after row 5"},
        BadInput{"5 1\n", "1: expected ROW VALUE INTERPOLATION, found 2 fields"},
        BadInput{"5 1 hold extra\n", "1: expected ROW VALUE INTERPOLATION, found 4 fields"},
        BadInput{std::string("0 1 hold\n1\0xyz 2 hold\n", 22), "2: the line holds a NUL byte"},
        BadInput{std::string("0 1 hold # \0\n", 13), "1: the line holds a NUL byte"}));

/* Every command refuses a directory where it reads a file. */
class SynctrackDirectoryInput : public Synctrack,
                                public testing::WithParamInterface<const char*> {};

// Opening a directory for reading can succeed on Linux, with the error coming only from the read.
// A tool that ignored read errors would take it for an empty file, so the test asks for the exact
// reason.
TEST_P(SynctrackDirectoryInput, FailsAndNamesIt) {
  ASSERT_EQ(std::system(("mkdir '" + path("d") + "'").c_str()), 0);
  write("out.track", "previous");
  std::string command = GetParam();
  // Each command needs a complete argument list to get as far as reading: compile an output, eval
  // a row, dump nothing more. Otherwise the run would end as a usage error with status 2.
  std::string rest = command == "compile" ? path("out.track") : command == "eval" ? "1" : "";
  ToolRun r = run(command + " " + path("d") + " " + rest);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("cannot read (Is a directory): " + path("d")), std::string::npos) << r.err;
  EXPECT_EQ(read("out.track"), "previous");
}

INSTANTIATE_TEST_SUITE_P(Commands, SynctrackDirectoryInput,
                         testing::Values("compile", "dump", "eval"));

/* An input of more than 64 MiB is refused, an endless one included. A
 * synctrack at fault runs out of memory of its own, not the machine's: a
 * ulimit on its address space, or under the address sanitizer (which maps
 * terabytes of shadow memory at start) the sanitizer's own malloc limit. */
#if defined(__SANITIZE_ADDRESS__)
#define SYNCTRACK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature query has an #if of its own, because a preprocessor without __has_feature could not
// parse it in the same condition as the defined() test.
#define SYNCTRACK_TEST_ASAN 1
#endif
#endif
#ifdef SYNCTRACK_TEST_ASAN
// A variable assignment in front of the command, so it holds for that command and its children
// only. Options already set in the environment are kept ahead of the limit.
const char kMemoryCap[] = "ASAN_OPTIONS=\"$ASAN_OPTIONS:malloc_limit_mb=1024\" ";
#else
// ulimit counts in KiB, so this is 1 GiB. It binds the shell that std::system starts and what that
// shell runs, not the test program.
const char kMemoryCap[] = "ulimit -v 1048576; ";
#endif

struct LargeInput {
  const char* command; /* with IN for the input, OUT for an output */
  const char* input;   /* relative to the test's folder unless absolute */
};

void PrintTo(const LargeInput& c, std::ostream* os) { *os << c.command << " " << c.input; }

class SynctrackLargeInput : public Synctrack, public testing::WithParamInterface<LargeInput> {};

// The limit is 64 * 1024 * 1024 = 67108864 bytes and the file has one more. Being sparse, it takes
// almost no room on the disk.
TEST_P(SynctrackLargeInput, IsRefusedAndNamed) {
  const LargeInput& c = GetParam();
  /* A sparse file one byte over the limit. */
  ASSERT_EQ(std::system(("truncate -s 67108865 '" + path("big.txt") + "'").c_str()), 0);
  write("out.track", "previous");
  std::string input = c.input[0] == '/' ? c.input : path(c.input);
  std::string args = c.command;
  // IN is present in every case and replaced without a check, while OUT appears only in the
  // compile cases.
  args.replace(args.find("IN"), 2, input);
  if (args.find("OUT") != std::string::npos) args.replace(args.find("OUT"), 3, path("out.track"));
  // The time limit turns a tool that never stops reading into a failure with another exit status
  // instead of a hanging test. The redirections belong to the last command, so the memory cap in
  // front does not disturb them.
  std::string cmd = std::string(kMemoryCap) + "timeout 60 " + std::string(SYNCTRACK_PATH) + " " +
                    args + " >'" + path("out") + "' 2>'" + path("err") + "'";
  int status = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_EQ(read("out"), "");
  EXPECT_EQ(read("err"), "synctrack: too large to read (more than 64 MiB): " + input + "\n");
  EXPECT_EQ(read("out.track"), "previous");
}

// The two devices never end and report no useful size, so the tool has to count what it reads. The
// regular file exceeds the limit by a single byte and checks the exact boundary.
INSTANTIATE_TEST_SUITE_P(Cases, SynctrackLargeInput,
                         testing::Values(LargeInput{"compile IN OUT", "/dev/zero"},
                                         LargeInput{"dump IN", "/dev/urandom"},
                                         LargeInput{"eval IN 0", "/dev/zero"},
                                         LargeInput{"dump IN", "big.txt"},
                                         LargeInput{"compile IN OUT", "big.txt"}));

TEST_F(Synctrack, UnreadableInputFailsAndNamesIt) {
  write("out.track", "previous");
  ToolRun r = run("compile " + path("missing.txt") + " " + path("out.track"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(path("missing.txt")), std::string::npos) << r.err;
  EXPECT_EQ(read("out.track"), "previous");
}

// No keys is a valid track: the count alone, eight zero bytes. The single key without a final
// newline gives 8 + 9 = 17 bytes, so the last line is not dropped.
TEST_F(Synctrack, EmptyTextGivesAnEmptyTrackAndMissingFinalNewlineIsFine) {
  write("empty.txt", "# nothing\n\n");
  ASSERT_EQ(run("compile " + path("empty.txt") + " " + path("e.track")).status, 0);
  EXPECT_EQ(read("e.track"), std::string(8, '\0'));
  write("last.txt", "3 2 hold");
  ASSERT_EQ(run("compile " + path("last.txt") + " " + path("l.track")).status, 0);
  EXPECT_EQ(read("l.track").size(), 17u);
}

// Usage errors exit with 2, which sets them apart from the 1 used for input that cannot be read or
// parsed.
TEST_F(Synctrack, HelpDocumentsTheCommandsAndUsageErrorsFail) {
  ToolRun r = run("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* word :
       {"compile", "dump", "eval", "hold", "linear", "smoothstep", "easein", "#"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  EXPECT_EQ(run("").status, 2);
  EXPECT_EQ(run("compile onlyone").status, 2);
}

}  // namespace

/* ---- where compile writes: the output rule, case by case ---- */

struct OutputCase {
  const char* what;
  const char* setup; /* shell commands run in the test's folder first */
  const char* out;   /* the OUT argument, relative to that folder */
  int status;
  const char* check; /* a shell test run in the folder afterwards */
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.what; }

class SynctrackOutput : public Synctrack, public testing::WithParamInterface<OutputCase> {
 protected:
  // The braces make the whole command list depend on the cd, so nothing runs elsewhere when that
  // fails. The result is the status of the last command; in a list joined by && the first failure
  // decides.
  int sh(const std::string& commands) const {
    return std::system(("cd '" + dir + "' && { " + commands + "; }").c_str());
  }
};

// expected.track is compiled to a plain new file first and serves as the reference for the checks.
// The setup runs after that and the checks after the compile under test, whose messages they find
// in the file "err".
TEST_P(SynctrackOutput, FollowsTheOutputRule) {
  const OutputCase& c = GetParam();
  // Only root may create device nodes, so those cases are skipped for other users rather than
  // failed.
  if (std::string(c.setup).find("mknod") != std::string::npos && geteuid() != 0)
    GTEST_SKIP() << "making a device needs root";
  write("in.txt", "0 1 linear\n16 -2.5 hold\n");
  ASSERT_EQ(run("compile " + path("in.txt") + " " + path("expected.track")).status, 0);
  ASSERT_EQ(sh(c.setup), 0);
  ToolRun r = run("compile " + path("in.txt") + " " + (c.out[0] == '/' ? c.out : path(c.out)));
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(sh(c.check), 0) << c.check << "\n" << r.err;
  // Looks in subfolders as well for names ending in a dot and six letters or digits, the shape
  // that mkstemp gives. The ".track" files do not match, as "track" has five letters.
  EXPECT_EQ(sh("test -z \"$(find . -regex '.*\\.[A-Za-z0-9]\\{6\\}')\""), 0)
      << "no temporary file is left behind";
}

// A new file gets 0666 less the umask, for example 644 under a umask of 022; the 0 put before
// $(umask) makes the shell read it as octal. The link cases test with -L that the link itself is
// still there, and compare the target, so replacing the link would fail. The device cases check
// with -c that the node was not replaced by a regular file.
INSTANTIATE_TEST_SUITE_P(
    Cases, SynctrackOutput,
    testing::Values(
        OutputCase{"a new file", "true", "new.track", 0,
                   "cmp -s new.track expected.track && "
                   "test $(stat -c %a new.track) = $(printf %o $((0666 & ~0$(umask))))"},
        OutputCase{"a regular file keeps its permissions", "echo old >t.track; chmod 640 t.track",
                   "t.track", 0,
                   "cmp -s t.track expected.track && test $(stat -c %a t.track) = 640"},
        OutputCase{"a symbolic link has its target replaced",
                   "echo old >real.track; ln -s real.track link.track", "link.track", 0,
                   "test -L link.track && cmp -s real.track expected.track"},
        OutputCase{"a chain of links into another folder",
                   "mkdir sub; echo old >sub/real.track; ln -s sub/real.track a; ln -s a b", "b", 0,
                   "test -L a && test -L b && cmp -s sub/real.track expected.track"},
        OutputCase{"a dangling link creates its target",
                   "mkdir sub; ln -s sub/new.track link.track", "link.track", 0,
                   "test -L link.track && cmp -s sub/new.track expected.track"},
        OutputCase{"a device is written through", "mknod devnull c 1 3", "devnull", 0,
                   "test -c devnull"},
        OutputCase{"a full device fails", "mknod full c 1 7", "full", 1,
                   "test -c full && grep -q 'cannot write .*/full: No space left on device' err"},
        OutputCase{
            "a directory is an error", "mkdir d", "d", 1,
            "test -d d && test -z \"$(ls d)\" && grep -q 'cannot write .*/d: Is a directory' err"},
        OutputCase{"a loop of links is an error", "ln -s a b; ln -s b a", "a", 1,
                   "test -L a && grep -q 'Too many levels' err"},
        OutputCase{"a folder that does not exist", "true", "none/t.track", 1,
                   "grep -q 'none/t.track: No such file' err"}));

TEST_F(Synctrack, CompileToStandardOutputThroughAPipe) {
  write("in.txt", "0 1 linear\n16 -2.5 hold\n");
  ASSERT_EQ(run("compile " + path("in.txt") + " " + path("expected.track")).status, 0);
  /* A link of our own, as /dev/stdout is: a tool at fault replaces only it. */
  ASSERT_EQ(symlink("/proc/self/fd/1", path("stdout").c_str()), 0);
  // A pipe cannot be replaced by a finished temporary file, so the tool has to write into it
  // through the link.
  std::string cmd = std::string(SYNCTRACK_PATH) + " compile '" + path("in.txt") + "' '" +
                    path("stdout") + "' | cat >'" + path("piped.track") + "'";
  // A pipeline's status is that of cat, so a failing tool would not show here; the comparison at
  // the end is what catches it.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(std::system(("test -L '" + path("stdout") + "'").c_str()), 0);
  EXPECT_EQ(read("piped.track"), read("expected.track"));
}
