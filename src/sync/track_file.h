/* track_file.h - the track file format: where a track's file lives, the bytes
 * that hold a list of keys, whether a file's bytes are well formed, and the
 * text form of keys that authors write and read.
 *
 *   char path[SYNC_TRACK_PATH_SIZE];
 *   if (sync_track_path(path, sizeof path, "../data/sync", "Camera:fov"))
 *     ...                                     // "../data/sync_Camera:fov.track"
 *
 *   unsigned char *bytes = malloc(sync_track_file_size(n));
 *   sync_encode_keys(keys, n, bytes);         // the file's bytes
 *
 *   struct sync_track fresh = {nullptr, nullptr, 0};
 *   char fault[SYNC_FAULT_SIZE];
 *   if (!sync_check_track_file(bytes, size, &fresh, fault, sizeof fault))
 *     ...                                     // fault says what is wrong
 *   free(fresh.keys);
 *
 * Track file, little-endian: an unsigned 64-bit key count, then per key a
 * signed 32-bit row, a 32-bit float value and a signed byte interpolation
 * code, 9 bytes a key, nothing after the last key. The show's reader
 * (device.h) forgives files that end early or hold more; a well-formed file
 * is one the writer makes: exactly its announced keys, rows rising strictly.
 *
 * Text form, one key a line: ROW VALUE INTERPOLATION, separated by blanks.
 * ROW is a decimal 32-bit integer, rows rise strictly; VALUE a number stored
 * as a float (inf and -inf allowed; nan:0xHHHHHHHH is a NaN with exactly
 * those bits); INTERPOLATION hold, linear, smoothstep, easein or a number
 * from -128 to 127. '#' starts a comment; blank lines are ignored. Printing
 * keys and parsing the print gives the same keys back.
 */
#ifndef SYNC_TRACK_FILE_H
#define SYNC_TRACK_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "sync/track.h"

/* Room for any track file path: 1023 characters and the NUL. */
#define SYNC_TRACK_PATH_SIZE 1024
/* Room for the fault texts below (longer ones are cut). */
#define SYNC_FAULT_SIZE 256

/* Writes prefix + "_" + name + ".track" into out (size bytes); false, with
 * out unusable, when the path does not fit. The name goes in unchanged. */
bool sync_track_path(char* out, size_t size, const char* prefix, const char* name);

/* Bytes of a track file holding key_count keys. */
size_t sync_track_file_size(int32_t key_count);

/* Writes the track file of the keys into out, which holds
 * sync_track_file_size(key_count) bytes. Codes are stored as signed bytes. */
void sync_encode_keys(const struct sync_key* keys, int32_t key_count, unsigned char* out);

/* Reads the bytes of a track file into fresh (which must have no keys; the
 * caller frees fresh->keys) as the show's reader does, and returns whether
 * the file is well formed. When it is not, fault says why, as
 * "announces N keys (B bytes) but holds S bytes" or
 * "key I (row R) does not come after row P". */
bool sync_check_track_file(const unsigned char* data, size_t size, struct sync_track* fresh,
                           char* fault, size_t fault_size);

/* The name of an interpolation code in the text form ("hold", "linear",
 * "smoothstep", "easein"), or null for other codes (written as numbers). */
const char* sync_interpolation_name(int code);

/* Parses size bytes of text form into t (which must have no keys; the caller
 * frees t->keys). On a fault returns false, leaves t without keys and writes
 * "LINE: what is wrong" into fault. */
bool sync_parse_keys(const char* text, size_t size, struct sync_track* t, char* fault,
                     size_t fault_size);

/* One key in the text form, "ROW VALUE INTERPOLATION", without a newline. */
void sync_format_key(const struct sync_key* key, char* out, size_t size);

/* The keys in the text form, one line each. */
void sync_print_keys(FILE* out, const struct sync_key* keys, int32_t key_count);

#endif
