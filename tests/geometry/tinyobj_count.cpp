// tinyobj_count - the number of triangles tinyobjloader makes of an OBJ
// file: the peer that objinfo's counts are checked against, and the bare
// tinyobjloader program that bench_obj_load times as a whole process.
//
//     tinyobj_count FILE.obj         triangles after tinyobjloader's triangulation
//     tinyobj_count --fan FILE.obj   sum over faces of (corners - 2), untriangulated
//
// Prints the count on standard output; status 1 when tinyobjloader rejects
// the file (the count is still printed, 0 or what it read).
#include <tiny_obj_loader.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: tinyobj_count [--fan] FILE.obj\n");
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tinyobj_count %s\n", KESTRUM_VERSION);
    return 0;
  }
  const bool fan = argc == 3 && std::strcmp(argv[1], "--fan") == 0;
  if (argc != 2 && !fan) {
    std::fprintf(stderr, "tinyobj_count: usage: tinyobj_count [--fan] FILE.obj\n");
    return 2;
  }
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  std::string warn, err;
  bool loaded =
      tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, argv[argc - 1], nullptr, !fan);
  long triangles = 0;
  for (const tinyobj::shape_t& shape : shapes)
    for (unsigned char corners : shape.mesh.num_face_vertices)
      triangles += fan ? (corners > 2 ? corners - 2 : 0) : 1;
  std::printf("%ld\n", triangles);
  return loaded ? 0 : 1;
}
