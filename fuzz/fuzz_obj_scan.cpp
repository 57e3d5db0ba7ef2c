// fuzz_obj_scan.cpp - differential libFuzzer target: objScanLine must give
// exactly what sscanf gives for each of the loader's scan formats, and
// objScanIndex what sscanf's "%i%n" gives for a face index.
//
// Input: the first byte picks the format (or the index), the rest is the
// line. Both sides start from the same field values, and every field is
// compared bit for bit.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kestrum1.0/ObjScan.h"

using namespace KestrumSpace;

namespace {

struct Format {
  const char* text;
  int fields;
};

const Format kFormats[] = {
    {"v %f %f %f", 3},
    {"vt %f %f", 2},
    {"vn %f %f %f", 3},
};
const int kFormatCount = sizeof kFormats / sizeof kFormats[0];

// Nine 4-byte fields, read as floats, compared as bits.
union Fields {
  int i[9];
  float f[9];
};

void fill(Fields& fields) {
  for (int k = 0; k < 9; k++) fields.f[k] = 0.0f;
}

// A face index at the start of the line: read or not, its value and where
// it ends must be sscanf's. sscanf would skip leading blanks; a corner never
// starts with one, so objScanIndex refuses them.
void compareIndex(const char* text, int length, const char* line) {
  int ours = 1000, theirs = 1000, consumed = -1;
  const char* p = text;
  bool read = objScanIndex(&p, text + length, &ours);
  bool startsField = length > 0 && !std::isspace(static_cast<unsigned char>(line[0]));
  bool theyRead = startsField && std::sscanf(line, "%i%n", &theirs, &consumed) == 1;
  if (read != theyRead || ours != theirs || (read && p - text != consumed)) {
    std::fprintf(stderr, "index \"%s\": ours %d (%d, %d chars), sscanf %d (%d, %d chars)\n", line,
                 ours, read, int(p - text), theirs, theyRead, consumed);
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int choice = data[0] % (kFormatCount + 1);
  const char* text = reinterpret_cast<const char*>(data + 1);
  size_t length = size - 1;
  if (const void* newline = std::memchr(text, '\n', length))
    length = static_cast<const char*>(newline) - text;
  if (length > size_t(OBJSCAN_MAX_LINE)) length = OBJSCAN_MAX_LINE;

  char line[OBJSCAN_MAX_LINE + 1];
  std::memcpy(line, text, length);
  line[length] = 0;
  if (choice == kFormatCount) return compareIndex(text, int(length), line), 0;

  const Format& format = kFormats[choice];
  Fields ours, theirs;
  fill(ours);
  fill(theirs);
  void* fields[9];
  for (int k = 0; k < 9; k++) fields[k] = &ours.i[k];
  objScanLine(text, int(length), format.text, fields);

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
