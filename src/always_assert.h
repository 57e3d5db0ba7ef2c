/* always_assert.h - an assertion that stays in every build type.
 *
 *   #include "always_assert.h"
 *   ALWAYS_ASSERT(count < MAX_VERTS);
 *
 * Capacity limits and invariants that protect memory must not vanish under
 * NDEBUG the way assert() does. On failure this prints the condition's text,
 * the function and the source file (as assert() would) to standard error and
 * aborts.
 *
 * A loader names the file it reads for as long as it reads it, so that a
 * limit broken by a file says which file it was, on a line of its own before
 * the assertion's:
 *
 *   AlwaysAssertFile reading(path);  // "PROGRAM: stopped loading: PATH"
 *   loadModel(data, size, builder);
 *
 * A loader that ends the program some other way, with a message of its own
 * that names no file, says the same line first: always_assert_name_file(path).
 */
#ifndef ALWAYS_ASSERT_H
#define ALWAYS_ASSERT_H

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Names the file being read for the life of the object; nests.
class AlwaysAssertFile {
 public:
  explicit AlwaysAssertFile(const char* path) : m_previous(s_current) { s_current = path; }
  ~AlwaysAssertFile() { s_current = m_previous; }
  AlwaysAssertFile(const AlwaysAssertFile&) = delete;
  AlwaysAssertFile& operator=(const AlwaysAssertFile&) = delete;

  static const char* current() { return s_current; }

 private:
  const char* m_previous;
  static inline const char* s_current = nullptr;
};

// "PROGRAM: stopped loading: PATH" on standard error.
inline void always_assert_name_file(const char* path) {
  std::fprintf(stderr, "%s: stopped loading: %s\n", program_invocation_short_name, path);
  std::fflush(stderr);
}

[[noreturn]] inline void always_assert_fail(const char* condition, const char* function,
                                            const char* file, int line) {
  if (const char* reading = AlwaysAssertFile::current()) always_assert_name_file(reading);
  std::fprintf(stderr, "Assertion failed: (%s), function %s, file %s, line %d.\n", condition,
               function, file, line);
  std::fflush(stderr);
  std::abort();
}

#define ALWAYS_ASSERT(condition) \
  ((condition) ? (void)0 : always_assert_fail(#condition, __func__, __FILE__, __LINE__))

#endif
