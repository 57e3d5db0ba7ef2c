/* track_file.h - the track file format, all of it: where a track's file
 * lives, reading its keys (from a stream, as the show does, or from the
 * file's bytes with a verdict on them), writing them, and the text form of
 * keys that authors write and read. The device (device.h) only opens files.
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
 * (sync_read_keys) forgives files that end early or hold more: of the count
 * only the low 32 bits count, as a signed number, and a file that ends early
 * or whose count is negative or larger than the file holds gives exactly the
 * keys that were read whole; storage grows with the keys actually read,
 * never from the announced count alone. A well-formed file is one the
 * writer makes: exactly its announced keys, rows rising strictly.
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

/* File access through which track files are read (a device's; its defaults
 * are fopen, fread and fclose). `open` returns null when the file cannot be
 * opened; `read` copies size * nitems bytes in file order and returns the
 * number of whole items copied. */
struct sync_io_cb {
  void* (*open)(const char* path, const char* mode);
  size_t (*read)(void* ptr, size_t size, size_t nitems, void* handle);
  int (*close)(void* handle);
};

/* Reads the keys of an open track file into `t`, which must have none yet,
 * as the show does; the handle stays open. */
void sync_read_keys(struct sync_track* t, const struct sync_io_cb* io, void* handle);

/* A track file's bytes held in memory, read as a stream by sync_memory_read:
 *   struct sync_memory_file f = {bytes, size, 0};
 *   struct sync_io_cb io = {nullptr, sync_memory_read, nullptr};
 *   sync_read_keys(t, &io, &f);
 */
struct sync_memory_file {
  const unsigned char* data;
  size_t size, at;
};
size_t sync_memory_read(void* ptr, size_t size, size_t nitems, void* handle);

/* Bytes of a track file holding key_count keys. */
size_t sync_track_file_size(int32_t key_count);

/* Writes the track file of the keys into out, which holds
 * sync_track_file_size(key_count) bytes. Codes are stored as signed bytes. */
void sync_encode_keys(const struct sync_key* keys, int32_t key_count, unsigned char* out);

/* The one reader of a track file's bytes for programs that take files as
 * they change (the preview's reload, the track editor, synctrack): reads
 * the bytes into fresh (which must have no keys; the caller frees
 * fresh->keys) as the show's reader does, and returns whether the file is
 * well formed. When it is not, fresh holds what the show would take and
 * fault says why, as "announces N keys (B bytes) but holds S bytes" or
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
