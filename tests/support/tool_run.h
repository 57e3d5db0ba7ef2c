// tool_run.h - runs the authoring tools from the tests: to the end with
// their output collected, or in the background while the test presses keys.
//
//     Finished f = runToEnd({tree.addProgram(CAPTURE_PROGRAM), "--help"});
//     EXPECT_EQ(0, f.status);  EXPECT_NE(f.out.find("--still"), npos);
//
//     Running player({path, "--paused"}, screen.display());  // DISPLAY=:N
//     pressKeys(screen, "shift+Right");
//     player.alive();  player.stop();  // Esc; exit status, -1 if killed
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "show_screen.h"

struct Finished {
  int status = -1;  // exit status; -1 when killed or signalled
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the command (no shell) and waits for it, at most `seconds`.
Finished runToEnd(const std::vector<std::string>& args, int seconds = 300,
                  const std::string& display = "");

class Running {
 public:
  Running(const std::vector<std::string>& args, const std::string& display);
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  bool alive();
  // Presses Esc on the display and waits up to 10 s; the exit status, or -1
  // when it had to be killed.
  int stopWithEsc();
  std::string output() const;  // stdout and stderr so far
  pid_t pid() const { return m_pid; }
  // Sends `signal` and waits up to `seconds`; the exit status, or -1 when
  // the signal (or the kill after the wait) ended it.
  int signalAndWait(int signal, double seconds);

 private:
  pid_t m_pid;
  int m_status = -1;
  bool m_exited = false;
  std::string m_display, m_outputPath;
};

// xdotool key names, e.g. "space", "shift+Right", "Home".
void pressKeys(const HeadlessScreen& screen, const std::string& keys);

// Takes screenshots until `check` accepts one or `seconds` pass.
bool waitForPicture(const HeadlessScreen& screen, double seconds,
                    const std::function<bool(const Screenshot&)>& check,
                    Screenshot* last = nullptr);
// The same; on failure the last screenshot is kept as a PPM at `failedPath`
// for a look.
bool waitForPictureOrSave(const HeadlessScreen& screen, double seconds,
                          const std::function<bool(const Screenshot&)>& check,
                          const std::string& failedPath);
