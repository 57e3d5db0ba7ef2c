// bench_music_clock - how smoothly the music driver's rows advance, and what
// playing costs.
//
// Plays a 10 s sound track through BassSync on the silent output while a
// loop paced at 60 Hz calls getRow, as the frame loop does. Prints:
//   - the largest deviation of a frame's row step from the ideal step (rows
//     per second times the measured frame interval), goal < 0.05 rows;
//   - the number of backward steps, goal 0;
//   - the process CPU time while playing, as a ratio to the mpg123 command
//     decoding the same file to /dev/null in the same run.
// The steps are measured from the first frame after the rows start rising
// (the output's latency holds row 0 until the first sample is heard) to the
// last frame before the end, as the first and the last step each cover only
// part of a frame of music.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kestrum1.0/BassSync.h"
#include "kestrum1.0/Kestrum.h"
#include "sound_files.h"

using namespace KestrumSpace;

extern char** environ;

namespace {

const double kSeconds = 10.0;
const float kBpm = 175.0f;
const long kFrameNs = 1000000000L / 60;

double monotonicSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

double cpuSeconds(const rusage& r) {
  return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec +
         r.ru_stime.tv_usec / 1e6;
}

// CPU time of `mpg123 -q -s path > /dev/null`; negative when it fails.
double mpg123Seconds(const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"mpg123", "-q", "-s", path.c_str(), nullptr};
  pid_t pid;
  int spawned = posix_spawnp(&pid, "mpg123", &actions, nullptr, (char* const*)argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1.0;
  int status;
  rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status))
    return -1.0;
  return cpuSeconds(usage);
}

void sleepUntil(timespec& due) {
  due.tv_nsec += kFrameNs;
  if (due.tv_nsec >= 1000000000L) {
    due.tv_nsec -= 1000000000L;
    due.tv_sec++;
  }
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
}

}  // namespace

int main() {
  std::string root = soundfile_temp_dir();
  std::string track = root + "/data/track.mp3";
  if (root.empty() || mkdir((root + "/data").c_str(), 0755) || mkdir((root + "/bin").c_str(), 0755) ||
      !soundfile_make_tone(track, kSeconds) || chdir((root + "/bin").c_str())) {
    std::printf("bench_music_clock: cannot make the sound track (sox, lame)\n");
    return 1;
  }
  double peerCpu = mpg123Seconds(track);

  // No SDL driver of that name: the audio layer takes its silent output.
  setenv("SDL_AUDIODRIVER", "none", 1);
  BassSync music;
  music.init("track.mp3", kBpm);
  double rowsPerSecond = music.m_pTimer->m_rowsPerSecond;
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  music.startPlaying();

  timespec due;
  clock_gettime(CLOCK_MONOTONIC, &due);
  double previousRow = 0.0, previousTime = monotonicSeconds(), worst = 0.0;
  int frames = 0, measured = 0, backward = 0;
  bool rising = false;
  while (!Kestrum::getInstance()->m_quit) {
    sleepUntil(due);
    double now = monotonicSeconds();
    double row = music.getRow();
    double step = row - previousRow;
    if (step < 0) backward++;
    bool ended = Kestrum::getInstance()->m_quit;
    if (rising && !ended) {
      worst = std::max(worst, std::fabs(step - rowsPerSecond * (now - previousTime)));
      measured++;
    }
    rising = rising || row > 0.0;
    previousRow = row;
    previousTime = now;
    music.update();
    frames++;
  }
  getrusage(RUSAGE_SELF, &after);
  double ourCpu = cpuSeconds(after) - cpuSeconds(before);
  music.close();
  soundfile_remove_dir(root);

  std::printf("frames at 60 Hz: %d (%d steps measured), last row %.3f\n", frames, measured,
              previousRow);
  std::printf("largest row-step deviation: %.5f rows (goal < 0.05)\n", worst);
  std::printf("backward steps: %d (goal 0)\n", backward);
  std::printf("process CPU while playing %.0f s: %.3f s\n", kSeconds, ourCpu);
  if (peerCpu > 0)
    std::printf("mpg123 decoding the same file to /dev/null: %.3f s CPU; ratio %.2f\n", peerCpu,
                ourCpu / peerCpu);
  else
    std::printf("mpg123 decoding the same file: not measured (mpg123 missing or failed)\n");
  std::printf("goals %s\n", worst < 0.05 && backward == 0 ? "met" : "MISSED");
  return 0;
}
