/* track.cpp - key search and evaluation of one sync track. */
#include "sync/track.h"

#include <climits>
#include <cmath>

#include "always_assert.h"

int sync_find_key(const struct sync_track* t, int row) {
  int lo = 0, hi = t->key_count;

  while (lo < hi) {
    int mi = (lo + hi) / 2;
    ALWAYS_ASSERT(mi != hi);

    if (t->keys[mi].row < row)
      lo = mi + 1;
    else if (t->keys[mi].row > row)
      hi = mi;
    else
      return mi;
  }
  ALWAYS_ASSERT(lo == hi);
  return -lo - 1;
}

/* Keeps a row within int range for both the key search and the blend:
 * rows beyond it behave as the extreme rows do (before the first key or
 * after the last), and NaN as the lowest row. Clamping only the search
 * would blend a segment at a row outside it and extrapolate. */
static double clamp_row(double row) {
  if (!(row >= INT_MIN)) return INT_MIN;
  return row > INT_MAX ? INT_MAX : row;
}

double sync_interpolate(const struct sync_key* k, const struct sync_key* n, double row) {
  /* Two keys on one row (a damaged file) make a segment of no length, whose
   * blend would divide by zero: the later key holds from that row on. */
  if (n->row == k->row) return n->value;
  /* The row span is taken in 64 bits: the same value as a 32-bit difference
   * wherever that does not overflow, and still right where it would. */
  double t = (row - k->row) / (double)((int64_t)n->row - k->row);
  double f;

  switch (k->interpolation) {
    case SYNC_LINEAR:
      f = t;
      break;
    case SYNC_SMOOTHSTEP:
      f = (t * -2 + 3) * (t * t);
      break;
    case SYNC_EASE_IN:
      f = t * t;
      break;
    default: /* SYNC_HOLD, and codes no key should carry */
      return k->value;
  }
  float diff = n->value - k->value;
  return k->value + diff * f;
}

double sync_get_val(const struct sync_track* t, double row) {
  if (t->key_count == 0) return 0.0;

  row = clamp_row(row);
  int i = sync_find_key(t, (int)std::floor(row));
  if (i < 0) i = -i - 2;

  if (i < 0) return t->keys[0].value;
  if (i > t->key_count - 2) return t->keys[t->key_count - 1].value;

  return sync_interpolate(&t->keys[i], &t->keys[i + 1], row);
}
