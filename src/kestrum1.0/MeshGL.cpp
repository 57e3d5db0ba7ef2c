// MeshGL.cpp - a mesh's GL buffer objects and its draw call. See Mesh.h.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "kestrum1.0/KestrumBase.h"
#include "kestrum1.0/Mesh.h"

namespace KestrumSpace {

namespace {

// Returns with the new buffer still bound to target. GL takes its own copy of the data, so the
// caller may free it afterwards.
unsigned makeBuffer(GLenum target, const void* data, size_t bytes) {
  GLuint name = 0;
  glGenBuffers(1, &name);
  glBindBuffer(target, name);
  glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
  return name;
}

// Floats per interleaved vertex: position, normal, texture coordinates.
int vertexFloats(bool textured) { return textured ? 8 : 6; }

// Builds the vertex layout that render describes to GL: position at float 0, normal at 3, texture
// coordinates at 6. A textured vertex takes 32 bytes, an untextured one 24.
std::vector<float> interleave(const MeshGeometry& mesh) {
  const int stride = vertexFloats(mesh.m_texCoords != nullptr);
  std::vector<float> vertices(size_t(stride) * size_t(mesh.m_vertexCount));
  for (size_t v = 0; v < size_t(mesh.m_vertexCount); ++v) {
    float* out = &vertices[v * stride];
    std::copy_n(mesh.m_positions + 3 * v, 3, out);
    std::copy_n(mesh.m_normals + 3 * v, 3, out + 3);
    if (mesh.m_texCoords) std::copy_n(mesh.m_texCoords + 2 * v, 2, out + 6);
  }
  return vertices;
}

// True when every corner of the box from `low` to `high` is beyond one and
// the same clip plane of the current projection and modelview: the planes
// are half-spaces of clip coordinates, so then everything in the box is too.
bool boxOutsideView(glm::vec3 low, glm::vec3 high) {
  // glm and GL both store matrices by columns, so GL can write straight into them.
  glm::mat4 projection, modelview;
  glGetFloatv(GL_PROJECTION_MATRIX, &projection[0][0]);
  glGetFloatv(GL_MODELVIEW_MATRIX, &modelview[0][0]);
  const glm::mat4 toClip = projection * modelview;
  int inside[6] = {0, 0, 0, 0, 0, 0};  // corners within each plane
  for (int corner = 0; corner < 8; ++corner) {
    // The three bits of corner choose low or high per axis: corner 5 (binary 101) is high x, low
    // y, high z.
    glm::vec4 p = toClip * glm::vec4(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y,
                                     corner & 4 ? high.z : low.z, 1.0f);
    for (int axis = 0; axis < 3; ++axis) {
      // Comparing with w instead of dividing by it keeps the test right for corners behind the
      // eye, where w is negative.
      inside[2 * axis] += p[axis] >= -p.w;
      inside[2 * axis + 1] += p[axis] <= p.w;
    }
  }
  // A zero means that all eight corners fail the same plane. A box whose corners fail different
  // planes is kept, even if it is really out of view, so the test can draw too much but does not
  // drop a visible mesh.
  for (int count : inside)
    if (count == 0) return true;
  return false;
}

}  // namespace

Mesh::Mesh(const glm::vec3* positions, const glm::vec2* texCoords, const glm::vec3* normals,
           const int* triangles, int vertexCount, int triangleCount, const int* firstCopyTriangles,
           const int* links, int linkCount)
    : MeshGeometry(positions, texCoords, normals, triangles, vertexCount, triangleCount,
                   firstCopyTriangles, links, linkCount),
      m_vertexBuffer(0),
      m_triangleBuffer(0),
      m_indexType(GL_UNSIGNED_INT),
      m_boundsMin(0.0f),
      m_boundsMax(0.0f) {
  for (int v = 0; v < vertexCount; ++v) {
    const glm::vec3 p(m_positions[3 * v], m_positions[3 * v + 1], m_positions[3 * v + 2]);
    // The first vertex seeds the box; starting from the zero vector would stretch it to the
    // origin. Without vertices both corners stay zero.
    m_boundsMin = v == 0 ? p : glm::min(m_boundsMin, p);
    m_boundsMax = v == 0 ? p : glm::max(m_boundsMax, p);
  }
  kestrumLog("\tNew mesh: %i vertices, %i faces, %i vertex links", vertexCount, triangleCount,
             linkCount);
  if (m_computedNormals) kestrumLog(", calculated normals");
  generateVBOs();
  kestrumLog(" ... done\n");
}

// Needs the GL context current, as the constructor does; the arrays in memory are freed afterwards
// by the base destructor.
Mesh::~Mesh() {
  glDeleteBuffers(1, &m_vertexBuffer);
  glDeleteBuffers(1, &m_triangleBuffer);
}

// Needs the normals finished, since it uploads them with the positions; later changes to the
// arrays do not reach GL by themselves.
void Mesh::generateVBOs() {
  std::vector<float> vertices = interleave(*this);
  m_vertexBuffer = makeBuffer(GL_ARRAY_BUFFER, vertices.data(), sizeof(float) * vertices.size());
  const size_t indexCount = 3 * size_t(m_triangleCount);
  // The element-array binding stays on the triangles.
  if (m_vertexCount <= 65536) {
    // With 65536 vertices the highest index is 65535, which still fits in 16 bits. The narrowed
    // copy is only needed until the upload.
    std::vector<uint16_t> shortIndices(m_triangles, m_triangles + indexCount);
    m_indexType = GL_UNSIGNED_SHORT;
    m_triangleBuffer = makeBuffer(GL_ELEMENT_ARRAY_BUFFER, shortIndices.data(), 2 * indexCount);
  } else {
    m_indexType = GL_UNSIGNED_INT;
    m_triangleBuffer = makeBuffer(GL_ELEMENT_ARRAY_BUFFER, m_triangles, 4 * indexCount);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Mesh::render() {
  // The cull test reads the current matrices, so the caller must have set them before this call.
  if (m_triangleCount == 0 || boxOutsideView(m_boundsMin, m_boundsMax)) return;
  const bool textured = m_texCoords != nullptr;
  const GLsizei stride = GLsizei(sizeof(float)) * vertexFloats(textured);
  // The gl*Pointer calls below record the buffer bound at that moment and read their pointer
  // argument as an offset into it, so this binding comes first.
  glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, stride, bufferOffset(0));
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, stride, bufferOffset(3 * sizeof(float)));
  if (textured) {
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, bufferOffset(6 * sizeof(float)));
  }

  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_triangleBuffer);
  // With an element buffer bound, the null pointer means offset 0 in it. The count is in indices,
  // three per triangle.
  glDrawElements(GL_TRIANGLES, 3 * m_triangleCount, m_indexType, nullptr);

  // Unbinding lets later code pass ordinary memory addresses to the pointer and draw calls; left
  // bound, these buffers would turn such addresses into offsets.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
}

}  // namespace KestrumSpace
