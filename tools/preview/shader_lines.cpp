// shader_lines.cpp - GL's stage line numbers to shader file lines; see
// shader_lines.h.
#include "shader_lines.h"

#include <cstdlib>
#include <cstring>

#include "kestrum1.0/ShaderFile.h"

namespace {

// The stage a header line announces, with its file and the file line of the
// stage's line 1; false for any other line.
bool readHeader(const std::string& line, std::string* path, bool* fragment) {
  const char kHeader[] = "Error compiling shader ";
  size_t at = line.find(kHeader);
  if (at == std::string::npos) return false;
  size_t start = at + strlen(kHeader);
  size_t stage = line.rfind(" [", std::string::npos);
  if (stage == std::string::npos || stage < start) return false;
  *path = line.substr(start, stage - start);
  *fragment = line.compare(stage, 5, " [FS]") == 0;
  return true;
}

int markerLine(const std::string& text) {
  size_t at = text.find(KestrumSpace::SHADER_FILE_MARKER);
  if (at == std::string::npos) return 1;
  int line = 1;
  for (size_t i = 0; i < at; ++i) line += text[i] == '\n';
  return line;
}

// "0:12(5): x" or "0(12) : x": the line number's position and value.
bool findLineReference(const std::string& line, size_t* start, size_t* end, long* number) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos) return false;
  const char* text = line.c_str() + at;
  char* after = nullptr;
  strtol(text, &after, 10);
  if (after == text) return false;
  const char* digits = nullptr;
  if (*after == ':')
    digits = after + 1;  // 0:LINE(
  else if (*after == '(')
    digits = after + 1;  // 0(LINE)
  else
    return false;
  char* digitsEnd = nullptr;
  long n = strtol(digits, &digitsEnd, 10);
  if (digitsEnd == digits || (*after == ':' && *digitsEnd != '(') ||
      (*after == '(' && *digitsEnd != ')'))
    return false;
  *start = at;
  *end = (size_t)(digitsEnd - line.c_str());
  *number = n;
  return true;
}

}  // namespace

std::string shader_lines_in_file(const std::string& message,
                                 const std::function<std::string(const std::string&)>& readFile) {
  std::string out, path;
  int firstLine = 0;  // file line of the stage's line 1; 0: outside a log
  size_t at = 0;
  while (at < message.size()) {
    size_t newline = message.find('\n', at);
    size_t lineEnd = newline == std::string::npos ? message.size() : newline;
    std::string line = message.substr(at, lineEnd - at);
    bool fragment = false;
    size_t start = 0, end = 0;
    long number = 0;
    if (readHeader(line, &path, &fragment)) {
      firstLine = fragment ? markerLine(readFile(path)) : 1;
    } else if (firstLine && findLineReference(line, &start, &end, &number)) {
      line = line.substr(0, start) + path + ":" + std::to_string(number + firstLine - 1) +
             (line[end] == ')' ? line.substr(end + 1) : line.substr(end));
    }
    out += line;
    if (newline != std::string::npos) out += '\n';
    at = lineEnd + 1;
  }
  return out;
}
