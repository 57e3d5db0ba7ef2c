// MeshGL.cpp - a mesh's GL buffer objects and its draw call. See Mesh.h.
#include <GL/gl.h>
#include <GL/glext.h>

#include "kestrum1.0/KestrumBase.h"
#include "kestrum1.0/Mesh.h"

namespace KestrumSpace {

namespace {

unsigned makeBuffer(GLenum target, const void* data, size_t bytes) {
  GLuint name = 0;
  glGenBuffersARB(1, &name);
  glBindBufferARB(target, name);
  glBufferDataARB(target, static_cast<GLsizeiptrARB>(bytes), data, GL_STATIC_DRAW);
  return name;
}

}  // namespace

Mesh::Mesh(const glm::vec3* positions, const glm::vec2* texCoords, const glm::vec3* normals,
           const int* triangles, int vertexCount, int triangleCount, const int* firstCopyTriangles,
           const int* links, int linkCount)
    : MeshGeometry(positions, texCoords, normals, triangles, vertexCount, triangleCount,
                   firstCopyTriangles, links, linkCount),
      m_positionBuffer(0),
      m_normalBuffer(0),
      m_texCoordBuffer(0),
      m_triangleBuffer(0) {
  kestrumLog("\tNew mesh: %i vertices, %i faces, %i vertex links", vertexCount, triangleCount,
             linkCount);
  if (m_computedNormals) kestrumLog(", calculated normals");
  generateVBOs();
  kestrumLog(" ... done\n");
}

Mesh::~Mesh() {
  glDeleteBuffers(1, &m_positionBuffer);
  glDeleteBuffers(1, &m_normalBuffer);
  if (m_texCoords) glDeleteBuffers(1, &m_texCoordBuffer);
  glDeleteBuffers(1, &m_triangleBuffer);
}

void Mesh::generateVBOs() {
  const size_t vertices = size_t(m_vertexCount);
  m_positionBuffer = makeBuffer(GL_ARRAY_BUFFER, m_positions, 12 * vertices);
  m_normalBuffer = makeBuffer(GL_ARRAY_BUFFER, m_normals, 12 * vertices);
  if (m_texCoords) m_texCoordBuffer = makeBuffer(GL_ARRAY_BUFFER, m_texCoords, 8 * vertices);
  // The element-array binding stays on the triangles.
  m_triangleBuffer = makeBuffer(GL_ELEMENT_ARRAY_BUFFER, m_triangles, 12 * size_t(m_triangleCount));
  glBindBufferARB(GL_ARRAY_BUFFER, 0);
}

void Mesh::render() {
  glEnableClientState(GL_VERTEX_ARRAY);
  glBindBufferARB(GL_ARRAY_BUFFER, m_positionBuffer);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);

  glEnableClientState(GL_NORMAL_ARRAY);
  glBindBufferARB(GL_ARRAY_BUFFER, m_normalBuffer);
  glNormalPointer(GL_FLOAT, 0, nullptr);

  if (m_texCoords) {
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER, m_texCoordBuffer);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  }

  glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, m_triangleBuffer);
  glDrawElements(GL_TRIANGLES, 3 * m_triangleCount, GL_UNSIGNED_INT, nullptr);

  glBindBufferARB(GL_ARRAY_BUFFER, 0);
  glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
}

}  // namespace KestrumSpace
