// bench_obj_load - OBJ loading speed and memory against tinyobjloader and
// assimp, measured in the same run on files generated here.
//
//     build/bin/bench_obj_load [--quick]
//
// Files: one group of about 1,000,000 triangles with "vt" and "vn", and
// 1,000 small groups. Each loader runs in a child process of its own, three
// times; the best time counts (file read included for every loader) and the
// child's peak resident memory is reported. Every loader parses the file
// from memory (read once beforehand, as the engine's Datafile holds it),
// so the times compare parsing and building alone. Times are the process's
// CPU time, so that other work on a shared machine does not blur the
// ratios; the wall-clock time of the same run is shown beside it. In every
// child the allocator keeps and reuses freed memory (large blocks too), so
// that the best of the repeats measures the peers' parsing rather than the
// cost of the system handing out fresh pages, which varies a lot between
// machines; our loader maps its large lists itself, so its figures include
// that cost. Ours is timed as parse and mesh build (arrays, normals), and
// again with the meshes' GL upload on an off-screen context.
// assimp runs with no post-processing steps, its fastest path.
//
// Whole process: objinfo on the 1,000,000-triangle file against the bare
// tinyobjloader program tinyobj_count on the same file, each started three
// times; the best CPU time (user + system, from exec to exit) counts, and
// objinfo's peak resident memory is set against the file's size plus the
// arrays its meshes hold. Last, objinfo loads 50,000 triangles in 5 groups,
// for the whole program's peak memory on a small model.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/gl.h>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <istream>
#include <streambuf>
#include <string>
#include <tiny_obj_loader.h>
#include <vector>

#include "kestrum1.0/Mesh.h"
#include "kestrum1.0/Model.h"
#include "platform/gl_offscreen.h"

using namespace KestrumSpace;

namespace {

// ------------------------------------------------------------ input files

// A (cellsX x cellsY) grid of quads as two triangles each, at z = height.
// With `full` every position has its own "vt" and "vn" and faces use v/t/n.
void writeGrid(FILE* out, int cellsX, int cellsY, float height, bool full, int firstIndex) {
  const int columns = cellsX + 1;
  for (int y = 0; y <= cellsY; y++)
    for (int x = 0; x <= cellsX; x++)
      std::fprintf(out, "v %.6f %.6f %.6f\n", x * 0.01f, y * 0.01f,
                   height + 0.001f * ((x * y) % 7));
  if (full) {
    for (int y = 0; y <= cellsY; y++)
      for (int x = 0; x <= cellsX; x++)
        std::fprintf(out, "vt %.6f %.6f\n", float(x) / cellsX, float(y) / cellsY);
    for (int y = 0; y <= cellsY; y++)
      for (int x = 0; x <= cellsX; x++) std::fprintf(out, "vn %.6f %.6f %.6f\n", 0.0, 0.0, 1.0);
  }
  for (int y = 0; y < cellsY; y++) {
    for (int x = 0; x < cellsX; x++) {
      int a = firstIndex + y * columns + x, b = a + 1, c = a + columns + 1, d = a + columns;
      if (full) {
        std::fprintf(out, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c);
        std::fprintf(out, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, c, c, c, d, d, d);
      } else {
        std::fprintf(out, "f %d %d %d\nf %d %d %d\n", a, b, c, a, c, d);
      }
    }
  }
}

void writeModel(const std::string& path, int groups, int cellsX, int cellsY, bool full) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (!out) std::perror(path.c_str()), std::exit(1);
  const int positionsPerGroup = (cellsX + 1) * (cellsY + 1);
  for (int g = 0; g < groups; g++) {
    if (groups > 1) std::fprintf(out, "g part%d\n", g);
    writeGrid(out, cellsX, cellsY, float(g), full, 1 + g * positionsPerGroup);
  }
  std::fclose(out);
}

// ------------------------------------------------------------ loaders

std::vector<unsigned char> readWhole(const std::string& path) {
  FILE* in = std::fopen(path.c_str(), "rb");
  std::fseek(in, 0, SEEK_END);
  std::vector<unsigned char> bytes(static_cast<size_t>(std::ftell(in)));
  std::fseek(in, 0, SEEK_SET);
  if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) std::exit(1);
  std::fclose(in);
  return bytes;
}

using Bytes = std::vector<unsigned char>;

// An istream over bytes already in memory, for tinyobjloader.
struct MemoryStreamBuffer : std::streambuf {
  explicit MemoryStreamBuffer(const Bytes& bytes) {
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    setg(begin, begin, begin + bytes.size());
  }
};

// Each returns the triangle count it loaded, as a sanity figure.
long loadOurs(const Bytes& bytes) {
  GeometryListBuilder builder;
  loadModel(bytes.data(), int(bytes.size()), builder);
  long triangles = 0;
  for (MeshGeometry* mesh : builder.m_meshes) triangles += mesh->m_triangleCount;
  return triangles;
}

long loadOursWithUpload(const Bytes& bytes) {
  std::vector<Mesh*> meshes;
  MeshListBuilder builder(&meshes);
  loadModel(bytes.data(), int(bytes.size()), builder);
  glFinish();
  long triangles = 0;
  for (Mesh* mesh : meshes) triangles += mesh->m_triangleCount, delete mesh;
  return triangles;
}

long loadTinyobj(const Bytes& bytes) {
  MemoryStreamBuffer buffer(bytes);
  std::istream in(&buffer);
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  std::string warn, err;
  if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in)) std::exit(1);
  long triangles = 0;
  for (const auto& shape : shapes) triangles += long(shape.mesh.num_face_vertices.size());
  return triangles;
}

long loadAssimp(const Bytes& bytes) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "obj");
  if (!scene) std::exit(1);
  long triangles = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; m++) triangles += scene->mMeshes[m]->mNumFaces;
  return triangles;
}

// ------------------------------------------------------------ measuring

struct Figures {
  double seconds;  // CPU
  double wallSeconds;
  long triangles;
  long peakKb;
};

double cpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

using Loader = long (*)(const Bytes&);

// Runs each loader on the file's bytes `repeats` times, in turn, in one
// child process; the best time of each and the child's peak resident memory.
std::vector<Figures> measure(const std::vector<Loader>& loads, const std::string& path, int repeats,
                             bool needsGL) {
  const size_t count = loads.size();
  int channel[2];
  if (pipe(channel) != 0) std::exit(1);
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    GlOffscreen* gl = needsGL ? gloff_create(16, 16, nullptr) : nullptr;
    if (needsGL && !gl) _exit(3);
    const Bytes bytes = readWhole(path);
    std::vector<Figures> best(count, Figures{1e30, 0, 0, 0});
    for (int r = 0; r < repeats; r++) {
      for (size_t k = 0; k < count; k++) {
        auto start = std::chrono::steady_clock::now();
        double cpuStart = cpuSeconds();
        best[k].triangles = loads[k](bytes);
        double cpu = cpuSeconds() - cpuStart;
        std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        if (cpu < best[k].seconds) best[k].seconds = cpu, best[k].wallSeconds = wall.count();
      }
    }
    ssize_t bytesOut = ssize_t(count * sizeof(Figures));
    if (write(channel[1], best.data(), bytesOut) != bytesOut) _exit(1);
    _exit(0);
  }
  close(channel[1]);
  std::vector<Figures> result(count, Figures{-1, 0, 0, 0});
  ssize_t expected = ssize_t(count * sizeof(Figures));
  if (read(channel[0], result.data(), expected) != expected)
    for (Figures& f : result) f.seconds = -1;
  close(channel[0]);
  int status = 0;
  struct rusage usage;
  wait4(child, &status, 0, &usage);
  for (Figures& f : result) f.peakKb = usage.ru_maxrss;
  return result;
}

struct ProgramRun {
  double cpuSeconds;  // user + system
  double wallSeconds;
  long peakKb;  // -1 when the program failed
  std::string output;
};

// One whole run of `program argument`, from fork to exit, with its standard
// output.
ProgramRun runProgram(const std::string& program, const std::string& argument) {
  int channel[2];
  if (pipe(channel) != 0) std::exit(1);
  std::fflush(stdout);
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    dup2(channel[1], 1);
    close(channel[0]);
    close(channel[1]);
    execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(channel[1]);
  ProgramRun run{0, 0, -1, ""};
  char chunk[4096];
  ssize_t got;
  while ((got = read(channel[0], chunk, sizeof chunk)) > 0) run.output.append(chunk, size_t(got));
  close(channel[0]);
  int status = 0;
  struct rusage usage;
  wait4(child, &status, 0, &usage);
  std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  run.wallSeconds = wall.count();
  run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec * 1e-6;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) run.peakKb = usage.ru_maxrss;
  return run;
}

ProgramRun bestOf(int repeats, const std::string& program, const std::string& argument) {
  ProgramRun best = runProgram(program, argument);
  for (int r = 1; r < repeats; r++) {
    ProgramRun run = runProgram(program, argument);
    if (run.cpuSeconds < best.cpuSeconds) best = run;
  }
  return best;
}

long programPeakKb(const std::string& program, const std::string& argument) {
  return runProgram(program, argument).peakKb;
}

// Bytes of the arrays objinfo's meshes hold, from its summary: positions,
// normals and (with "vt" in the file) texture coordinates per vertex, three
// indices per triangle, and first copies and links when there are links.
double meshArrayBytes(const std::string& summary, bool texCoords) {
  double bytes = 0;
  for (size_t at = summary.find("mesh "); at != std::string::npos;
       at = summary.find("mesh ", at + 1)) {
    int mesh, vertices, triangles, links;
    if (std::sscanf(summary.c_str() + at, "mesh %d: %d vertices, %d triangles, %d links", &mesh,
                    &vertices, &triangles, &links) != 4)
      continue;
    bytes += vertices * (texCoords ? 32.0 : 24.0) + triangles * 12.0;
    if (links > 0) bytes += triangles * 12.0 + links * 8.0;
  }
  return bytes;
}

void compareWholeProcess(const std::string& path, double fileBytes, int repeats) {
  std::printf("Whole process, the same file\n");
  ProgramRun ours = bestOf(repeats, OBJINFO_PATH, path);
  ProgramRun tiny = bestOf(repeats, TINYOBJ_COUNT_PATH, path);
  std::printf("  %-28s %7.3f s CPU (%7.3f s wall)  peak %7.1f MB\n", "objinfo", ours.cpuSeconds,
              ours.wallSeconds, ours.peakKb / 1024.0);
  std::printf("  %-28s %7.3f s CPU (%7.3f s wall)  peak %7.1f MB\n", "tinyobj_count (bare program)",
              tiny.cpuSeconds, tiny.wallSeconds, tiny.peakKb / 1024.0);
  const double ratio = ours.cpuSeconds / tiny.cpuSeconds;
  std::printf("  objinfo / tinyobjloader: %.2fx CPU, %.2fx wall (goal at most 0.25x CPU): %s\n",
              ratio, ours.wallSeconds / tiny.wallSeconds, ratio <= 0.25 ? "met" : "NOT met");
  const double arrays = meshArrayBytes(ours.output, true);
  const double limit = 1.5 * fileBytes + arrays;
  std::printf(
      "  objinfo peak %.1f MB against 1.5 x file (%.1f MB) + mesh arrays (%.1f MB) = %.1f MB: %s\n",
      ours.peakKb * 1024.0 / 1e6, 1.5 * fileBytes / 1e6, arrays / 1e6, limit / 1e6,
      ours.peakKb > 0 && ours.peakKb * 1024.0 <= limit ? "met" : "NOT met");
}

void printRow(const char* loader, const Figures& f, double ours) {
  std::printf("  %-28s %7.3f s CPU (%7.3f s wall)  %8ld triangles  peak %7.1f MB", loader,
              f.seconds, f.wallSeconds, f.triangles, f.peakKb / 1024.0);
  if (ours > 0 && f.seconds > 0) std::printf("  %6.2fx ours", f.seconds / ours);
  std::printf("\n");
}

void compare(const char* title, const std::string& path, int repeats) {
  std::printf("%s (%.1f MB)\n", title, readWhole(path).size() / 1e6);
  Figures ours = measure({loadOurs}, path, repeats, false)[0];
  std::vector<Figures> withGL = measure({loadOurs, loadOursWithUpload}, path, repeats, true);
  Figures tiny = measure({loadTinyobj}, path, repeats, false)[0];
  Figures assimp = measure({loadAssimp}, path, repeats, false)[0];
  printRow("ours (parse + meshes)", ours, 0);
  if (withGL[1].seconds >= 0) {
    printRow("ours + GL upload", withGL[1], 0);
    std::printf("  %-28s %7.3f s CPU (against the same run without upload)\n", "  GL upload alone",
                withGL[1].seconds - withGL[0].seconds);
  } else {
    std::printf("  ours + GL upload: no off-screen GL context here\n");
  }
  printRow("tinyobjloader", tiny, ours.seconds);
  printRow("assimp (no post-processing)", assimp, ours.seconds);
  std::printf("  goal faster than both peers: %s\n",
              ours.seconds < tiny.seconds && ours.seconds < assimp.seconds ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  const int repeats = quick ? 1 : 3;
  char dir[] = "/tmp/bench_obj_XXXXXX";
  if (!mkdtemp(dir)) std::exit(1);
  const std::string big = std::string(dir) + "/one_group.obj";
  const std::string many = std::string(dir) + "/many_groups.obj";
  const std::string small = std::string(dir) + "/objinfo_50k.obj";

  // 1000 x 500 cells: 1,000,000 triangles; 1000 groups of 10 x 10 cells.
  writeModel(big, 1, quick ? 100 : 1000, 500, true);
  writeModel(many, 1000, 10, 10, true);
  writeModel(small, 5, 100, 50, false);

  compare("One group, ~1,000,000 triangles, vt and vn", big, repeats);
  compareWholeProcess(big, double(readWhole(big).size()), quick ? 1 : 3);
  compare("1,000 groups of 200 triangles, vt and vn", many, repeats);

  long objinfoKb = programPeakKb(OBJINFO_PATH, small);
  const double fixedMb = (sizeof(int) * 4.0 * MAX_VERTS * 16 + 4 * 12.0 * MAX_VERTS +
                          2 * 8.0 * MAX_VERTS + 2 * 12.0 * MAX_FACES + 8.0 * MAX_FACES) /
                         (1024 * 1024);
  std::printf(
      "objinfo, 50,000 triangles in 5 groups: peak %.1f MB for the whole process "
      "(goal below 100 MB; all fixed storage touched would be %.0f MB): %s\n",
      objinfoKb / 1024.0, fixedMb, objinfoKb > 0 && objinfoKb < 100 * 1024 ? "met" : "NOT met");

  std::remove(big.c_str());
  std::remove(many.c_str());
  std::remove(small.c_str());
  rmdir(dir);
  return 0;
}
