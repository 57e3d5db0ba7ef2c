/* track_file.cpp - track file paths, reading and writing keys,
 * well-formedness and text form. See track_file.h. */
#include "sync/track_file.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Moves keys between three forms: the track in memory, the binary file and a text with one key per
// line. Binary input comes through callbacks, so the same reader serves real files and a block of
// memory; the checker uses the latter, then compares what was loaded with what the header
// announced. Text goes through line, field and key parsers, each of which refuses input by
// returning false with a numbered fault text. Both loaders expect a track without keys, since they
// count their capacity from zero.
bool sync_track_path(char* out, size_t size, const char* prefix, const char* name) {
  int length = std::snprintf(out, size, "%s_%s.track", prefix, name);
  // snprintf returns the length it needed without the terminator, so a result equal to `size` was
  // already cut: 1024 bytes take at most 1023 characters.
  return length >= 0 && (size_t)length < size;
}

/* ---- bytes ---- */

static const size_t header_size = 8, key_size = 9;

// Reads field by field because a key takes 9 bytes in the file, with a single signed byte for the
// interpolation that memory holds in 32 bits. When the input ends inside a key, `key` may be half
// filled and the caller must drop it.
static bool read_key(const struct sync_io_cb* io, void* handle, struct sync_key* key) {
  int8_t interpolation;
  if (io->read(&key->row, sizeof(key->row), 1, handle) != 1 ||
      io->read(&key->value, sizeof(key->value), 1, handle) != 1 ||
      io->read(&interpolation, sizeof(interpolation), 1, handle) != 1)
    return false;
  key->interpolation = (enum sync_interpolation)interpolation;
  return true;
}

void sync_read_keys(struct sync_track* t, const struct sync_io_cb* io, void* handle) {
  uint64_t announced = 0;
  if (io->read(&announced, sizeof(announced), 1, handle) != 1) return;
  // Only the low 32 bits count: an announced 0x100000005 loads up to 5 keys, and 0xFFFFFFFF
  // becomes -1, which loads none.
  int32_t count = (int32_t)(uint32_t)announced;

  /* The count comes from outside: grow with the keys really there. */
  int32_t capacity = 0;
  struct sync_key key;
  while (t->key_count < count && read_key(io, handle, &key)) {
    if (t->key_count == capacity) {
      // Doubles from 256 and lands exactly on the count: 1000 keys give capacities of 256, 512 and
      // 1000. Doubling only below count / 2 also keeps the product within int32_t.
      int32_t wanted = capacity < count / 2 ? (capacity ? capacity * 2 : 256) : count;
      if (wanted > count) wanted = count;
      void* grown = std::realloc(t->keys, sizeof(key) * (size_t)wanted);
      // A failed realloc leaves the old array in place, so the track keeps the keys read so far.
      if (!grown) return;
      t->keys = (struct sync_key*)grown;
      capacity = wanted;
    }
    t->keys[t->key_count++] = key;
  }
}

size_t sync_memory_read(void* ptr, size_t size, size_t nitems, void* handle) {
  struct sync_memory_file* f = (struct sync_memory_file*)handle;
  // Dividing what is left, rather than multiplying the request, cannot overflow. With 5 bytes
  // left, a request for one 8-byte item yields 0 and does not advance.
  size_t whole = size ? (f->size - f->at) / size : 0;
  if (nitems > whole) nitems = whole;
  if (nitems) std::memcpy(ptr, f->data + f->at, size * nitems);
  f->at += size * nitems;
  return nitems;
}

// Three keys make 8 + 9 * 3 = 35 bytes.
size_t sync_track_file_size(int32_t key_count) { return header_size + key_size * key_count; }

static unsigned char* put_le32(unsigned char* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) *out++ = (unsigned char)(v >> (8 * i));
  return out;
}

// `out` needs room for sync_track_file_size(key_count) bytes. The count fills the low half of the
// 8-byte header and a zero the high half.
void sync_encode_keys(const struct sync_key* keys, int32_t key_count, unsigned char* out) {
  out = put_le32(out, (uint32_t)key_count);
  out = put_le32(out, 0);
  for (int32_t i = 0; i < key_count; ++i) {
    uint32_t value_bits;
    std::memcpy(&value_bits, &keys[i].value, sizeof(value_bits));
    out = put_le32(out, (uint32_t)keys[i].row);
    out = put_le32(out, value_bits);
    *out++ = (unsigned char)(int8_t)keys[i].interpolation;
  }
}

/* Writes a fault text; returns false for the caller to hand on. */
static bool fault_at(char* fault, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

static bool fault_at(char* fault, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(fault, size, format, args);
  va_end(args);
  return false;
}

/* Index of the first key not after the one before it, or 0 when rows rise. */
static int32_t first_unrisen_key(const struct sync_key* keys, int32_t key_count) {
  // Starts at 1, as the first key has no predecessor; that leaves 0 free to mean no fault.
  for (int32_t i = 1; i < key_count; ++i)
    if (keys[i].row <= keys[i - 1].row) return i;
  return 0;
}

// `fresh` holds whatever keys could be read even when the result is false, so its array still has
// to be freed by the caller.
bool sync_check_track_file(const unsigned char* data, size_t size, struct sync_track* fresh,
                           char* fault, size_t fault_size) {
  struct sync_memory_file file = {data, size, 0};
  const struct sync_io_cb io = {nullptr, sync_memory_read, nullptr};
  sync_read_keys(fresh, &io, &file);

  /* The reader takes the keys that are there; the count says what should be. */
  uint64_t announced = 0;
  if (size >= sizeof(announced)) {
    const unsigned char* p = data;
    // Starts at the highest byte, so the first byte of the file ends up lowest, whatever the
    // machine's byte order.
    for (int i = 7; i >= 0; --i) announced = announced << 8 | p[i];
  }
  if (size < header_size || announced > INT32_MAX)
    return fault_at(fault, fault_size, "announces %llu keys but holds %zu bytes",
                    (unsigned long long)announced, size);
  int32_t count = (int32_t)announced;
  // Both tests are needed: a 36-byte file announcing 3 keys loads all 3 but has a byte too many,
  // while a failed allocation leaves too few keys from a file of the right size.
  if (count != fresh->key_count || size != sync_track_file_size(count))
    return fault_at(fault, fault_size, "announces %d keys (%zu bytes) but holds %zu bytes",
                    (int)count, sync_track_file_size(count), size);
  int32_t i = first_unrisen_key(fresh->keys, fresh->key_count);
  if (i)
    return fault_at(fault, fault_size, "key %d (row %d) does not come after row %d", (int)i,
                    (int)fresh->keys[i].row, (int)fresh->keys[i - 1].row);
  return true;
}

/* ---- text form ---- */

static const char* const interpolation_names[] = {"hold", "linear", "smoothstep", "easein"};

const char* sync_interpolation_name(int code) {
  return code >= 0 && code < 4 ? interpolation_names[code] : nullptr;
}

static bool parse_row(const char* text, int32_t* row) {
  char* end;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // Refuses, in turn, text without digits, trailing characters, overflow of long, and values that
  // fit a 64-bit long but not a row.
  if (end == text || *end || errno || value < INT32_MIN || value > INT32_MAX) return false;
  *row = (int32_t)value;
  return true;
}

static bool parse_value(const char* text, float* value) {
  char* end;
  errno = 0;
  // The form sync_format_key writes for NaN, carrying the exact bits. Bits that are no NaN are
  // refused below: nan:0x3f800000 would be 1.0.
  if (std::strncmp(text, "nan:", 4) == 0) {
    unsigned long bits = std::strtoul(text + 4, &end, 16);
    if (end == text + 4 || *end || errno || bits > UINT32_MAX) return false;
    uint32_t bits32 = (uint32_t)bits;
    std::memcpy(value, &bits32, sizeof(*value));
    return std::isnan(*value);
  }
  *value = std::strtof(text, &end);
  if (end == text || *end) return false;
  return !(errno == ERANGE && std::isinf(*value)); /* overflow, not a written inf */
}

static bool parse_interpolation(const char* text, enum sync_interpolation* code) {
  for (int i = 0; i < 4; ++i)
    if (std::strcmp(text, interpolation_names[i]) == 0) {
      *code = (enum sync_interpolation)i;
      return true;
    }
  // Codes without a name are written as numbers, so they must be read back; "1" and "linear" give
  // the same code.
  int32_t number;
  if (!parse_row(text, &number) || number < INT8_MIN || number > INT8_MAX) return false;
  *code = (enum sync_interpolation)number;
  return true;
}

// With '\r' among the blanks, lines ending in CR LF parse like the others.
static const char blanks[] = " \t\r\v\f";

/* Splits a line into blank-separated fields, dropping any '#' comment. */
static std::vector<std::string> split_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string text = line.substr(0, line.find('#'));
  size_t at = 0;
  while ((at = text.find_first_not_of(blanks, at)) != std::string::npos) {
    // For the last field `end` is npos: substr then takes the rest, and the next search from npos
    // ends the loop.
    size_t end = text.find_first_of(blanks, at);
    fields.push_back(text.substr(at, end - at));
    at = end;
  }
  return fields;
}

/* Parses one line's fields into key; on a fault writes it, numbered. */
static bool parse_key(const std::vector<std::string>& f, int line, struct sync_key* key,
                      char* fault, size_t fault_size) {
  if (f.size() != 3)
    return fault_at(fault, fault_size, "%d: expected ROW VALUE INTERPOLATION, found %zu field%s",
                    line, f.size(), f.size() == 1 ? "" : "s");
  if (!parse_row(f[0].c_str(), &key->row))
    return fault_at(fault, fault_size, "%d: row '%s' is not a 32-bit integer", line, f[0].c_str());
  if (!parse_value(f[1].c_str(), &key->value))
    return fault_at(fault, fault_size, "%d: value '%s' is not a number", line, f[1].c_str());
  if (!parse_interpolation(f[2].c_str(), &key->interpolation))
    return fault_at(fault, fault_size,
                    "%d: unknown interpolation '%s' (hold, linear, smoothstep, easein, or a "
                    "number from -128 to 127)",
                    line, f[2].c_str());
  return true;
}

/* Appends key to t, growing its array; false without memory. */
static bool append_key(struct sync_track* t, int32_t* capacity, const struct sync_key* key) {
  if (t->key_count == *capacity) {
    int32_t wanted = *capacity ? *capacity * 2 : 64;
    void* grown = std::realloc(t->keys, sizeof(*key) * (size_t)wanted);
    if (!grown) return false;
    t->keys = (struct sync_key*)grown;
    *capacity = wanted;
  }
  t->keys[t->key_count++] = *key;
  return true;
}

static bool parse_lines(const char* text, size_t size, struct sync_track* t, char* fault,
                        size_t fault_size) {
  int32_t capacity = 0;
  const char* end = text + size;
  int line = 0;
  for (const char* at = text; at < end;) {
    const char* newline = (const char*)std::memchr(at, '\n', (size_t)(end - at));
    const char* stop = newline ? newline : end;
    ++line;
    /* A NUL would end the field early and hide whatever follows it. */
    if (std::memchr(at, '\0', (size_t)(stop - at)))
      return fault_at(fault, fault_size, "%d: the line holds a NUL byte", line);
    std::vector<std::string> f = split_fields(std::string(at, stop));
    // Moves on before the test for an empty line, whose `continue` would otherwise loop on the
    // same line forever.
    at = newline ? newline + 1 : end;
    if (f.empty()) continue;

    struct sync_key key;
    if (!parse_key(f, line, &key, fault, fault_size)) return false;
    // Comparing with the last key is enough, as the earlier ones already rise: row 10 after row 10
    // is a fault, row 11 is not.
    if (t->key_count && key.row <= t->keys[t->key_count - 1].row)
      return fault_at(fault, fault_size, "%d: row %d does not come after row %d", line,
                      (int)key.row, (int)t->keys[t->key_count - 1].row);
    if (!append_key(t, &capacity, &key))
      return fault_at(fault, fault_size, "%d: out of memory", line);
  }
  return true;
}

bool sync_parse_keys(const char* text, size_t size, struct sync_track* t, char* fault,
                     size_t fault_size) {
  // On a fault the keys parsed so far are dropped, so the caller gets either the whole text or an
  // empty track.
  if (parse_lines(text, size, t, fault, fault_size)) return true;
  std::free(t->keys);
  t->keys = nullptr;
  t->key_count = 0;
  return false;
}

void sync_format_key(const struct sync_key* key, char* out, size_t size) {
  char value[32];
  if (std::isnan(key->value)) {
    uint32_t bits;
    std::memcpy(&bits, &key->value, sizeof(bits));
    std::snprintf(value, sizeof(value), "nan:0x%08x", bits);
  } else {
    // Nine significant digits are enough for strtof to give back the same float.
    std::snprintf(value, sizeof(value), "%.9g", key->value);
  }
  const char* name = sync_interpolation_name(key->interpolation);
  if (name)
    std::snprintf(out, size, "%d %s %s", (int)key->row, value, name);
  else
    std::snprintf(out, size, "%d %s %d", (int)key->row, value, (int)key->interpolation);
}

void sync_print_keys(FILE* out, const struct sync_key* keys, int32_t key_count) {
  for (int32_t i = 0; i < key_count; ++i) {
    // The longest line fits: 11 characters of row, 15 of value, 10 of name and two blanks make 38.
    char line[64];
    sync_format_key(&keys[i], line, sizeof(line));
    std::fprintf(out, "%s\n", line);
  }
}
