// test_shader.cpp - building shader programs from files, their failure
// messages, uniforms, texture units and reloading through the engine.
#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kestrum1.0/Datafile.h"
#include "kestrum1.0/Fbo.h"
#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/Shader.h"
#include "kestrum1.0/Texture.h"
#include "resources_test.h"

using namespace KestrumSpace;

// Writes small GLSL sources to data files, builds Shader objects from them in a live GL context,
// fills the viewport and reads pixels back. shaderFile() joins a vertex part, the marker line and
// a fragment part, and the constructor loads the result by file name. Shaders land in the list of
// the Kestrum singleton, whose reload calls work on them from there. A program has to be bound
// before its uniforms are set, since those calls act on GL's current program. The parameterised
// cases replay sequences of file changes with chosen modification times, checking message and
// pixel after each step.
static const std::string MARKER = "//____FRAGMENT_SHADER____";
// Passes the position and first texture coordinate through, so a fragment part can sample with
// gl_TexCoord[0]. The closing newline puts the marker at the start of its own line.
static const std::string VERTEX =
    "void main() { gl_Position = gl_Vertex;"
    " gl_TexCoord[0] = gl_MultiTexCoord0; }\n";

static std::string shaderFile(const std::string& fragment) {
  return VERTEX + MARKER + "\n" + fragment;
}

// Linking sets uniforms to zero, so a program whose colour or gain was not set draws black.
static const std::string COLOUR_FS =
    "uniform vec3 colour; uniform float gain;\n"
    "void main() { gl_FragColor = vec4(colour * gain, 1.0); }\n";

class ShaderTest : public ResourcesGlTest {
 protected:
  // Fills the viewport with the shader bound.
  void drawWith(Shader* shader) {
    // Uniform values belong to the program, so binding again keeps what a test set before. With
    // blending off the pixels are the shader's own output.
    shader->bind();
    Kestrum::getInstance()->quad2D(BLEND_OFF);
  }
};

TEST_F(ShaderTest, BuildsLinksAndRegisters) {
  writeData("flat.glsl", shaderFile(COLOUR_FS));
  Shader* shader = new Shader("flat.glsl");
  Kestrum* engine = Kestrum::getInstance();
  ASSERT_EQ(engine->m_shaders.size(), 1u);
  EXPECT_EQ(engine->m_shaders[0], shader);
  EXPECT_EQ(shader->m_maxTextureUnit, 0u);

  shader->bind();
  shader->uniform3f("colour", glm::vec3(1.0f, 0.5f, 0.0f));
  shader->uniform1f("gain", 1.0f);
  drawWith(shader);
  EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight, rgba(255, 128, 0), 1));
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(ShaderTest, UniformOnAMissingNameDoesNothing) {
  writeData("flat.glsl", shaderFile(COLOUR_FS));
  Shader* shader = new Shader("flat.glsl");
  shader->bind();
  shader->uniform3f("colour", glm::vec3(0.0f, 1.0f, 0.0f));
  shader->uniform1f("gain", 1.0f);
  // The value differs from the one set above, so a call that landed on a real uniform would show:
  // gain 0 would turn the green pixel black.
  shader->uniform1f("nosuchuniform", 0.0f);
  shader->uniform2f("nosuchuniform", glm::vec2(0.0f));
  shader->uniform3f("nosuchuniform", glm::vec3(0.0f));
  shader->uniform1i("nosuchuniform", 0);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  drawWith(shader);
  EXPECT_EQ(pixelAt(5, 5), rgba(0, 255, 0));
}

TEST_F(ShaderTest, UniformsActOnTheProgramInUse) {
  writeData("a.glsl", shaderFile(COLOUR_FS));
  writeData("b.glsl", shaderFile(COLOUR_FS));
  Shader* a = new Shader("a.glsl");
  Shader* b = new Shader("b.glsl");
  a->bind();
  // If the colour had gone to b, the program of a would keep its zero colour and draw black
  // instead of blue.
  b->uniform3f("colour", glm::vec3(0.0f, 0.0f, 1.0f));  // lands in a
  a->uniform1f("gain", 1.0f);
  drawWith(a);
  EXPECT_EQ(pixelAt(5, 5), rgba(0, 0, 255));
}

TEST_F(ShaderTest, Uniform2fAndUniform1iReachTheProgram) {
  writeData("v.glsl", shaderFile("uniform vec2 rg; uniform int blue;\n"
                                 "void main() { gl_FragColor ="
                                 " vec4(rg, float(blue), 1.0); }\n"));
  Shader* shader = new Shader("v.glsl");
  shader->bind();
  shader->uniform2f("rg", glm::vec2(1.0f, 0.0f));
  shader->uniform1i("blue", 1);
  drawWith(shader);
  EXPECT_EQ(pixelAt(5, 5), rgba(255, 0, 255));
}

TEST_F(ShaderTest, UnBindDisablesEveryUnitEverBound) {
  writeData("tex.glsl", shaderFile("uniform sampler2D image;\n"
                                   "void main() { gl_FragColor ="
                                   " texture2D(image, gl_TexCoord[0].st); }\n"));
  writePng("white.png", 1, 1, 1, {255});
  Shader* shader = new Shader("tex.glsl");
  Texture* texture = new Texture("white.png");
  shader->bind();
  shader->bindTexture("image", texture, 3);
  EXPECT_EQ(shader->m_maxTextureUnit, 3u);
  shader->bindTexture("image", texture, 1);  // a lower unit keeps the maximum
  EXPECT_EQ(shader->m_maxTextureUnit, 3u);

  // Texturing is enabled per unit, so units 0 to 4 are switched on by hand first. The second pass
  // shows that unBind() keeps its maximum of 3: were it reset to 0, units 1 to 3 would stay
  // enabled the second time.
  for (int pass = 0; pass < 2; ++pass) {
    for (unsigned unit = 0; unit <= 4; ++unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glEnable(GL_TEXTURE_2D);
    }
    shader->unBind();
    for (unsigned unit = 0; unit <= 3; ++unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "unit " << unit;
    }
    glActiveTexture(GL_TEXTURE4);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "unit 4 was never bound";
  }
  // The loop left unit 4 active, so the GL_TEXTURE3 read below comes from unBind() itself, which
  // ends on the highest unit it disabled.
  shader->unBind();
  GLint active = 0, program = -1;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE3);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(shader->m_maxTextureUnit, 3u);
}

TEST_F(ShaderTest, SamplerReadsTheTextureOnItsUnit) {
  writeData("tex.glsl", shaderFile("uniform sampler2D image;\n"
                                   "void main() { gl_FragColor ="
                                   " texture2D(image, gl_TexCoord[0].st); }\n"));
  writePng("grey.png", 1, 1, 1, {64});
  Shader* shader = new Shader("tex.glsl");
  Texture* texture = new Texture("grey.png");
  shader->bind();
  shader->bindTexture("image", texture, 2);
  GLint sampler = -1;
  glGetUniformivARB(shader->m_program, glGetUniformLocationARB(shader->m_program, "image"),
                    &sampler);
  EXPECT_EQ(sampler, 2);
  drawWith(shader);
  EXPECT_EQ(pixelAt(5, 5), rgba(64, 64, 64));
}

TEST_F(ShaderTest, BindFboSamplesTheTargetsColourTexture) {
  Fbo* target = new Fbo(8, 8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, SAMPLING_NEAREST);
  target->bind();
  glClearColor(0.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  target->unBind();
  // The drawing below has to land in the framebuffer the pixels are read from, so the test's own
  // one is bound again after the target's unBind().
  glBindFramebuffer(GL_FRAMEBUFFER, gloff_framebuffer(m_gl));

  writeData("tex.glsl", shaderFile("uniform sampler2D image;\n"
                                   "void main() { gl_FragColor ="
                                   " texture2D(image, gl_TexCoord[0].st); }\n"));
  Shader* shader = new Shader("tex.glsl");
  shader->bind();
  shader->bindFbo("image", target, 5);
  EXPECT_EQ(shader->m_maxTextureUnit, 5u);
  glActiveTexture(GL_TEXTURE5);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  drawWith(shader);
  EXPECT_EQ(pixelAt(5, 5), rgba(0, 255, 255));
}

TEST_F(ShaderTest, ReloadRebuildsOnlyChangedShaders) {
  writeData("a.glsl", shaderFile(COLOUR_FS));
  writeData("b.glsl", shaderFile(COLOUR_FS));
  Shader* a = new Shader("a.glsl");
  Shader* b = new Shader("b.glsl");
  // The new source has no uniforms, so red has to come from the rebuilt program; the old one, its
  // uniforms unset, would draw black. The shifted modification time makes the change visible even
  // when both writes fall close together.
  writeData("a.glsl", shaderFile("void main() { gl_FragColor = vec4(1, 0, 0, 1); }\n"));
  shiftModified("a.glsl", 5);
  std::string before(b->m_pDatafile->m_data, b->m_pDatafile->m_size);

  Kestrum::getInstance()->reloadShaders();
  drawWith(a);
  EXPECT_EQ(pixelAt(5, 5), rgba(255, 0, 0));
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  EXPECT_FALSE(b->m_pDatafile->reloadIfChanged());
  EXPECT_EQ(std::string(b->m_pDatafile->m_data, b->m_pDatafile->m_size), before);
}

TEST_F(ShaderTest, FileWithoutTheMarkerIsFatal) {
  writeData("nomarker.glsl", VERTEX);
  EXPECT_FATAL(new Shader("nomarker.glsl"),
               "\\.\\./data/nomarker\\.glsl.*//____FRAGMENT_SHADER____");
}

TEST_F(ShaderTest, CompileErrorsNameTheStageAndGiveTheLog) {
  // One stage is broken in each file and the other is valid, so the tag [VS] or [FS] has to name
  // the stage that failed.
  writeData("badvs.glsl", "void main() { syntax error }\n" + MARKER +
                              "\nvoid main() { gl_FragColor = vec4(1); }\n");
  writeData("badfs.glsl", shaderFile("void main() { undeclared = 1; }\n"));
  EXPECT_FATAL(new Shader("badvs.glsl"),
               "\n\tError compiling shader \\.\\./data/badvs\\.glsl \\[VS\\]: "
               "\\([0-9]+\\)\n.*error");
  EXPECT_FATAL(new Shader("badfs.glsl"),
               "\n\tError compiling shader \\.\\./data/badfs\\.glsl \\[FS\\]: "
               "\\([0-9]+\\)\n.*undeclared");
}

TEST_F(ShaderTest, LinkErrorIsFatalWithTheLog) {
  // Both stages compile, but the vertex part has no main(), which shows up at link time.
  writeData("nomain.glsl", "void notMain() { gl_Position = gl_Vertex; }\n" + MARKER +
                               "\nvoid main() { gl_FragColor = vec4(1); }\n");
  EXPECT_FATAL(new Shader("nomain.glsl"),
               "\tError linking shader \\.\\./data/nomain\\.glsl\n.*main");
}

TEST_F(ShaderTest, BrokenReloadIsFatal) {
  writeData("a.glsl", shaderFile(COLOUR_FS));
  // The first build uses a valid source, so the expected message has to come from the reload:
  // reloadShaders() ends on an error, where reloadShadersKeepingBroken() returns it.
  EXPECT_FATAL(
      {
        new Shader("a.glsl");
        writeData("a.glsl", shaderFile("void main() { nope }\n"));
        shiftModified("a.glsl", 5);
        Kestrum::getInstance()->reloadShaders();
      },
      "Error compiling shader \\.\\./data/a\\.glsl \\[FS\\]");
}

// What a player sees of a shader file as editors save it: each step changes
// the file (its modification time within one second), then the player's
// reload runs; the error shown and the colour drawn are checked.
struct FileStep {
  const char* action;  // "write", "remove", "mkdir", "rmdir" or "rename" (write aside, rename over)
  const char* colour;  // the fragment's colour for "write" and "rename"; "oops" does not compile
  long nanoseconds;    // the modification time, within the second of the first build
  const char* error;   // expected in the reload's messages; "" for none
  Rgba drawn;          // the pixel the running program draws
};

struct FileEvents {
  const char* what;
  std::vector<FileStep> steps;
};

void PrintTo(const FileEvents& e, std::ostream* os) { *os << e.what; }

class ShaderFileEvents : public ShaderTest, public ::testing::WithParamInterface<FileEvents> {
 protected:
  static constexpr time_t kSecond = 1700000000;
  std::string text(const char* colour) {
    return shaderFile(std::string("void main() { gl_FragColor = ") + colour + "; }\n");
  }
  void apply(const FileStep& step) {
    std::string action = step.action, path = dataPath("s.glsl");
    int failed = 0;
    if (action == "write" || action == "rename") {
      std::string written = action == "write" ? "s.glsl" : "s.glsl.new";
      writeData(written, text(step.colour));
      setModified(written, kSecond, step.nanoseconds);
      // A rename puts a complete file in place of the old one and keeps the modification time set
      // under the temporary name.
      if (action == "rename") failed = rename(dataPath(written).c_str(), path.c_str());
    }
    if (action == "remove") failed = std::remove(path.c_str());
    if (action == "mkdir") failed = mkdir(path.c_str(), 0755);
    if (action == "rmdir") failed = rmdir(path.c_str());
    ASSERT_EQ(failed, 0) << action;
  }
};

TEST_P(ShaderFileEvents, ThePlayerRidesThroughAndTakesEveryGoodSave) {
  writeData("s.glsl", text("vec4(1, 0, 0, 1)"));
  setModified("s.glsl", kSecond, 0);
  Shader* shader = new Shader("s.glsl");
  int step = 0;
  for (const FileStep& s : GetParam().steps) {
    apply(s);
    // Messages come back as text while the last good program goes on running, so the pixel is
    // checked after failed steps too.
    std::string errors = Kestrum::getInstance()->reloadShadersKeepingBroken();
    if (*s.error)
      EXPECT_NE(errors.find(s.error), std::string::npos) << "step " << step << ": " << errors;
    else
      EXPECT_EQ(errors, "") << "step " << step;
    drawWith(shader);
    EXPECT_EQ(pixelAt(5, 5), s.drawn) << "step " << step;
    ++step;
  }
}

// Both expressions are as long as the red one of the first build, so saving them leaves the file
// size unchanged and size cannot reveal the change.
static const char* const GREEN = "vec4(0, 1, 0, 1)";
static const char* const BLUE = "vec4(0, 0, 1, 1)";

// In the broken-then-good case the times are 0.1 and 0.6 s into the same second, so comparing
// whole seconds would miss the good save. In the directory case the last write carries nanosecond
// 0, the time of the first build, and the same size: neither tells it from the file first loaded,
// yet blue is expected. A directory under the file's name counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Saves, ShaderFileEvents,
    ::testing::Values(FileEvents{"deleted, then written",
                                 {{"remove", "", 0, "../data/s.glsl is missing", rgba(255, 0, 0)},
                                  {"write", GREEN, 100000000, "", rgba(0, 255, 0)}}},
                      FileEvents{"a broken save, then a good one in the same second",
                                 {{"write", "oops", 100000000, "Error compiling", rgba(255, 0, 0)},
                                  {"write", GREEN, 600000000, "", rgba(0, 255, 0)}}},
                      FileEvents{"replaced by a rename",
                                 {{"rename", BLUE, 200000000, "", rgba(0, 0, 255)}}},
                      FileEvents{"a directory for a while",
                                 {{"remove", "", 0, "is missing", rgba(255, 0, 0)},
                                  {"mkdir", "", 0, "is missing", rgba(255, 0, 0)},
                                  {"rmdir", "", 0, "is missing", rgba(255, 0, 0)},
                                  {"write", BLUE, 0, "", rgba(0, 0, 255)}}}));

// A NUL byte hides nothing: the marker after one is found, and a stage that
// holds one is refused (GL would read it only up to the NUL).
TEST_F(ShaderTest, NulBytesReachTheCompiler) {
  writeData("junk.glsl", shaderFile(COLOUR_FS + std::string("\0 junk", 6)));
  EXPECT_FATAL(
      new Shader("junk.glsl"),
      "Error compiling shader \\.\\./data/junk\\.glsl \\[FS\\]: \\([0-9]+\\)\n0:4: error: NUL");
  writeData("early.glsl", std::string("\0", 1) + VERTEX + MARKER + "\n" + COLOUR_FS);
  EXPECT_FATAL(
      new Shader("early.glsl"),
      "Error compiling shader \\.\\./data/early\\.glsl \\[VS\\]: \\([0-9]+\\)\n0:1: error: NUL");
}
