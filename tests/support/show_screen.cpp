// show_screen.cpp - headless screens, temporary show trees, program runs
// and screenshots for the show's tests. See show_screen.h.
#include "show_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "track_files.h"

namespace fs = std::filesystem;

// Runs the real show program on a private X screen and looks at what it draws. HeadlessScreen owns
// the X server, ShowTree owns the files and settings the program starts with, and runShow joins
// them: it forks the program, grabs the screen about every 100 ms until the check accepts a
// picture, then waits for the end and collects the output. Apart from that, project computes where
// a scene point should land, which tells a test the pixel to look at.
void PrintTo(const Rgb& c, std::ostream* out) { *out << describe(c); }

std::string describe(const Rgb& c) {
  std::ostringstream out;
  out << '(' << c.r << ", " << c.g << ", " << c.b << ')';
  return out.str();
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// ---- screens ----------------------------------------------------------------

static std::string runForOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // pclose gives the command's wait status, so a command that printed something but then failed
  // still throws.
  int status = pclose(pipe);
  if (status != 0) throw std::runtime_error(command + " failed: " + out);
  return out;
}

HeadlessScreen::HeadlessScreen(int width, int height, ScreenServer server)
    : m_width(width), m_height(height) {
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  // The script prints the display's name. The white space after it is trimmed below, since the
  // name is put into later commands and the program's environment.
  m_display = runForOutput(std::string(SHOW_HEADLESS_X) + " start " +
                           (server == kXvfb ? "--xvfb " : "") + size);
  while (!m_display.empty() && std::isspace((unsigned char)m_display.back())) m_display.pop_back();
}

HeadlessScreen::~HeadlessScreen() {
  std::string command = std::string(SHOW_HEADLESS_X) + " stop " + m_display;
  // Only prints on failure: an exception leaving a destructor would end the whole test program.
  if (std::system(command.c_str()) != 0)
    fprintf(stderr, "could not stop the X server on %s\n", m_display.c_str());
}

// Reads the root window, which holds whatever the full-screen window shows.
Screenshot HeadlessScreen::grab() const {
  Display* x = XOpenDisplay(m_display.c_str());
  if (!x) throw std::runtime_error("cannot open display " + m_display);
  Window root = DefaultRootWindow(x);
  // The size asked for must fit within the root window; X answers a larger one with an error.
  XImage* image = XGetImage(x, root, 0, 0, m_width, m_height, AllPlanes, ZPixmap);
  Screenshot shot;
  shot.width = m_width;
  shot.height = m_height;
  shot.pixels.resize((size_t)m_width * m_height);
  for (int y = 0; y < m_height; ++y) {
    // Rows are found by bytes_per_line, as X may pad them beyond the width.
    const uint32_t* row =
        reinterpret_cast<const uint32_t*>(image->data + (size_t)y * image->bytes_per_line);
    for (int xx = 0; xx < m_width; ++xx) {
      // For example, 0x00FF8000 becomes (255, 128, 0).
      uint32_t p = row[xx];  // depth 24 in 32-bit pixels: 0x00RRGGBB
      shot.pixels[(size_t)y * m_width + xx] =
          Rgb{int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
    }
  }
  // This frees the image's data too, so it has to come after the pixels are copied.
  XDestroyImage(image);
  XCloseDisplay(x);
  return shot;
}

void savePpm(const Screenshot& shot, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << shot.width << ' ' << shot.height << "\n255\n";
  for (const Rgb& p : shot.pixels) {
    const char rgb[3] = {char(p.r), char(p.g), char(p.b)};
    out.write(rgb, 3);
  }
}

// ---- trees --------------------------------------------------------------------

ShowTree::ShowTree() {
  char pattern[] = "/tmp/show-test.XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  m_root = pattern;
  fs::create_directory(m_root + "/bin");
  fs::copy_file(TEST3D_PROGRAM, program());  // a copy: its own ../data
  // Without the recursive option this copies the files directly inside the folder, but not its
  // subfolders.
  fs::copy(SHOW_FIXTURE_DATA, m_root + "/data");
}

ShowTree::~ShowTree() { fs::remove_all(m_root); }

// One hold key at row 0: the track reads value everywhere.
void ShowTree::setTrack(const std::string& name, float value) { setTrackKeys(name, {{0, value}}); }

void ShowTree::setTrackKeys(const std::string& name, const std::vector<Key>& keys) {
  std::vector<sync_key> held;
  // With keys {0, 1} and {16, 0} the track reads 1 on rows 0 to 15 and 0 from row 16 on.
  for (const Key& key : keys) held.push_back({key.row, key.value, SYNC_HOLD});
  std::ofstream out(m_root + "/data/sync_" + name + ".track", std::ios::binary);
  out << trackFileBytes(held);
}

std::string ShowTree::addProgram(const std::string& path) {
  std::string copy = m_root + "/bin/" + fs::path(path).filename().string();
  // Only the file name is kept, so a program named like one already in bin/ replaces it.
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
  return copy;
}

void ShowTree::removeDataFile(const std::string& name) { fs::remove(m_root + "/data/" + name); }

void ShowTree::setEnvironment(const std::string& name, const std::string& value) {
  // Names are not checked for repeats; the variables are set in this order, so the last value
  // given for a name wins.
  m_environment.emplace_back(name, value);
}

// ---- runs ---------------------------------------------------------------------

static pid_t startProgram(const ShowTree& tree, const HeadlessScreen& screen,
                          const std::string& outputPath) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Both streams share one open file and so one write position, which keeps them from
    // overwriting each other.
    dup2(out, 1);
    dup2(out, 2);
    setenv("DISPLAY", screen.display().c_str(), 1);
    // Comes after DISPLAY is set, so a tree that names DISPLAY itself overrides the screen's.
    for (const auto& [name, value] : tree.environment()) setenv(name.c_str(), value.c_str(), 1);
    std::string program = tree.program();
    std::vector<char*> argv = {program.data()};
    for (const std::string& a : tree.arguments()) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and buffered output inherited
    // from the test program, which belong to the parent; the run then reports status 127.
    _exit(127);
  }
  return pid;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

static void pressEsc(const HeadlessScreen& screen) {
  std::string command = "DISPLAY=" + screen.display() + " xdotool key Escape >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0)
    fprintf(stderr, "xdotool could not press Esc on %s\n", screen.display().c_str());
}

ShowRun runShow(const ShowTree& tree, const HeadlessScreen& screen,
                const std::function<bool(const Screenshot&)>& check, ShowEnd end) {
  using Clock = std::chrono::steady_clock;
  // Start-up plus 8 s of music; a loaded machine takes longer to start.
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  std::string outputPath = tree.root() + "/output.txt";
  pid_t pid = startProgram(tree, screen, outputPath);

  ShowRun run;
  int status = 0;
  bool exited = false;
  while (!exited && Clock::now() < deadline) {
    // Once a picture is accepted no more are taken, and the loop only waits for the program to
    // end.
    if (!run.sawPicture) {
      Screenshot shot = screen.grab();
      run.sawPicture = check(shot);
      // A shot taken as the program quits may show the bare screen.
      exited = waitpid(pid, &status, WNOHANG) == pid;
      if (run.sawPicture || !exited) run.lastShot = std::move(shot);
      // Sent at most once, because sawPicture steers later rounds to the other branch.
      if (run.sawPicture && !exited && end == END_WITH_ESC) pressEsc(screen);
    } else {
      exited = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Past the deadline the program is killed and then waited for, so no zombie remains. exitStatus
  // stays -1 here, and also when a signal ended the program.
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    run.exitStatus = WEXITSTATUS(status);
  }
  // Read only after the program has ended, so that its last words are included.
  run.output = readFile(outputPath);
  return run;
}

// ---- projection ---------------------------------------------------------------

ScreenPoint project(const ViewCamera& camera, glm::vec3 p, const Viewport& v) {
  glm::mat4 projection = glm::perspective(glm::radians(camera.fov), 16.0f / 9.0f, 0.1f, 1000.0f);
  glm::mat4 view = glm::lookAt(camera.eye, camera.target, glm::vec3(0, 1, 0));
  glm::vec4 clip = projection * view * glm::vec4(p, 1.0f);
  // The division by w gives the perspective; the result is meaningful only for points in front of
  // the camera, where w is positive.
  glm::vec3 ndc = glm::vec3(clip) / clip.w;
  float fromLeft = (ndc.x + 1.0f) * 0.5f * v.width;
  // Measured from the top, since y points up in the scene but down on the screen. In a 1920 x 1080
  // viewport at (0, 60), the point (0, 0.5) gives 960 and 270, so pixel (960, 330).
  float fromTop = (1.0f - ndc.y) * 0.5f * v.height;
  return ScreenPoint{v.x + int(fromLeft), v.y + int(fromTop)};
}
