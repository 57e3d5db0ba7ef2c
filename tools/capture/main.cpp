// main.cpp - capture: renders the show offline, frame-exact, into an MP4
// file with its sound track, or into PNG stills of chosen rows.
// Run "capture --help" for the options. Needs no display.
#include <unistd.h>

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
#include "test3d/test3d.h"
#include "tool_args.h"
#include "video_out.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: capture [OPTIONS]                      the show into an MP4 file\n"
    "       capture [--size WxH] --still ROW[,ROW...] DIR   PNG stills of rows\n"
    "\n"
    "Renders the show offline into a picture of a fixed size, frame by frame:\n"
    "frame n is drawn at row n / FPS x 175 / 60 x 8 (8 rows a beat at 175\n"
    "beats per minute), whatever the machine's speed, so the same content gives\n"
    "the same frames. The video is H.264 with the sound track in AAC, in MP4,\n"
    "encoded by ffmpeg from frames streamed to it. No display is needed.\n"
    "\n"
    "  --size WxH        picture size, even numbers (default 1920x1080)\n"
    "  --fps N           frames per second (default 60)\n"
    "  --from SECONDS    start that far into the show (default 0)\n"
    "  --length SECONDS  capture only that long (default: to the music's end)\n"
    "  --output FILE     the video file (default show.mp4)\n"
    "  --still ROWS DIR  instead of a video, write DIR/row-ROW.png for each of\n"
    "                    the comma-separated rows (fractions allowed)\n"
    "  --no-antialias    draw with one sample a pixel (default: 4, smooth edges)\n"
    "  --help            this text\n"
    "\n"
    "Progress (frames done, speed, time left) goes to standard error; the path\n"
    "of the finished file to standard output.\n";

struct Options {
  int width = 1920, height = 1080;
  int fps = 60;
  double from = 0.0;
  double length = -1.0;  // to the end
  std::string output = "show.mp4";
  std::vector<double> stillRows;
  std::string stillDir;
  bool antialias = true;
};

[[noreturn]] void fail(const std::string& message) { toolFail("capture", message); }

std::vector<double> parseRows(const char* text) {
  std::vector<double> rows;
  std::string list = text;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    rows.push_back(toolNumber("capture", list.substr(start, comma - start).c_str(), "row"));
    start = comma + 1;
  }
  return rows;
}

Options parseOptions(int argc, char** argv) {
  Options o;
  ToolArgs args{"capture", argc, argv};
  for (args.at = 1; args.at < argc; ++args.at) {
    std::string a = argv[args.at];
    if (a == "--help" || a == "-h") {
      fputs(kUsage, stdout);
      exit(0);
    } else if (a == "--size") {
      args.size(&o.width, &o.height, 2, 16384);
    } else if (a == "--fps") {
      double fps = args.number("frame rate");
      if (fps < 1 || fps > 1000 || fps != std::floor(fps))
        fail("the frame rate must be a whole number from 1 to 1000");
      o.fps = (int)fps;
    } else if (a == "--from") {
      o.from = args.number("start time");
    } else if (a == "--length") {
      o.length = args.number("length");
    } else if (a == "--output") {
      o.output = args.value();
    } else if (a == "--still") {
      o.stillRows = parseRows(args.value());
      o.stillDir = args.value();
    } else if (a == "--no-antialias") {
      o.antialias = false;
    } else {
      fail("unknown argument '" + a + "' (see --help)");
    }
  }
  // The engine moves into the program's own directory: fix paths first.
  o.output = fs::absolute(o.output).string();
  if (!o.stillDir.empty()) o.stillDir = fs::absolute(o.stillDir).string();
  return o;
}

std::string minutes(double seconds) {
  long s = std::lround(std::max(seconds, 0.0));
  char text[32];
  snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// One status line, rewritten in place on a terminal, at most twice a second.
class Progress {
 public:
  Progress(long total, int fps) : m_total(total), m_fps(fps), m_start(Clock::now()) {}
  void frameDone(long done) {
    auto now = Clock::now();
    if (done < m_total && now - m_shown < std::chrono::milliseconds(500)) return;
    m_shown = now;
    double elapsed = std::chrono::duration<double>(now - m_start).count();
    double rate = elapsed > 0 ? done / elapsed : 0.0;
    double left = rate > 0 ? (m_total - done) / rate : 0.0;
    fprintf(stderr, "%scapture: frame %ld/%ld (%.0f%%), %.1f frames/s, %.2fx real time, %s left%s",
            m_terminal ? "\r" : "", done, m_total, 100.0 * done / m_total, rate, rate / m_fps,
            minutes(left).c_str(), m_terminal ? "   " : "\n");
    if (m_terminal && done == m_total) fputc('\n', stderr);
  }

 private:
  using Clock = std::chrono::steady_clock;
  long m_total;
  int m_fps;
  Clock::time_point m_start, m_shown;
  bool m_terminal = isatty(2);
};

void writeStills(const Options& o) {
  std::vector<uint8_t> bgrx((size_t)o.width * o.height * CAPTURE_PIXEL_BYTES);
  std::error_code ignored;
  fs::create_directories(o.stillDir, ignored);
  std::vector<uint8_t> rgb((size_t)o.width * o.height * 3);
  for (double row : o.stillRows) {
    char name[64];
    snprintf(name, sizeof name, "row-%.10g.png", row);
    std::string path = o.stillDir + "/" + name;
    capture_draw(row, bgrx.data());
    for (size_t i = 0; i < (size_t)o.width * o.height; ++i) {
      rgb[3 * i] = bgrx[4 * i + 2];
      rgb[3 * i + 1] = bgrx[4 * i + 1];
      rgb[3 * i + 2] = bgrx[4 * i];
    }
    if (!stbi_write_png(path.c_str(), o.width, o.height, 3, rgb.data(), o.width * 3))
      fail("cannot write " + path);
    printf("%s\n", path.c_str());
  }
}

void writeVideo(const Options& o) {
  std::string sound = fs::absolute(std::string("../data/") + SHOW_SOUND_TRACK).string();
  std::string error;
  double musicSeconds = video_probe_seconds(sound, &error);
  if (musicSeconds < 0) fail(error);
  // Frames stand on the show's own grid n / fps, so a part captured later
  // has the very frames of the whole.
  long first = std::lround(o.from * o.fps);
  long end = (long)std::ceil(musicSeconds * o.fps - 1e-6);
  if (o.length >= 0) end = std::min(end, first + (long)std::ceil(o.length * o.fps - 1e-6));
  if (end <= first) fail("nothing to capture: the music is " + minutes(musicSeconds) + " long");
  long total = end - first, done = 0;

  VideoSettings settings = {
      o.output, o.width, o.height, o.fps, sound, (double)first / o.fps, (double)total / o.fps};
  VideoOut* video = video_open(settings, &error);
  if (!video) fail(error);
  Progress progress(total, o.fps);
  auto rowOf = [&](long i) { return capture_row_of_frame(first + i, o.fps); };
  capture_stream(total, rowOf, [&](const uint8_t* bgrx) {
    if (!video_write(video, bgrx)) return false;
    progress.frameDone(++done);
    return true;
  });
  if (!video_close(video, &error)) fail(error);
  printf("%s\n", o.output.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parseOptions(argc, argv);
  const char* why = "";
  if (!capture_open(o.width, o.height, o.antialias, &why))
    fail(std::string("no OpenGL context: ") + why);
  if (!o.stillRows.empty())
    writeStills(o);
  else
    writeVideo(o);
  return 0;
}
