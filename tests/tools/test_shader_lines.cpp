// test_shader_lines.cpp - the preview's shader messages in file lines: GL
// counts each stage's lines from 1, the file has the vertex stage first and
// the fragment stage from its marker line on.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shader_lines.h"

namespace {

// Lines 1-3 vertex stage, marker on line 4, fragment stage after it.
const std::map<std::string, std::string> kFiles = {
    {"../data/a.glsl",
     "void main() {\n  gl_Position = gl_Vertex;\n}\n//____FRAGMENT_SHADER____\n"
     "void main() {\n  gl_FragColor = oops;\n}\n"}};

std::string readFake(const std::string& path) {
  auto found = kFiles.find(path);
  return found == kFiles.end() ? "" : found->second;
}

TEST(ShaderLines, StageLinesBecomeFileLines) {
  struct Case {
    const char* what;
    std::string message, shown;
  };
  const Case cases[] = {
      {"fragment stage, Mesa's form",
       "\n\tError compiling shader ../data/a.glsl [FS]: (40)\n0:3(18): error: `oops' undeclared\n",
       "\n\tError compiling shader ../data/a.glsl [FS]: (40)\n"
       "../data/a.glsl:6(18): error: `oops' undeclared\n"},
      {"vertex stage: the file's own lines",
       "\tError compiling shader ../data/a.glsl [VS]: (9)\n0:2(3): error: x\n",
       "\tError compiling shader ../data/a.glsl [VS]: (9)\n../data/a.glsl:2(3): error: x\n"},
      {"the other common form",
       "\tError compiling shader ../data/a.glsl [FS]: (9)\n0(2) : error C1008: x\n",
       "\tError compiling shader ../data/a.glsl [FS]: (9)\n../data/a.glsl:5 : error C1008: x\n"},
      {"text that names no line, and link errors, stay",
       "\tError linking shader ../data/a.glsl\n0:2(3): error: x\nplain words\n",
       "\tError linking shader ../data/a.glsl\n0:2(3): error: x\nplain words\n"},
      {"a file gone since: its stage counts from line 1",
       "\tError compiling shader ../data/gone.glsl [FS]: (9)\n0:2(3): e\n",
       "\tError compiling shader ../data/gone.glsl [FS]: (9)\n../data/gone.glsl:2(3): e\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.shown, shader_lines_in_file(c.message, readFake)) << c.what;
}

}  // namespace
