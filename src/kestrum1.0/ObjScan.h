// ObjScan.h - reads the fields of OBJ lines exactly as sscanf would.
//
//     float x = 0, y = 0, z = 0;
//     void* fields[] = {&x, &y, &z};
//     objScanLine(text, length, "v %f %f %f", fields);
//
//     const char* p = corner;  int index;
//     if (objScanIndex(&p, lineEnd, &index)) ...  // p is past the digits
//
// objScanLine formats are made of literal characters, spaces and %f
// (float), at most nine conversions. The line is `length` bytes (at most
// OBJSCAN_MAX_LINE) without its newline; a NUL byte ends it early, as it
// would a C string. As with sscanf, fields after the point where the line
// stops matching keep the values they had, and whatever follows the last
// field is ignored.
//
// objScanIndex reads one face index at *p as sscanf's "%i" would, with its
// base detection (010 is octal, 0x10 hexadecimal), and fails when no
// integer starts there.
//
// Plain decimal fields are converted here directly; a field in any other
// form (octal or hex, long mantissas, inf, nan...) is handed to sscanf
// itself, so every field gives sscanf's value to the bit.
#pragma once

namespace KestrumSpace {

const int OBJSCAN_MAX_LINE = 998;

void objScanLine(const char* text, int length, const char* format, void* const* fields);

// Every form of index; objScanIndex hands it the ones it does not read.
bool objScanIndexSlowly(const char** p, const char* end, int* out);

// Plain decimal indices of up to 9 digits are read inline.
inline bool objScanIndex(const char** p, const char* end, int* out) {
  const char* s = *p;
  if (s < end && *s == '-') s++;
  // A leading 0 selects octal or hexadecimal: the slow path reads those.
  if (s == end || *s < '1' || *s > '9') return objScanIndexSlowly(p, end, out);
  int value = 0;
  const char* last = end - s > 9 ? s + 9 : end;  // 9 digits always fit an int
  for (; s < last && *s >= '0' && *s <= '9'; s++) value = value * 10 + (*s - '0');
  if (s < end && *s >= '0' && *s <= '9') return objScanIndexSlowly(p, end, out);
  *out = **p == '-' ? -value : value;
  *p = s;
  return true;
}

}  // namespace KestrumSpace
