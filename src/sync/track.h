/* track.h - a sync track: a named list of keys, evaluated at any row.
 *
 * A key fixes a value at an integer row of the music; between two keys the
 * value holds or blends according to the first key's interpolation. Rows
 * before the first key read the first key's value, rows at or after the last
 * key read the last key's value, and a track without keys reads 0.0.
 *
 *   double v = sync_get_val(track, 123.25);   // row 123, a quarter on
 *
 * Keys stand in ascending order of row, no two on one row; nothing here sorts
 * or checks them (they arrive in that order from their track file).
 *
 * An interpolation code other than the four below (a track file can carry any
 * signed byte) makes its segment hold the key's value, like SYNC_HOLD.
 */
#ifndef SYNC_TRACK_H
#define SYNC_TRACK_H

#include <cstdint>

enum sync_interpolation : int32_t {
  SYNC_HOLD = 0,       /* stays at this key's value, steps at the next key */
  SYNC_LINEAR = 1,     /* blends linearly */
  SYNC_SMOOTHSTEP = 2, /* blends with t*t*(3-2t): eases in and out */
  SYNC_EASE_IN = 3     /* blends with t*t: starts slowly, arrives fast */
};

struct sync_key {
  int32_t row;
  float value;
  enum sync_interpolation interpolation;
};

struct sync_track {
  char* name;            /* own copy */
  struct sync_key* keys; /* null until keys are loaded */
  int32_t key_count;     /* never negative, never more than keys holds */
};

/* Index of the key standing on `row`, or, when there is none, -(i + 1) where
 * i is the index of the first key after `row` (key_count when none is). */
int sync_find_key(const struct sync_track* t, int row);

/* Value of the segment that starts at key k and ends at key n, at `row`
 * (k->row <= row < n->row). */
double sync_interpolate(const struct sync_key* k, const struct sync_key* n, double row);

/* The track's value at `row`; fractional rows blend within their segment. */
double sync_get_val(const struct sync_track* t, double row);

#endif
