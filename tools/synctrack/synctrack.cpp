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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "sync/track.h"
#include "sync/track_file.h"

static const char usage_text[] =
    "usage:\n"
    "  synctrack compile IN.txt OUT.track   text to track file\n"
    "  synctrack dump FILE.track            track file to text, on standard output\n"
    "  synctrack eval FILE.track ROW...     the track's value at each ROW, one per "
    "line\n" CLI_USAGE_CONVENTION
    "\n"
    "Text format: one key per line, three fields separated by blanks,\n"
    "ROW VALUE INTERPOLATION. ROW is a decimal 32-bit integer; rows must ascend\n"
    "strictly. VALUE is a number (stored as a 32-bit float); inf and -inf are\n"
    "accepted, and nan:0xHHHHHHHH gives a NaN with exactly those bits.\n"
    "INTERPOLATION says how the value runs from this key to the next one:\n"
    "  hold (0)        stays at this key's value, steps at the next key\n"
    "  linear (1)      blends linearly\n"
    "  smoothstep (2)  eases in and out\n"
    "  easein (3)      starts slowly, arrives fast\n"
    "Any other number from -128 to 127 holds like hold. '#' starts a comment;\n"
    "blank lines are ignored.\n"
    "\n"
    "compile writes OUT only when all of IN is valid (through a temporary file and\n"
    "a rename); otherwise it names the file and line at fault, leaves OUT as it\n"
    "was and exits with status 1. An OUT that is a symbolic link has its target\n"
    "replaced; a device or pipe (such as /dev/stdout) is written straight through.\n"
    "\n"
    "dump writes the same text format: compiling what dump prints gives the same\n"
    "bytes back for any well-formed track file. A file that is not (it ends early,\n"
    "holds extra bytes, its count has high bits set or its rows do not rise) is\n"
    "dumped as the show reads it, with a comment saying what is wrong.\n"
    "\n"
    "eval reads FILE as the show does and prints each value with %.17g. ROW may be\n"
    "negative or fractional.\n"
    "\n"
    "An input of more than 64 MiB is refused.\n";

static const char program[] = "synctrack";

/* ---- text to track file ---- */

/* The most read from one input, text or track file: far beyond any real
 * track (a track file of 64 MiB holds over seven million keys), and an end to
 * endless inputs such as /dev/zero. */
static const size_t max_input_bytes = (size_t)64 << 20;

/* The file's bytes; a failure names it as "cannot read (REASON): ABSOLUTE-PATH". */
static std::string read_whole(const char* path) {
  std::string bytes;
  int error;
  if (input_read_file(path, &bytes, &error, max_input_bytes)) return bytes;
  if (error == EFBIG) cli_fail_on(program, "too large to read (more than 64 MiB)", path);
  cli_fail_on(program, std::string("cannot read (") + std::strerror(error) + ")", path);
}

static std::vector<unsigned char> compile(const char* path) {
  std::string text = read_whole(path);
  struct sync_track t = {nullptr, nullptr, 0};
  char fault[SYNC_FAULT_SIZE];
  if (!sync_parse_keys(text.data(), text.size(), &t, fault, sizeof fault))
    cli_fail(program, cli_absolute(path) + ":" + fault);
  std::vector<unsigned char> bytes(sync_track_file_size(t.key_count));
  sync_encode_keys(t.keys, t.key_count, bytes.data());
  std::free(t.keys);
  return bytes;
}

/* Replaces what `path` names whole or not at all (platform/output_file.h).
 * The path is written as given ("link/.." must still go through the link);
 * only the message ("cannot write PATH: REASON") names it absolute. */
static void write_output(const char* path, const std::vector<unsigned char>& bytes) {
  std::string error;
  if (output_write_file(path, bytes.data(), bytes.size(), &error)) return;
  std::string given = std::string("cannot write ") + path + ": ";
  if (error.compare(0, given.size(), given) == 0)
    error = "cannot write " + cli_absolute(path) + ": " + error.substr(given.size());
  cli_fail(program, error);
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
  std::string bytes = read_whole(path);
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
    if (end == rows[i] || *end || std::isnan(row))
      cli_fail(program, std::string("row '") + rows[i] + "' is not a number");
    at.push_back(row);
  }
  track_file tf = read_track_file(path);
  for (double row : at) std::printf("%.17g\n", sync_get_val(&tf.track, row));
  std::free(tf.track.keys);
  return 0;
}

/* A word such as -3 or -inf is a row, not an option. */
static bool is_number(const std::string& word) {
  char* end;
  std::strtod(word.c_str(), &end);
  return end != word.c_str() && !*end;
}

int main(int argc, char** argv) {
  CliArgs args(program, argc, argv, usage_text);
  std::vector<std::string> words;
  while (args.next()) {
    if (!args.isOperand() && !is_number(args.word())) args.unknown();
    words.push_back(args.word());
  }
  std::vector<char*> operands;
  for (std::string& word : words) operands.push_back(&word[0]);
  size_t count = operands.size();
  std::string command = count ? operands[0] : "";
  if (command == "compile" && count == 3) {
    write_output(operands[2], compile(operands[1]));
    return 0;
  }
  if (command == "dump" && count == 2) return dump(operands[1]);
  if (command == "eval" && count >= 3)
    return eval(operands[1], (int)count - 2, operands.data() + 2);

  if (command != "compile" && command != "dump" && command != "eval")
    args.usageError(command.empty() ? "no command (compile, dump or eval)"
                                    : "unknown command '" + command + "'");
  args.usageError("wrong number of arguments for " + command);
}
