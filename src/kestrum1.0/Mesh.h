// Mesh.h - one indexed triangle list, in memory and in GL buffer objects.
//
//     Mesh* mesh = new Mesh(positions, texCoords, normals, triangles,
//                           vertexCount, triangleCount,
//                           firstCopyTriangles, links, linkCount);
//     mesh->render();   // caller binds shader, textures and matrices
//     delete mesh;
//
// Meshes are made by the OBJ loader (Model.h), one per group. Every array is
// copied; texCoords, normals, firstCopyTriangles and links may be null. A
// mesh given no normals computes smooth ones from its triangles; vertex links
// (further copy, first copy) make every copy of a position share the normal
// of its first copy, so shading stays smooth across texture seams.
//
// MeshGeometry is the GL-free part (arrays and normals), usable without a
// context by tools, tests and fuzzers; Mesh adds the buffers and drawing.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

namespace KestrumSpace {

// A byte offset into the bound GL buffer, in the pointer argument GL takes
// for it (made from the number: arithmetic on a null pointer is undefined).
inline const void* bufferOffset(uintptr_t bytes) { return reinterpret_cast<const void*>(bytes); }

class MeshGeometry {
 public:
  MeshGeometry(const glm::vec3* positions, const glm::vec2* texCoords, const glm::vec3* normals,
               const int* triangles, int vertexCount, int triangleCount,
               const int* firstCopyTriangles, const int* links, int linkCount);
  ~MeshGeometry();

  MeshGeometry(const MeshGeometry&) = delete;
  MeshGeometry& operator=(const MeshGeometry&) = delete;

  // Smooth normals: each triangle adds its unit face normal to its corners'
  // first copies, links copy those sums to the further copies, then every
  // normal is normalised.
  void calculateNormals();

  int m_vertexCount;
  int m_triangleCount;
  float* m_positions;         // 3 per vertex
  float* m_normals;           // 3 per vertex, given or computed
  float* m_texCoords;         // 2 per vertex, or null
  int* m_triangles;           // 3 per triangle
  int* m_firstCopyTriangles;  // 3 per triangle, or null when there are no links
  int* m_links;               // 2 per link (receiver, giver), or null
  int m_linkCount;
  bool m_computedNormals;  // true when calculateNormals filled m_normals
};

class Mesh : public MeshGeometry {
 public:
  // A GL context must be current.
  Mesh(const glm::vec3* positions, const glm::vec2* texCoords, const glm::vec3* normals,
       const int* triangles, int vertexCount, int triangleCount, const int* firstCopyTriangles,
       const int* links, int linkCount);
  ~Mesh();

  void generateVBOs();
  // Draws nothing when the mesh's bounding box lies wholly outside the view
  // of the current matrices: none of its triangles could show, and a
  // software renderer would still spend its time on each of them.
  void render();

  // One buffer of interleaved vertices (position, normal, then texture
  // coordinates when there are any) and one of the triangles' indices, 16
  // bits wide when every index fits: some GL layers (WebGL through the
  // browser's fixed-function emulation) read every attribute from one bound
  // buffer and draw 16-bit indices only.
  unsigned m_vertexBuffer;
  unsigned m_triangleBuffer;
  unsigned m_indexType;                // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT
  glm::vec3 m_boundsMin, m_boundsMax;  // of the positions
};

}  // namespace KestrumSpace
