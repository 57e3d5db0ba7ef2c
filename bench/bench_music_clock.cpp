// bench_music_clock - how smoothly the music driver's rows advance, and what
// playing costs.
//
// Plays a 10 s sound track through BassSync on the silent output while a
// loop paced at 60 Hz calls getRow, as the frame loop does; then again
// through SDL's callback, driven by SDL's dummy driver. Prints for each:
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

struct Playback {
  int frames = 0, measured = 0, backward = 0;
  double worst = 0.0, lastRow = 0.0, cpu = 0.0;
};

// Plays "../data/track.mp3" to its end through BassSync with SDL's audio
// driver `sdlDriver`, calling getRow at 60 Hz.
Playback play(const char* sdlDriver) {
  setenv("SDL_AUDIODRIVER", sdlDriver, 1);
  BassSync music;
  music.init("track.mp3", kBpm);
  double rowsPerSecond = music.m_pTimer->m_rowsPerSecond;
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  music.startPlaying();

  Playback p;
  timespec due;
  clock_gettime(CLOCK_MONOTONIC, &due);
  double previousTime = monotonicSeconds();
  bool rising = false;
  for (bool ended = false; !ended;) {
    sleepUntil(due);
    double now = monotonicSeconds();
    double row = music.getRow();
    double step = row - p.lastRow;
    if (step < 0) p.backward++;
    ended = music.isAtEnd();
    if (rising && !ended) {
      p.worst = std::max(p.worst, std::fabs(step - rowsPerSecond * (now - previousTime)));
      p.measured++;
    }
    rising = rising || row > 0.0;
    p.lastRow = row;
    previousTime = now;
    music.update();
    p.frames++;
  }
  getrusage(RUSAGE_SELF, &after);
  p.cpu = cpuSeconds(after) - cpuSeconds(before);
  music.close();
  return p;
}

void report(const char* output, const Playback& p, double peerCpu) {
  std::printf("%s:\n", output);
  std::printf("  frames at 60 Hz: %d (%d steps measured), last row %.3f\n", p.frames, p.measured,
              p.lastRow);
  std::printf("  largest row-step deviation: %.5f rows (goal < 0.05)\n", p.worst);
  std::printf("  backward steps: %d (goal 0)\n", p.backward);
  std::printf("  process CPU while playing %.0f s: %.3f s", kSeconds, p.cpu);
  if (peerCpu > 0)
    std::printf(", %.2f times mpg123's %.3f s decoding the file to /dev/null\n", p.cpu / peerCpu,
                peerCpu);
  else
    std::printf("; mpg123 not measured (missing or failed)\n");
  std::printf("  goals %s\n", p.worst < 0.05 && p.backward == 0 ? "met" : "MISSED");
}

}  // namespace

int main() {
  std::string root = soundfile_temp_dir();
  std::string track = root + "/data/track.mp3";
  if (root.empty() || mkdir((root + "/data").c_str(), 0755) ||
      mkdir((root + "/bin").c_str(), 0755) || !soundfile_make_tone(track, kSeconds) ||
      chdir((root + "/bin").c_str())) {
    std::printf("bench_music_clock: cannot make the sound track (sox, lame)\n");
    return 1;
  }
  double peerCpu = mpg123Seconds(track);
  // No SDL driver is called "none": the audio layer takes its silent output.
  report("silent output", play("none"), peerCpu);
  // SDL's dummy driver calls back on a timer, with jitter, as a device does.
  report("SDL device path (SDL's dummy driver)", play("dummy"), peerCpu);
  soundfile_remove_dir(root);
  return 0;
}
