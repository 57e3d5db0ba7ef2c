// show_tempo.h - a show's tempo file, data/tempo.txt: the song's beats a
// minute and the time of its first downbeat (row 0) in the music. A show
// without the file plays at the built-in show's tempo, SHOW_BPM with row 0
// at the music's start.
//
//     # The show's tempo: beats a minute, and the time in the music
//     # (seconds) of row 0, a downbeat.
//     bpm 128.000
//     downbeat 0.372
//
//     KestrumSpace::Tempo tempo = showDefaultTempo();
//     std::string fault = showTempoRead(dataDir + "/tempo.txt", &tempo);
//     if (!fault.empty()) ...say it ("line 3: ..."); tempo is the default...
//
// Lines are "#" comments, blank lines, "bpm NUMBER" and "downbeat NUMBER",
// each key once and both of them; bpm from SHOW_TEMPO_LEAST_BPM to
// SHOW_TEMPO_MOST_BPM, the downbeat from 0 to under
// SHOW_TEMPO_DOWNBEAT_BEFORE seconds. Anything else is refused, never
// guessed at: a show at the wrong tempo would play off the beat throughout.
#pragma once

#include <string>

#include "kestrum1.0/Rows.h"
#include "test3d/test3d.h"

constexpr const char* SHOW_TEMPO_FILE = "tempo.txt";
constexpr float SHOW_TEMPO_LEAST_BPM = 30.0f;
constexpr float SHOW_TEMPO_MOST_BPM = 300.0f;
constexpr double SHOW_TEMPO_DOWNBEAT_BEFORE = 60.0;

// The tempo of a show with no tempo file: the built-in show's.
inline KestrumSpace::Tempo showDefaultTempo() { return KestrumSpace::Tempo(SHOW_BPM, 0.0); }

// "" and the tempo the text gives, or what is wrong with it ("line N: ..."
// or what is missing) with *tempo left alone.
std::string showTempoParse(const std::string& text, KestrumSpace::Tempo* tempo);

// The tempo file at `path`: "" and its tempo; "" and showDefaultTempo() when
// there is no such file; otherwise what is wrong (*tempo then holds the
// default).
std::string showTempoRead(const std::string& path, KestrumSpace::Tempo* tempo);
