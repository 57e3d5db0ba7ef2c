// ModelGL.cpp - Model: an OBJ file from the data directory turned into GL
// meshes, one per group. Parsing is in Model.cpp; see Model.h for use.
#include "always_assert.h"
#include "kestrum1.0/Datafile.h"
#include "kestrum1.0/KestrumBase.h"
#include "kestrum1.0/Mesh.h"
#include "kestrum1.0/Model.h"

namespace KestrumSpace {

void MeshListBuilder::log(const char* text) { kestrumLog("%s", text); }

void MeshListBuilder::addMesh(const MeshSource& g) {
  m_meshes->push_back(new Mesh(g.positions, g.texCoords, g.normals, g.triangles, g.vertexCount,
                               g.triangleCount, g.firstCopyTriangles, g.links, g.linkCount));
}

Model::Model(std::string name) : m_groupCount(0), m_pDatafile(nullptr) { loadModel(name); }

Model::~Model() {
  for (Mesh* mesh : m_meshes) delete mesh;
  delete m_pDatafile;
}

void Model::loadModel(std::string name) {
  m_pDatafile = new Datafile(name);
  AlwaysAssertFile reading(m_pDatafile->path().c_str());
  MeshListBuilder builder(&m_meshes);
  m_groupCount = KestrumSpace::loadModel(
      reinterpret_cast<const unsigned char*>(m_pDatafile->m_data), m_pDatafile->m_size, builder);
}

void Model::render() {
  for (Mesh* mesh : m_meshes) mesh->render();
}

// A file with fewer vertex blocks than group lines has no mesh for the last
// group indices; those draw nothing.
void Model::render(unsigned index) {
  if (index < m_meshes.size()) m_meshes[index]->render();
}

}  // namespace KestrumSpace
