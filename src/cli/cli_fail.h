// cli_fail.h - how every program of the project ends when it cannot go on:
// one line on standard error, then a status that says what kind of end.
//
//     cli_fail_on("synctrack", "cannot read (No such file or directory)", path);
//       // "synctrack: cannot read (No such file or directory): /abs/path", status 1
//     cli_fail("capture", "ffmpeg failed: ...");     // no file involved, status 1
//     cli_usage_error("capture", "--fps needs a value");
//       // the line, a pointer to --help, status 2
//
// Messages start with the name the program was started under, so that an
// installed program (kestrum-synctrack) speaks as itself; the name given
// here stands where none is known. A path in a message is absolute: the
// programs change directory as they start.
#pragma once

#include <string>

enum { CLI_FAILURE_STATUS = 1, CLI_USAGE_STATUS = 2 };

// The name the program was started under, or `program`.
const char* cli_program_name(const char* program);

// "PROGRAM: WHAT" and status 1.
[[noreturn]] void cli_fail(const char* program, const std::string& what);
// "PROGRAM: WHAT: ABSOLUTE-PATH" and status 1.
[[noreturn]] void cli_fail_on(const char* program, const std::string& what,
                              const std::string& path);
// "PROGRAM: WHAT", "Try 'PROGRAM --help' for more information." and status 2.
[[noreturn]] void cli_usage_error(const char* program, const std::string& what);

// `path` made absolute and normal (no "." or ".." parts); `path` itself
// when that cannot be done.
std::string cli_absolute(const std::string& path);
