/* always_assert.h - an assertion that stays in every build type.
 *
 *   #include "always_assert.h"
 *   ALWAYS_ASSERT(count < MAX_VERTS);
 *
 * Capacity limits and invariants that protect memory must not vanish under
 * NDEBUG the way assert() does. On failure this prints the condition's text,
 * the function and the source file (as assert() would) to standard error and
 * aborts.
 */
#ifndef ALWAYS_ASSERT_H
#define ALWAYS_ASSERT_H

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void always_assert_fail(const char* condition, const char* function,
                                            const char* file, int line) {
  std::fprintf(stderr, "Assertion failed: (%s), function %s, file %s, line %d.\n", condition,
               function, file, line);
  std::fflush(stderr);
  std::abort();
}

#define ALWAYS_ASSERT(condition) \
  ((condition) ? (void)0 : always_assert_fail(#condition, __func__, __FILE__, __LINE__))

#endif
