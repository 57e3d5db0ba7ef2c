// test_mesh_gl.cpp - meshes and models on a real off-screen Mesa context:
// buffer contents and bindings, what drawing shows and the client state it
// leaves, models read from a data directory.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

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
const int kFrontFaces[] = {0, 1, 2, 0, 2, 3};
const int kBackFaces[] = {0, 2, 1, 0, 3, 2};

GLint bufferSize(GLenum target, unsigned buffer) {
  GLint size = -1;
  glBindBufferARB(target, buffer);
  glGetBufferParameterivARB(target, GL_BUFFER_SIZE, &size);
  glBindBufferARB(target, 0);
  return size;
}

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

TEST_F(MeshGlTest, BuffersHoldTheArraysAndTheTriangleBindingStays) {
  const glm::vec2 uv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  Mesh mesh(kSquare, uv, nullptr, kFrontFaces, 4, 2, nullptr, nullptr, 0);
  EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(unsigned(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING)), mesh.m_triangleBuffer);

  EXPECT_EQ(bufferContents<float>(GL_ARRAY_BUFFER, mesh.m_positionBuffer, 12),
            std::vector<float>(mesh.m_positions, mesh.m_positions + 12));
  EXPECT_EQ(bufferContents<float>(GL_ARRAY_BUFFER, mesh.m_normalBuffer, 12),
            std::vector<float>({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(bufferContents<float>(GL_ARRAY_BUFFER, mesh.m_texCoordBuffer, 8),
            std::vector<float>({0, 0, 1, 0, 1, 1, 0, 1}));
  EXPECT_EQ(bufferContents<int>(GL_ELEMENT_ARRAY_BUFFER, mesh.m_triangleBuffer, 6),
            std::vector<int>(kFrontFaces, kFrontFaces + 6));
  EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, mesh.m_texCoordBuffer), 32);
}

TEST_F(MeshGlTest, WithoutTextureCoordinatesThreeBuffers) {
  Mesh mesh(kSquare, nullptr, nullptr, kFrontFaces, 4, 2, nullptr, nullptr, 0);
  EXPECT_EQ(mesh.m_texCoordBuffer, 0u);
  EXPECT_TRUE(glIsBuffer(mesh.m_positionBuffer) && glIsBuffer(mesh.m_normalBuffer) &&
              glIsBuffer(mesh.m_triangleBuffer));
  EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, mesh.m_positionBuffer), 48);
  EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, mesh.m_triangleBuffer), 24);
  mesh.render();
  expectClientArraysOff();
}

TEST_F(MeshGlTest, DrawsWithComputedNormalsAndLeavesArraysOff) {
  lightFromFront();
  Mesh front(kSquare, nullptr, nullptr, kFrontFaces, 4, 2, nullptr, nullptr, 0);
  front.render();
  EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight, rgba(255, 255, 255), 2));
  expectClientArraysOff();

  glClear(GL_COLOR_BUFFER_BIT);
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
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);

  const glm::vec2 right[] = {{.75f, .5f}, {.75f, .5f}, {.75f, .5f}, {.75f, .5f}};
  Mesh mesh(kSquare, right, nullptr, kFrontFaces, 4, 2, nullptr, nullptr, 0);
  mesh.render();
  EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight, rgba(0, 255, 0)));
  expectClientArraysOff();
}

TEST_F(MeshGlTest, EmptyMeshDrawsNothing) {
  glClear(GL_COLOR_BUFFER_BIT);
  Mesh mesh(nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 0);
  EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, mesh.m_positionBuffer), 0);
  EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, mesh.m_triangleBuffer), 0);
  mesh.render();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight, rgba(0, 0, 0, 0)));
}

TEST_F(MeshGlTest, DestructionDeletesTheBuffers) {
  auto* mesh = new Mesh(kSquare, nullptr, nullptr, kFrontFaces, 4, 2, nullptr, nullptr, 0);
  unsigned buffers[] = {mesh->m_positionBuffer, mesh->m_normalBuffer, mesh->m_triangleBuffer};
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
  EXPECT_TRUE(regionIs(0, 0, kWidth / 2 - 1, kHeight, rgba(0, 0, 0, 0)));
  EXPECT_TRUE(regionIs(kWidth / 2 + 1, 0, kWidth / 2 - 1, kHeight, rgba(255, 255, 255)));
  model.render();
  EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight, rgba(255, 255, 255)));
}

TEST_F(ModelGlTest, MoreGroupLinesThanBlocksDrawsTheMeshesThereAre) {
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
  EXPECT_FATAL(Model("absent.obj"), "Error opening file: \\.\\./data/absent\\.obj");
}
