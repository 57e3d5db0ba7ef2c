/* synctrack - turns sync tracks written as text into track files and back,
 * and evaluates track files the way the show does.
 *
 *   synctrack compile IN.txt OUT.track
 *   synctrack dump FILE.track
 *   synctrack eval FILE.track ROW...
 *
 * See usage_text below for the text format.
 */
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "sync/track.h"
#include "sync/track_file.h"

static const char usage_text[] =
    "usage:\n"
    "  synctrack compile IN.txt OUT.track   text to track file\n"
    "  synctrack dump FILE.track            track file to text, on standard output\n"
    "  synctrack eval FILE.track ROW...     the track's value at each ROW, one per line\n"
    "  synctrack --help                     this text\n"
    "\n"
    "Text format: one key per line, three fields separated by blanks:\n"
    "  ROW VALUE INTERPOLATION\n"
    "ROW is a decimal 32-bit integer; rows must ascend strictly.\n"
    "VALUE is a number (stored as a 32-bit float); inf and -inf are accepted, and\n"
    "  nan:0xHHHHHHHH gives a NaN with exactly those bits.\n"
    "INTERPOLATION says how the value runs from this key to the next one:\n"
    "  hold (0)        stays at this key's value, steps at the next key\n"
    "  linear (1)      blends linearly\n"
    "  smoothstep (2)  eases in and out\n"
    "  easein (3)      starts slowly, arrives fast\n"
    "  or any other number from -128 to 127, which holds like 'hold'.\n"
    "'#' starts a comment; blank lines are ignored.\n"
    "\n"
    "compile writes OUT only when all of IN is valid (through a temporary file and\n"
    "a rename); otherwise it names the file and line at fault, leaves OUT as it\n"
    "was and exits with status 1.\n"
    "dump writes the same text format: compiling what dump prints gives the same\n"
    "bytes back for any well-formed track file. A file that is not (it ends early,\n"
    "holds extra bytes, its count has high bits set or its rows do not rise) is\n"
    "dumped as the show reads it, with a comment saying what is wrong.\n"
    "eval reads FILE as the show does and prints each value with %.17g. ROW may be\n"
    "negative or fractional.\n";

[[noreturn]] static void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

static void fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("synctrack: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::exit(1);
}

/* ---- text to track file ---- */

static std::vector<char> read_whole(const char* path) {
  FILE* in = std::fopen(path, "r");
  if (!in) fail("cannot read %s: %s", path, std::strerror(errno));
  std::vector<char> text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    text.insert(text.end(), buffer, buffer + n);
  if (std::ferror(in)) fail("cannot read %s: %s", path, std::strerror(errno));
  std::fclose(in);
  return text;
}

static std::vector<unsigned char> compile(const char* path) {
  std::vector<char> text = read_whole(path);
  struct sync_track t = {nullptr, nullptr, 0};
  char fault[SYNC_FAULT_SIZE];
  if (!sync_parse_keys(text.data(), text.size(), &t, fault, sizeof fault))
    fail("%s:%s", path, fault);
  std::vector<unsigned char> bytes(sync_track_file_size(t.key_count));
  sync_encode_keys(t.keys, t.key_count, bytes.data());
  std::free(t.keys);
  return bytes;
}

/* Writes the whole file under a temporary name beside it, then renames it, so
 * that `path` holds either its old content or all of the new. */
static void write_file_atomically(const char* path, const std::vector<unsigned char>& bytes) {
  std::string temp = std::string(path) + ".XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) fail("cannot write %s: %s", path, std::strerror(errno));

  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += (size_t)n;
  }
  int saved = errno;
  bool ok = done == bytes.size() && fsync(fd) == 0;
  if (!ok && saved) errno = saved;
  ok = close(fd) == 0 && ok;
  /* mkstemp makes the file 0600; a track file is ordinary content. */
  ok = ok && chmod(temp.c_str(), 0644) == 0 && rename(temp.c_str(), path) == 0;
  if (!ok) {
    saved = errno;
    unlink(temp.c_str());
    fail("cannot write %s: %s", path, std::strerror(saved));
  }
}

/* ---- reading track files, as the show does ---- */

/* The keys of a track file as the show reads them, and whether the file is
 * well formed (fault says why not). */
struct track_file {
  struct sync_track track;
  bool well_formed;
  char fault[SYNC_FAULT_SIZE];
};

static track_file read_track_file(const char* path) {
  std::vector<char> bytes = read_whole(path);
  track_file tf;
  tf.track = {nullptr, nullptr, 0};
  tf.well_formed = sync_check_track_file((const unsigned char*)bytes.data(), bytes.size(),
                                         &tf.track, tf.fault, sizeof tf.fault);
  return tf;
}

static int dump(const char* path) {
  track_file tf = read_track_file(path);
  if (!tf.well_formed)
    std::printf("# %s %s; read as the show reads it: %d whole keys\n", path, tf.fault,
                tf.track.key_count);
  sync_print_keys(stdout, tf.track.keys, tf.track.key_count);
  std::free(tf.track.keys);
  return 0;
}

static int eval(const char* path, int count, char** rows) {
  std::vector<double> at;
  for (int i = 0; i < count; ++i) {
    char* end;
    double row = std::strtod(rows[i], &end);
    if (end == rows[i] || *end || std::isnan(row)) fail("row '%s' is not a number", rows[i]);
    at.push_back(row);
  }
  track_file tf = read_track_file(path);
  for (double row : at) std::printf("%.17g\n", sync_get_val(&tf.track, row));
  std::free(tf.track.keys);
  return 0;
}

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "--help" || command == "-h") {
    std::fputs(usage_text, stdout);
    return 0;
  }
  if (command == "compile" && argc == 4) {
    write_file_atomically(argv[3], compile(argv[2]));
    return 0;
  }
  if (command == "dump" && argc == 3) return dump(argv[2]);
  if (command == "eval" && argc >= 4) return eval(argv[2], argc - 3, argv + 3);

  std::fputs(usage_text, stderr);
  return 1;
}
