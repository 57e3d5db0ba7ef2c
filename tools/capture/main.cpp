// main.cpp - capture: renders the show offline, frame-exact, into an MP4
// file with its sound track, or into PNG stills of chosen rows.
// Run "capture --help" for the options. Needs no display.
#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "capture_frames.h"
#include "cli/cli_args.h"
#include "kestrum1.0/KestrumBase.h"
#include "kestrum1.0/Rows.h"
#include "platform/output_file.h"
#include "test3d/show_folder.h"
#include "test3d/test3d.h"
#include "video_out.h"

namespace fs = std::filesystem;

namespace {

// The 8 rows a beat, the 1 to 1000 frames per second and the 16384 a side are spelt out here as
// text, so a change to the checks in parseOptions or to kMaxSide must be made here too. At 175
// beats a minute and a downbeat of 0, frame 60 at 60 frames per second falls on row 1 x 175 / 60 x
// 8, about 23.33.
const char kUsage[] =
    "usage: capture [OPTIONS]                      the show into an MP4 file\n"
    "       capture [--show DIR] [--size WxH] --still ROW[,ROW...] DIR\n"
    "                                              PNG stills of rows\n"
    "\n"
    "Renders the show offline into a picture of a fixed size, frame by frame:\n"
    "frame n is drawn at row (n / FPS - DOWNBEAT) x BPM / 60 x 8 (8 rows a beat\n"
    "at the show's tempo), whatever the machine's speed, so the same content\n"
    "gives the same frames. The built-in show plays at 175 beats a minute from\n"
    "row 0 at the music's start; a show folder may name its song's tempo and\n"
    "the time of its first downbeat in DIR/data/tempo.txt (lines \"bpm BPM\" and\n"
    "\"downbeat DOWNBEAT\", in seconds). The video is H.264 with the sound track\n"
    "in AAC, in MP4, encoded by ffmpeg from frames streamed to it. No display is\n"
    "needed.\n"
    "\n"
    "  --size WxH        picture size, each side 2 to 16384, even for a video\n"
    "                    (default 1920x1080)\n"
    "  --fps N           frames per second, 1 to 1000 (default 60)\n"
    "  --from SECONDS    start that far into the show (default 0)\n"
    "  --length SECONDS  only that long (default: to the music's end)\n"
    "  --output FILE     the video file (default show.mp4); an earlier file of\n"
    "                    that name stays until the new one is complete\n"
    "  --show DIR        the show in the show folder DIR (default: the built-in\n"
    "                    show)\n"
    "  --still ROWS DIR  instead of a video, write DIR/row-ROW.png for each of\n"
    "                    the comma-separated rows (fractions allowed)\n"
    "  --no-antialias    draw with one sample a pixel, about twice as fast\n"
    "  --antialias       draw with 4 samples a pixel, smooth edges (the "
    "default)\n" CLI_USAGE_CONVENTION
    "\n"
    "Progress (frames done, speed, time left) goes to standard error; the path\n"
    "of the finished file to standard output. The folder of the video (or of\n"
    "the stills) and the ffmpeg and ffprobe commands are checked before the\n"
    "first frame is drawn.\n";

static_assert(KestrumSpace::ROWS_PER_BEAT == 8, "the usage text gives the rows a beat");

struct Options {
  int width = 1920, height = 1080;
  int fps = 60;
  double from = 0.0;
  // Any negative value means no limit. --length accepts nothing below 0, so a length the user
  // gives cannot be mistaken for it.
  double length = -1.0;  // to the end
  std::string output = "show.mp4";
  // Also selects the mode: main and parseOptions take an empty list to mean a video.
  std::vector<double> stillRows;
  std::string stillDir;
  bool antialias = true;
  std::string show;  // a show folder, or "" for the built-in show
};

// Limits that keep every frame number and row well inside their types.
const double kMaxSeconds = 86400.0;
// The rows of a day at the built-in show's tempo, for every tempo (7 hours
// at the fastest a show may have).
const double kMaxRow = kMaxSeconds * KestrumSpace::rowsPerSecond(SHOW_BPM);
const int kMaxSide = 16384;

// The callers rely on this not returning: writeVideo, for one, goes on to use the encoder it has
// just tested for null.
[[noreturn]] void fail(const std::string& message) { cli_fail("capture", message); }

// Splits at commas and has each piece checked against 0 to kMaxRow. "10,20.5" has 7 characters:
// the first comma, at 2, gives "10", then the search from 3 finds none and takes "20.5" up to 7,
// and start becomes 8, which ends the loop.
std::vector<double> parseRows(CliArgs& args) {
  std::vector<double> rows;
  std::string list = args.value();
  size_t start = 0;
  // With <= rather than <, the empty piece after a trailing comma, or an empty list, still goes to
  // numberIn instead of being dropped silently.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    rows.push_back(args.numberIn(list.substr(start, comma - start), 0.0, kMaxRow));
    start = comma + 1;
  }
  return rows;
}

Options parseOptions(int argc, char** argv) {
  Options o;
  CliArgs args("capture", argc, argv, kUsage);
  while (args.next()) {
    if (args.is("--size")) {
      args.size(&o.width, &o.height, 2, kMaxSide);
    } else if (args.is("--fps")) {
      o.fps = args.integer(1, 1000);
    } else if (args.is("--from")) {
      o.from = args.number(0.0, kMaxSeconds);
    } else if (args.is("--length")) {
      o.length = args.number(0.0, kMaxSeconds);
    } else if (args.is("--output")) {
      o.output = args.value();
    } else if (args.is("--still")) {
      // The rows come before the folder on the command line, and each read takes the next
      // argument, so these two statements must keep this order. A second --still replaces both the
      // rows and the folder of the first.
      o.stillRows = parseRows(args);
      o.stillDir = args.value();
    } else if (args.is("--show")) {
      o.show = args.value();
    } else if (args.is("--no-antialias")) {
      o.antialias = false;
    } else if (args.is("--antialias")) {
      o.antialias = true;
    } else {
      args.unknown();
    }
  }
  // Tested only after the loop, because --still may follow --size and stills may have odd sides.
  // The video is encoded as yuv420p, which halves the colour planes in both directions; video_open
  // refuses odd sides as well.
  if (o.stillRows.empty() && (o.width % 2 || o.height % 2))
    args.usageError("a video needs a size even in both directions, not " + std::to_string(o.width) +
                    "x" + std::to_string(o.height));
  // The engine moves into the program's own directory: fix paths first.
  o.output = cli_absolute(o.output);
  if (!o.stillDir.empty()) o.stillDir = cli_absolute(o.stillDir);
  return o;
}

// ---- what is checked before any frame is drawn -----------------------------

bool onPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    // An empty entry in PATH stands for the current directory: "/usr/bin::/bin" tries /usr/bin,
    // then ".", then /bin.
    std::string dir = colon > start ? dirs.substr(start, colon - start) : ".";
    if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = colon + 1;
  }
  return false;
}

// ffprobe is needed twice, for the music's length before drawing and for checking the finished
// file, so its absence would otherwise cost a whole capture or show up only as a failed child
// process.
void checkEncoder() {
  for (const char* program : {"ffmpeg", "ffprobe"})
    if (!onPath(program))
      fail(std::string("cannot find ") + program + ": install the ffmpeg package");
}

// The video's folder must exist and take files; the video's own name must
// not be a folder.
void checkVideoOutput(const std::string& output) {
  std::error_code error;
  if (fs::is_directory(output, error)) cli_fail_on("capture", "--output names a folder", output);
  // The path is absolute by now; a bare "show.mp4" would have an empty parent and fail the next
  // test.
  fs::path folder = fs::path(output).parent_path();
  if (!fs::is_directory(folder, error)) cli_fail_on("capture", "no such folder", folder);
  // Making or renaming an entry in a folder takes both write and search permission on it.
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    cli_fail_on("capture", std::string("cannot write in the folder (") + strerror(errno) + ")",
                folder);
}

void makeStillFolder(const std::string& dir) {
  std::error_code error;
  // Makes missing parents too, and a folder that already exists is no error, which is why its
  // permissions are still tested below.
  fs::create_directories(dir, error);
  if (error) cli_fail_on("capture", "cannot make the folder (" + error.message() + ")", dir);
  if (!fs::is_directory(dir, error)) cli_fail_on("capture", "not a folder", dir);
  if (access(dir.c_str(), W_OK | X_OK) != 0)
    cli_fail_on("capture", std::string("cannot write in the folder (") + strerror(errno) + ")",
                dir);
}

// The off-screen picture must fit this OpenGL's limits.
void checkSizeFitsGl(const Options& o) {
  // These queries need a current context, so this can run only after capture_open. The smallest
  // limit counts: a texture limit of 16384 with a viewport of 16384 x 8192 allows 8192 a side.
  GLint texture = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  int most = std::min({(int)texture, (int)viewport[0], (int)viewport[1]});
  if (o.width > most || o.height > most)
    cli_usage_error("capture", "--size " + std::to_string(o.width) + "x" +
                                   std::to_string(o.height) + " is more than this OpenGL draws (" +
                                   std::to_string(most) + " a side)");
}

std::string minutes(double seconds) {
  // Rounds to whole seconds before splitting, so 59.6 gives "1:00" and not "0:60"; 125.4 gives
  // "2:05" and anything negative "0:00".
  long s = std::lround(std::max(seconds, 0.0));
  char text[32];
  snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// One status line, rewritten in place on a terminal, at most twice a second.
class Progress {
 public:
  Progress(long total, int fps) : m_total(total), m_fps(fps), m_start(Clock::now()) {}
  // Runs on the thread that capture_stream starts for each frame. It needs no lock because one
  // frame's call has finished before the next begins. With 300 of 1200 frames done after 5
  // seconds, the rate is 60 frames/s and 900 / 60 = 15 seconds are left.
  void frameDone(long done) {
    auto now = Clock::now();
    // The last frame passes whatever the time since the previous line, so the status ends at 100%.
    if (done < m_total && now - m_shown < std::chrono::milliseconds(500)) return;
    m_shown = now;
    double elapsed = std::chrono::duration<double>(now - m_start).count();
    double rate = elapsed > 0 ? done / elapsed : 0.0;
    double left = rate > 0 ? (m_total - done) / rate : 0.0;
    // On a terminal the carriage return goes back over the old line, and the three trailing spaces
    // wipe what a slightly longer one left behind, as when "10:00" becomes "9:59".
    fprintf(stderr, "%s%s: frame %ld/%ld (%.0f%%), %.1f frames/s, %.2fx real time, %s left%s",
            m_terminal ? "\r" : "", cli_program_name("capture"), done, m_total,
            100.0 * done / m_total, rate, rate / m_fps, minutes(left).c_str(),
            m_terminal ? "   " : "\n");
    if (m_terminal && done == m_total) fputc('\n', stderr);
  }

 private:
  using Clock = std::chrono::steady_clock;
  // At least 1, as writeVideo refuses an empty range; frameDone divides by it.
  long m_total;
  int m_fps;
  Clock::time_point m_start, m_shown;
  bool m_terminal = isatty(2);
};

// The encoder's write callback: `context` is the vector writePng passes in. Appending keeps the
// picture right however many pieces it arrives in.
void appendBytes(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(context);
  bytes->insert(bytes->end(), (uint8_t*)data, (uint8_t*)data + size);
}

// Encodes in memory, then replaces `path` whole or not at all, so a full
// disk or a failed write leaves no partial picture under the still's name.
void writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> png;
  if (!stbi_write_png_to_func(appendBytes, &png, width, height, 3, rgb.data(), width * 3))
    fail("cannot encode " + path);
  std::string error;
  if (!output_write_file(path, png.data(), png.size(), &error)) fail(error);
}

// Needs capture_open to have been called with the same size, since capture_draw fills a whole
// frame of that size into `bgrx`. Both buffers are reused from row to row.
void writeStills(const Options& o) {
  std::vector<uint8_t> bgrx((size_t)o.width * o.height * CAPTURE_PIXEL_BYTES);
  std::vector<uint8_t> rgb((size_t)o.width * o.height * 3);
  for (double row : o.stillRows) {
    char name[64];
    // Ten significant digits without trailing zeros: row 12 becomes row-12.png and 12.5
    // row-12.5.png. A row listed twice is drawn twice and replaces its own file.
    snprintf(name, sizeof name, "row-%.10g.png", row);
    std::string path = (fs::path(o.stillDir) / name).string();
    capture_draw(row, bgrx.data());
    for (size_t i = 0; i < (size_t)o.width * o.height; ++i) {
      // PNG wants red first, so blue and red change places and the fourth byte is dropped: 10, 20,
      // 30, x becomes 30, 20, 10.
      rgb[3 * i] = bgrx[4 * i + 2];
      rgb[3 * i + 1] = bgrx[4 * i + 1];
      rgb[3 * i + 2] = bgrx[4 * i];
    }
    writePng(path, o.width, o.height, rgb);
    printf("%s\n", path.c_str());
  }
}

void writeVideo(const Options& o) {
  std::string sound = KestrumSpace::dataDirectory() + SHOW_SOUND_TRACK;
  std::string error;
  double musicSeconds = video_probe_seconds(sound, &error);
  if (musicSeconds < 0) fail(error);
  // Frames stand on the show's own grid n / fps, so a part captured later
  // has the very frames of the whole.
  long first = std::lround(o.from * o.fps);
  // Rounding up keeps a last partial frame: 2.01 seconds at 60 frames per second is 120.6, so 121
  // frames. The small subtraction stops a rounding error just above 120 from adding a frame.
  long end = (long)std::ceil(musicSeconds * o.fps - 1e-6);
  // A length past the music's end is cut to it, and a length of 0 makes end equal to first, which
  // is refused next.
  if (o.length >= 0) end = std::min(end, first + (long)std::ceil(o.length * o.fps - 1e-6));
  if (end <= first)
    cli_usage_error("capture", "nothing to capture from " + minutes(o.from) +
                                   (o.length >= 0 ? " for " + minutes(o.length) : "") +
                                   ": the music is " + minutes(musicSeconds) + " long");
  long total = end - first, done = 0;

  // The sound's start and length come from the whole frame numbers, not from the options, to keep
  // it in step with the picture: --from 1.01 at 60 frames per second starts at frame 61, so the
  // sound starts at 61 / 60, about 1.017 seconds.
  VideoSettings settings = {
      o.output, o.width, o.height, o.fps, sound, (double)first / o.fps, (double)total / o.fps};
  VideoOut* video = video_open(settings, &error);
  if (!video) fail(error);
  Progress progress(total, o.fps);
  auto rowOf = [&](long i) { return capture_row_of_frame(first + i, o.fps); };
  // `take` writes one frame to ffmpeg while this thread draws the next; capture_stream waits for
  // the last call before returning, so capturing locals by reference holds. A failed write ends
  // the stream early, and its cause is left to video_close, which has ffmpeg's exit status and
  // messages.
  capture_stream(total, rowOf, [&](const uint8_t* bgrx) {
    if (!video_write(video, bgrx)) return false;
    progress.frameDone(++done);
    return true;
  });
  // Ends ffmpeg's input, waits for it and deletes `video` whether or not it succeeds, so the
  // pointer is dead afterwards. The path is printed only once the file is in place.
  if (!video_close(video, &error)) fail(error);
  printf("%s\n", o.output.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parseOptions(argc, argv);
  // Comes before capture_open, which changes the working directory: o.show is still as the user
  // typed it and may be relative.
  if (!o.show.empty()) showFolderUse("capture", o.show);
  if (o.stillRows.empty()) {
    checkEncoder();
    checkVideoOutput(o.output);
  } else {
    makeStillFolder(o.stillDir);
  }
  const char* why = "";
  if (!capture_open(o.width, o.height, o.antialias, &why))
    fail(std::string("no OpenGL context: ") + why);
  checkSizeFitsGl(o);
  if (!o.stillRows.empty())
    writeStills(o);
  else
    writeVideo(o);
  return 0;
}
