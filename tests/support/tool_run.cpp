// tool_run.cpp - program runs for the tools' tests. See tool_run.h.
#include "tool_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// mkstemp fills in the six X's in place and creates the file, so the name stays taken until the
// caller unlinks it. start() depends on that, because it opens without O_CREAT. The stem may have
// at most 51 characters: the folder, the suffix and the end byte take 13 of the 64.
std::string tempPath(const char* stem) {
  char pattern[64];
  snprintf(pattern, sizeof pattern, "/tmp/%s.XXXXXX", stem);
  int fd = mkstemp(pattern);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  return pattern;
}

// Returns as soon as the child is forked. A command that cannot be executed therefore throws
// nothing here and shows up later as exit status 127. The caller has to reap the pid through
// waitFor or waitpid.
pid_t start(const std::vector<std::string>& args, const std::string& display,
            const std::string& outPath, const std::string& errPath) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(open(outPath.c_str(), O_WRONLY | O_TRUNC), 1);
    dup2(open(errPath.c_str(), O_WRONLY | O_TRUNC), 2);
    // Without a display the variable is removed, so the tool cannot inherit the screen of whoever
    // runs the tests.
    if (display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and the buffered output that
    // the child copied from the test process.
    _exit(127);
  }
  return pid;
}

// Waits up to `seconds` for pid; true when it exited (status in *status).
bool waitFor(pid_t pid, double seconds, int* status) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int raw = 0;
  // The child is polled before the clock is read, so even a wait of 0.0 seconds looks once;
  // alive() uses that. Success also reaps the child, after which its pid must not be signalled or
  // waited for again.
  while (waitpid(pid, &raw, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return true;
}

}  // namespace

Finished runToEnd(const std::vector<std::string>& args, int seconds, const std::string& display) {
  std::string out = tempPath("tool-out"), err = tempPath("tool-err");
  pid_t pid = start(args, display, out, err);
  Finished f;
  if (!waitFor(pid, seconds, &f.status)) {
    kill(pid, SIGKILL);
    // This wait blocks until the killed child is gone, so nothing writes to the two files while
    // they are read below.
    waitpid(pid, nullptr, 0);
    f.status = -1;
  }
  f.out = readFile(out);
  f.err = readFile(err);
  unlink(out.c_str());
  unlink(err.c_str());
  return f;
}

Running::Running(const std::vector<std::string>& args, const std::string& display)
    : m_display(display), m_outputPath(tempPath("tool-run")) {
  // Assigned in the body because m_pid is declared before m_outputPath, and the file has to exist
  // before the child opens it.
  m_pid = start(args, display, m_outputPath, m_outputPath);
}

Running::~Running() {
  // m_exited means the pid has been reaped. The system may have given the number to another
  // process since, so it must not be killed then.
  if (!m_exited) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  unlink(m_outputPath.c_str());
}

bool Running::alive() {
  // The flag is checked first because a second waitpid on a reaped child fails, which waitFor
  // would take for a program still running.
  if (!m_exited) m_exited = waitFor(m_pid, 0.0, &m_status);
  return !m_exited;
}

int Running::stopWithEsc() {
  if (alive()) {
    std::string command = "DISPLAY=" + m_display + " xdotool key Escape";
    if (std::system(command.c_str()) != 0) return -1;
    m_exited = waitFor(m_pid, 10.0, &m_status);
  }
  return m_exited ? m_status : -1;
}

int Running::signalAndWait(int signal, double seconds) {
  if (alive()) {
    kill(m_pid, signal);
    m_exited = waitFor(m_pid, seconds, &m_status);
  }
  return m_exited ? m_status : -1;
}

std::string Running::output() const { return readFile(m_outputPath); }

void pressKeys(const HeadlessScreen& screen, const std::string& keys) {
  // The keys are pasted in unquoted, so several names separated by spaces become several key
  // presses of one xdotool call.
  std::string command = "DISPLAY=" + screen.display() + " xdotool key " + keys;
  if (std::system(command.c_str()) != 0) throw std::runtime_error("xdotool failed: " + command);
  // Give the player a few frames to take the keys.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

bool waitForPicture(const HeadlessScreen& screen, double seconds,
                    const std::function<bool(const Screenshot&)>& check, Screenshot* last) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    Screenshot shot = screen.grab();
    bool ok = check(shot);
    // Has to come after check(), since the move empties `shot`.
    if (last) *last = std::move(shot);
    if (ok) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
}

bool waitForPictureOrSave(const HeadlessScreen& screen, double seconds,
                          const std::function<bool(const Screenshot&)>& check,
                          const std::string& failedPath) {
  Screenshot last;
  bool ok = waitForPicture(screen, seconds, check, &last);
  // `last` holds a picture here, because waitForPicture grabs at least one before it can return
  // false.
  if (!ok) savePpm(last, failedPath);
  return ok;
}
