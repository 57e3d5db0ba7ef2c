// fuzz_obj.cpp - libFuzzer target for the OBJ parse-and-build step.
//
// Loads the input as an OBJ file into GL-free meshes (normals included) and
// checks every index a mesh holds against its counts. The loader's limits
// are assertions that abort: an abort whose report names one of the
// loader's documented conditions is an expected outcome, so the target
// catches it, recovers and goes on; any other abort, crash or sanitizer
// report fails the run.
#include <setjmp.h>
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kestrum1.0/Mesh.h"
#include "kestrum1.0/Model.h"

using namespace KestrumSpace;

namespace {

const char* const kDocumentedConditions[] = {
    "(*datapos)-x < 999",
    "vertexpos_x < MAX_VERTS",
    "texturepos_x < MAX_VERTS",
    "normalpos_x < MAX_VERTS",
    "current_group < numgroups",
    "v1 >= 0 && v2 >= 0 && v3 >= 0",
    "v1 < vertexpos_x && v2 < vertexpos_x && v3 < vertexpos_x",
    "t1 >= 0 && t2 >= 0 && t3 >= 0",
    "t1 < texturepos_x && t2 < texturepos_x && t3 < texturepos_x",
    "n1 >= 0 && n2 >= 0 && n3 >= 0",
    "n1 < normalpos_x && n2 < normalpos_x && n3 < normalpos_x",
    "vv1 >= 0 && vv2 >= 0 && vv3 >= 0",
    "vv1 < MAX_VERTS && vv2 < MAX_VERTS && vv3 < MAX_VERTS",
    "orig_fpos >= 0 && orig_fpos < MAX_FACES",
    "i1 >= 0 && i2 >= 0 && i3 >= 0",
    "i1 < MAX_FACES && i2 < MAX_FACES && i3 < MAX_FACES",
    "facepos < MAX_FACES",
    "vi>=0 && ti>=0 && ni>=0",
    "vi <= MAX_VERTS && ti <= MAX_VERTS && ni <= MAX_VERTS",
    "(*muthapos) <= MAX_FACES * 2",
    "(*vertexpos) <= MAX_VERTS",
    "newind != -666",
    "newind >= 0 && newind <= MAX_VERTS",
    "*vertexpos < MAX_VERTS",
};

struct MeshCollector : ModelBuilder {
  std::vector<std::unique_ptr<MeshGeometry>> meshes;
  void log(const char*) override {}
  void addMesh(const MeshSource& g) override {
    meshes.emplace_back(new MeshGeometry(g.positions, g.texCoords, g.normals, g.triangles,
                                         g.vertexCount, g.triangleCount, g.firstCopyTriangles,
                                         g.links, g.linkCount));
  }
};

// While a load runs, the stdio stream stderr writes into s_report, so that
// the abort handler can read the assertion's report. Sanitizer reports
// write to file descriptor 2 directly and are not caught.
char s_report[1024];
FILE* s_reportStream;
FILE* s_realStderr;
sigjmp_buf s_resume;
struct sigaction s_fuzzerAbortHandler;

bool isDocumentedAssertion(const char* report) {
  for (const char* condition : kDocumentedConditions) {
    std::string expected = std::string("Assertion failed: (") + condition + "), function ";
    if (std::strncmp(report, expected.c_str(), expected.size()) == 0) return true;
  }
  return false;
}

void onAbort(int) {
  stderr = s_realStderr;
  if (isDocumentedAssertion(s_report)) siglongjmp(s_resume, 1);
  // Not one of ours: hand the abort to libFuzzer as a crash.
  std::fputs(s_report, stderr);
  sigaction(SIGABRT, &s_fuzzerAbortHandler, nullptr);
  raise(SIGABRT);
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void checkMesh(const MeshGeometry& m) {
  check(m.m_vertexCount >= 0 && m.m_triangleCount >= 0 && m.m_linkCount >= 0);
  for (int k = 0; k < 3 * m.m_triangleCount; k++) {
    check(m.m_triangles[k] >= 0 && m.m_triangles[k] < m.m_vertexCount);
    if (m.m_firstCopyTriangles)
      check(m.m_firstCopyTriangles[k] >= 0 && m.m_firstCopyTriangles[k] < m.m_vertexCount);
  }
  for (int k = 0; k < 2 * m.m_linkCount; k++)
    check(m.m_links[k] >= 0 && m.m_links[k] < m.m_vertexCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MeshCollector collector;
  collector.meshes.clear();

  std::memset(s_report, 0, sizeof s_report);
  s_reportStream = fmemopen(s_report, sizeof s_report - 1, "w");
  s_realStderr = stderr;
  struct sigaction ours = {};
  ours.sa_handler = onAbort;
  sigaction(SIGABRT, &ours, &s_fuzzerAbortHandler);
  stderr = s_reportStream;
  if (sigsetjmp(s_resume, 1) == 0) {
    int groups = loadModel(data, static_cast<int>(size), collector);
    stderr = s_realStderr;
    check(groups >= 1 && collector.meshes.size() <= size_t(groups));
    for (const auto& mesh : collector.meshes) checkMesh(*mesh);
  }
  sigaction(SIGABRT, &s_fuzzerAbortHandler, nullptr);
  std::fclose(s_reportStream);
  return 0;
}
