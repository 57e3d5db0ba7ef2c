// test_obj_loader.cpp - the OBJ parse-and-build step without GL: groups and
// index bases, de-duplication and vertex links, face formats per group,
// polygons, negative indices and blanks, line limits, scanning identical to
// the scanf formats, and the assertions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "obj_fixture.h"

using KestrumSpace::MeshGeometry;

namespace {

// The helpers copy the mesh's raw arrays into vectors, so that one comparison checks both length
// and values.
std::vector<float> positions(const MeshGeometry& m) {
  return std::vector<float>(m.m_positions, m.m_positions + 3 * m.m_vertexCount);
}
// Needs a mesh with texture coordinates: m_texCoords is null when the group has none.
std::vector<float> texCoords(const MeshGeometry& m) {
  return std::vector<float>(m.m_texCoords, m.m_texCoords + 2 * m.m_vertexCount);
}
std::vector<int> triangles(const MeshGeometry& m) {
  return std::vector<int>(m.m_triangles, m.m_triangles + 3 * m.m_triangleCount);
}
// Needs a mesh with links, since m_firstCopyTriangles is null without them. The result is the
// triangle list with each linked copy replaced by the first vertex at its position.
std::vector<int> firstCopies(const MeshGeometry& m) {
  return std::vector<int>(m.m_firstCopyTriangles, m.m_firstCopyTriangles + 3 * m.m_triangleCount);
}
// Each link is a pair: the copy's vertex index, then that of the first vertex with the same
// position.
std::vector<int> links(const MeshGeometry& m) {
  return std::vector<int>(m.m_links, m.m_links + 2 * m.m_linkCount);
}

const char* kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

}  // namespace

TEST(ObjGroups, EmptyFileIsOneEmptyGroup) {
  auto obj = loadObjText("");
  EXPECT_EQ(obj->groups, 1);
  EXPECT_EQ(obj->logText, "\tNo groups found, assuming 1\n");
  ASSERT_EQ(obj->meshes.size(), 1u);
  EXPECT_EQ(obj->meshes[0]->m_vertexCount, 0);
  EXPECT_EQ(obj->meshes[0]->m_triangleCount, 0);
}

TEST(ObjGroups, OneBlockWithoutGroupLines) {
  auto obj = loadObjText(kTriangle);
  EXPECT_EQ(obj->groups, 1);
  ASSERT_EQ(obj->meshes.size(), 1u);
  EXPECT_EQ(positions(*obj->meshes[0]), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(triangles(*obj->meshes[0]), (std::vector<int>{0, 1, 2}));
}

TEST(ObjGroups, LaterGroupsUseFileWideIndices) {
  auto obj = loadObjText(
      "g first\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n"
      "f 1/1/1 2/2/1 3/3/1\n"
      "o second\nv 5 5 5\nv 6 5 5\nv 5 6 5\nv 9 9 9\nvt .5 .5\nvn 1 0 0\n"
      "f 7/4/2 5/4/2 6/4/2\n");
  EXPECT_EQ(obj->groups, 2);
  EXPECT_EQ(obj->logText, "\tFound 2 groups\n");
  ASSERT_EQ(obj->meshes.size(), 2u);
  const MeshGeometry& second = *obj->meshes[1];
  // Vertices come in the order the faces first use them, not in file order. File-wide position 7
  // is the second group's fourth, (9, 9, 9), and becomes vertex 0. Position 4 is used by no face
  // and gives no vertex.
  EXPECT_EQ(positions(second), (std::vector<float>{9, 9, 9, 6, 5, 5, 5, 6, 5}));
  EXPECT_EQ(texCoords(second), (std::vector<float>{.5, .5, .5, .5, .5, .5}));
  EXPECT_FALSE(second.m_computedNormals);
  EXPECT_EQ(second.m_normals[0], 1.0f);
}

TEST(ObjGroups, TexturesOrNormalsAfterFacesJoinTheCurrentGroup) {
  // A "v" line straight after a face starts a new block, but here the "vt" line comes between, so
  // position 4 joins the first block. The first face has no texture indices, yet the whole mesh
  // gets texture coordinates.
  auto obj = loadObjText(std::string(kTriangle) + "vt 0 0\nv 2 2 2\nf 1/1 2/1 4/1\n");
  ASSERT_EQ(obj->meshes.size(), 1u);
  EXPECT_EQ(obj->meshes[0]->m_triangleCount, 2);
  EXPECT_NE(obj->meshes[0]->m_texCoords, nullptr);
}

TEST(ObjGroups, GroupLinesNeedASpaceAndMayOutnumberBlocks) {
  // A "g" with nothing after it isn't counted, so the loader falls back to one assumed group.
  auto bare = loadObjText(std::string("g\n") + kTriangle);
  EXPECT_EQ(bare->groups, 1);
  EXPECT_EQ(bare->logText, "\tNo groups found, assuming 1\n");

  // Both an "o " and a "g " line for one block: two groups, one mesh.
  auto doubled = loadObjText(std::string("o cake\ng cake\n") + kTriangle);
  EXPECT_EQ(doubled->groups, 2);
  EXPECT_EQ(doubled->meshes.size(), 1u);
}

TEST(ObjVertices, TextureSeamMakesALinkedCopy) {
  auto obj = loadObjText(
      "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
      "vt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\n"
      "f 1/1 2/2 3/3\nf 1/4 3/3 2/2\n");
  const MeshGeometry& m = *obj->meshes[0];
  EXPECT_EQ(m.m_vertexCount, 4);
  EXPECT_EQ(positions(m), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(texCoords(m), (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1}));
  // The second face's 1/4 differs from 1/1 in its texture index, so it becomes vertex 3. Corners
  // 3/3 and 2/2 repeat known pairs and reuse vertices 2 and 1.
  EXPECT_EQ(triangles(m), (std::vector<int>{0, 1, 2, 3, 2, 1}));
  ASSERT_EQ(m.m_linkCount, 1);
  EXPECT_EQ(links(m), (std::vector<int>{3, 0}));
  // Vertex 3 is replaced by 0, its first copy, so both faces share their position indices across
  // the seam.
  EXPECT_EQ(firstCopies(m), (std::vector<int>{0, 1, 2, 0, 2, 1}));
}

TEST(ObjVertices, NormalsStaySmoothAcrossASeam) {
  // A folded strip: position 2 is split by its texture coordinate.
  auto obj = loadObjText(
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 2 1 1\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 1 1\n"
      "f 1/1 2/2 3/3\nf 2/2 4/4 3/5\n");
  const MeshGeometry& m = *obj->meshes[0];
  ASSERT_EQ(m.m_linkCount, 1);
  // Texture coordinates 3 and 5 have equal values, but vertices are matched by index, so 3/5
  // becomes vertex 4, a copy of vertex 2.
  ASSERT_EQ(links(m), (std::vector<int>{4, 2}));
  EXPECT_TRUE(m.m_computedNormals);
  // The copy must carry the first vertex's normal bit for bit, or a lighting seam could show where
  // the texture is split.
  EXPECT_EQ(0, std::memcmp(&m.m_normals[3 * 4], &m.m_normals[3 * 2], 3 * sizeof(float)));
  // Both faces shaped the shared normal, so it is neither face's normal.
  EXPECT_GT(m.m_normals[3 * 2 + 2], 0.5f);
  // The first face's normal has z = 1. The second's direction is (-1, 0, 1), which pulls the
  // shared normal's z below 1.
  EXPECT_LT(m.m_normals[3 * 2 + 2], 1.0f);
}

TEST(ObjVertices, RepeatedCornersAreOneVertex) {
  auto obj = loadObjText("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 3 2 1\nf 1 1 2\n");
  EXPECT_EQ(obj->meshes[0]->m_vertexCount, 3);
  EXPECT_EQ(obj->meshes[0]->m_linkCount, 0);
  EXPECT_EQ(obj->meshes[0]->m_firstCopyTriangles, nullptr);
  // Winding plays no part in matching vertices. The face 1 1 2 has no area but is kept as a
  // triangle.
  EXPECT_EQ(triangles(*obj->meshes[0]), (std::vector<int>{0, 1, 2, 2, 1, 0, 0, 0, 1}));
}

TEST(ObjFaces, FormatFollowsWhatTheGroupHasRead) {
  struct Case {
    const char* text;
    bool texCoords, computedNormals;
  };
  // The four forms are position alone, position/texture, position//normal and all three. Normals
  // are computed just where the group has no "vn" line.
  const Case cases[] = {
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", false, true},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n", true, true},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n", false, false},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto obj = loadObjText(c.text);
    const MeshGeometry& m = *obj->meshes[0];
    EXPECT_EQ(triangles(m), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m.m_texCoords != nullptr, c.texCoords);
    EXPECT_EQ(m.m_computedNormals, c.computedNormals);
  }
}

// x of every corner of every triangle: x = position index - 1.
std::vector<float> cornerXs(const MeshGeometry& m) {
  std::vector<float> xs;
  // Looking up positions through the triangle list makes the result independent of how the loader
  // numbers its vertices.
  for (int k = 0; k < 3 * m.m_triangleCount; k++) xs.push_back(m.m_positions[3 * m.m_triangles[k]]);
  return xs;
}

TEST(ObjFaces, PolygonsAreFansAndIndicesTakeEveryForm) {
  std::string eight = "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nv 5 0 0\nv 6 0 0\nv 7 0 0\n";
  struct Case {
    const char* face;
    std::vector<float> xs;
  };
  // A polygon becomes triangles that all start at its first corner: 8 1 5 2 7 gives 8 1 5, 8 5 2
  // and 8 2 7, so x runs 7 0 4, 7 4 1, 7 1 6. Octal 010 is position 8, so x is 7. With eight
  // positions, -1 is position 8 and -8 is position 1. A face with fewer than three corners gives
  // no triangle and is no error.
  const Case cases[] = {
      {"f 1 2 3 4\n", {0, 1, 2, 0, 2, 3}},
      {"f 8 1 5 2 7\n", {7, 0, 4, 7, 4, 1, 7, 1, 6}},
      {"f 010 07 0x3\n", {7, 6, 2}},  // octal and hexadecimal
      {"f +5\t6   7\r\n", {4, 5, 6}},
      {"f\t1 \t 2\t\t3  4 \n", {0, 1, 2, 0, 2, 3}},
      {"f 0x8 0X1 02# comment\n", {7, 0, 1}},
      {"f -1 -8 -2 -3\n", {7, 0, 6, 7, 6, 5}},  // back from the latest position
      {"f 1 2\nf 3\nf\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    auto obj = loadObjText(eight + c.face);
    EXPECT_EQ(cornerXs(*obj->meshes[0]), c.xs);
  }
}

TEST(ObjFaces, FanCornersShareVerticesAndLinks) {
  // A quad and a triangle in one group with texture coordinates: the quad's
  // first and third corners serve both of its triangles; position 1 with
  // texture coordinate 2 is a further copy, linked to its first.
  auto obj = loadObjText(
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "f 1/1 2/2 3/3 4/4\nf 3/3 1/2 2/2\n");
  const MeshGeometry& m = *obj->meshes[0];
  EXPECT_EQ(m.m_vertexCount, 5);
  // The quad makes vertices 0 to 3. In the second face 3/3 finds vertex 2, 1/2 is a new pair and
  // becomes vertex 4, and 2/2 finds vertex 1.
  EXPECT_EQ(triangles(m), (std::vector<int>{0, 1, 2, 0, 2, 3, 2, 4, 1}));
  EXPECT_EQ(firstCopies(m), (std::vector<int>{0, 1, 2, 0, 2, 3, 2, 0, 1}));
  EXPECT_EQ(links(m), (std::vector<int>{4, 0}));
}

TEST(ObjFaces, NegativeIndicesCountBackFromTheLatestReadSoFar) {
  // In the second group -1 is its latest position, texture coordinate and
  // normal so far; a "vt" line read later changes what -1 means after it.
  auto obj = loadObjText(
      "g a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -3\n"
      "g b\nv 5 0 0\nv 6 0 0\nv 7 0 0\nvt .1 0\nvt .2 0\nvn 0 0 1\nvn 0 1 0\n"
      "f -3/-2/-1 5/-1/2 -1/1/-2\nvt .3 0\nf 4/1/2 -1/-1/1 -2/-2/1\n");
  const MeshGeometry& b = *obj->meshes[1];
  EXPECT_EQ(cornerXs(*obj->meshes[0]), (std::vector<float>{0, 1, 0}));
  // In the first face -3 is file position 4, whose x is 5, and -1 is position 6, whose x is 7. The
  // plain 5 counts from the start of the file and gives x = 6.
  EXPECT_EQ(cornerXs(b), (std::vector<float>{5, 6, 7, 5, 7, 6}));
  EXPECT_EQ(texCoords(b), (std::vector<float>{.1f, 0, .2f, 0, .1f, 0, .3f, 0, .2f, 0}));
  // In the second face 4/1/2 is vertex 0 again. Corner -1/-1/1 now means texture coordinate 3, so
  // it is a copy of vertex 2. Corner -2/-2/1 has the position and texture coordinate of vertex 1
  // but normal 1 instead of 2, which is enough to make a copy.
  EXPECT_EQ(links(b), (std::vector<int>{3, 2, 4, 1}));
  EXPECT_EQ(b.m_normals[1], 1.0f);  // vertex 0 took normal 2, (0, 1, 0)
}

TEST(ObjFaces, ACornerWithoutATextureOrNormalIndexTakesTheGroupsFirst) {
  auto obj = loadObjText(
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt .5 .5\nvt 1 1\nvn 0 0 1\n"
      "f 1  2   3  \nf 1/2 2//1 3\n");
  const MeshGeometry& m = *obj->meshes[0];
  // The first face's corners take texture coordinate 1 and normal 1. In the second, 1/2 is a new
  // vertex, while 2//1 and 3 fill in to the same combinations as before and reuse vertices 1 and
  // 2.
  EXPECT_EQ(triangles(m), (std::vector<int>{0, 1, 2, 3, 1, 2}));
  EXPECT_EQ(texCoords(m), (std::vector<float>{.5, .5, .5, .5, .5, .5, 1, 1}));
}

TEST(ObjLines, BlanksAfterEveryKeyword) {
  auto obj = loadObjText(
      "g\tone\nv\t1 2\t3\nv  4\t\t5 6\nv 7 8 9\nvt\t.5  .25\nvn \t0 0 1\n"
      "f\t1/1/1\t2/1/1  3/1/1\r\n");
  EXPECT_EQ(obj->groups, 1);
  const MeshGeometry& m = *obj->meshes[0];
  EXPECT_EQ(positions(m), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(texCoords(m), (std::vector<float>{.5, .25, .5, .25, .5, .25}));
  EXPECT_FALSE(m.m_computedNormals);
}

TEST(ObjLines, LongestLineAndMissingFinalNewline) {
  std::string line998 = "v 4 5 6";
  // 998 characters is the longest line accepted; AssertionsStopTheLoad shows that 999 aborts.
  line998.resize(998, ' ');
  auto obj = loadObjText(line998 + "\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  EXPECT_EQ(positions(*obj->meshes[0])[2], 6.0f);

  // The last face has no newline after it and must still be read.
  auto last = loadObjText(std::string(kTriangle) + "f 3 2 1");
  EXPECT_EQ(triangles(*last->meshes[0]), (std::vector<int>{0, 1, 2, 2, 1, 0}));

  // The length limit also applies to a last line that the end of the text cuts off, so this one
  // sits exactly on it.
  std::string unterminated998(998, '#');
  EXPECT_EQ(loadObjText(std::string(kTriangle) + unterminated998)->meshes[0]->m_triangleCount, 1);
}

TEST(ObjLines, MissingComponentsReadAsZero) {
  auto obj = loadObjText("v 1 2\nv 3\nv  4 5 6 7\nvt 0.25\nvn 1\nf 1/1/1 2/1/1 3/1/1\n");
  const MeshGeometry& m = *obj->meshes[0];
  // "v 3" gives (3, 0, 0), and the fourth number in "v  4 5 6 7" is ignored.
  EXPECT_EQ(positions(m), (std::vector<float>{1, 2, 0, 3, 0, 0, 4, 5, 6}));
  EXPECT_EQ(texCoords(m), (std::vector<float>{.25, 0, .25, 0, .25, 0}));
  EXPECT_EQ(m.m_normals[0], 1.0f);
  EXPECT_EQ(m.m_normals[1], 0.0f);
}

// Every "v " line must give the floats that sscanf("v %f %f %f") gives, to
// the bit, whatever form its numbers take.
TEST(ObjLines, PositionsMatchTheScanFormatBitForBit) {
  std::vector<std::string> lines = {
      "v 0.1 0.2 0.3",
      "v -0 +0 -0.0",
      "v 1e5 1E-5 1.e2",
      "v 16777217 16777219 3.4028236e38",
      "v 0.1000000000000000055511151231257827 1e-50 7e-46",
      "v 1.00000005960464477539 1.0000000596046447753906250001 1e23",
      "v inf -nan 0x1.8p1",
      "v 1e 2e+ 3",
      "v 1.5. 2 3",
      "v 12abc 4 5",
      "v . 1 2",
      "v - 1 2",
      "v 1\r",
      "v 0.000000000000000000001 5 6",
      "v 123456789012345678901234 2 3",
      "v 9007199254740993 1 2",
      "v 1,5 2 3",
      "v 3.14159265358979323846 2.71828182845904523536 1",
  };
  // The fixed seed gives the same lines on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  // 40 of the 49 characters are digits, so that many lines hold long numbers and the rest break
  // them up with signs, points, exponents and blanks.
  const char alphabet[] = "0123456789012345678901234567890123456789.eE+- \txn";
  for (int i = 0; i < 3000; i++) {
    std::string line = "v ";
    int length = 1 + random() % 30;
    // The -1 leaves out the terminating zero, which would end the line early for sscanf.
    for (int k = 0; k < length; k++) line += alphabet[random() % (sizeof alphabet - 1)];
    lines.push_back(line);
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  // A position gets a vertex only when a face uses it, so line k gets the face k k k. These faces
  // come after all the positions and in order, which makes vertex k - 1 the one read from line k.
  for (size_t k = 1; k <= lines.size(); k++)
    text += "f " + std::to_string(k) + " " + std::to_string(k) + " " + std::to_string(k) + "\n";

  auto obj = loadObjText(text);
  const MeshGeometry& m = *obj->meshes[0];
  // The loop below pairs vertices with lines by index, so it makes sense only when the counts
  // agree.
  ASSERT_EQ(size_t(m.m_vertexCount), lines.size());
  for (size_t k = 0; k < lines.size(); k++) {
    // sscanf leaves a value it can't convert untouched, so the zeros stand for the components that
    // the loader reads as 0.
    float expected[3] = {0, 0, 0};
    std::sscanf(lines[k].c_str(), "v %f %f %f", &expected[0], &expected[1], &expected[2]);
    // Comparing bytes tells -0 from 0 and lets a NaN match itself, neither of which == would do.
    EXPECT_EQ(0, std::memcmp(expected, &m.m_positions[3 * k], sizeof expected))
        << "line \"" << lines[k] << "\" read " << m.m_positions[3 * k] << " "
        << m.m_positions[3 * k + 1] << " " << m.m_positions[3 * k + 2];
  }
}

TEST(ObjLimitsDeathTest, AssertionsStopTheLoad) {
  // Position 1 is paired with 17 different texture coordinates, one more than a position can hold.
  std::string seventeen = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  for (int t = 1; t <= 17; t++) seventeen += "vt 0 " + std::to_string(t) + "\n";
  for (int t = 1; t <= 17; t++) seventeen += "f 1/" + std::to_string(t) + " 2/1 3/1\n";
  std::string line999 = "v 1 2 3";
  line999.resize(999, ' ');

  struct Case {
    std::string text;
    const char* condition;
    const char* function;
  };
  // The conditions are the assertions' own text. Two blocks without group lines overrun the single
  // assumed group. In group b, position 1 or -4 lies before the group's own three, so its index
  // falls below 0. The quad passes with its first triangle and stops at the second, which uses
  // position 4 of 3. Index 0 is below the first valid index, 1, and the two extreme integers must
  // be caught like any other bad index.
  const Case cases[] = {
      {std::string(kTriangle) + kTriangle, "current_group < numgroups", "loadModel"},
      {std::string("g a\n") + kTriangle + "g b\nv 0 0 0\nv 1 1 1\nv 2 2 2\nf 1 4 5\n",
       "v1 >= 0 && v2 >= 0 && v3 >= 0", "loadModel"},
      {"v 0 0 0\nv 1 0 0\nf 1 2 3\nv 0 1 0\n",
       "v1 < vertexpos_x && v2 < vertexpos_x && v3 < vertexpos_x", "loadModel"},
      {std::string("g a\n") + kTriangle + "g b\nv 0 0 0\nv 1 1 1\nv 2 2 2\nf -1 -2 -4\n",
       "v1 >= 0 && v2 >= 0 && v3 >= 0", "loadModel"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 -2147483648\n", "v1 >= 0 && v2 >= 0 && v3 >= 0",
       "loadModel"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 2147483647\n",
       "v1 < vertexpos_x && v2 < vertexpos_x && v3 < vertexpos_x", "loadModel"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 4\n",  // checked triangle by triangle
       "v1 < vertexpos_x && v2 < vertexpos_x && v3 < vertexpos_x", "loadModel"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/-2\n", "t1 >= 0 && t2 >= 0 && t3 >= 0",
       "loadModel"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/0 2/1 3/1\n", "t1 >= 0 && t2 >= 0 && t3 >= 0",
       "loadModel"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/2\n",
       "t1 < texturepos_x && t2 < texturepos_x && t3 < texturepos_x", "loadModel"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//0 3//1\n", "n1 >= 0 && n2 >= 0 && n3 >= 0",
       "loadModel"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//9\n",
       "n1 < normalpos_x && n2 < normalpos_x && n3 < normalpos_x", "loadModel"},
      {seventeen, "newind != -666", "new_vertex"},
      {line999 + "\n", "(*datapos)-x < 999", "getline"},
      {std::string(kTriangle) + line999, "(*datapos)-x < 999", "getline"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    // Each load runs in a child process, so its abort doesn't stop the loop.
    EXPECT_DEATH(loadObjText(c.text), deathRegex(c.condition, c.function));
  }
}

TEST(ObjLimitsDeathTest, SixteenCombinationsFitSeventeenthAborts) {
  std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  for (int t = 1; t <= 16; t++) text += "vt 0 " + std::to_string(t) + "\n";
  for (int t = 1; t <= 16; t++) text += "f 1/" + std::to_string(t) + " 2/1 3/1\n";
  auto obj = loadObjText(text);
  // Position 1 makes 16 vertices, while 2/1 and 3/1 make one each and are shared by all the faces:
  // 18 in all. The 15 links join the later copies of position 1 to its first.
  EXPECT_EQ(obj->meshes[0]->m_vertexCount, 18);
  EXPECT_EQ(obj->meshes[0]->m_linkCount, 15);
}
