// fuzz_obj_scan.cpp - differential libFuzzer target: objScanLine must give
// exactly what sscanf gives for each of the loader's scan formats.
//
// Input: the first byte picks the format, the rest is the line. Both sides
// start from the same field values (a face line that stops early keeps the
// earlier ones), and every field is compared bit for bit.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kestrum1.0/ObjScan.h"

using namespace KestrumSpace;

namespace {

struct Format {
  const char* text;
  int fields;
  bool floats;
};

const Format kFormats[] = {
    {"v %f %f %f", 3, true},
    {"vt %f %f", 2, true},
    {"vn %f %f %f", 3, true},
    {"f %i/%i/%i %i/%i/%i %i/%i/%i", 9, false},
    {"f %i/%i %i/%i %i/%i", 6, false},
    {"f %i//%i %i//%i %i//%i", 6, false},
    {"f %i %i %i", 3, false},
};

// Nine 4-byte fields, read as ints or floats as the format says.
union Fields {
  int i[9];
  float f[9];
};

void fill(Fields& fields, bool floats) {
  for (int k = 0; k < 9; k++) {
    if (floats)
      fields.f[k] = 0.0f;
    else
      fields.i[k] = 1000 + k;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Format& format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
  const char* text = reinterpret_cast<const char*>(data + 1);
  size_t length = size - 1;
  if (const void* newline = std::memchr(text, '\n', length))
    length = static_cast<const char*>(newline) - text;
  if (length > size_t(OBJSCAN_MAX_LINE)) length = OBJSCAN_MAX_LINE;

  Fields ours, theirs;
  fill(ours, format.floats);
  fill(theirs, format.floats);
  void* fields[9];
  for (int k = 0; k < 9; k++) fields[k] = &ours.i[k];
  objScanLine(text, int(length), format.text, fields);

  char line[OBJSCAN_MAX_LINE + 1];
  std::memcpy(line, text, length);
  line[length] = 0;
  int* t = theirs.i;
  std::sscanf(line, format.text, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6], &t[7], &t[8]);

  if (std::memcmp(&ours, &theirs, sizeof(int) * format.fields) != 0) {
    std::fprintf(stderr, "format \"%s\", line \"%s\": fields differ\n", format.text, line);
    for (int k = 0; k < format.fields; k++)
      std::fprintf(stderr, "  field %d: ours %08x, sscanf %08x\n", k, unsigned(ours.i[k]),
                   unsigned(theirs.i[k]));
    __builtin_trap();
  }
  return 0;
}
