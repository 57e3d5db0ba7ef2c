// sound_files.cpp - sox synthesises a WAV, lame encodes it (see sound_files.h).
#include "sound_files.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Makes throwaway sound files for tests: a folder to hold them, tones encoded through a
// short-lived WAV, and files of given bytes. A folder that could not be made is returned as "",
// which soundfile_remove_dir ignores.
std::string soundfile_temp_dir() {
  char pattern[] = "/tmp/kestrum-audio.XXXXXX";
  return mkdtemp(pattern) ? pattern : "";
}

void soundfile_remove_dir(const std::string& dir) {
  if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
}

bool soundfile_make_tone(const std::string& path, double seconds, int rate, int channels, double hz,
                         double amplitude) {
  std::string wav = path + ".wav";
  char command[1024];
  std::snprintf(command, sizeof command,
                "sox -n -r %d -c %d -b 16 '%s' synth %.6f sine %.3f vol %.4f"
                " && lame --quiet '%s' '%s'",
                rate, channels, wav.c_str(), seconds, hz, amplitude, wav.c_str(), path.c_str());
  // The commands are joined by &&, so 0 means that both succeeded.
  bool made = std::system(command) == 0;
  unlink(wav.c_str());
  return made;
}

bool soundfile_write(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may fail to reach the disk only on closing, so fclose counts too; it stands
  // first so that a short write still closes the file.
  return std::fclose(f) == 0 && written;
}
