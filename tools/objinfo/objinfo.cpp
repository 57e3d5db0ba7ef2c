// objinfo - checks an OBJ model the way the show loads it.
//
//     objinfo FILE.obj          group count, then one line per mesh
//     objinfo --dump FILE.obj   ...then every value of every mesh
//
// The model goes through the engine's loader and its meshes are built with
// their GL buffers on an off-screen context (no display needed). A model
// that breaks a loader limit stops objinfo with the same assertion that
// would stop the show. Values print with %.9g, so floats read back exactly.
#include <cstdio>
#include <cstring>
#include <vector>

#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/Mesh.h"
#include "kestrum1.0/Model.h"
#include "platform/gl_offscreen.h"

using namespace KestrumSpace;

namespace {

std::vector<unsigned char> readFile(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) Kestrum::Error("Error opening file: %s\n", path);
  std::fseek(file, 0, SEEK_END);
  long length = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  if (length < 0 || length > 0x7fffffff) Kestrum::Error("Cannot read whole (2 GiB or more?): %s\n", path);
  std::vector<unsigned char> bytes(static_cast<size_t>(length));
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
    Kestrum::Error("Error reading file: %s\n", path);
  std::fclose(file);
  return bytes;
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
  bool dump = argc == 3 && std::strcmp(argv[1], "--dump") == 0;
  if (argc != 2 && !dump) {
    std::fprintf(stderr, "usage: objinfo [--dump] FILE.obj\n");
    return 2;
  }
  std::vector<unsigned char> bytes = readFile(argv[argc - 1]);

  const char* why = nullptr;
  GlOffscreen* gl = gloff_create(1, 1, &why);
  if (!gl) Kestrum::Error("objinfo: no GL context (%s)\n", why ? why : "unknown");

  std::vector<Mesh*> meshes;
  MeshListBuilder builder(&meshes);
  int groups = loadModel(bytes.data(), static_cast<int>(bytes.size()), builder);

  std::printf("%d groups\n", groups);
  for (size_t i = 0; i < meshes.size(); i++) printSummary(int(i), *meshes[i]);
  if (dump)
    for (size_t i = 0; i < meshes.size(); i++) printDump(int(i), *meshes[i]);

  for (Mesh* mesh : meshes) delete mesh;
  gloff_destroy(gl);
  return 0;
}
