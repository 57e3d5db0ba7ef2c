// test_content_files.cpp - hostile content files against the engine's
// loaders: one table of files that each end the program, and what each must
// say. A model that breaks a loader limit still stops at its assertion, and
// an image the decoder cannot read with the decoder's message, but only after
// a line that names the file; an image whose header claims more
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

// A PNG whose header claims width x height RGBA pixels, followed by the
// data of a single pixel: its decoder would reserve room for them all.
std::string pngClaiming(uint32_t width, uint32_t height) {
  auto bigEndian = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  std::string ihdr =
      "IHDR" + bigEndian(width) + bigEndian(height) + std::string("\x08\x06\0\0\0", 5);
  // Deflate, stored: one filter byte and one pixel, with its adler-32.
  std::string idat =
      "IDAT" + std::string("\x78\x01\x01\x05\x00\xfa\xff\0\0\0\0\0\x00\x05\x00\x01", 16);
  std::string png = "\x89PNG\r\n\x1a\n";
  png += bigEndian(13) + ihdr + bigEndian(0);  // the decoder takes no notice of the CRC
  png += bigEndian(uint32_t(idat.size() - 4)) + idat + bigEndian(0);
  png += bigEndian(0) + "IEND" + bigEndian(0);
  return png;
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
  auto fifo = [](Loader loader, const char* name) {
    return ContentCase{"a FIFO",
                       loader,
                       name,
                       "",
                       true,
                       ENDS_WITH_STATUS_1,
                       std::string("Error opening file: ../data/") + name + "\n"};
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
      ContentCase{"an image claiming 16384x16384 pixels", LOAD_TEXTURE, "huge.png",
                  pngClaiming(16384, 16384), false, ENDS_WITH_STATUS_1,
                  "\tTexture ../data/huge.png is 16384x16384 pixels, more than a texture may "
                  "have (67108864 pixels)\n"},
      ContentCase{"an image claiming a column more than 8192x8192", LOAD_TEXTURE, "over.png",
                  pngClaiming(8193, 8192), false, ENDS_WITH_STATUS_1,
                  "\tTexture ../data/over.png is 8193x8192 pixels, more than a texture may "
                  "have (67108864 pixels)\n"},
      // At the bound the image is decoded, and fails only for its rows missing.
      ContentCase{"an image claiming 8192x8192", LOAD_TEXTURE, "bound.png", pngClaiming(8192, 8192),
                  false, ENDS_WITH_STATUS_1,
                  stoppedLoading("bound.png") + "\tsbt_image failed to process image\n"},
      ContentCase{"a PNG signature and then junk", LOAD_TEXTURE, "junk.png",
                  "\x89PNG\r\n\x1a\nno chunks here", false, ENDS_WITH_STATUS_1,
                  stoppedLoading("junk.png") + "\tsbt_image failed to process image\n"},
      fifo(LOAD_MODEL, "fifo.obj"),
      fifo(LOAD_TEXTURE, "fifo.png"),
      fifo(LOAD_SHADER, "fifo.glsl"),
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
