// cli_args.cpp - reading a command line by the project's convention; see
// cli_args.h.
#include "cli/cli_args.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// A decimal count of at most five digits, no sign; moves `text` past it.
bool parseSide(const char** text, int* side) {
  const char* at = *text;
  int v = 0, digits = 0;
  for (; *at >= '0' && *at <= '9'; ++at, ++digits) v = v * 10 + (*at - '0');
  // Leading zeros count towards the five digits, so "000016" is refused. Both outputs stay
  // untouched on failure.
  if (digits == 0 || digits > 5) return false;
  *side = v;
  *text = at;
  return true;
}

// Digits with an optional sign, point and exponent, and nothing else:
// strtod alone would also take leading blanks, hexadecimal ("0x1e"),
// "inf" and "nan".
bool isPlainDecimal(const char* text) {
  const char* at = text;
  if (*at == '+' || *at == '-') ++at;
  int digits = 0;
  for (; isdigit((unsigned char)*at); ++at) ++digits;
  if (*at == '.')
    for (++at; isdigit((unsigned char)*at); ++at) ++digits;
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
  if (digits == 0) return false;
  if (*at == 'e' || *at == 'E') {
    ++at;
    if (*at == '+' || *at == '-') ++at;
    if (!isdigit((unsigned char)*at)) return false;
    while (isdigit((unsigned char)*at)) ++at;
  }
  return *at == '\0';
}

// The hyphen counts, so "capture" inside "kestrum-capture" is not a word of its own and stays as
// written.
bool isNameCharacter(char c) { return isalnum((unsigned char)c) || c == '_' || c == '-'; }

// `usage` with every word that is `buildName` (the name the program has in
// the build tree) replaced by `name`, the one it was started under.
std::string usageUnder(const std::string& usage, const std::string& buildName,
                       const std::string& name) {
  std::string text;
  size_t from = 0;
  // The search runs over the untouched `usage` and goes on after each match, so a replacement that
  // itself contains `buildName` is not replaced again.
  for (size_t at; (at = usage.find(buildName, from)) != std::string::npos;) {
    size_t end = at + buildName.size();
    bool word = (at == 0 || !isNameCharacter(usage[at - 1])) &&
                (end == usage.size() || !isNameCharacter(usage[end]));
    text.append(usage, from, at - from).append(word ? name : buildName);
    from = end;
  }
  return text.append(usage, from, std::string::npos);
}

std::string shortNumber(double v) {
  char text[32];
  snprintf(text, sizeof text, "%.10g", v);
  return text;
}

}  // namespace

bool cli_parse_number(const char* text, double least, double most, double* number) {
  if (!isPlainDecimal(text)) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an ERANGE left by an
  // earlier call would refuse a good number.
  errno = 0;
  double v = strtod(text, &end);
  if (end == text || *end || errno == ERANGE || !std::isfinite(v) || v < least || v > most)
    return false;
  *number = v;
  return true;
}

bool CliArgs::next() {
  // value() clears m_hasInline, so a flag still set here means the caller took the last option as
  // one without a value, as in `--paused=1`. This must come before the move: m_name still names
  // that option.
  if (m_hasInline) usageError(m_name + " takes no value");
  if (++m_at >= m_argc) return false;
  m_word = m_argv[m_at];
  m_name = m_word;
  m_hasInline = false;
  if (!m_optionsDone && m_word == "--") {
    m_optionsDone = true;
    // Recurses once at most, as m_optionsDone is now set; the word after "--" becomes an operand
    // even if it is "--fps".
    return next();
  }
  if (isOperand()) return true;
  size_t equals = m_word.find('=');
  if (m_word.compare(0, 2, "--") == 0 && equals != std::string::npos) {
    m_name = m_word.substr(0, equals);
    m_inline = m_word.substr(equals + 1);
    m_hasInline = true;
  }
  // These two exit below, so the check at the top of the following call would come too late for
  // them.
  if ((is("--help") || is("--version")) && m_hasInline) usageError(m_name + " takes no value");
  if (is("--help") || is("-h")) {
    fputs(usageUnder(m_usage, m_program, cli_program_name(m_program)).c_str(), stdout);
    exit(0);
  }
  if (is("--version")) {
    printf("%s %s\n", cli_program_name(m_program), KESTRUM_VERSION);
    exit(0);
  }
  return true;
}

std::string CliArgs::value() {
  std::string text;
  if (m_hasInline) {
    m_hasInline = false;
    text = m_inline;
  } else {
    // The next word is taken whatever it looks like, so `--offset -5` yields "-5".
    if (m_at + 1 >= m_argc) usageError(m_name + " needs a value");
    text = m_argv[++m_at];
  }
  if (text.empty()) usageError("the value of " + m_name + " is empty");
  return text;
}

std::string CliArgs::optionalValue(bool (*looksLikeValue)(const char*)) {
  // An inline value goes to value() without asking `looksLikeValue`, so an empty one (`--opt=`) is
  // still an error and does not count as left out.
  if (m_hasInline || (m_at + 1 < m_argc && looksLikeValue(m_argv[m_at + 1]))) return value();
  return "";
}

double CliArgs::numberIn(const std::string& text, double least, double most) {
  double v = 0;
  if (!cli_parse_number(text.c_str(), least, most, &v))
    usageError("bad value '" + text + "' for " + m_name + " (want a number from " +
               shortNumber(least) + " to " + shortNumber(most) + ")");
  return v;
}

int CliArgs::integer(int least, int most) {
  std::string text = value();
  double v = numberIn(text, least, most);
  // The range was checked first, so the cast below cannot overflow. The test is on the value, not
  // the spelling: "1e2" gives 100, "2.5" is refused.
  if (v != std::floor(v))
    usageError("bad value '" + text + "' for " + m_name + " (want a whole number)");
  return (int)v;
}

void CliArgs::sizeFrom(const std::string& text, int* width, int* height, int least, int most) {
  if (!sizeIn(text, width, height, least, most))
    usageError("bad size '" + text + "' for " + m_name + " (want WIDTHxHEIGHT, each from " +
               std::to_string(least) + " to " + std::to_string(most) + ")");
}

bool CliArgs::sizeIn(const std::string& text, int* width, int* height, int least, int most) {
  const char* at = text.c_str();
  int w = 0, h = 0;
  // The order matters, as each step moves `at`. For "1280x720" the first side stops at 'x', the
  // second at the terminator. For "1280" the comparison with 'x' fails on the terminator and
  // nothing beyond it is read.
  if (!parseSide(&at, &w) || *at++ != 'x' || !parseSide(&at, &h) || *at) return false;
  if (w < least || h < least || w > most || h > most) return false;
  *width = w;
  *height = h;
  return true;
}

void CliArgs::unknown() const {
  if (isOperand()) usageError("unexpected argument '" + m_word + "'");
  usageError("unknown option '" + m_name + "'");
}
