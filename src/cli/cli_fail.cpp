// cli_fail.cpp - the programs' failure lines; see cli_fail.h.
#include "cli/cli_fail.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

const char* cli_program_name(const char* program) {
  // The short name is what follows the last slash of argv[0]; it can be empty, hence the second
  // test.
  return program_invocation_short_name && *program_invocation_short_name
             ? program_invocation_short_name
             : program;
}

void cli_fail(const char* program, const std::string& what) {
  fprintf(stderr, "%s: %s\n", cli_program_name(program), what.c_str());
  exit(CLI_FAILURE_STATUS);
}

void cli_fail_on(const char* program, const std::string& what, const std::string& path) {
  cli_fail(program, what + ": " + cli_absolute(path));
}

void cli_usage_error(const char* program, const std::string& what) {
  program = cli_program_name(program);
  fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program, what.c_str(),
          program);
  exit(CLI_USAGE_STATUS);
}

std::string cli_absolute(const std::string& path) {
  std::error_code ignored;
  // With an error code, failure gives an empty path instead of an exception. A relative path is
  // resolved against the directory current at this call, so a later change of directory alters the
  // result. Normalising works on the text alone: symbolic links are not followed.
  std::filesystem::path full = std::filesystem::absolute(path, ignored);
  return full.empty() ? path : full.lexically_normal().string();
}
