// show_tempo.cpp - reading a show's tempo file. See show_tempo.h.
#include "test3d/show_tempo.h"

#include <sys/stat.h>

#include <cerrno>
#include <locale>
#include <cstring>
#include <sstream>

#include "platform/input_file.h"

using KestrumSpace::Tempo;

namespace {

// A tempo file is two short lines and a comment; anything near this size
// is some other file.
const size_t kMostBytes = 64u << 10;

// The whole word as a decimal number with a point whatever the locale, or
// false (no partial numbers such as "1e3x" or "1,5", no "inf" or "nan").
bool wholeNumber(const std::string& word, double* value) {
  std::istringstream in(word);
  in.imbue(std::locale::classic());
  in >> *value;
  return !in.fail() && in.peek() == std::char_traits<char>::eof();
}

std::string trimmed(const std::string& line) {
  size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

std::string inRange(const std::string& key, double value) {
  if (key == "bpm" && !(value >= SHOW_TEMPO_LEAST_BPM && value <= SHOW_TEMPO_MOST_BPM))
    return "bpm is not from 30 to 300 beats a minute";
  if (key == "downbeat" && !(value >= 0.0 && value < SHOW_TEMPO_DOWNBEAT_BEFORE))
    return "downbeat is not from 0 to under 60 seconds";
  return "";
}

}  // namespace

static_assert(SHOW_TEMPO_LEAST_BPM == 30.0f && SHOW_TEMPO_MOST_BPM == 300.0f &&
                  SHOW_TEMPO_DOWNBEAT_BEFORE == 60.0,
              "the messages give the ranges");

std::string showTempoParse(const std::string& text, Tempo* tempo) {
  std::istringstream in(text);
  std::string line;
  bool haveBpm = false, haveDownbeat = false;
  double bpm = 0.0, downbeat = 0.0;
  for (int number = 1; std::getline(in, line); ++number) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    std::string where = "line " + std::to_string(number) + ": ";
    std::istringstream fields(line);
    std::string key, word, extra;
    fields >> key >> word;
    if ((key != "bpm" && key != "downbeat") || word.empty() || (fields >> extra))
      return where + "not \"bpm NUMBER\" or \"downbeat NUMBER\"";
    bool& have = key == "bpm" ? haveBpm : haveDownbeat;
    if (have) return where + key + " given twice";
    double value;
    if (!wholeNumber(word, &value)) return where + key + " \"" + word + "\" is not a number";
    std::string wrong = inRange(key, value);
    if (!wrong.empty()) return where + wrong;
    (key == "bpm" ? bpm : downbeat) = value;
    have = true;
  }
  if (!haveBpm) return "no bpm line";
  if (!haveDownbeat) return "no downbeat line";
  *tempo = Tempo((float)bpm, downbeat);
  return "";
}

std::string showTempoRead(const std::string& path, Tempo* tempo) {
  *tempo = showDefaultTempo();
  // Most shows (the built-in one among them) have none: looked for without
  // opening anything, so that the show opens only the content it has.
  struct stat status;
  if (stat(path.c_str(), &status) != 0 && errno == ENOENT) return "";
  std::string bytes;
  int error = 0;
  if (!input_read_file(path, &bytes, &error, kMostBytes)) {
    if (error == ENOENT) return "";
    return std::string("cannot read (") + strerror(error) + ")";
  }
  std::string fault = showTempoParse(bytes, tempo);
  if (!fault.empty()) *tempo = showDefaultTempo();
  return fault;
}
