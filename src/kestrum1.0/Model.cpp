// Model.cpp - the OBJ parse-and-build step: lines, groups, vertex
// de-duplication and vertex links. No GL here; see Model.h for the format
// and ModelGL.cpp for the drawable Model built on top.
//
// Lines are read in place from the file's bytes; "v ", "vt" and "vn" lines
// are scanned with the scanf format of their kind, face corners index by
// index with sscanf's "%i" (ObjScan.h).
#include "kestrum1.0/Model.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "always_assert.h"
#include "kestrum1.0/ObjScan.h"
#include "platform/big_memory.h"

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

// The working store of one load, of the fixed capacities: one mapping that
// starts zeroed and costs only the pages written. The group's input lists come first, so
// that they can be given back before the last group's hand-off.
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
  void* region;
  size_t regionBytes;
  size_t inputBytes;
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
  // with one combination only touches 16 bytes, not a whole row. Mapped at
  // the first load and kept for the program's life.
  HashSlot* firstSlots;
  HashSlot (*laterSlots)[SLOTS_PER_ROW - 1];
  // What a reset has to clear: slot 0 of rows [0, usedRows), and the later
  // slots of the rows listed in splitRows[0, splitCount).
  int usedRows;
  size_t slotRows;  // rows allocated
  int* splitRows;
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

// The first newline among the n bytes at p, or null. Lines are short, so
// eight bytes are tested at a time inline rather than by a call to memchr:
// in x = word ^ "\n\n...", (x - 0x01..) & ~x & 0x80.. marks the zero bytes,
// the lowest mark exactly (a borrow only spreads upwards).
const unsigned char* findNewline(const unsigned char* p, size_t n) {
  const uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    const uint64_t x = word ^ (ones * '\n');
    const uint64_t zeros = (x - ones) & ~x & highs;
    if (zeros) return p + (__builtin_ctzll(zeros) >> 3);
  }
  for (; n > 0; p++, n--)
    if (*p == '\n') return p;
  return nullptr;
}

bool getline(const unsigned char* data, ObjLine* line, int* datapos, int size) {
  if (*datapos >= size) return false;
  const int x = *datapos;
  // A line holds at most 998 characters: look for its newline among the
  // next 999 bytes. The last line needs no newline.
  const int window = size - x < 999 ? size - x : 999;
  const unsigned char* newline = findNewline(data + x, window);
  if (!newline && window == 999) {
    *datapos = x + 999;
    // The condition's text is part of the message: keep its spacing.
    // clang-format off
    ALWAYS_ASSERT((*datapos)-x < 999);
    // clang-format on
  }
  const unsigned char* lineEnd = newline ? newline : data + size;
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
// is no corner, or at a NUL byte (neither blank nor part of an index); what
// follows is ignored, as is whatever follows the last field of the other
// kinds of line.
int readCorners(const ObjLine& line, int textureBase, int normalBase, FaceCorner* corners) {
  const char* p = line.text + 2;
  const char* end = line.text + line.length;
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
  const int vertexCount = *vertexpos;
  int newind = hashcheck(vi, ti, ni, vertexpos, muthas, muthapos);
  ALWAYS_ASSERT(newind != -666);
  ALWAYS_ASSERT(newind >= 0 && newind <= MAX_VERTS);
  ALWAYS_ASSERT(*vertexpos < MAX_VERTS);
  // A corner met again already holds these values.
  if (*vertexpos != vertexCount) {
    temp_vlist[newind] = temp_vlist_x[vi];
    temp_tlist[newind] = temp_tlist_x[ti];
    temp_nlist[newind] = temp_nlist_x[ni];
  }
  return newind;
}

// ---------------------------------------------------------------- loading

void* allocateZeroed(size_t bytes, bool largePages) {
  void* memory = bigmem_allocate(bytes, largePages);
  if (!memory) throw std::bad_alloc();
  return memory;
}

// Hands out consecutive lists of one mapping, each starting on a page
// boundary so that a part can be given back on its own.
struct ListLayout {
  char* base;
  size_t page;
  size_t used;

  template <typename T>
  T* take(size_t count) {
    T* list = base ? reinterpret_cast<T*>(base + used) : nullptr;
    used += (count * sizeof(T) + page - 1) / page * page;
    return list;
  }
};

void freeWorkLists(WorkLists& w) {
  bigmem_free(w.region, w.regionBytes);
  w = WorkLists{};
}

// The slot table with room for `rows` positions; kept between loads and
// made anew only when a load needs more rows than it has.
void allocateSlotTable(size_t rows) {
  LoaderState& s = s_loader;
  if (s.firstSlots && rows <= s.slotRows) return;
  if (s.firstSlots) {
    bigmem_free(s.firstSlots, sizeof(HashSlot) * s.slotRows);
    bigmem_free(s.laterSlots, sizeof(HashSlot) * (SLOTS_PER_ROW - 1) * s.slotRows);
    bigmem_free(s.splitRows, sizeof(int) * s.slotRows);
  }
  s.firstSlots = static_cast<HashSlot*>(allocateZeroed(sizeof(HashSlot) * rows, true));
  s.laterSlots = static_cast<HashSlot(*)[SLOTS_PER_ROW - 1]>(
      allocateZeroed(sizeof(HashSlot) * (SLOTS_PER_ROW - 1) * rows, false));
  s.splitRows = static_cast<int*>(allocateZeroed(sizeof(int) * rows, false));
  s.slotRows = rows;
  s.usedRows = 0;
  s.splitCount = 0;
}

// Lines that start a group and the line kind each line leaves behind: a
// "v " line starts a group right after face lines; faces,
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

// The lines from `from` on whose first two characters are "g " or "o " (a
// tab counting as the space). Numeric data holds neither letter, so the
// search jumps from one to the next instead of reading every line.
int countGroupLines(const unsigned char* data, int from, int size) {
  const unsigned char* end = data + size;
  int count = 0;
  for (unsigned char letter : {'g', 'o'}) {
    for (const unsigned char* p = data + std::min(from, size); p < end; p++) {
      p = static_cast<const unsigned char*>(std::memchr(p, letter, end - p));
      if (!p) break;
      const bool startsLine = p == data || p[-1] == '\n';
      if (startsLine && p + 1 < end && (p[1] == ' ' || p[1] == '\t')) count++;
    }
  }
  return count;
}

int countGroups(int groupLines, ModelBuilder& builder) {
  if (groupLines < 1) {
    builder.log("\tNo groups found, assuming 1\n");
    return 1;
  }
  char text[64];
  std::snprintf(text, sizeof text, "\tFound %i groups\n", groupLines);
  builder.log(text);
  return groupLines;
}

// How many entries of each kind a file can give at most, counted from its
// lines, each capped at the loader's limit plus one so that a file beyond a
// limit still meets its assertion: memory follows the file, not the worst case
// (in a browser, memory once taken is never given back).
struct Capacities {
  size_t positions, texCoords, normals, outputs, faces;
};

// Blank-separated fields after a face line's keyword: at least its corners.
size_t fieldsOf(const unsigned char* line, const unsigned char* end) {
  size_t fields = 0;
  bool blank = true;
  for (const unsigned char* p = line + 2; p < end; p++) {
    bool isSpace = isBlank(static_cast<char>(*p));
    fields += blank && !isSpace;
    blank = isSpace;
  }
  return fields;
}

Capacities capacitiesOf(const unsigned char* data, int size) {
  size_t positions = 0, texCoords = 0, normals = 0, triangles = 0;
  const unsigned char* end = data + size;
  for (const unsigned char* line = data; line < end;) {
    const unsigned char* newline = findNewline(line, size_t(end - line));
    const unsigned char* lineEnd = newline ? newline : end;
    ObjLine text{reinterpret_cast<const char*>(line), static_cast<int>(lineEnd - line)};
    switch (lineTag(text)) {
      case tag('v', ' '):
        positions++;
        break;
      case tag('v', 't'):
        texCoords++;
        break;
      case tag('v', 'n'):
        normals++;
        break;
      case tag('f', ' '):
        triangles += std::max<size_t>(fieldsOf(line, lineEnd), 2) - 2;
        break;
    }
    line = lineEnd + 1;
  }
  const size_t verts = MAX_VERTS, faces = MAX_FACES;
  const size_t outputs = std::min(3 * triangles, verts) + 1;
  return Capacities{std::min(positions, verts) + 1, std::min(texCoords, verts) + 1,
                    std::min(normals, verts) + 1, outputs, std::min(triangles, faces) + 1};
}

// A load only finds lists still allocated when an earlier one was cut short
// (a test harness resuming after an assertion); those are dropped first.
WorkLists& allocateWorkLists(const Capacities& c, int fileSize) {
  freeWorkLists(s_loader.work);
  const size_t positions = c.positions, texCoords = c.texCoords, normals = c.normals;
  const size_t outputs = c.outputs, faces = c.faces;
  // Laid out once to learn the size, then again over the real mapping.
  // Lists of a big file start on large pages; a small file touches only
  // the first small pages of each.
  auto layOut = [&](WorkLists& w, ListLayout lists) {
    w.temp_vlist_x = lists.take<glm::vec3>(positions);
    w.temp_tlist_x = lists.take<glm::vec2>(texCoords);
    w.temp_nlist_x = lists.take<glm::vec3>(normals);
    w.inputBytes = lists.used;
    w.temp_vlist = lists.take<glm::vec3>(outputs);
    w.temp_tlist = lists.take<glm::vec2>(outputs);
    w.temp_nlist = lists.take<glm::vec3>(outputs);
    w.temp_flist = lists.take<int>(faces * 3);
    w.orig_flist = lists.take<int>(faces * 3);
    w.muthas = lists.take<int>(outputs * 2);  // a link per further copy
    w.regionBytes = lists.used;
  };
  WorkLists& w = s_loader.work;
  const bool largePages = size_t(fileSize) >= 8 * BIGMEM_LARGE_PAGE;
  const size_t page = largePages ? BIGMEM_LARGE_PAGE : 4096;
  layOut(w, ListLayout{nullptr, page, 0});
  w.region = allocateZeroed(w.regionBytes, largePages);
  layOut(w, ListLayout{static_cast<char*>(w.region), page, 0});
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
  const Capacities capacities = capacitiesOf(data, size);
  WorkLists& w = allocateWorkLists(capacities, size);
  FaceCorner* corners = s.corners;
  allocateSlotTable(capacities.positions);
  resetSlotTable();
  int muthapos = 0, vertexpos = 0;
  int vertexBase = 1, textureBase = 1, normalBase = 1;
  int vertexpos_x = 0, texturepos_x = 0, normalpos_x = 0, facepos = 0, orig_fpos = 0;
  const int NOT_YET = -1;
  int firstCopiesFrom = NOT_YET;
  int current_group = 0;
  LineKind previous = KIND_NONE;
  int datapos = 0;

  // The group count is logged before the first mesh: the group lines read
  // so far and those in the rest of the file. A file of one group is then
  // read once only.
  int groupLinesRead = 0, numgroups = 0;
  auto countAllGroups = [&]() {
    if (numgroups == 0)
      numgroups = countGroups(groupLinesRead + countGroupLines(data, datapos, size), builder);
  };

  auto handOffGroup = [&]() {
    countAllGroups();
    bool linked = muthapos > 0;
    builder.addMesh(MeshSource{w.temp_vlist, texturepos_x > 0 ? w.temp_tlist : nullptr,
                               normalpos_x > 0 ? w.temp_nlist : nullptr, w.temp_flist, vertexpos,
                               facepos, linked ? w.orig_flist : nullptr,
                               linked ? w.muthas : nullptr, muthapos / 2});
  };

  ObjLine line;
  while (getline(data, &line, &datapos, size)) {
    unsigned kind = lineTag(line);
    if (kind == tag('g', ' ') || kind == tag('o', ' ')) groupLinesRead++;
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
      firstCopiesFrom = NOT_YET;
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

        // Until a group has a vertex link every corner is its position's
        // first copy, so the first-copy triangles are only written from
        // the first link on, after copying the triangles before it.
        if (muthapos > 0) {
          if (firstCopiesFrom == NOT_YET) {
            std::memcpy(w.orig_flist, w.temp_flist, sizeof(int) * 3 * orig_fpos);
            firstCopiesFrom = orig_fpos;
          }
          int* firstCopies = w.orig_flist + 3 * orig_fpos;
          firstCopies[0] = i1, firstCopies[1] = i2, firstCopies[2] = i3;
        }
        int* triangle = w.temp_flist + 3 * facepos;
        triangle[0] = vv1, triangle[1] = vv2, triangle[2] = vv3;
        facepos++;
        orig_fpos++;
        ALWAYS_ASSERT(facepos < MAX_FACES);
      }
    }
  }

  // The last group's input lists are read no more: their pages go back
  // before its mesh makes copies of the output lists.
  bigmem_release(w.region, w.inputBytes);
  handOffGroup();
  freeWorkLists(w);
  return numgroups;
}

}  // namespace KestrumSpace
