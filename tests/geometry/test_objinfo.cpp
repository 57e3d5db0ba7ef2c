// test_objinfo.cpp - the objinfo tool run as content authors run it: the
// summary and --dump output for a model with a texture seam and one with
// polygons, negative indices and blanks, a missing file, a model that breaks
// a loader limit, and the triangle counts of models that other tools wrote
// (Debian's assimp-testmodels) against tinyobjloader's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct ToolRun {
  int status;
  std::string output;  // standard output and standard error together
};

ToolRun runTool(const std::string& program, const std::string& arguments) {
  std::string command = program + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ToolRun run{-1, ""};
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, got);
  run.status = pclose(pipe);
  return run;
}

ToolRun runObjinfo(const std::string& arguments) { return runTool(OBJINFO_PATH, arguments); }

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
  EXPECT_EQ(
      "objinfo: cannot open (No such file or directory): " + ::testing::TempDir() + "absent.obj\n",
      missing.output);

  std::string path = writeModel("broken.obj", "v 0 0 0\nv 1 0 0\nf 1 2 3\n");
  ToolRun broken = runObjinfo(path);
  EXPECT_NE(broken.status, 0);
  // The file is named first, on a line of its own.
  EXPECT_EQ(broken.output.rfind("objinfo: stopped loading: " + path +
                                    "\nAssertion failed: (v1 < vertexpos_x && v2 < vertexpos_x && "
                                    "v3 < vertexpos_x), function loadModel",
                                0),
            0u)
      << broken.output;
}

TEST(Objinfo, DumpOfPolygonsNegativeIndicesAndBlanks) {
  std::string path = writeModel("polygons.obj",
                                "g\tsquare\nv 0 0 0\nv  1\t0 0\nv 1 1 0\nv 0 1 0\nv 0.5 2 0\n"
                                "vn 0 0 1\n"
                                "f 1//1  2//1\t3//1 4//1\nf -2//-1 -3//1 -1//1");
  ToolRun dump = runObjinfo("--dump " + path);
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.output,
            "1 groups\n"
            "mesh 0: 5 vertices, 3 triangles, 0 links, normals given\n"
            "mesh 0\n"
            "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 2 0\n"
            "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n"
            "f 0 1 2\nf 0 2 3\nf 3 2 4\n");
}

namespace {

std::string lowercase(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Triangles of every mesh in objinfo's summary; -1 when objinfo failed.
long objinfoTriangles(const std::string& path) {
  ToolRun run = runObjinfo("\"" + path + "\"");
  if (run.status != 0) return -1;
  long total = 0;
  for (size_t at = run.output.find("mesh "); at != std::string::npos;
       at = run.output.find("mesh ", at + 1)) {
    int mesh, vertices, triangles;
    if (std::sscanf(run.output.c_str() + at, "mesh %d: %d vertices, %d triangles", &mesh, &vertices,
                    &triangles) == 3)
      total += triangles;
  }
  return total;
}

long tinyobjTriangles(const std::string& options, const std::string& path) {
  ToolRun run = runTool(TINYOBJ_COUNT_PATH, options + " \"" + path + "\"");
  return std::atol(run.output.c_str());
}

}  // namespace

// Every OBJ file of the assimp test models gives tinyobjloader's triangle
// count, except those listed with the reason.
TEST(Objinfo, TriangleCountsOfOtherToolsModelsMatchTinyobjloader) {
  const std::string corpus = "/usr/share/assimp/models";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << "assimp-testmodels is not installed";
  // A loader limit stops these, or objinfo refuses a file with no v or f line
  // (both fail), or tinyobjloader's count is short and the fan count of its
  // untriangulated faces is compared instead.
  const std::map<std::string, std::string> exceptions = {
      {"OBJ/box_longline.obj", "limit: a line over 998 characters"},
      {"OBJ/box_UTF16BE.obj", "refused: not an OBJ model (UTF-16 text, no v or f line)"},
      {"invalid/empty.obj", "refused: not an OBJ model (empty)"},
      {"invalid/malformed.obj", "limit: a face uses position 12 of 8 (tinyobjloader rejects it)"},
      {"OBJ/concave_polygon.obj",
       "fan: tinyobjloader's ear clipping gives up on the self-touching 66-corner polygon"},
      {"OBJ/space_in_material_name.obj",
       "fan: tinyobjloader's ear clipping gives up on the self-touching 66-corner polygon"},
  };
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus))
    if (entry.is_regular_file() && lowercase(entry.path().extension()) == ".obj")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  EXPECT_GE(files.size(), 20u);

  for (const std::string& path : files) {
    const std::string name = path.substr(corpus.size() + 1);
    const long ours = objinfoTriangles(path);
    const long theirs = tinyobjTriangles("", path);
    auto exception = exceptions.find(name);
    std::string note = exception == exceptions.end() ? "" : "  (" + exception->second + ")";
    std::printf("%-40s objinfo %6ld  tinyobjloader %6ld%s\n", name.c_str(), ours, theirs,
                note.c_str());
    if (exception == exceptions.end()) {
      EXPECT_EQ(ours, theirs) << name;
    } else if (exception->second.rfind("fan", 0) != 0) {
      EXPECT_EQ(ours, -1) << name << " should fail: " << exception->second;
    } else {
      EXPECT_EQ(ours, tinyobjTriangles("--fan", path)) << name;
      EXPECT_LT(theirs, ours) << name;
    }
  }
}
