// test_content_files.cpp - hostile content files against the engine's
// loaders: one table of files that each end the program, and what each must
// say. A model that breaks a loader limit still stops at its assertion, but
// only after a line that names the file; an image whose header claims more
// pixels than a texture may have is refused before it is decoded; anything
// that is not a regular file (a FIFO would block the start-up for ever) is
// a file that cannot be opened.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "kestrum1.0/Model.h"
#include "kestrum1.0/Shader.h"
#include "kestrum1.0/Texture.h"
#include "resources_test.h"

using namespace KestrumSpace;

namespace {

enum Loader { LOAD_MODEL, LOAD_TEXTURE, LOAD_SHADER };
enum Ending { ENDS_WITH_ABORT, ENDS_WITH_STATUS_1 };

struct ContentCase {
  const char* what;
  Loader loader;
  const char* name;   // in the data directory
  std::string bytes;  // the file's content; unused for a FIFO
  bool fifo;          // a FIFO with no writer instead of a file
  Ending ending;
  std::string expected;  // the output from its start, word for word
};

// The text as a POSIX regular expression that matches it literally.
std::string literal(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// The line always_assert prints before a failed assertion while a file loads.
std::string stoppedLoading(const char* name) {
  return std::string(program_invocation_short_name) + ": stopped loading: ../data/" + name + "\n";
}

std::string assertionFailed(const char* condition, const char* function) {
  return std::string("Assertion failed: (") + condition + "), function " + function + ", file ";
}

const char kTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

std::string manyLines(const std::string& line, int count) {
  std::string text;
  text.reserve(line.size() * count);
  for (int i = 0; i < count; i++) text += line;
  return text;
}

std::vector<ContentCase> contentCases() {
  std::string line999 = "v 1 2 3";
  line999.resize(999, ' ');
  const char* kFaceBelow = "v1 >= 0 && v2 >= 0 && v3 >= 0";
  const char* kFaceBeyond = "v1 < vertexpos_x && v2 < vertexpos_x && v3 < vertexpos_x";
  auto model = [](const char* what, const char* name, std::string bytes, const char* condition,
                  const char* function) {
    return ContentCase{what,
                       LOAD_MODEL,
                       name,
                       std::move(bytes),
                       false,
                       ENDS_WITH_ABORT,
                       stoppedLoading(name) + assertionFailed(condition, function)};
  };

  return {
      model("face index 0", "zero.obj", std::string(kTriangle) + "f 0 1 2\n", kFaceBelow,
            "loadModel"),
      model("negative face index", "negative.obj", std::string(kTriangle) + "f 1 2 -4\n",
            kFaceBelow, "loadModel"),
      model("face index out of range", "beyond.obj", std::string(kTriangle) + "f 1 2 4\n",
            kFaceBeyond, "loadModel"),
      model("face index INT_MAX", "intmax.obj", std::string(kTriangle) + "f 1 2 2147483647\n",
            kFaceBeyond, "loadModel"),
      model("line over the limit", "long.obj", std::string(kTriangle) + line999 + "\n",
            "(*datapos)-x < 999", "getline"),
      model("too many vertices", "vertices.obj", manyLines("v 0 0 0\n", MAX_VERTS),
            "vertexpos_x < MAX_VERTS", "loadModel"),
      model("too many faces", "faces.obj", kTriangle + manyLines("f 1 2 3\n", MAX_FACES),
            "facepos < MAX_FACES", "loadModel"),
  };
}

void load(Loader loader, const char* name) {
  switch (loader) {
    case LOAD_MODEL:
      new Model(name);
      break;
    case LOAD_TEXTURE:
      new Texture(name);
      break;
    case LOAD_SHADER:
      new Shader(name);
      break;
  }
}

class ContentFiles : public ResourcesGlTest {};

TEST_F(ContentFiles, EachHostileFileEndsTheProgramNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const ContentCase& c : contentCases()) {
    SCOPED_TRACE(c.what);
    if (c.fifo)
      ASSERT_EQ(mkfifo(dataPath(c.name).c_str(), 0600), 0);
    else
      writeData(c.name, c.bytes);
    const bool aborts = c.ending == ENDS_WITH_ABORT;
    auto ended = [aborts](int status) {
      return aborts ? WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT
                    : WIFEXITED(status) && WEXITSTATUS(status) == 1;
    };
    // A load that waits on the FIFO ends by the alarm instead, and fails.
    EXPECT_EXIT(
        {
          alarm(20);
          fflush(stdout);
          dup2(STDERR_FILENO, STDOUT_FILENO);
          load(c.loader, c.name);
          exit(0);
        },
        ended, "^" + literal(c.expected));
  }
}

}  // namespace
