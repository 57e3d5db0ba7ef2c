// tool_args.h - reading a tool's command line: option values, numbers and
// sizes, and the one way a tool stops on a bad argument.
//
//     ToolArgs args{"capture", argc, argv};
//     for (args.at = 1; args.at < argc; ++args.at) {
//       std::string a = argv[args.at];
//       if (a == "--fps") fps = args.number("frame rate");
//       else if (a == "--size") args.size(&w, &h, 2, 16384);
//       else args.fail("unknown argument '" + a + "' (see --help)");
//     }
//
// Every failure prints "PROGRAM: MESSAGE" on standard error and exits 1.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void toolFail(const char* program, const std::string& message) {
  fprintf(stderr, "%s: %s\n", program, message.c_str());
  exit(1);
}

// `text` as a finite number of at least 0, or a failure naming `what`.
inline double toolNumber(const char* program, const char* text, const char* what) {
  char* end = nullptr;
  double v = strtod(text, &end);
  if (end == text || *end || !std::isfinite(v) || v < 0.0)
    toolFail(program, std::string("bad ") + what + " '" + text + "'");
  return v;
}

struct ToolArgs {
  const char* program;
  int argc;
  char** argv;
  int at = 1;  // the option being read

  [[noreturn]] void fail(const std::string& message) const { toolFail(program, message); }

  // The value that follows the option; moves past it.
  const char* value() {
    if (at + 1 >= argc) fail(std::string(argv[at]) + " needs a value (see --help)");
    return argv[++at];
  }

  double number(const char* what) { return toolNumber(program, value(), what); }

  // A WIDTHxHEIGHT value with both sides from `least` to `most`.
  void size(int* width, int* height, int least, int most) {
    const char* v = value();
    if (sscanf(v, "%dx%d", width, height) != 2 || *width < least || *height < least ||
        *width > most || *height > most)
      fail(std::string("bad size '") + v + "' (want WIDTHxHEIGHT)");
  }
};
