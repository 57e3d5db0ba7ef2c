// show_screen.h - runs the real show program on a headless Xorg screen of
// its own and takes screenshots of it while it plays.
//
//     HeadlessScreen screen(1920, 1200);        // scripts/headless-x start
//     ShowTree tree;                            // tmp/bin/test3d + tmp/data
//     tree.setTrack("strobo", 1.0f);            // constant over the show
//     ShowRun run = runShow(tree, screen, [](const Screenshot& shot) {
//       return shot.at(10, 10) == Rgb{255, 255, 255};   // wanted picture
//     });
//     EXPECT_TRUE(run.sawPicture);  EXPECT_EQ(0, run.exitStatus);
//
// The fixture's sound track is silent and 8 s long, and every track holds
// one value for the whole show, so every frame of a run is the same picture
// and the moment of a screenshot does not matter once the show has started.
// runShow keeps taking screenshots until the check accepts one or the
// program exits; then it presses Esc (xdotool), or with END_WITH_MUSIC lets
// the show play to its end.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
void PrintTo(const Rgb& c, std::ostream* out);
std::string describe(const Rgb& c);
bool near(const Rgb& a, const Rgb& b, int tolerance);

// The X screen's pixels, (0, 0) at the top left as X has them.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

// Writes the screenshot as a binary PPM, for a look at a failed picture.
void savePpm(const Screenshot& shot, const std::string& path);

// The whole file's bytes; "" when it cannot be read.
std::string readFile(const std::string& path);

// An Xorg server on the dummy driver (or, with kXvfb, an Xvfb server, which
// cannot switch video modes), started for this object and stopped with it.
enum ScreenServer { kXorg, kXvfb };
class HeadlessScreen {
 public:
  HeadlessScreen(int width, int height, ScreenServer server = kXorg);
  ~HeadlessScreen();
  HeadlessScreen(const HeadlessScreen&) = delete;
  HeadlessScreen& operator=(const HeadlessScreen&) = delete;

  Screenshot grab() const;
  const std::string& display() const { return m_display; }
  int width() const { return m_width; }
  int height() const { return m_height; }

 private:
  std::string m_display;  // ":N"
  int m_width, m_height;
};

// A temporary directory holding bin/test3d beside a copy of the fixture's
// data/, removed with the object. Track files are written on request.
class ShowTree {
 public:
  ShowTree();
  ~ShowTree();
  ShowTree(const ShowTree&) = delete;
  ShowTree& operator=(const ShowTree&) = delete;

  // One key at row 0: the track holds value for the whole show.
  void setTrack(const std::string& name, float value);
  // Keys held from their row to the next key's (rows rising).
  struct Key {
    int row;
    float value;
  };
  void setTrackKeys(const std::string& name, const std::vector<Key>& keys);
  // Copies another program into bin/ beside the show; returns its path there.
  std::string addProgram(const std::string& path);
  void removeDataFile(const std::string& name);
  // An environment variable the program runs with.
  void setEnvironment(const std::string& name, const std::string& value);
  // Command-line arguments the program runs with.
  void setArguments(const std::vector<std::string>& arguments) { m_arguments = arguments; }
  const std::vector<std::string>& arguments() const { return m_arguments; }
  std::string program() const { return m_root + "/bin/test3d"; }
  const std::string& root() const { return m_root; }
  const std::vector<std::pair<std::string, std::string>>& environment() const {
    return m_environment;
  }

 private:
  std::string m_root;
  std::vector<std::pair<std::string, std::string>> m_environment;
  std::vector<std::string> m_arguments;
};

struct ShowRun {
  bool sawPicture = false;  // the check accepted a screenshot
  Screenshot lastShot;      // the accepted one, or the last one taken
  int exitStatus = -1;      // -1: killed after the time limit
  std::string output;       // what the program wrote to stdout and stderr
};

enum ShowEnd { END_WITH_ESC, END_WITH_MUSIC };

ShowRun runShow(const ShowTree& tree, const HeadlessScreen& screen,
                const std::function<bool(const Screenshot&)>& check, ShowEnd end = END_WITH_ESC);

// The letterboxed viewport, in X pixels (top-left origin).
struct Viewport {
  int x, y, width, height;
};

// Where a scene point lands on the screen under the show's camera: eye,
// target, vertical field of view in degrees, aspect 16:9, near 0.1 and far
// 1000, up +y, with no roll.
struct ViewCamera {
  glm::vec3 eye, target;
  float fov;
};
struct ScreenPoint {
  int x, y;  // X pixel, top-left origin
};
ScreenPoint project(const ViewCamera& camera, glm::vec3 scenePoint, const Viewport& viewport);
