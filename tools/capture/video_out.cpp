// video_out.cpp - the ffmpeg command fed through a pipe; see video_out.h.
#include "video_out.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/output_file.h"

struct VideoOut {
  pid_t pid;
  int frameFd;  // ffmpeg's standard input
  int errorFd;  // ffmpeg's standard error, read at the end
  size_t frameBytes;
  OutputFile out;  // ffmpeg writes out.temp; output_finish puts it in place
};

namespace {

// Starts argv[0] (looked up in PATH) with its stdin and stdout/stderr on
// pipes; a descriptor pointer left null keeps the caller's stream. The child
// runs with `mask` as its signal mask where one is given (the caller's own
// otherwise).
pid_t spawn(const std::vector<std::string>& args, int* in, int* out, int* err,
            const sigset_t* mask = nullptr) {
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  if ((in && pipe2(inPipe, O_CLOEXEC)) || (out && pipe2(outPipe, O_CLOEXEC)) ||
      (err && pipe2(errPipe, O_CLOEXEC)))
    return -1;
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // The child must not outlive us, however we end (even by SIGKILL).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    if (mask) sigprocmask(SIG_SETMASK, mask, nullptr);
    if (in) dup2(inPipe[0], 0);
    if (out) dup2(outPipe[1], 1);
    if (err) dup2(errPipe[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    fprintf(stderr, "%s: cannot run %s: install the ffmpeg package\n",
            program_invocation_short_name, argv[0]);
    _exit(127);
  }
  if (in) {
    close(inPipe[0]);
    *in = inPipe[1];
  }
  if (out) {
    close(outPipe[1]);
    *out = outPipe[0];
  }
  if (err) {
    close(errPipe[1]);
    *err = errPipe[0];
  }
  return pid;
}

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) text.append(buffer, (size_t)n);
  close(fd);
  return text;
}

bool exitedCleanly(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The ffmpeg at work and the temporary file it writes, for the signal
// handler: an interrupted capture stops ffmpeg, removes the temporary file
// and leaves PATH alone.
volatile pid_t g_encoder = 0;
char g_tempPath[PATH_MAX];  // "" when PATH is written straight through
char g_interruptedLine[PATH_MAX * 2 + 64];

void writeAll(int fd, const char* text) {
  for (size_t left = strlen(text); left > 0;) {
    ssize_t n = write(fd, text, left);
    if (n <= 0 && errno != EINTR) return;
    if (n > 0) text += n, left -= (size_t)n;
  }
}

void onInterrupt(int signal) {
  if (g_encoder > 0) {
    kill(g_encoder, SIGKILL);
    while (waitpid(g_encoder, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (g_tempPath[0]) unlink(g_tempPath);
    writeAll(2, g_interruptedLine);
  }
  _exit(128 + signal);
}

void stopOnInterrupt(const VideoOut* video) {
  const OutputFile& out = video->out;
  snprintf(g_tempPath, sizeof g_tempPath, "%s", out.direct ? "" : out.temp.c_str());
  if (out.direct)
    snprintf(g_interruptedLine, sizeof g_interruptedLine, "\n%s: interrupted\n",
             program_invocation_short_name);
  else
    snprintf(g_interruptedLine, sizeof g_interruptedLine,
             "\n%s: interrupted: %s removed, %s left as it was\n", program_invocation_short_name,
             out.temp.c_str(), out.path.c_str());
  g_encoder = video->pid;
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// SIGINT and SIGTERM wait until the mask `before` is set again.
void holdInterrupts(sigset_t* before) {
  sigset_t both;
  sigemptyset(&both);
  sigaddset(&both, SIGINT);
  sigaddset(&both, SIGTERM);
  sigprocmask(SIG_BLOCK, &both, before);
}

// From here an interruption no longer concerns the encoder: signals wait
// until the caller has put the file in place or removed it, then act as by
// default.
void endInterruptHandling(sigset_t* before) {
  holdInterrupts(before);
  g_encoder = 0;
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

std::string number(double v) {
  char text[64];
  snprintf(text, sizeof text, "%.6f", v);
  return text;
}

// video_open's work while interruptions wait; ffmpeg gets `mask`.
VideoOut* startEncoder(const VideoSettings& s, std::string* error, const sigset_t* mask) {
  VideoOut* video = new VideoOut();
  if (!output_begin(s.path, &video->out, error)) {
    delete video;
    return nullptr;
  }
  std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
  std::vector<std::string> args = {"ffmpeg",
                                   "-hide_banner",
                                   "-loglevel",
                                   "error",
                                   "-y",
                                   "-f",
                                   "rawvideo",
                                   "-pix_fmt",
                                   "bgr0",
                                   "-video_size",
                                   size,
                                   "-framerate",
                                   std::to_string(s.fps),
                                   "-i",
                                   "pipe:0",
                                   "-ss",
                                   number(s.soundStart),
                                   "-t",
                                   number(s.soundLength),
                                   "-i",
                                   s.soundPath,
                                   "-map",
                                   "0:v:0",
                                   "-map",
                                   "1:a:0",
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   s.preset,
                                   "-crf",
                                   "18",
                                   "-pix_fmt",
                                   "yuv420p",
                                   "-c:a",
                                   "aac",
                                   "-b:a",
                                   "192k",
                                   "-movflags",
                                   "+faststart",
                                   "-f",
                                   "mp4",
                                   video->out.temp};
  video->frameBytes = (size_t)s.width * s.height * 4;
  video->pid = spawn(args, &video->frameFd, nullptr, &video->errorFd, mask);
  if (video->pid < 0) {
    *error = "cannot start ffmpeg";
    output_abandon(&video->out);
    delete video;
    return nullptr;
  }
  stopOnInterrupt(video);
  return video;
}

// ffmpeg's exit status alone does not say the file is whole: some versions
// exit with 0 after failing to write the trailer (a full disk), which leaves
// an MP4 without its index. A file that ffprobe reads a duration from is
// whole. A device or pipe written straight through cannot be read back.
bool isComplete(const OutputFile& out) {
  std::string ignored;
  return out.direct || video_probe_seconds(out.temp, &ignored) >= 0.0;
}

}  // namespace

VideoOut* video_open(const VideoSettings& s, std::string* error) {
  if (s.width <= 0 || s.height <= 0 || s.width % 2 || s.height % 2) {
    *error = "the picture size must be even in both directions";
    return nullptr;
  }
  // A frame write to a dead ffmpeg then fails with EPIPE instead of killing us.
  signal(SIGPIPE, SIG_IGN);
  // From the temporary file's making until the handler knows it, an
  // interruption waits, so that it cannot leave the file behind.
  sigset_t before;
  holdInterrupts(&before);
  VideoOut* video = startEncoder(s, error, &before);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return video;
}

bool video_write(VideoOut* video, const uint8_t* bgrx) {
  size_t done = 0;
  while (done < video->frameBytes) {
    ssize_t n = write(video->frameFd, bgrx + done, video->frameBytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += (size_t)n;
  }
  return true;
}

bool video_close(VideoOut* video, std::string* error) {
  close(video->frameFd);
  std::string said = readAll(video->errorFd);
  bool exited = exitedCleanly(video->pid);
  sigset_t before;
  endInterruptHandling(&before);
  bool ok = exited && isComplete(video->out);
  if (!ok) {
    if (said.empty()) said = exited ? "the video it wrote is not complete" : "(no message)";
    *error = "ffmpeg failed: " + said;
    output_abandon(&video->out);
  } else {
    ok = output_finish(&video->out, error);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  delete video;
  return ok;
}

double video_probe_seconds(const std::string& path, std::string* error) {
  int out = -1;
  pid_t pid = spawn({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                     "default=noprint_wrappers=1:nokey=1", path},
                    nullptr, &out, nullptr);
  if (pid < 0) {
    *error = "cannot start ffprobe";
    return -1.0;
  }
  std::string said = readAll(out);
  char* end = nullptr;
  double seconds = strtod(said.c_str(), &end);
  if (!exitedCleanly(pid) || end == said.c_str() || !(seconds >= 0.0)) {
    *error = "ffprobe cannot read the duration of " + path;
    return -1.0;
  }
  return seconds;
}
