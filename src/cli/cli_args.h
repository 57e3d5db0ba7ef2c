// cli_args.h - the command-line convention every program of the project
// follows, and the reader that implements it.
//
//     CliArgs args("capture", argc, argv, kUsage);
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
// - A program speaks under the name it was started by (an installed
//   kestrum-capture as kestrum-capture, build/bin/capture as capture): the
//   usage text names the program by the name given to CliArgs, and --help
//   prints every such word as the started name.
// - An option's value follows it as the next word or after '=':
//   `--fps 30` and `--fps=30` are the same. A value given to an option that
//   takes none (`--paused=1`, `--help=1`) is a usage error, and so is an
//   empty value (`--output=`). `--` ends the options.
// - Every number has a range, and a value is read whole: "30x" is no number
//   and "16x16x" no size. A number is written in decimal digits with an
//   optional sign, point and exponent: " 30", "0x1e" and "inf" are none.
// - Usage errors print "PROGRAM: WHAT IS WRONG" and a pointer to --help on
//   standard error and end with status 2 (CLI_USAGE_STATUS).
// - Run-time failures print "PROGRAM: WHAT WENT WRONG: ABSOLUTE-PATH" (or
//   "PROGRAM: WHAT WENT WRONG" where no file is involved) on standard error
//   and end with status 1 (cli_fail, cli_fail_on in cli_fail.h).
#pragma once

#include <string>

#include "cli/cli_fail.h"

// The end of every program's --help text.
#define CLI_USAGE_CONVENTION                                                       \
  "  --help            this text\n"                                                \
  "  --version         the program's version\n"                                    \
  "\n"                                                                             \
  "An option's value is the next word or follows '=': --opt VALUE, --opt=VALUE.\n" \
  "Exit status: 0 done, 1 failed (the message names the file), 2 a usage\n"        \
  "error (the message says which argument is wrong).\n"

// The whole of `text`, a plain decimal number, as a finite number from
// `least` to `most`, or false.
bool cli_parse_number(const char* text, double least, double most, double* number);

class CliArgs {
 public:
  CliArgs(const char* program, int argc, char** argv, const char* usage)
      : m_program(program), m_argc(argc), m_argv(argv), m_usage(usage) {}

  // Moves to the next word; false after the last. Answers --help and
  // --version itself.
  bool next();

  const char* program() const { return m_program; }
  const std::string& word() const { return m_word; }
  bool is(const char* name) const { return !isOperand() && m_name == name; }
  // A word that is no option: it does not start with '-' ("-" alone is an
  // operand too), or it comes after "--".
  bool isOperand() const { return m_optionsDone || m_word.size() < 2 || m_word[0] != '-'; }

  // The option's value; moves past it.
  std::string value();
  // A value that may be left out: given after '=', or the next word when
  // `looksLikeValue` accepts it. Empty when left out.
  std::string optionalValue(bool (*looksLikeValue)(const char*));

  double number(double least, double most) { return numberIn(value(), least, most); }
  // `text` (a value of the current option) as a number from least to most.
  double numberIn(const std::string& text, double least, double most);
  int integer(int least, int most);

  // A WIDTHxHEIGHT value with both sides from `least` to `most`.
  void size(int* width, int* height, int least, int most) {
    sizeFrom(value(), width, height, least, most);
  }
  // `text` (a value of the current option) as such a size.
  void sizeFrom(const std::string& text, int* width, int* height, int least, int most);
  static bool sizeIn(const std::string& text, int* width, int* height, int least, int most);

  [[noreturn]] void unknown() const;
  [[noreturn]] void usageError(const std::string& what) const { cli_usage_error(m_program, what); }

 private:
  const char* m_program;
  int m_argc;
  char** m_argv;
  const char* m_usage;
  int m_at = 0;
  std::string m_word, m_name, m_inline;
  bool m_hasInline = false;
  bool m_optionsDone = false;
};
