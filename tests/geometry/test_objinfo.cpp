// test_objinfo.cpp - the objinfo tool run as content authors run it: the
// summary and --dump output for a model with a texture seam, a missing file,
// and a model that breaks a loader limit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct ToolRun {
  int status;
  std::string output;  // standard output and standard error together
};

ToolRun runObjinfo(const std::string& arguments) {
  std::string command = std::string(OBJINFO_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ToolRun run{-1, ""};
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, got);
  run.status = pclose(pipe);
  return run;
}

std::string writeModel(const std::string& name, const std::string& text) {
  std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace

TEST(Objinfo, SummaryAndDumpOfASeam) {
  // Position 3 meets texture coordinates 3 and 4: a further copy, linked.
  std::string path = writeModel("seam.obj",
                                "g cake\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
                                "vt 0 0\nvt 1 0\nvt 0 1\nvt 0.1 1e-3\n"
                                "f 1/1 2/2 3/3\nf 2/2 4/4 3/4\n");
  ToolRun summary = runObjinfo(path);
  EXPECT_EQ(summary.status, 0);
  EXPECT_EQ(summary.output,
            "1 groups\n"
            "mesh 0: 5 vertices, 2 triangles, 1 links, normals computed\n");

  ToolRun dump = runObjinfo("--dump " + path);
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.output,
            "1 groups\n"
            "mesh 0: 5 vertices, 2 triangles, 1 links, normals computed\n"
            "mesh 0\n"
            "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0 1 0\n"
            "vt 0 0\nvt 1 0\nvt 0 1\nvt 0.100000001 0.00100000005\nvt 0.100000001 0.00100000005\n"
            "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n"
            "f 0 1 2\nf 1 3 4\n"
            "first 0 1 2\nfirst 1 3 2\n"
            "link 4 2\n");
}

TEST(Objinfo, MissingFileAndBrokenLimit) {
  ToolRun missing = runObjinfo(::testing::TempDir() + "absent.obj");
  EXPECT_TRUE(WIFEXITED(missing.status) && WEXITSTATUS(missing.status) == 1);
  EXPECT_EQ("objinfo: cannot open (No such file or directory): " + ::testing::TempDir() +
                "absent.obj\n",
            missing.output);

  std::string path = writeModel("broken.obj", "v 0 0 0\nv 1 0 0\nf 1 2 3\n");
  ToolRun broken = runObjinfo(path);
  EXPECT_NE(broken.status, 0);
  EXPECT_NE(broken.output.find("Assertion failed: (v1 < vertexpos_x && v2 < vertexpos_x && "
                               "v3 < vertexpos_x), function loadModel"),
            std::string::npos)
      << broken.output;
}
