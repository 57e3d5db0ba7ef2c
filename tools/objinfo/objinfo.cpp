// objinfo - checks an OBJ model the way the show loads it.
//
//     objinfo FILE.obj          group count, then one line per mesh
//     objinfo --dump FILE.obj   ...then every value of every mesh
//
// The model goes through the engine's loader and its meshes are built as
// the show builds them, arrays and normals, without their GL buffers: no GL
// context and no display needed. A model that breaks a loader limit stops
// objinfo with the same assertion that would stop the show, after a line
// naming the file. Values print
// with %.9g, so floats read back exactly.
// Run "objinfo --help" for the options and exit statuses.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "always_assert.h"
#include "cli/cli_args.h"
#include "cli/cli_fail.h"
#include "kestrum1.0/Mesh.h"
#include "kestrum1.0/Model.h"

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
    "  --dump            then every value of every mesh\n" CLI_USAGE_CONVENTION;

const char* const kProgram = "objinfo";

// The file's bytes, mapped rather than copied into memory of our own: a
// large model costs no copy, and its pages are mapped in one go.
struct MappedFile {
  const unsigned char* bytes;
  size_t size;
};

MappedFile mapFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) cli_fail_on(kProgram, std::string("cannot open (") + strerror(errno) + ")", path);
  struct stat status;
  if (fstat(fd, &status) != 0)
    cli_fail_on(kProgram, std::string("cannot read (") + strerror(errno) + ")", path);
  if (S_ISDIR(status.st_mode)) cli_fail_on(kProgram, "is a directory", path);
  if (status.st_size > 0x7fffffff) cli_fail_on(kProgram, "too large (2 GiB or more)", path);
  MappedFile file = {nullptr, static_cast<size_t>(status.st_size)};
  if (file.size > 0) {
    void* map = mmap(nullptr, file.size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED)
      cli_fail_on(kProgram, std::string("cannot read (") + strerror(errno) + ")", path);
    file.bytes = static_cast<const unsigned char*>(map);
  }
  close(fd);
  return file;
}

// An OBJ model has at least one vertex ("v") or face ("f") line.
bool looksLikeObj(const MappedFile& file) {
  bool lineStart = true;
  for (size_t i = 0; i < file.size; ++i) {
    unsigned char c = file.bytes[i];
    if (lineStart && (c == 'v' || c == 'f') && i + 1 < file.size &&
        (file.bytes[i + 1] == ' ' || file.bytes[i + 1] == '\t'))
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
  CliArgs args(kProgram, argc, argv, kUsage);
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

void printSummary(int index, const MeshGeometry& m) {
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
void printDump(int index, const MeshGeometry& m) {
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
  MappedFile file = mapFile(o.path);
  if (!looksLikeObj(file)) cli_fail_on(kProgram, "not an OBJ model (no v or f line)", o.path);

  GeometryListBuilder builder;
  const std::string absolute = cli_absolute(o.path);
  AlwaysAssertFile reading(absolute.c_str());
  int groups = loadModel(file.bytes, static_cast<int>(file.size), builder);
  const std::vector<MeshGeometry*>& meshes = builder.m_meshes;

  std::printf("%d groups\n", groups);
  for (size_t i = 0; i < meshes.size(); i++) printSummary(int(i), *meshes[i]);
  if (o.dump)
    for (size_t i = 0; i < meshes.size(); i++) printDump(int(i), *meshes[i]);

  return 0;
}
