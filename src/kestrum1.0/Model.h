// Model.h - drawable models made from Wavefront OBJ files, one Mesh per group.
//
//     Model* cake = new Model("wcake.obj");  // reads ../data/wcake.obj; GL context current
//     cake->render();                         // every mesh, in file order
//     cake->render(0);                        // just the first one
//
// The caller binds shaders and textures; render() sets no GL state of its own.
//
// Accepted OBJ subset: "v ", "vt", "vn" and "f " lines, and "g " / "o "
// lines, which are only counted; fields are split by runs of blanks (a tab
// may follow the keyword), and the last line needs no newline. A face of n
// corners is a fan of n - 2 triangles from its first corner. A group is a
// vertex block: its "v " lines, then anything, then its faces; the next
// "v " line after faces starts the next group. Indices are 1-based and
// count through the whole file; negative ones count back from the latest
// entry read so far (-1 is the latest). Within a group every distinct
// position/texcoord/normal combination becomes one output vertex; further
// copies of a position are tied to its first copy by vertex links so that
// computed normals stay smooth across texture seams.
//
// Every limit (MAX_VERTS, MAX_FACES, 998 characters per line, 16 combinations
// per position) is an always-on assertion that aborts the program; a
// polygon's triangles are checked one by one.
//
// The parse-and-build step needs no GL: loadModel(data, size, builder) hands
// each finished group to a ModelBuilder. Model builds GL meshes from them;
// tests, tools and fuzzers can build MeshGeometry instead. Loads share one
// working store, so they must not overlap.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace KestrumSpace {

class Datafile;
class Mesh;
class MeshGeometry;

// Capacity of each per-group list of positions, texture coordinates, normals
// and output vertices, and the rows of the de-duplication table.
constexpr int MAX_VERTS = 1000000;
// Capacity of each per-group triangle list.
constexpr int MAX_FACES = 2000000;

// One finished group, as handed to a mesh. Arrays are the loader's working
// store: a builder copies what it keeps before returning.
struct MeshSource {
  const glm::vec3* positions;
  const glm::vec2* texCoords;  // null when the group had no "vt" line
  const glm::vec3* normals;    // null when the group had no "vn" line
  const int* triangles;        // 3 output-vertex indices each
  int vertexCount;
  int triangleCount;
  const int* firstCopyTriangles;  // null when there are no vertex links
  const int* links;               // (further copy, first copy) pairs, or null
  int linkCount;
};

class ModelBuilder {
 public:
  virtual ~ModelBuilder() = default;
  // Progress text of the load, one finished piece at a time.
  virtual void log(const char* text) = 0;
  virtual void addMesh(const MeshSource& group) = 0;
};

// Parses an OBJ file held in memory and hands each group to builder, in file
// order. Returns the group count: the number of "g " and "o " lines, at least 1.
int loadModel(const unsigned char* data, int size, ModelBuilder& builder);

// Builds one GL Mesh per group onto a list and logs through kestrumLog; the
// builder Model uses, also usable on bytes read some other way.
class MeshListBuilder : public ModelBuilder {
 public:
  explicit MeshListBuilder(std::vector<Mesh*>* meshes) : m_meshes(meshes) {}
  void log(const char* text) override;
  void addMesh(const MeshSource& group) override;

 private:
  std::vector<Mesh*>* m_meshes;
};

// Keeps each group as GL-free MeshGeometry, for tools and benchmarks that
// need no context; deletes them when it goes.
class GeometryListBuilder : public ModelBuilder {
 public:
  GeometryListBuilder() = default;
  ~GeometryListBuilder() override;
  GeometryListBuilder(const GeometryListBuilder&) = delete;
  GeometryListBuilder& operator=(const GeometryListBuilder&) = delete;

  void log(const char*) override {}
  void addMesh(const MeshSource& group) override;

  std::vector<MeshGeometry*> m_meshes;
};

class Model {
 public:
  explicit Model(std::string name);
  ~Model();

  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  void loadModel(std::string name);
  void render();
  void render(unsigned index);

  int m_groupCount;
  // One per vertex block; fewer than m_groupCount when the file names more
  // groups than it has blocks.
  std::vector<Mesh*> m_meshes;
  Datafile* m_pDatafile;
};

}  // namespace KestrumSpace
