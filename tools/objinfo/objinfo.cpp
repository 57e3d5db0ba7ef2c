// objinfo - checks an OBJ model the way the show loads it.
//
//     objinfo FILE.obj          group count, then one line per mesh
//     objinfo --dump FILE.obj   ...then every value of every mesh
//
// The model goes through the engine's loader and its meshes are built with
// their GL buffers on an off-screen context (no display needed). A model
// that breaks a loader limit stops objinfo with the same assertion that
// would stop the show. Values print with %.9g, so floats read back exactly.
// Run "objinfo --help" for the options and exit statuses.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/Mesh.h"
#include "kestrum1.0/Model.h"
#include "platform/gl_offscreen.h"
#include "tool_args.h"

using namespace KestrumSpace;

namespace {

const char kUsage[] =
    "usage: objinfo [--dump] FILE.obj\n"
    "\n"
    "Loads an OBJ model with the show's loader and prints its group count and\n"
    "one line per mesh: vertices, triangles, links, whether normals were\n"
    "computed. A model that breaks a loader limit stops objinfo with the\n"
    "assertion that would stop the show.\n"
    "\n"
    "  --dump            then every value of every mesh\n" TOOL_USAGE_CONVENTION;

const char* const kProgram = "objinfo";

std::vector<unsigned char> readFile(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) toolFailOn(kProgram, "is a directory", path);
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) toolFailOn(kProgram, std::string("cannot open (") + strerror(errno) + ")", path);
  std::fseek(file, 0, SEEK_END);
  long length = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  if (length < 0 || length > 0x7fffffff) toolFailOn(kProgram, "too large (2 GiB or more)", path);
  std::vector<unsigned char> bytes(static_cast<size_t>(length));
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
    toolFailOn(kProgram, std::string("cannot read (") + strerror(errno) + ")", path);
  std::fclose(file);
  return bytes;
}

// An OBJ model has at least one vertex ("v") or face ("f") line.
bool looksLikeObj(const std::vector<unsigned char>& bytes) {
  bool lineStart = true;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = bytes[i];
    if (lineStart && (c == 'v' || c == 'f') && i + 1 < bytes.size() &&
        (bytes[i + 1] == ' ' || bytes[i + 1] == '\t'))
      return true;
    if (c == '\n')
      lineStart = true;
    else if (c != ' ' && c != '\t')
      lineStart = false;
  }
  return false;
}

struct Options {
  bool dump = false;
  std::string path;
};

Options parseOptions(int argc, char** argv) {
  Options o;
  ToolArgs args(kProgram, argc, argv, kUsage);
  while (args.next()) {
    if (args.is("--dump"))
      o.dump = true;
    else if (args.isOperand() && o.path.empty())
      o.path = args.word();
    else
      args.unknown();
  }
  if (o.path.empty()) args.usageError("no OBJ file given");
  return o;
}

void printSummary(int index, const Mesh& m) {
  std::printf("mesh %d: %d vertices, %d triangles, %d links, normals %s\n", index, m.m_vertexCount,
              m.m_triangleCount, m.m_linkCount, m.m_computedNormals ? "computed" : "given");
}

void printFloats(const char* label, const float* values, int count, int width) {
  for (int i = 0; i < count; i++) {
    std::printf("%s", label);
    for (int k = 0; k < width; k++) std::printf(" %.9g", values[width * i + k]);
    std::printf("\n");
  }
}

void printInts(const char* label, const int* values, int count, int width) {
  for (int i = 0; i < count; i++) {
    std::printf("%s", label);
    for (int k = 0; k < width; k++) std::printf(" %d", values[width * i + k]);
    std::printf("\n");
  }
}

// Per mesh: "v x y z", "vt u v", "vn x y z" per vertex, "f a b c" per
// triangle, "first a b c" per first-copy triangle and "link r g" per link.
void printDump(int index, const Mesh& m) {
  std::printf("mesh %d\n", index);
  printFloats("v", m.m_positions, m.m_vertexCount, 3);
  if (m.m_texCoords) printFloats("vt", m.m_texCoords, m.m_vertexCount, 2);
  printFloats("vn", m.m_normals, m.m_vertexCount, 3);
  printInts("f", m.m_triangles, m.m_triangleCount, 3);
  if (m.m_firstCopyTriangles) printInts("first", m.m_firstCopyTriangles, m.m_triangleCount, 3);
  if (m.m_links) printInts("link", m.m_links, m.m_linkCount, 2);
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parseOptions(argc, argv);
  std::vector<unsigned char> bytes = readFile(o.path);
  if (!looksLikeObj(bytes)) toolFailOn(kProgram, "not an OBJ model (no v or f line)", o.path);

  const char* why = nullptr;
  GlOffscreen* gl = gloff_create(1, 1, &why);
  if (!gl) toolFail(kProgram, std::string("no OpenGL context: ") + (why ? why : "unknown"));

  std::vector<Mesh*> meshes;
  MeshListBuilder builder(&meshes);
  int groups = loadModel(bytes.data(), static_cast<int>(bytes.size()), builder);

  std::printf("%d groups\n", groups);
  for (size_t i = 0; i < meshes.size(); i++) printSummary(int(i), *meshes[i]);
  if (o.dump)
    for (size_t i = 0; i < meshes.size(); i++) printDump(int(i), *meshes[i]);

  for (Mesh* mesh : meshes) delete mesh;
  gloff_destroy(gl);
  return 0;
}
