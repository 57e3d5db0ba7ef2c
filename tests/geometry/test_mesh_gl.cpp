// test_mesh_gl.cpp - meshes and models on a real off-screen Mesa context:
// buffer contents and bindings, what drawing shows and the client state it
// leaves, models read from a data directory.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gl_test.h"
#include "kestrum1.0/Mesh.h"
#include "kestrum1.0/Model.h"
#include "resources_test.h"

using KestrumSpace::Mesh;
using KestrumSpace::Model;

namespace {

// A square filling the viewport, counter-clockwise seen from +z.
const glm::vec3 kSquare[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
// Indices into kSquare: both triangles share the diagonal from corner 0 to corner 2.
const int kFrontFaces[] = {0, 1, 2, 0, 2, 3};
// The last two corners of each triangle are swapped, so the computed normals point to -z.
const int kBackFaces[] = {0, 2, 1, 0, 3, 2};

// Leaves nothing bound to the target, so a test that checks a binding must do so before it calls
// this. A failed query leaves -1, which matches no expected size.
GLint bufferSize(GLenum target, unsigned buffer) {
  GLint size = -1;
  glBindBufferARB(target, buffer);
  glGetBufferParameterivARB(target, GL_BUFFER_SIZE, &size);
  glBindBufferARB(target, 0);
  return size;
}

// The count is in elements of T, not bytes. Like bufferSize, it unbinds the target.
template <typename T>
std::vector<T> bufferContents(GLenum target, unsigned buffer, size_t count) {
  std::vector<T> values(count);
  glBindBufferARB(target, buffer);
  glGetBufferSubDataARB(target, 0, GLsizeiptrARB(count * sizeof(T)), values.data());
  glBindBufferARB(target, 0);
  return values;
}

GLint integer(GLenum name) {
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

// A buffer left bound would make GL read a later client array pointer as an offset into that
// buffer, hence the two binding checks.
void expectClientArraysOff() {
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
}

// White light from +z on a white surface: a face lit from the front shows
// white, one whose normals point away stays black.
void lightFromFront() {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  // The fourth component 0 makes the light directional: (0, 0, 1) points towards it.
  const GLfloat direction[] = {0, 0, 1, 0}, white[] = {1, 1, 1, 1}, black[] = {0, 0, 0, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, direction);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
}

class MeshGlTest : public GlTest {};
class ModelGlTest : public ResourcesGlTest {};

}  // namespace

TEST_F(MeshGlTest, OneInterleavedBufferAndShortIndicesWithTheTriangleBindingKept) {
  const glm::vec2 uv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  Mesh mesh(kSquare, uv, nullptr, kFrontFaces, 4, 2, nullptr, nullptr, 0);
  // Both bindings are checked before bufferContents and bufferSize, which reset them to 0.
  EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(unsigned(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING)), mesh.m_triangleBuffer);

  // position, normal, texture coordinates per vertex
  std::vector<float> expected;
  // No normals were passed, so (0, 0, 1) is computed: the edges (2, 0, 0) and (2, 2, 0) of the
  // first triangle have the cross product (0, 0, 4). Eight floats for each of 4 vertices make the
  // 32 read back, or 128 bytes.
  for (int v = 0; v < 4; ++v)
    expected.insert(expected.end(),
                    {kSquare[v].x, kSquare[v].y, kSquare[v].z, 0, 0, 1, uv[v].x, uv[v].y});
  EXPECT_EQ(bufferContents<float>(GL_ARRAY_BUFFER, mesh.m_vertexBuffer, 32), expected);
  EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, mesh.m_vertexBuffer), 128);
  EXPECT_EQ(mesh.m_indexType, unsigned(GL_UNSIGNED_SHORT));
  EXPECT_EQ(bufferContents<uint16_t>(GL_ELEMENT_ARRAY_BUFFER, mesh.m_triangleBuffer, 6),
            std::vector<uint16_t>(kFrontFaces, kFrontFaces + 6));
}

TEST_F(MeshGlTest, WithoutTextureCoordinatesSixFloatsAVertex) {
  Mesh mesh(kSquare, nullptr, nullptr, kFrontFaces, 4, 2, nullptr, nullptr, 0);
  EXPECT_TRUE(glIsBuffer(mesh.m_vertexBuffer) && glIsBuffer(mesh.m_triangleBuffer));
  // 4 vertices of 6 floats take 96 bytes, and 6 indices of 2 bytes take 12.
  EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, mesh.m_vertexBuffer), 96);
  EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, mesh.m_triangleBuffer), 12);
  mesh.render();
  expectClientArraysOff();
}

// Past 65536 vertices the indices no longer fit 16 bits: 32-bit ones, and a
// triangle whose corners lie beyond 65536 is still drawn.
TEST_F(MeshGlTest, LargeMeshesKeepThirtyTwoBitIndices) {
  const int count = 65540;
  // The vertices before the last four all lie at the origin. Indices 65536 to 65539 cut to 16 bits
  // would become 0 to 3, so both triangles would collapse to a point and the viewport would stay
  // unpainted.
  std::vector<glm::vec3> positions(count, glm::vec3(0.0f));
  for (int v = 0; v < 4; ++v) positions[count - 4 + v] = kSquare[v];
  std::vector<int> faces;
  for (int i : kFrontFaces) faces.push_back(count - 4 + i);
  glClear(GL_COLOR_BUFFER_BIT);
  Mesh mesh(positions.data(), nullptr, nullptr, faces.data(), count, 2, nullptr, nullptr, 0);
  EXPECT_EQ(mesh.m_indexType, unsigned(GL_UNSIGNED_INT));
  EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, mesh.m_triangleBuffer), 24);
  mesh.render();
  EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight, rgba(255, 255, 255), 2));
}

TEST_F(MeshGlTest, DrawsWithComputedNormalsAndLeavesArraysOff) {
  lightFromFront();
  Mesh front(kSquare, nullptr, nullptr, kFrontFaces, 4, 2, nullptr, nullptr, 0);
  front.render();
  EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight, rgba(255, 255, 255), 2));
  expectClientArraysOff();

  glClear(GL_COLOR_BUFFER_BIT);
  // The normals now point away from the light, so the diffuse term is clamped to 0 and the face is
  // drawn black.
  Mesh back(kSquare, nullptr, nullptr, kBackFaces, 4, 2, nullptr, nullptr, 0);
  back.render();
  EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight, rgba(0, 0, 0), 2));
}

TEST_F(MeshGlTest, TextureCoordinatesReachTheTexture) {
  // Left texel red, right texel green; every corner samples one of them.
  const unsigned char texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
  GLuint texture;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  // The default minification filter needs mipmaps. With only level 0 loaded the texture would be
  // incomplete and GL would draw as if texturing were off.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);

  // 0.75 is the centre of the right texel. If the coordinates were lost, GL's initial texture
  // coordinate (0, 0) would pick the red one.
  const glm::vec2 right[] = {{.75f, .5f}, {.75f, .5f}, {.75f, .5f}, {.75f, .5f}};
  Mesh mesh(kSquare, right, nullptr, kFrontFaces, 4, 2, nullptr, nullptr, 0);
  mesh.render();
  EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight, rgba(0, 255, 0)));
  expectClientArraysOff();
}

TEST_F(MeshGlTest, EmptyMeshDrawsNothing) {
  glClear(GL_COLOR_BUFFER_BIT);
  // Both buffers are still created with no data, so their size reads 0 and not the -1 of a failed
  // query.
  Mesh mesh(nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 0);
  EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, mesh.m_vertexBuffer), 0);
  EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, mesh.m_triangleBuffer), 0);
  mesh.render();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight, rgba(0, 0, 0, 0)));
}

// A mesh is left out only when its box is wholly beyond one clip plane.
// Each case places the viewport-sized square with the modelview matrix
// (x and y moves, a scale) under a perspective that puts z = -2 at the
// viewport's edges, and counts the primitives GL was given.
struct ViewCase {
  const char* name;
  glm::vec3 move;
  float scale;
  int primitives;
};

class MeshViewTest : public MeshGlTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(MeshViewTest, DrawnUnlessWhollyOutsideTheView) {
  const ViewCase& c = GetParam();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The half-width is 0.5 at distance 1 and so 1 at distance 2, the square's own half-width.
  // Visible z runs from -1 to -10.
  glFrustum(-0.5, 0.5, -0.5, 0.5, 1.0, 10.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // GL applies the later call to the vertices first, so the square is scaled about its centre and
  // then moved.
  glTranslatef(c.move.x, c.move.y, c.move.z);
  glScalef(c.scale, c.scale, 1.0f);
  Mesh mesh(kSquare, nullptr, nullptr, kFrontFaces, 4, 2, nullptr, nullptr, 0);
  GLuint query;
  glGenQueries(1, &query);
  // This query counts primitives before clipping, so triangles sent but wholly clipped would still
  // count as 2. A result of 0 means that render submitted none.
  glBeginQuery(GL_PRIMITIVES_GENERATED, query);
  mesh.render();
  glEndQuery(GL_PRIMITIVES_GENERATED);
  GLuint primitives = 99;
  glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
  glDeleteQueries(1, &query);
  EXPECT_EQ(int(primitives), c.primitives);
}

// At z = -2 the view spans -1 to 1. A move of 1.9 puts the square at 0.9 to 2.9, with one corner
// inside. A move of 2.5 puts it at 1.5 to 3.5, wholly outside.
INSTANTIATE_TEST_SUITE_P(Placements, MeshViewTest,
                         ::testing::Values(ViewCase{"in_view", {0, 0, -2}, 1, 2},
                                           ViewCase{"one_corner_in_view", {1.9f, 1.9f, -2}, 1, 2},
                                           // every corner outside, each beyond another plane
                                           ViewCase{"larger_than_the_view", {0, 0, -2}, 10, 2},
                                           ViewCase{"right_of_the_view", {2.5f, 0, -2}, 1, 0},
                                           ViewCase{"above_the_view", {0, 2.5f, -2}, 1, 0},
                                           ViewCase{"behind_the_eye", {0, 0, 1}, 1, 0},
                                           ViewCase{"beyond_the_far_plane", {0, 0, -11}, 1, 0}),
                         [](const ::testing::TestParamInfo<ViewCase>& info) {
                           return info.param.name;
                         });

TEST_F(MeshGlTest, DestructionDeletesTheBuffers) {
  auto* mesh = new Mesh(kSquare, nullptr, nullptr, kFrontFaces, 4, 2, nullptr, nullptr, 0);
  // The names are copied out first because the mesh's members can't be read after the delete.
  unsigned buffers[] = {mesh->m_vertexBuffer, mesh->m_triangleBuffer};
  delete mesh;
  for (unsigned buffer : buffers) EXPECT_FALSE(glIsBuffer(buffer)) << buffer;
}

TEST_F(ModelGlTest, GroupsBecomeMeshesDrawnAllOrOne) {
  // The left half of the viewport in one group, the right half in the other.
  writeData("halves.obj",
            "g left\nv -1 -1 0\nv 0 -1 0\nv 0 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n"
            "g right\nv 0 -1 0\nv 1 -1 0\nv 1 1 0\nv 0 1 0\nf 5 6 7\nf 5 7 8\n");
  Model model("halves.obj");
  EXPECT_EQ(model.m_groupCount, 2);
  ASSERT_EQ(model.m_meshes.size(), 2u);
  ASSERT_NE(model.m_pDatafile, nullptr);

  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 1, 1);
  model.render(1);
  // The two columns at the middle are left out of both checks, so rounding at the shared edge
  // can't matter.
  EXPECT_TRUE(regionIs(0, 0, kWidth / 2 - 1, kHeight, rgba(0, 0, 0, 0)));
  EXPECT_TRUE(regionIs(kWidth / 2 + 1, 0, kWidth / 2 - 1, kHeight, rgba(255, 255, 255)));
  // The right half is still white from render(1), so it is the left half that shows the other
  // group was drawn.
  model.render();
  EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight, rgba(255, 255, 255)));
}

TEST_F(ModelGlTest, MoreGroupLinesThanBlocksDrawsTheMeshesThereAre) {
  // The "o " and "g " lines both count as groups, but there is one block of geometry. Mesh index 1
  // is below the group count yet has no mesh, so render(1) must draw nothing and raise no GL
  // error.
  writeData("named.obj", "o cake\ng cake\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nf 1 2 3\n");
  auto* model = new Model("named.obj");
  EXPECT_EQ(model->m_groupCount, 2);
  EXPECT_EQ(model->m_meshes.size(), 1u);
  model->render();
  model->render(1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  delete model;
}

TEST_F(ModelGlTest, MissingFileIsFatal) {
  // The dots are escaped because the message is matched as a regular expression.
  EXPECT_FATAL(Model("absent.obj"), "Error opening file: \\.\\./data/absent\\.obj");
}
