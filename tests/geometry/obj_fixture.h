// obj_fixture.h - loads OBJ text through the GL-free loader for tests.
//
//     auto obj = loadObjText("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
//     obj->groups, obj->logText, obj->meshes[0]->m_triangles ...
//
// deathRegex(condition, function) matches the always-on assertion's report
// of a condition failing in that function of the loader's source, named
// relative to the top of the tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kestrum1.0/Mesh.h"
#include "kestrum1.0/Model.h"

struct LoadedObj : KestrumSpace::ModelBuilder {
  int groups = 0;
  std::string logText;
  std::vector<std::unique_ptr<KestrumSpace::MeshGeometry>> meshes;

  void log(const char* text) override { logText += text; }
  void addMesh(const KestrumSpace::MeshSource& g) override {
    meshes.emplace_back(new KestrumSpace::MeshGeometry(g.positions, g.texCoords, g.normals,
                                                       g.triangles, g.vertexCount, g.triangleCount,
                                                       g.firstCopyTriangles, g.links, g.linkCount));
  }
};

inline std::unique_ptr<LoadedObj> loadObjText(const std::string& text) {
  std::unique_ptr<LoadedObj> obj(new LoadedObj);
  obj->groups = KestrumSpace::loadModel(reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()), *obj);
  return obj;
}

inline std::string deathRegex(const std::string& condition, const std::string& function) {
  std::string escaped;
  for (char c : condition) {
    if (std::string("()[]{}*+?.^$|\\").find(c) != std::string::npos) escaped += '\\';
    escaped += c;
  }
  return "\\(" + escaped + "\\), function " + function +
         ", file src/kestrum1\\.0/Model\\.cpp, line ";
}
