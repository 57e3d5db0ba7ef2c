// test_mesh_geometry.cpp - computed smooth normals of MeshGeometry: face
// winding, vertex links, and the degenerate cases.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kestrum1.0/Mesh.h"

using KestrumSpace::MeshGeometry;

namespace {

const glm::vec3 kSquare[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

std::vector<float> normals(const MeshGeometry& m) {
  return std::vector<float>(m.m_normals, m.m_normals + 3 * m.m_vertexCount);
}

}  // namespace

TEST(MeshNormals, FlatSquareFacesTheCounterClockwiseSide) {
  const int up[] = {0, 1, 2, 0, 2, 3};
  const int down[] = {0, 2, 1, 0, 3, 2};
  MeshGeometry a(kSquare, nullptr, nullptr, up, 4, 2, nullptr, nullptr, 0);
  MeshGeometry b(kSquare, nullptr, nullptr, down, 4, 2, nullptr, nullptr, 0);
  EXPECT_TRUE(a.m_computedNormals);
  EXPECT_EQ(normals(a), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(normals(b), (std::vector<float>{0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1}));
}

TEST(MeshNormals, EveryFaceCountsTheSameWhateverItsArea) {
  // A tiny triangle facing +x and a huge one facing +z share vertex 0.
  const glm::vec3 p[] = {{0, 0, 0}, {0, 1e-3f, 0}, {0, 0, 1e-3f}, {1e3f, 0, 0}, {0, 1e3f, 0}};
  const int t[] = {0, 1, 2, 0, 3, 4};
  MeshGeometry m(p, nullptr, nullptr, t, 5, 2, nullptr, nullptr, 0);
  EXPECT_FLOAT_EQ(m.m_normals[0], m.m_normals[2]);
  EXPECT_FLOAT_EQ(m.m_normals[0], 0.70710677f);
}

TEST(MeshNormals, LinkedVertexTakesItsFirstCopysNormal) {
  // Vertex 4 repeats position 2; the second triangle reaches it only
  // through the first copy in the first-copy triangles.
  const glm::vec3 p[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 1}, {1, 1, 0}};
  const int t[] = {0, 1, 2, 1, 3, 4};
  const int first[] = {0, 1, 2, 1, 3, 2};
  const int link[] = {4, 2};
  MeshGeometry m(p, nullptr, nullptr, t, 5, 2, first, link, 1);
  EXPECT_EQ(0, std::memcmp(&m.m_normals[12], &m.m_normals[6], 3 * sizeof(float)));
  EXPECT_GT(m.m_normals[6 + 2], 0.9f);

  // Without the links each copy keeps only its own faces.
  MeshGeometry unlinked(p, nullptr, nullptr, t, 5, 2, nullptr, nullptr, 0);
  EXPECT_EQ(unlinked.m_normals[6 + 2], 1.0f);
}

TEST(MeshNormals, GivenNormalsAreKeptAndNothingIsCopiedForNoLinks) {
  const glm::vec3 given[] = {{0, 0, 2}, {0, 0, 2}, {0, 0, 2}, {0, 0, 2}};
  const int t[] = {0, 1, 2, 0, 2, 3};
  const int first[] = {0, 1, 2, 0, 2, 3};
  MeshGeometry m(kSquare, nullptr, given, t, 4, 2, first, nullptr, 0);
  EXPECT_FALSE(m.m_computedNormals);
  EXPECT_EQ(m.m_normals[2], 2.0f);
  EXPECT_EQ(m.m_firstCopyTriangles, nullptr);
  EXPECT_EQ(m.m_links, nullptr);
}

TEST(MeshNormals, DegenerateFacesAndUnusedVerticesGiveZero) {
  // Triangle 1 has no area; vertex 4 belongs to no triangle.
  const glm::vec3 p[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {5, 5, 5}};
  const int t[] = {0, 1, 2, 0, 1, 3};
  MeshGeometry m(p, nullptr, nullptr, t, 5, 2, nullptr, nullptr, 0);
  EXPECT_EQ(normals(m), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(MeshNormals, EmptyMesh) {
  MeshGeometry m(nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 0);
  EXPECT_EQ(m.m_vertexCount, 0);
  EXPECT_NE(m.m_positions, nullptr);
  EXPECT_EQ(m.m_texCoords, nullptr);
}
