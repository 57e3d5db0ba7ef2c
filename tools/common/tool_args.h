// tool_args.h - the command-line convention every program of the project
// follows, and the reader that implements it.
//
//     ToolArgs args("capture", argc, argv, kUsage);
//     while (args.next()) {
//       if (args.is("--fps")) fps = args.integer(1, 1000);
//       else if (args.is("--size")) args.size(&w, &h, 2, 16384);
//       else if (args.is("--paused")) paused = true;
//       else if (args.isOperand()) files.push_back(args.word());
//       else args.unknown();
//     }
//
// The convention:
// - `--help` (or -h) prints the usage text and `--version` prints "PROGRAM VERSION",
//   both on standard output with status 0 (next() answers them itself).
// - An option's value follows it as the next word or after '=':
//   `--fps 30` and `--fps=30` are the same. A value given to an option that
//   takes none (`--paused=1`) is a usage error. `--` ends the options.
// - Every number has a range, and a value is read whole: "30x" is no number
//   and "16x16x" no size.
// - Usage errors print "PROGRAM: WHAT IS WRONG" and a pointer to --help on
//   standard error and end with status 2 (kToolUsageStatus).
// - Run-time failures print "PROGRAM: WHAT WENT WRONG: ABSOLUTE-PATH" (or
//   "PROGRAM: WHAT WENT WRONG" where no file is involved) on standard error
//   and end with status 1 (toolFail, toolFailOn).
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

enum { kToolFailureStatus = 1, kToolUsageStatus = 2 };

// The end of every program's --help text.
#define TOOL_USAGE_CONVENTION                                                      \
  "  --help            this text\n"                                                \
  "  --version         the program's version\n"                                    \
  "\n"                                                                             \
  "An option's value is the next word or follows '=': --opt VALUE, --opt=VALUE.\n" \
  "Exit status: 0 done, 1 failed (the message names the file), 2 a usage\n"        \
  "error (the message says which argument is wrong).\n"

// The name the program was started under, so that an installed program
// (kestrum-capture) speaks as itself; `program` where none is known.
inline const char* toolName(const char* program) {
  return program_invocation_short_name && *program_invocation_short_name
             ? program_invocation_short_name
             : program;
}

[[noreturn]] inline void toolFail(const char* program, const std::string& what) {
  fprintf(stderr, "%s: %s\n", toolName(program), what.c_str());
  exit(kToolFailureStatus);
}

// `path` is named absolute: the programs change directory as they start.
inline std::string toolAbsolute(const std::string& path) {
  std::error_code ignored;
  std::filesystem::path full = std::filesystem::absolute(path, ignored);
  return full.empty() ? path : full.lexically_normal().string();
}

[[noreturn]] inline void toolFailOn(const char* program, const std::string& what,
                                    const std::string& path) {
  toolFail(program, what + ": " + toolAbsolute(path));
}

[[noreturn]] inline void toolUsageError(const char* program, const std::string& what) {
  program = toolName(program);
  fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program, what.c_str(),
          program);
  exit(kToolUsageStatus);
}

// The whole of `text` as a finite number from `least` to `most`, or false.
inline bool toolParseNumber(const char* text, double least, double most, double* number) {
  char* end = nullptr;
  errno = 0;
  double v = strtod(text, &end);
  if (end == text || *end || errno == ERANGE || !std::isfinite(v) || v < least || v > most)
    return false;
  *number = v;
  return true;
}

// A decimal count of at most five digits, no sign; moves `text` past it.
inline bool toolParseSide(const char** text, int* side) {
  const char* at = *text;
  int v = 0, digits = 0;
  for (; *at >= '0' && *at <= '9'; ++at, ++digits) v = v * 10 + (*at - '0');
  if (digits == 0 || digits > 5) return false;
  *side = v;
  *text = at;
  return true;
}

class ToolArgs {
 public:
  ToolArgs(const char* program, int argc, char** argv, const char* usage)
      : m_program(program), m_argc(argc), m_argv(argv), m_usage(usage) {}

  // Moves to the next word; false after the last. Answers --help and
  // --version itself.
  bool next() {
    if (m_hasInline) usageError(m_name + " takes no value");
    if (++m_at >= m_argc) return false;
    m_word = m_argv[m_at];
    m_name = m_word;
    m_hasInline = false;
    if (!m_optionsDone && m_word == "--") {
      m_optionsDone = true;
      return next();
    }
    if (isOperand()) return true;
    size_t equals = m_word.find('=');
    if (m_word.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      m_name = m_word.substr(0, equals);
      m_inline = m_word.substr(equals + 1);
      m_hasInline = true;
    }
    if (is("--help") || is("-h")) {
      fputs(m_usage, stdout);
      exit(0);
    }
    if (is("--version")) {
      printf("%s %s\n", toolName(m_program), KESTRUM_VERSION);
      exit(0);
    }
    return true;
  }

  const char* program() const { return m_program; }
  const std::string& word() const { return m_word; }
  bool is(const char* name) const { return !isOperand() && m_name == name; }
  // A word that is no option: it does not start with '-' ("-" alone is an
  // operand too), or it comes after "--".
  bool isOperand() const { return m_optionsDone || m_word.size() < 2 || m_word[0] != '-'; }

  // The option's value; moves past it.
  std::string value() {
    if (m_hasInline) {
      m_hasInline = false;
      return m_inline;
    }
    if (m_at + 1 >= m_argc) usageError(m_name + " needs a value");
    return m_argv[++m_at];
  }

  // A value that may be left out: given after '=', or the next word when
  // `looksLikeValue` accepts it. Empty when left out.
  std::string optionalValue(bool (*looksLikeValue)(const char*)) {
    if (m_hasInline || (m_at + 1 < m_argc && looksLikeValue(m_argv[m_at + 1]))) return value();
    return "";
  }

  double number(double least, double most) { return numberIn(value(), least, most); }

  // `text` (a value of the current option) as a number from least to most.
  double numberIn(const std::string& text, double least, double most) {
    double v = 0;
    if (!toolParseNumber(text.c_str(), least, most, &v))
      usageError("bad value '" + text + "' for " + m_name + " (want a number from " +
                 shortNumber(least) + " to " + shortNumber(most) + ")");
    return v;
  }

  int integer(int least, int most) {
    std::string text = value();
    double v = numberIn(text, least, most);
    if (v != std::floor(v))
      usageError("bad value '" + text + "' for " + m_name + " (want a whole number)");
    return (int)v;
  }

  // A WIDTHxHEIGHT value with both sides from `least` to `most`.
  void size(int* width, int* height, int least, int most) {
    sizeFrom(value(), width, height, least, most);
  }

  // `text` (a value of the current option) as such a size.
  void sizeFrom(const std::string& text, int* width, int* height, int least, int most) {
    if (!sizeIn(text, width, height, least, most))
      usageError("bad size '" + text + "' for " + m_name + " (want WIDTHxHEIGHT, each from " +
                 std::to_string(least) + " to " + std::to_string(most) + ")");
  }

  static bool sizeIn(const std::string& text, int* width, int* height, int least, int most) {
    const char* at = text.c_str();
    int w = 0, h = 0;
    if (!toolParseSide(&at, &w) || *at++ != 'x' || !toolParseSide(&at, &h) || *at) return false;
    if (w < least || h < least || w > most || h > most) return false;
    *width = w;
    *height = h;
    return true;
  }

  [[noreturn]] void unknown() const {
    if (isOperand()) usageError("unexpected argument '" + m_word + "'");
    usageError("unknown option '" + m_name + "'");
  }
  [[noreturn]] void usageError(const std::string& what) const { toolUsageError(m_program, what); }

 private:
  static std::string shortNumber(double v) {
    char text[32];
    snprintf(text, sizeof text, "%.10g", v);
    return text;
  }

  const char* m_program;
  int m_argc;
  char** m_argv;
  const char* m_usage;
  int m_at = 0;
  std::string m_word, m_name, m_inline;
  bool m_hasInline = false;
  bool m_optionsDone = false;
};
