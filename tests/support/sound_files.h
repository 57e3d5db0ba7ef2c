// sound_files.h - MP3 sound tracks made at test time with sox and lame.
//
//     std::string dir = soundfile_temp_dir();           // fresh, under /tmp
//     ASSERT_TRUE(soundfile_make_tone(dir + "/a.mp3", 1.5));
//     ...
//     soundfile_remove_dir(dir);
#pragma once

#include <string>

// A new empty directory; "" when none could be made.
std::string soundfile_temp_dir();
void soundfile_remove_dir(const std::string& dir);

// An MP3 of `seconds` seconds of a sine at `hz` with peak `amplitude`
// (full scale 1.0), sampled at `rate` with `channels` channels.
bool soundfile_make_tone(const std::string& path, double seconds, int rate = 44100,
                         int channels = 2, double hz = 1000.0, double amplitude = 0.5);

// A file holding exactly `bytes`.
bool soundfile_write(const std::string& path, const std::string& bytes);
