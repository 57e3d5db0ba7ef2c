// The synctrack tool: compile, dump and eval, their round trip and errors.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    int status;
    std::string out, err;
};

class Synctrack : public testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        char pattern[] = "/tmp/synctracktest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string path(const std::string &name) const { return dir + "/" + name; }

    void write(const std::string &name, const std::string &content) const
    {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    std::string read(const std::string &name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ToolRun run(const std::string &args) const
    {
        std::string cmd = std::string(SYNCTRACK_PATH) + " " + args + " >'" + path("out") +
                          "' 2>'" + path("err") + "'";
        int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read("out"), read("err")};
    }
};

TEST_F(Synctrack, CompileWritesTheTrackFileFormat)
{
    write("in.txt", "# two keys\n0 1.0 linear\n\n16 -2.5 hold   # comment\n");
    ToolRun r = run("compile " + path("in.txt") + " " + path("t.track"));
    ASSERT_EQ(r.status, 0) << r.err;
    const unsigned char expected[] = {0x02, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0,    0,
                                      0,    0x80, 0x3F, 0x01, 0x10, 0, 0, 0, 0, 0, 0x20, 0xC0, 0x00};
    EXPECT_EQ(read("t.track"), std::string((const char *)expected, sizeof(expected)));
}

TEST_F(Synctrack, InterpolationByWordOrNumber)
{
    write("words.txt", "0 0 hold\n1 0 linear\n2 0 smoothstep\n3 0 easein\n4 0 -1\n");
    write("numbers.txt", "0 0 0\n1 0 1\n2 0 2\n3 0 3\n4 0 -1\n");
    ASSERT_EQ(run("compile " + path("words.txt") + " " + path("w.track")).status, 0);
    ASSERT_EQ(run("compile " + path("numbers.txt") + " " + path("n.track")).status, 0);
    EXPECT_EQ(read("w.track"), read("n.track"));
    EXPECT_EQ((unsigned char)read("n.track")[8 + 9 * 4 + 8], 0xFF);
}

TEST_F(Synctrack, DumpThenCompileGivesTheSameBytes)
{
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

TEST_F(Synctrack, DumpSaysWhenAFileIsNotWellFormed)
{
    write("in.txt", "0 1 linear\n16 -2.5 hold\n");
    ASSERT_EQ(run("compile " + path("in.txt") + " " + path("a.track")).status, 0);
    std::string cut = read("a.track");
    cut.pop_back();
    write("cut.track", cut);
    ToolRun r = run("dump " + path("cut.track"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "# " + path("cut.track") +
                         " announces 2 keys (26 bytes) but holds 25 bytes; read as the show reads it: 1 whole "
                         "keys\n0 1 linear\n");
}

TEST_F(Synctrack, EvalPrintsWhatTheLibraryReturns)
{
    write("in.txt", "10 0 linear\n20 1 hold\n");
    ASSERT_EQ(run("compile " + path("in.txt") + " " + path("t.track")).status, 0);
    ToolRun r = run("eval " + path("t.track") + " 10 10.5 19.5 20 -3 1e40");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0\n0.050000000000000003\n0.94999999999999996\n1\n0\n1\n");
}

TEST_F(Synctrack, EvalOfAMissingFileOrBadRowFails)
{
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
    const char *text;
    const char *message; // expected after "IN:LINE: "
};

void PrintTo(const BadInput &b, std::ostream *os) { *os << b.message; }

class SynctrackBadInput : public Synctrack, public testing::WithParamInterface<BadInput> {};

TEST_P(SynctrackBadInput, NamesFileAndLineAndLeavesOutputUntouched)
{
    write("out.track", "previous");
    write("in.txt", GetParam().text);
    ToolRun r = run("compile " + path("in.txt") + " " + path("out.track"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(path("in.txt") + ":" + GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(read("out.track"), "previous");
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
        BadInput{"5 1 hold extra\n", "1: expected ROW VALUE INTERPOLATION, found 4 fields"}));

TEST_F(Synctrack, UnreadableInputFailsAndNamesIt)
{
    write("out.track", "previous");
    ToolRun r = run("compile " + path("missing.txt") + " " + path("out.track"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(path("missing.txt")), std::string::npos) << r.err;
    EXPECT_EQ(read("out.track"), "previous");
}

TEST_F(Synctrack, EmptyTextGivesAnEmptyTrackAndMissingFinalNewlineIsFine)
{
    write("empty.txt", "# nothing\n\n");
    ASSERT_EQ(run("compile " + path("empty.txt") + " " + path("e.track")).status, 0);
    EXPECT_EQ(read("e.track"), std::string(8, '\0'));
    write("last.txt", "3 2 hold");
    ASSERT_EQ(run("compile " + path("last.txt") + " " + path("l.track")).status, 0);
    EXPECT_EQ(read("l.track").size(), 17u);
}

TEST_F(Synctrack, HelpDocumentsTheCommandsAndUsageErrorsFail)
{
    ToolRun r = run("--help");
    EXPECT_EQ(r.status, 0);
    for (const char *word : {"compile", "dump", "eval", "hold", "linear", "smoothstep", "easein", "#"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    EXPECT_EQ(run("").status, 1);
    EXPECT_EQ(run("compile onlyone").status, 1);
}

} // namespace
