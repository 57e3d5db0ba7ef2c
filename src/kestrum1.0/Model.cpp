// Model.cpp - the OBJ parse-and-build step: lines, groups, vertex
// de-duplication and vertex links. No GL here; see Model.h for the format
// and ModelGL.cpp for the drawable Model built on top.
//
// Lines are read in place from the file's bytes; "v ", "vt" and "vn" lines
// are scanned with the scanf format of their kind, face corners index by
// index with sscanf's "%i" (ObjScan.h).
#include "kestrum1.0/Model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "always_assert.h"
#include "kestrum1.0/ObjScan.h"

namespace KestrumSpace {

namespace {

// One slot of the de-duplication table. `pos` holds the position index plus
// one, so that 0 marks an empty slot and the zero-filled table the system
// hands out untouched starts out empty.
struct HashSlot {
  int pos;
  int tex;
  int nrm;
  int newind;
};

const int SLOTS_PER_ROW = 16;
const int NO_SLOT = -666;

// The working store of one load, sized by what the file can need (see
// FileCounts) within the fixed capacities. The float lists start zeroed.
struct WorkLists {
  glm::vec3* temp_vlist_x;
  glm::vec2* temp_tlist_x;
  glm::vec3* temp_nlist_x;
  glm::vec3* temp_vlist;
  glm::vec2* temp_tlist;
  glm::vec3* temp_nlist;
  int* temp_flist;
  int* orig_flist;
  int* muthas;
};

// One corner of a face as written, OBJ indices. A corner that leaves out
// its texture or normal index gets the group's first.
struct FaceCorner {
  int v, t, n;
};

// A face line of at most 998 characters has fewer corners than this.
const int MAX_CORNERS = 500;

struct LoaderState {
  // The slot table (hasataulu): row r holds up to 16 slots, the
  // combinations met for group-relative position r. Slot 0 of every row is
  // kept in firstSlots and slots 1 to 15 in laterSlots, so a position met
  // with one combination only touches 16 bytes, not a whole row.
  HashSlot firstSlots[MAX_VERTS];
  HashSlot laterSlots[MAX_VERTS][SLOTS_PER_ROW - 1];
  // What a reset has to clear: slot 0 of rows [0, usedRows), and the later
  // slots of the rows listed in splitRows[0, splitCount).
  int usedRows;
  int splitRows[MAX_VERTS];
  int splitCount;
  // The corners of the face being read.
  FaceCorner corners[MAX_CORNERS];
  // Allocated for one load and freed at its end.
  WorkLists work;
};

LoaderState s_loader;

// A line of the file, in place: up to (not including) its newline.
struct ObjLine {
  const char* text;
  int length;
};

enum LineKind { KIND_NONE, KIND_VERTEX, KIND_TEXTURE, KIND_NORMAL, KIND_FACE };

// ---------------------------------------------------------------- lines

bool getline(const unsigned char* data, ObjLine* line, int* datapos, int size) {
  if (*datapos >= size) return false;
  const int x = *datapos;
  // A line holds at most 998 characters: look for its newline among the
  // next 999 bytes. The last line needs no newline.
  const int window = size - x < 999 ? size - x : 999;
  const void* newline = std::memchr(data + x, '\n', window);
  if (!newline && window == 999) {
    *datapos = x + 999;
    // The condition's text is part of the message: keep its spacing.
    // clang-format off
    ALWAYS_ASSERT((*datapos)-x < 999);
    // clang-format on
  }
  const unsigned char* lineEnd = newline ? static_cast<const unsigned char*>(newline) : data + size;
  line->text = reinterpret_cast<const char*>(data + x);
  line->length = static_cast<int>(lineEnd - (data + x));
  *datapos = x + line->length + 1;
  return true;
}

// The first two characters as one code; a line shorter than that, or one
// cut by a NUL byte, reads as zeros there and so matches no tag. A tab after
// the keyword counts as the space of "v ", "f ", "g " and "o ".
constexpr unsigned tag(char first, char second) {
  return static_cast<unsigned char>(first) | static_cast<unsigned char>(second) << 8;
}

unsigned lineTag(const ObjLine& line) {
  if (line.length == 0) return 0;
  char second = line.length > 1 && line.text[0] ? line.text[1] : 0;
  return tag(line.text[0], second == '\t' ? ' ' : second);
}

// "TAG %f %f %f" into floats that read 0 when missing.
glm::vec3 scanVector(const ObjLine& line, const char* format) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  void* fields[3] = {&v[0], &v[1], &v[2]};
  objScanLine(line.text, line.length, format, fields);
  return glm::vec3(v[0], v[1], v[2]);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Reads the corners of a face line ("v", "v/t", "v//n" or "v/t/n", split by
// runs of blanks) into corners and returns their count; left-out texture
// and normal indices read as the two bases. Reading stops at a field that
// is no corner, or at a NUL byte; what follows is ignored, as is whatever
// follows the last field of the other kinds of line.
int readCorners(const ObjLine& line, int textureBase, int normalBase, FaceCorner* corners) {
  const char* p = line.text + 2;
  const char* end = line.text + line.length;
  if (const void* nul = std::memchr(p, 0, end - p)) end = static_cast<const char*>(nul);
  int count = 0;
  while (count < MAX_CORNERS) {
    while (p < end && isBlank(*p)) p++;
    FaceCorner corner = {0, textureBase, normalBase};
    if (!objScanIndex(&p, end, &corner.v)) break;
    if (p < end && *p == '/') {
      p++;
      objScanIndex(&p, end, &corner.t);
      if (p < end && *p == '/') p++, objScanIndex(&p, end, &corner.n);
    }
    corners[count++] = corner;
    if (p < end && !isBlank(*p)) break;
  }
  return count;
}

// ---------------------------------------------------------------- slot table

void resetSlotTable() {
  LoaderState& s = s_loader;
  std::memset(s.firstSlots, 0, sizeof(HashSlot) * s.usedRows);
  for (int k = 0; k < s.splitCount; k++)
    std::memset(s.laterSlots[s.splitRows[k]], 0, sizeof(s.laterSlots[0]));
  s.usedRows = 0;
  s.splitCount = 0;
}

HashSlot& slotOf(int row, int slot) {
  return slot == 0 ? s_loader.firstSlots[row] : s_loader.laterSlots[row][slot - 1];
}

void noteClaimed(int row, int slot) {
  LoaderState& s = s_loader;
  if (slot == 0 && row >= s.usedRows) s.usedRows = row + 1;
  if (slot == 1) s.splitRows[s.splitCount++] = row;
}

int hashcheck(int vi, int ti, int ni, int* vertexpos, int* muthas, int* muthapos) {
  for (int slot = 0; slot < SLOTS_PER_ROW; slot++) {
    HashSlot& entry = slotOf(vi, slot);
    if (entry.pos == 0) {
      entry = HashSlot{vi + 1, ti, ni, *vertexpos};
      noteClaimed(vi, slot);
      if (slot != 0) {
        muthas[*muthapos] = *vertexpos;
        muthas[*muthapos + 1] = slotOf(vi, 0).newind;
        *muthapos += 2;
        ALWAYS_ASSERT((*muthapos) <= MAX_FACES * 2);
      }
      (*vertexpos)++;
      ALWAYS_ASSERT((*vertexpos) <= MAX_VERTS);
      return entry.newind;
    }
    if (entry.tex == ti && entry.nrm == ni) return entry.newind;
  }
  return NO_SLOT;
}

int new_vertex(int vi, int ti, int ni, glm::vec3* temp_vlist, glm::vec2* temp_tlist,
               glm::vec3* temp_nlist, const glm::vec3* temp_vlist_x, const glm::vec2* temp_tlist_x,
               const glm::vec3* temp_nlist_x, int* vertexpos, int* muthas, int* muthapos) {
  // The condition's text is part of the message: keep its spacing.
  // clang-format off
  ALWAYS_ASSERT(vi>=0 && ti>=0 && ni>=0);
  // clang-format on
  ALWAYS_ASSERT(vi <= MAX_VERTS && ti <= MAX_VERTS && ni <= MAX_VERTS);
  int newind = hashcheck(vi, ti, ni, vertexpos, muthas, muthapos);
  ALWAYS_ASSERT(newind != -666);
  ALWAYS_ASSERT(newind >= 0 && newind <= MAX_VERTS);
  ALWAYS_ASSERT(*vertexpos < MAX_VERTS);
  temp_vlist[newind] = temp_vlist_x[vi];
  temp_tlist[newind] = temp_tlist_x[ti];
  temp_nlist[newind] = temp_nlist_x[ni];
  return newind;
}

// ---------------------------------------------------------------- loading

template <typename T>
T* allocateList(size_t count, bool zeroed) {
  void* memory = zeroed ? std::calloc(count, sizeof(T)) : std::malloc(count * sizeof(T));
  if (!memory) throw std::bad_alloc();
  return static_cast<T*>(memory);
}

void freeWorkLists(WorkLists& w) {
  void* lists[] = {w.temp_vlist_x, w.temp_tlist_x, w.temp_nlist_x, w.temp_vlist, w.temp_tlist,
                   w.temp_nlist,   w.temp_flist,   w.orig_flist,   w.muthas};
  for (void* list : lists) std::free(list);
  w = WorkLists{};
}

// Lines that start a group and the line kind each line leaves behind, for
// both passes: a "v " line starts a group right after face lines; faces,
// "vt" and "vn" lines always set the kind, a "v " line only when it starts
// a group, other lines never.
bool startsGroup(unsigned kind, LineKind previous) {
  return kind == tag('v', ' ') && previous == KIND_FACE;
}

LineKind kindAfter(unsigned kind, LineKind previous) {
  switch (kind) {
    case tag('v', ' '):
      return previous == KIND_FACE ? KIND_VERTEX : previous;
    case tag('v', 't'):
      return KIND_TEXTURE;
    case tag('v', 'n'):
      return KIND_NORMAL;
    case tag('f', ' '):
      return KIND_FACE;
    default:
      return previous;
  }
}

// What the first pass learns: the "g " and "o " lines, and the most lines of
// each kind that one group holds (for faces, the most triangles their
// lengths allow). A group cannot use more than that, nor more output
// vertices than three per triangle, so these bound every list of the load
// as tightly as the capacities do. Lists are allocated but only touched as
// far as they are used, so a loose bound costs no memory.
struct FileCounts {
  int groups;
  int positions, texCoords, normals, faces;
};

void keepLargest(FileCounts& most, const FileCounts& group) {
  most.positions = std::max(most.positions, group.positions);
  most.texCoords = std::max(most.texCoords, group.texCoords);
  most.normals = std::max(most.normals, group.normals);
  most.faces = std::max(most.faces, group.faces);
}

// A face line "f " of L characters has at most (L - 1) / 2 corners, each a
// character and a blank, so at most that less 2 triangles.
int mostTriangles(const ObjLine& line) { return std::max(0, (line.length - 1) / 2 - 2); }

FileCounts countLines(const unsigned char* data, int size) {
  FileCounts most = {}, group = {};
  LineKind previous = KIND_NONE;
  int datapos = 0;
  ObjLine line;
  while (getline(data, &line, &datapos, size)) {
    unsigned kind = lineTag(line);
    if (startsGroup(kind, previous)) keepLargest(most, group), group = FileCounts{};
    previous = kindAfter(kind, previous);
    switch (kind) {
      case tag('g', ' '):
      case tag('o', ' '):
        most.groups++;
        break;
      case tag('v', ' '):
        group.positions++;
        break;
      case tag('v', 't'):
        group.texCoords++;
        break;
      case tag('v', 'n'):
        group.normals++;
        break;
      case tag('f', ' '):
        group.faces += mostTriangles(line);
        break;
    }
  }
  keepLargest(most, group);
  return most;
}

int countGroups(const FileCounts& counts, ModelBuilder& builder) {
  if (counts.groups < 1) {
    builder.log("\tNo groups found, assuming 1\n");
    return 1;
  }
  char text[64];
  std::snprintf(text, sizeof text, "\tFound %i groups\n", counts.groups);
  builder.log(text);
  return counts.groups;
}

// Entries for `needed` items of a list of capacity `capacity`; at least one,
// since a group without texture coordinates or normals reads entry 0.
size_t entries(long long needed, int capacity) {
  return size_t(needed < 1 ? 1 : needed < capacity ? needed : capacity);
}

// A load only finds lists still allocated when an earlier one was cut short
// (a test harness resuming after an assertion); those are dropped first.
WorkLists& allocateWorkLists(const FileCounts& counts) {
  freeWorkLists(s_loader.work);
  const size_t outputs = entries(3LL * counts.faces, MAX_VERTS);
  const size_t faces = entries(counts.faces, MAX_FACES);
  WorkLists& w = s_loader.work;
  w.temp_vlist_x = allocateList<glm::vec3>(entries(counts.positions, MAX_VERTS), true);
  w.temp_tlist_x = allocateList<glm::vec2>(entries(counts.texCoords, MAX_VERTS), true);
  w.temp_nlist_x = allocateList<glm::vec3>(entries(counts.normals, MAX_VERTS), true);
  w.temp_vlist = allocateList<glm::vec3>(outputs, true);
  w.temp_tlist = allocateList<glm::vec2>(outputs, true);
  w.temp_nlist = allocateList<glm::vec3>(outputs, true);
  w.temp_flist = allocateList<int>(faces * 3, false);
  w.orig_flist = allocateList<int>(faces * 3, false);
  w.muthas = allocateList<int>(outputs * 2, false);
  return w;
}

// The group-relative index of a face field. Positive OBJ indices count
// through the whole file, from the group's base; negative ones count back
// from the latest entry read so far (-1 is the latest), and 0 is never
// valid. The sum wraps around in two's complement, so that any result out
// of range fails the face assertions.
int relative(int index, int base, int readInGroup) {
  const unsigned origin =
      index < 0 ? static_cast<unsigned>(readInGroup) : -static_cast<unsigned>(base);
  return static_cast<int>(static_cast<unsigned>(index) + origin);
}

}  // namespace

int loadModel(const unsigned char* data, int size, ModelBuilder& builder) {
  LoaderState& s = s_loader;
  const FileCounts counts = countLines(data, size);
  const int numgroups = countGroups(counts, builder);

  WorkLists& w = allocateWorkLists(counts);
  FaceCorner* corners = s.corners;
  resetSlotTable();
  int muthapos = 0, vertexpos = 0;
  int vertexBase = 1, textureBase = 1, normalBase = 1;
  int vertexpos_x = 0, texturepos_x = 0, normalpos_x = 0, facepos = 0, orig_fpos = 0;
  int current_group = 0;
  LineKind previous = KIND_NONE;

  auto handOffGroup = [&]() {
    bool linked = muthapos > 0;
    builder.addMesh(MeshSource{w.temp_vlist, texturepos_x > 0 ? w.temp_tlist : nullptr,
                               normalpos_x > 0 ? w.temp_nlist : nullptr, w.temp_flist, vertexpos,
                               facepos, linked ? w.orig_flist : nullptr,
                               linked ? w.muthas : nullptr, muthapos / 2});
  };

  int datapos = 0;
  ObjLine line;
  while (getline(data, &line, &datapos, size)) {
    unsigned kind = lineTag(line);
    if (startsGroup(kind, previous)) {
      // The finished group becomes a mesh; indices of the next one count
      // on from where its lines end.
      handOffGroup();
      textureBase += texturepos_x;
      normalBase += normalpos_x;
      vertexBase += vertexpos_x;
      resetSlotTable();
      muthapos = 0;
      vertexpos = 0;
      current_group++;
      ALWAYS_ASSERT(current_group < numgroups);
      vertexpos_x = texturepos_x = normalpos_x = facepos = orig_fpos = 0;
    }
    previous = kindAfter(kind, previous);

    if (kind == tag('v', ' ')) {
      w.temp_vlist_x[vertexpos_x] = scanVector(line, "v %f %f %f");
      vertexpos_x++;
      ALWAYS_ASSERT(vertexpos_x < MAX_VERTS);
    } else if (kind == tag('v', 't')) {
      glm::vec3 read = scanVector(line, "vt %f %f");
      w.temp_tlist_x[texturepos_x] = glm::vec2(read.x, read.y);
      texturepos_x++;
      ALWAYS_ASSERT(texturepos_x < MAX_VERTS);
    } else if (kind == tag('v', 'n')) {
      w.temp_nlist_x[normalpos_x] = scanVector(line, "vn %f %f %f");
      normalpos_x++;
      ALWAYS_ASSERT(normalpos_x < MAX_VERTS);
    } else if (kind == tag('f', ' ')) {
      // A face is a fan of triangles from its first corner. Each triangle
      // stays in this function, so that its assertions name loadModel.
      const int cornerCount = readCorners(line, textureBase, normalBase, corners);
      const bool hasTextures = texturepos_x > 0, hasNormals = normalpos_x > 0;
      for (int k = 1; k + 1 < cornerCount; k++) {
        const FaceCorner &c1 = corners[0], &c2 = corners[k], &c3 = corners[k + 1];
        int v1 = relative(c1.v, vertexBase, vertexpos_x);
        int v2 = relative(c2.v, vertexBase, vertexpos_x);
        int v3 = relative(c3.v, vertexBase, vertexpos_x);
        int t1 = hasTextures ? relative(c1.t, textureBase, texturepos_x) : 0;
        int t2 = hasTextures ? relative(c2.t, textureBase, texturepos_x) : 0;
        int t3 = hasTextures ? relative(c3.t, textureBase, texturepos_x) : 0;
        int n1 = hasNormals ? relative(c1.n, normalBase, normalpos_x) : 0;
        int n2 = hasNormals ? relative(c2.n, normalBase, normalpos_x) : 0;
        int n3 = hasNormals ? relative(c3.n, normalBase, normalpos_x) : 0;

        ALWAYS_ASSERT(v1 >= 0 && v2 >= 0 && v3 >= 0);
        ALWAYS_ASSERT(v1 < vertexpos_x && v2 < vertexpos_x && v3 < vertexpos_x);
        if (hasTextures) {
          ALWAYS_ASSERT(t1 >= 0 && t2 >= 0 && t3 >= 0);
          ALWAYS_ASSERT(t1 < texturepos_x && t2 < texturepos_x && t3 < texturepos_x);
        }
        if (hasNormals) {
          ALWAYS_ASSERT(n1 >= 0 && n2 >= 0 && n3 >= 0);
          ALWAYS_ASSERT(n1 < normalpos_x && n2 < normalpos_x && n3 < normalpos_x);
        }

        int vv1 = new_vertex(v1, t1, n1, w.temp_vlist, w.temp_tlist, w.temp_nlist, w.temp_vlist_x,
                             w.temp_tlist_x, w.temp_nlist_x, &vertexpos, w.muthas, &muthapos);
        int vv2 = new_vertex(v2, t2, n2, w.temp_vlist, w.temp_tlist, w.temp_nlist, w.temp_vlist_x,
                             w.temp_tlist_x, w.temp_nlist_x, &vertexpos, w.muthas, &muthapos);
        int vv3 = new_vertex(v3, t3, n3, w.temp_vlist, w.temp_tlist, w.temp_nlist, w.temp_vlist_x,
                             w.temp_tlist_x, w.temp_nlist_x, &vertexpos, w.muthas, &muthapos);
        ALWAYS_ASSERT(vv1 >= 0 && vv2 >= 0 && vv3 >= 0);
        ALWAYS_ASSERT(vv1 < MAX_VERTS && vv2 < MAX_VERTS && vv3 < MAX_VERTS);
        ALWAYS_ASSERT(orig_fpos >= 0 && orig_fpos < MAX_FACES);

        // First copies of the three positions in this group.
        int i1 = s.firstSlots[v1].newind, i2 = s.firstSlots[v2].newind,
            i3 = s.firstSlots[v3].newind;
        ALWAYS_ASSERT(i1 >= 0 && i2 >= 0 && i3 >= 0);
        ALWAYS_ASSERT(i1 < MAX_FACES && i2 < MAX_FACES && i3 < MAX_FACES);

        int* firstCopies = w.orig_flist + 3 * orig_fpos;
        firstCopies[0] = i1, firstCopies[1] = i2, firstCopies[2] = i3;
        int* triangle = w.temp_flist + 3 * facepos;
        triangle[0] = vv1, triangle[1] = vv2, triangle[2] = vv3;
        facepos++;
        orig_fpos++;
        ALWAYS_ASSERT(facepos < MAX_FACES);
      }
    }
  }

  handOffGroup();
  freeWorkLists(w);
  return numgroups;
}

}  // namespace KestrumSpace
