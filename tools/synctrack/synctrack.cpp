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
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "output_file.h"
#include "sync/data.h"
#include "sync/device.h"
#include "sync/track.h"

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
    "was and exits with status 1. An OUT that is a symbolic link has its target\n"
    "replaced; a device or pipe (such as /dev/stdout) is written straight through.\n"
    "dump writes the same text format: compiling what dump prints gives the same\n"
    "bytes back for any well-formed track file. A file that is not (it ends early,\n"
    "holds extra bytes, or its count has high bits set) is dumped as the show reads\n"
    "it, with a comment saying so.\n"
    "eval reads FILE as the show does and prints each value with %.17g. ROW may be\n"
    "negative or fractional.\n";

static const char *const interpolation_names[] = {"hold", "linear", "smoothstep", "easein"};

[[noreturn]] static void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

static void fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::fputs("synctrack: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::exit(1);
}

/* Opens a file to read; a directory is refused, since reading one gives no
 * error of its own on every system. */
static FILE *open_input(const char *path, const char *mode)
{
    FILE *in = std::fopen(path, mode);
    struct stat status;
    if (in && fstat(fileno(in), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(in);
        in = nullptr;
        errno = EISDIR;
    }
    if (!in)
        fail("cannot read %s: %s", path, std::strerror(errno));
    return in;
}

/* ---- parsing the text format ---- */

static bool parse_row(const char *text, int32_t *row)
{
    char *end;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end || errno || value < INT32_MIN || value > INT32_MAX)
        return false;
    *row = (int32_t)value;
    return true;
}

static bool parse_value(const char *text, float *value)
{
    if (std::strncmp(text, "nan:", 4) == 0) {
        char *end;
        errno = 0;
        unsigned long bits = std::strtoul(text + 4, &end, 16);
        if (end == text + 4 || *end || errno || bits > UINT32_MAX)
            return false;
        uint32_t bits32 = (uint32_t)bits;
        std::memcpy(value, &bits32, sizeof(*value));
        return std::isnan(*value);
    }
    char *end;
    errno = 0;
    *value = std::strtof(text, &end);
    if (end == text || *end)
        return false;
    return !(errno == ERANGE && std::isinf(*value)); /* overflow, not a written inf */
}

static bool parse_interpolation(const char *text, int8_t *code)
{
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(text, interpolation_names[i]) == 0) {
            *code = (int8_t)i;
            return true;
        }
    int32_t number;
    if (!parse_row(text, &number) || number < INT8_MIN || number > INT8_MAX)
        return false;
    *code = (int8_t)number;
    return true;
}

struct text_key {
    int32_t row;
    float value;
    int8_t interpolation;
};

/* Splits a line into blank-separated fields, dropping any '#' comment. */
static std::vector<std::string> split_fields(const std::string &line)
{
    std::vector<std::string> fields;
    std::string text = line.substr(0, line.find('#'));
    size_t at = 0;
    while ((at = text.find_first_not_of(" \t\r\v\f", at)) != std::string::npos) {
        size_t end = text.find_first_of(" \t\r\v\f", at);
        fields.push_back(text.substr(at, end - at));
        at = end;
    }
    return fields;
}

static std::vector<text_key> read_text_keys(const char *path)
{
    FILE *in = open_input(path, "r");

    std::vector<text_key> keys;
    std::string line;
    int line_number = 0;
    for (int c = 0; c != EOF;) {
        line.clear();
        while ((c = std::fgetc(in)) != EOF && c != '\n')
            line.push_back((char)c);
        ++line_number;
        if (c == EOF && line.empty())
            break;

        if (line.find('\0') != std::string::npos)
            fail("%s:%d: the line holds a NUL byte", path, line_number);
        std::vector<std::string> f = split_fields(line);
        if (f.empty())
            continue;
        if (f.size() != 3)
            fail("%s:%d: expected ROW VALUE INTERPOLATION, found %zu field%s", path,
                 line_number, f.size(), f.size() == 1 ? "" : "s");

        text_key key;
        if (!parse_row(f[0].c_str(), &key.row))
            fail("%s:%d: row '%s' is not a 32-bit integer", path, line_number, f[0].c_str());
        if (!parse_value(f[1].c_str(), &key.value))
            fail("%s:%d: value '%s' is not a number", path, line_number, f[1].c_str());
        if (!parse_interpolation(f[2].c_str(), &key.interpolation))
            fail("%s:%d: unknown interpolation '%s' (hold, linear, smoothstep, easein, "
                 "or a number from -128 to 127)", path, line_number, f[2].c_str());
        if (!keys.empty() && key.row <= keys.back().row)
            fail("%s:%d: row %d does not come after row %d", path, line_number, key.row,
                 keys.back().row);
        keys.push_back(key);
    }
    if (std::ferror(in))
        fail("cannot read %s: %s", path, std::strerror(errno));
    std::fclose(in);
    return keys;
}

/* ---- writing track files ---- */

static void put_le32(std::vector<unsigned char> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((unsigned char)(v >> (8 * i)));
}

static std::vector<unsigned char> encode_track(const std::vector<text_key> &keys)
{
    std::vector<unsigned char> out;
    put_le32(out, (uint32_t)keys.size());
    put_le32(out, 0);
    for (const text_key &key : keys) {
        uint32_t value_bits;
        std::memcpy(&value_bits, &key.value, sizeof(value_bits));
        put_le32(out, (uint32_t)key.row);
        put_le32(out, value_bits);
        out.push_back((unsigned char)key.interpolation);
    }
    return out;
}

/* Replaces what `path` names whole or not at all (see output_file.h). */
static void write_output(const char *path, const std::vector<unsigned char> &bytes)
{
    std::string error;
    if (!output_write_file(path, bytes.data(), bytes.size(), &error))
        fail("%s", error.c_str());
}

/* ---- reading track files, as the show does ---- */

struct track_file {
    struct sync_data data;
    const struct sync_track *track;
    long size;          /* bytes in the file */
    uint64_t announced; /* the count field as stored */
};

static track_file read_track_file(const char *path)
{
    FILE *f = open_input(path, "rb");

    track_file tf;
    tf.data = {nullptr, 0};
    int index = sync_create_track(&tf.data, path);
    tf.track = tf.data.tracks[index];
    sync_read_keys(tf.data.tracks[index], &sync_default_io, f);

    tf.announced = 0;
    std::rewind(f);
    if (std::fread(&tf.announced, sizeof(tf.announced), 1, f) != 1)
        tf.announced = 0;
    std::fseek(f, 0, SEEK_END);
    tf.size = std::ftell(f);
    std::fclose(f);
    return tf;
}

static void print_value(float value)
{
    if (std::isnan(value)) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        std::printf("nan:0x%08x", bits);
    } else {
        std::printf("%.9g", value);
    }
}

static int dump(const char *path)
{
    track_file tf = read_track_file(path);
    const struct sync_track *t = tf.track;

    long expected = 8 + 9L * t->key_count;
    if (tf.size != expected || tf.announced != (uint64_t)t->key_count)
        std::printf("# %s holds %ld bytes and announces %llu keys; read as the show reads it:"
                    " %d whole keys\n",
                    path, tf.size, (unsigned long long)tf.announced, t->key_count);

    for (int i = 0; i < t->key_count; ++i) {
        const struct sync_key &k = t->keys[i];
        std::printf("%d ", k.row);
        print_value(k.value);
        if (k.interpolation >= 0 && k.interpolation < 4)
            std::printf(" %s\n", interpolation_names[k.interpolation]);
        else
            std::printf(" %d\n", (int)k.interpolation);
    }
    sync_data_deinit(&tf.data);
    return 0;
}

static int eval(const char *path, int count, char **rows)
{
    std::vector<double> at;
    for (int i = 0; i < count; ++i) {
        char *end;
        double row = std::strtod(rows[i], &end);
        if (end == rows[i] || *end || std::isnan(row))
            fail("row '%s' is not a number", rows[i]);
        at.push_back(row);
    }
    track_file tf = read_track_file(path);
    for (double row : at)
        std::printf("%.17g\n", sync_get_val(tf.track, row));
    sync_data_deinit(&tf.data);
    return 0;
}

int main(int argc, char **argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (command == "compile" && argc == 4) {
        write_output(argv[3], encode_track(read_text_keys(argv[2])));
        return 0;
    }
    if (command == "dump" && argc == 3)
        return dump(argv[2]);
    if (command == "eval" && argc >= 4)
        return eval(argv[2], argc - 3, argv + 3);

    std::fputs(usage_text, stderr);
    return 1;
}
