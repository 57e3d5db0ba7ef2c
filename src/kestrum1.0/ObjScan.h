// ObjScan.h - reads the fields of one OBJ line exactly as sscanf with the
// line's scan format would.
//
//     float x = 0, y = 0, z = 0;
//     void* fields[] = {&x, &y, &z};
//     objScanLine(text, length, "v %f %f %f", fields);
//
// Formats are made of literal characters, spaces, %i (int, with sscanf's
// base detection: 010 is octal, 0x10 hexadecimal) and %f (float), at most
// nine conversions. The line is `length` bytes (at most OBJSCAN_MAX_LINE)
// without its newline; a NUL byte ends it early, as it would a C string.
// As with sscanf, fields after the point where the line stops matching keep
// the values they had, and whatever follows the last field is ignored.
//
// Plain decimal fields are converted here directly; a line with any field
// in another form (octal or hex, long mantissas, inf, nan...) is handed to
// sscanf itself, so every line gives sscanf's values to the bit.
#pragma once

namespace KestrumSpace {

const int OBJSCAN_MAX_LINE = 998;

void objScanLine(const char* text, int length, const char* format, void* const* fields);

}  // namespace KestrumSpace
