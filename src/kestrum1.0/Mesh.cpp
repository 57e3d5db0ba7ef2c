// Mesh.cpp - the GL-free part of a mesh: copies of the arrays and smooth
// normals (see Mesh.h), and the loader's builder of such meshes (Model.h).
#include "kestrum1.0/Mesh.h"

#include "kestrum1.0/Model.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/big_memory.h"

namespace KestrumSpace {

namespace {

// Arrays of a large model come from big_memory: filled whole in large
// pages, they take a fault per 2 MiB instead of one per 4 KiB.
const size_t BIG_ARRAY_BYTES = BIGMEM_LARGE_PAGE;

// Chooses the allocator by byte size alone: below BIG_ARRAY_BYTES plain new[], from that size on
// big_memory. With 2 MiB pages the switch falls at 524288 floats, so positions of 174762 vertices
// still use new[] and those of 174763 do not. Small arrays come back uninitialised, so the caller
// has to fill them.
template <typename T>
T* allocateArray(size_t count) {
  if (count * sizeof(T) < BIG_ARRAY_BYTES) return new T[count];
  void* memory = bigmem_allocate(count * sizeof(T), true);
  if (!memory) throw std::bad_alloc();
  return static_cast<T*>(memory);
}

// Repeats the size test of allocateArray to find which allocator the array came from, so count
// must be the one it was allocated with.
template <typename T>
void freeArray(T* array, size_t count) {
  if (count * sizeof(T) < BIG_ARRAY_BYTES)
    delete[] array;
  else
    bigmem_free(array, count * sizeof(T));
}

// The source is untyped so that packed glm vectors can be copied as plain floats; count is in
// units of T, not in vectors.
template <typename T>
T* copyOf(const void* source, size_t count) {
  T* copy = allocateArray<T>(count);
  // memcpy must not be given a null pointer even for zero bytes, hence the test.
  if (count) std::memcpy(copy, source, count * sizeof(T));
  return copy;
}

// Scales v to unit length. The squares are summed in floats, the root and
// its reciprocal taken in doubles. A zero vector stays zero.
glm::vec3 normalised(glm::vec3 v) {
  float squares = (v.x * v.x + v.y * v.y) + v.z * v.z;
  // A triangle without area has a zero cross product; returning early avoids dividing by zero.
  if (squares == 0.0f) return v;
  float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(squares)));
  return v * scale;
}

}  // namespace

MeshGeometry::MeshGeometry(const glm::vec3* positions, const glm::vec2* texCoords,
                           const glm::vec3* normals, const int* triangles, int vertexCount,
                           int triangleCount, const int* firstCopyTriangles, const int* links,
                           int linkCount)
    : m_vertexCount(vertexCount),
      m_triangleCount(triangleCount),
      m_positions(copyOf<float>(positions, size_t(vertexCount) * 3)),
      m_normals(normals ? copyOf<float>(normals, size_t(vertexCount) * 3)
                        : allocateArray<float>(size_t(vertexCount) * 3)),
      m_texCoords(texCoords ? copyOf<float>(texCoords, size_t(vertexCount) * 2) : nullptr),
      m_triangles(copyOf<int>(triangles, size_t(triangleCount) * 3)),
      m_firstCopyTriangles(nullptr),
      m_links(nullptr),
      m_linkCount(linkCount),
      m_computedNormals(false) {
  // The link arrays must be in place before calculateNormals runs, since it picks its corner list
  // by them.
  if (linkCount > 0) {
    m_firstCopyTriangles = copyOf<int>(firstCopyTriangles, size_t(triangleCount) * 3);
    m_links = copyOf<int>(links, size_t(linkCount) * 2);
  }
  if (!normals) {
    calculateNormals();
    m_computedNormals = true;
  }
}

// Sizes are worked out again from the counts, so these must still hold their construction values
// here.
MeshGeometry::~MeshGeometry() {
  const size_t vertices = size_t(m_vertexCount), triangles = size_t(m_triangleCount);
  freeArray(m_positions, vertices * 3);
  freeArray(m_normals, vertices * 3);
  if (m_texCoords) freeArray(m_texCoords, vertices * 2);
  freeArray(m_triangles, triangles * 3);
  if (m_firstCopyTriangles) freeArray(m_firstCopyTriangles, triangles * 3);
  if (m_links) freeArray(m_links, size_t(m_linkCount) * 2);
}

void MeshGeometry::calculateNormals() {
  const int* corners = m_firstCopyTriangles ? m_firstCopyTriangles : m_triangles;
  glm::vec3* position = reinterpret_cast<glm::vec3*>(m_positions);
  glm::vec3* normal = reinterpret_cast<glm::vec3*>(m_normals);
  for (int v = 0; v < m_vertexCount; v++) normal[v] = glm::vec3(0.0f);

  for (int t = 0; t < m_triangleCount; t++) {
    int a = corners[3 * t], b = corners[3 * t + 1], c = corners[3 * t + 2];
    // Counter-clockwise corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1). Unit length makes each
    // triangle weigh the same whatever its area.
    glm::vec3 face = normalised(glm::cross(position[a] - position[c], position[b] - position[c]));
    normal[a] += face;
    normal[b] += face;
    normal[c] += face;
  }
  if (m_firstCopyTriangles) {
    // Further copies got no sums above, because the corners name first copies only. Copying before
    // the final normalising gives both copies the same unit normal.
    for (int l = 0; l < m_linkCount; l++) normal[m_links[2 * l]] = normal[m_links[2 * l + 1]];
  }
  for (int v = 0; v < m_vertexCount; v++) normal[v] = normalised(normal[v]);
}

GeometryListBuilder::~GeometryListBuilder() {
  for (MeshGeometry* mesh : m_meshes) delete mesh;
}

// MeshGeometry copies the source arrays, so the loader can refill its lists for the next group.
// The builder owns the new mesh.
void GeometryListBuilder::addMesh(const MeshSource& g) {
  m_meshes.push_back(new MeshGeometry(g.positions, g.texCoords, g.normals, g.triangles,
                                      g.vertexCount, g.triangleCount, g.firstCopyTriangles, g.links,
                                      g.linkCount));
}

}  // namespace KestrumSpace
