// ObjScan.cpp - scanning OBJ lines exactly as sscanf would, fast for the
// plain decimal fields that make up nearly every file. See ObjScan.h.
#include "kestrum1.0/ObjScan.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace KestrumSpace {

namespace {

bool isScanSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Field conversions of the plain decimal forms. Each returns false, leaving
// *p alone, when the field is in any other form; the caller then lets
// sscanf read the line.

bool scanIntField(const char** p, const char* end, int* out) {
  const char* s = *p;
  bool negative = false;
  if (s < end && (*s == '+' || *s == '-')) negative = *s++ == '-';
  if (s == end || !isDigit(*s)) return false;
  // A leading 0 selects octal, 0x hexadecimal.
  if (*s == '0' && s + 1 < end && (isDigit(s[1]) || s[1] == 'x' || s[1] == 'X')) return false;
  int value = 0;
  int digits = 0;
  for (; s < end && isDigit(*s); s++, digits++) {
    if (digits == 9) return false;  // may not fit an int
    value = value * 10 + (*s - '0');
  }
  *out = negative ? -value : value;
  *p = s;
  return true;
}

// Decimal m * 10^e rounded once to float. With m below 2^53 and |e| at most
// 22 both factors are exact doubles, so the double result is correctly
// rounded; rounding that on to float gives the correct float unless the
// double lies exactly halfway between two floats.
bool decimalToFloat(uint64_t mantissa, int exponent, float* out) {
  static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (mantissa > (uint64_t(1) << 53) || exponent < -22 || exponent > 22) return false;
  double value =
      exponent < 0 ? double(mantissa) / powers[-exponent] : double(mantissa) * powers[exponent];
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint64_t belowFloatPrecision = (uint64_t(1) << 29) - 1;
  if ((bits & belowFloatPrecision) == uint64_t(1) << 28) return false;
  *out = static_cast<float>(value);
  return true;
}

bool scanFloatField(const char** p, const char* end, float* out) {
  const char* s = *p;
  bool negative = false;
  if (s < end && (*s == '+' || *s == '-')) negative = *s++ == '-';
  uint64_t mantissa = 0;
  int digits = 0;
  int exponent = 0;
  for (; s < end && isDigit(*s); s++, digits++) mantissa = mantissa * 10 + (*s - '0');
  if (s < end && *s == '.') {
    for (s++; s < end && isDigit(*s); s++, digits++, exponent--)
      mantissa = mantissa * 10 + (*s - '0');
  }
  if (digits == 0 || digits > 19) return false;
  if (s < end && (*s == 'e' || *s == 'E')) {
    s++;
    bool negativeExponent = false;
    if (s < end && (*s == '+' || *s == '-')) negativeExponent = *s++ == '-';
    if (s == end || !isDigit(*s)) return false;
    int written = 0;
    for (; s < end && isDigit(*s); s++) {
      if (written > 1000) return false;
      written = written * 10 + (*s - '0');
    }
    exponent += negativeExponent ? -written : written;
  }
  // Whatever ends the number must not be able to continue it.
  if (s < end && !isScanSpace(*s)) return false;
  float value = 0.0f;
  if (mantissa != 0 && !decimalToFloat(mantissa, exponent, &value)) return false;
  *out = negative ? -value : value;
  *p = s;
  return true;
}

// Runs a scan format of literals, spaces and %f over one line as sscanf
// would, storing field k through fields[k]. Returns false when sscanf has to
// read the line instead.
bool scanPlain(const char* text, int length, const char* format, void* const* fields) {
  const char* p = text;
  const char* end = text + length;
  for (int field = 0; *format; format++) {
    if (*format == ' ') {
      while (p < end && isScanSpace(*p)) p++;
    } else if (*format == '%') {
      while (p < end && isScanSpace(*p)) p++;
      if (p == end) return true;  // input ends: later fields keep their values
      format++;                   // the 'f' of %f
      if (!scanFloatField(&p, end, static_cast<float*>(fields[field]))) return false;
      field++;
    } else if (p < end && *p == *format) {
      p++;
    } else {
      return false;
    }
  }
  return true;
}

const int MAX_FIELDS = 9;

void copyLine(const char* text, int length, char* line) {
  std::memcpy(line, text, length);
  line[length] = 0;
}

// The exact path, for lines scanPlain leaves alone. The line as a C string
// ends at its first NUL byte, as it would for any sscanf caller.
void scanWithSscanf(const char* text, int length, const char* format, void* const* fields) {
  char line[OBJSCAN_MAX_LINE + 1];
  copyLine(text, length, line);
  // sscanf takes exactly the fields its format names; the rest are spare.
  float spare;
  void* all[MAX_FIELDS];
  int count = 0;
  for (const char* f = format; *f; f++)
    if (*f == '%') all[count] = fields[count], count++;
  for (int k = count; k < MAX_FIELDS; k++) all[k] = &spare;
  std::sscanf(line, format, all[0], all[1], all[2], all[3], all[4], all[5], all[6], all[7], all[8]);
}

}  // namespace

void objScanLine(const char* text, int length, const char* format, void* const* fields) {
  if (!scanPlain(text, length, format, fields)) scanWithSscanf(text, length, format, fields);
}

bool objScanIndexSlowly(const char** p, const char* end, int* out) {
  if (*p == end || !(isDigit(**p) || **p == '+' || **p == '-')) return false;
  if (scanIntField(p, end, out)) return true;
  char rest[OBJSCAN_MAX_LINE + 1];
  const long length = end - *p;
  copyLine(*p, length < OBJSCAN_MAX_LINE ? int(length) : OBJSCAN_MAX_LINE, rest);
  int consumed = 0;
  if (std::sscanf(rest, "%i%n", out, &consumed) != 1) return false;
  *p += consumed;
  return true;
}

}  // namespace KestrumSpace
