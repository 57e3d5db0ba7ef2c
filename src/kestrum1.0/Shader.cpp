// Shader.cpp - building GLSL programs through GL 2.0 shader objects, binding
// them, setting uniforms and samplers. See Shader.h for use.
#include "kestrum1.0/Shader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "kestrum1.0/Datafile.h"
#include "kestrum1.0/Fbo.h"
#include "kestrum1.0/KestrumBase.h"
#include "kestrum1.0/ShaderFile.h"
#include "kestrum1.0/Texture.h"
#include "platform/gl_dialect.h"

namespace KestrumSpace {

Shader::Shader(std::string name) {
  m_pDatafile = new Datafile(name);
  m_maxTextureUnit = 0;
  m_vertexShader = glCreateShader(GL_VERTEX_SHADER);
  m_fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
  m_program = glCreateProgram();
  kestrumState()->addShader(this);
  load();
}

namespace {

// The head of a compile error: file, stage and the log's length.
std::string compileErrorHead(const char* name, unsigned type, int logLength) {
  char head[1200];
  snprintf(head, sizeof head, "\n\tError compiling shader %s [%s]: (%i)\n", name,
           type == GL_VERTEX_SHADER ? "VS" : "FS", logLength);
  return head;
}

// GL reads a source only as far as its first NUL byte (Mesa does so even
// when given the length), which would build a silently shortened stage: a
// NUL is refused as a compile error, naming its line within the stage.
bool holdsNoNul(unsigned type, const char* name, const std::string& source, std::string* error) {
  size_t nul = source.find('\0');
  if (nul == std::string::npos) return true;
  int line = 1 + (int)std::count(source.begin(), source.begin() + nul, '\n');
  std::string log = "0:" + std::to_string(line) + ": error: NUL byte in the source\n";
  *error = compileErrorHead(name, type, (int)log.size() + 1) + log;
  return false;
}

// Compiles one stage from exactly the bytes of `source`; on failure `error`
// gets the message the fatal path prints, with the GL's log.
bool compileStage(unsigned shader, unsigned type, const char* name, const std::string& source,
                  std::string* error) {
  if (!holdsNoNul(type, name, source, error)) return false;
  const std::string dialect = gldialect_shader_source(source, type == GL_FRAGMENT_SHADER);
  const char* text = dialect.data();
  GLint length = (GLint)dialect.size();
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint compiled = 0, logLength = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
  if (compiled) return true;
  std::vector<char> log(std::max(logLength, 1));
  glGetShaderInfoLog(shader, (GLsizei)log.size(), nullptr, log.data());
  log.back() = '\0';
  *error = compileErrorHead(name, type, logLength) + log.data();
  return false;
}

// Links `program`; on failure `error` gets the fatal path's message with up
// to 1023 characters of the GL's log.
bool linkProgram(unsigned program, const char* name, std::string* error) {
  static char errmsg[1024];
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked) return true;
  glGetProgramInfoLog(program, sizeof errmsg, nullptr, errmsg);
  *error = std::string("\tError linking shader ") + name + "\n" + errmsg;
  return false;
}

bool splitFile(const Datafile* file, std::string* vertex, std::string* fragment,
               std::string* error) {
  if (shaderFileSplit(file->m_data, file->m_size, vertex, fragment)) return true;
  *error = "\tShader file " + file->path() + " lacks the marker line " + SHADER_FILE_MARKER + "\n";
  return false;
}

// Builds the file's text into throw-away GL objects, leaving the running
// program alone.
bool buildsCleanly(const Datafile* file, std::string* error) {
  const char* path = file->path().c_str();
  std::string vertex, fragment;
  if (!splitFile(file, &vertex, &fragment, error)) return false;
  GLuint vs = glCreateShader(GL_VERTEX_SHADER);
  GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
  GLuint program = glCreateProgram();
  bool ok = compileStage(vs, GL_VERTEX_SHADER, path, vertex, error) &&
            compileStage(fs, GL_FRAGMENT_SHADER, path, fragment, error);
  if (ok) {
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    ok = linkProgram(program, path, error);
  }
  glDeleteProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  return ok;
}

}  // namespace

void Shader::load() {
  const char* path = m_pDatafile->path().c_str();
  std::string vertex, fragment, error;
  if (!splitFile(m_pDatafile, &vertex, &fragment, &error)) kestrumError("%s", error.c_str());
  compile(m_vertexShader, GL_VERTEX_SHADER, path, vertex);
  compile(m_fragmentShader, GL_FRAGMENT_SHADER, path, fragment);
  // On a reload both objects are attached already; attaching them again would
  // only raise a GL error. Relinking picks up the recompiled stages.
  GLint attached = 0;
  glGetProgramiv(m_program, GL_ATTACHED_SHADERS, &attached);
  if (attached == 0) {
    glAttachShader(m_program, m_vertexShader);
    glAttachShader(m_program, m_fragmentShader);
  }
  if (!linkProgram(m_program, path, &error)) kestrumError("%s", error.c_str());
}

void Shader::compile(unsigned shader, unsigned type, const char* name, const char* source) {
  compile(shader, type, name, std::string(source));
}

void Shader::compile(unsigned shader, unsigned type, const char* name, const std::string& source) {
  kestrumLog("\tCompiling %s: ", name);
  std::string error;
  if (!compileStage(shader, type, name, source, &error)) kestrumError("%s", error.c_str());
  kestrumLog("ok\n");
}

bool Shader::reloadIfBuilds() {
  switch (m_pDatafile->refresh()) {
    case Datafile::REFRESH_SAME:
      return m_buildError.empty();
    case Datafile::REFRESH_MISSING:
      m_buildError = "\tShader file " + m_pDatafile->path() + " is missing\n";
      return false;
    case Datafile::REFRESH_RELOADED:
      break;
  }
  m_buildError.clear();
  if (!buildsCleanly(m_pDatafile, &m_buildError)) return false;
  load();
  return true;
}

void Shader::bind() { glUseProgram(m_program); }

void Shader::unBind() {
  glUseProgram(0);
  for (uint32_t unit = 0; unit <= m_maxTextureUnit; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glDisable(GL_TEXTURE_2D);
  }
}

void Shader::uniform1f(const char* name, float v) {
  glUniform1f(glGetUniformLocation(m_program, name), v);
}

void Shader::uniform2f(const char* name, glm::vec2 v) {
  glUniform2f(glGetUniformLocation(m_program, name), v.x, v.y);
}

void Shader::uniform3f(const char* name, glm::vec3 v) {
  glUniform3f(glGetUniformLocation(m_program, name), v.x, v.y, v.z);
}

void Shader::uniform1i(const char* name, int v) {
  glUniform1i(glGetUniformLocation(m_program, name), v);
}

void Shader::bindTexture(const char* name, Texture* texture, unsigned unit) {
  useTextureUnit(unit);
  texture->bind();
  uniform1i(name, (int)unit);
}

void Shader::bindFbo(const char* name, Fbo* fbo, unsigned unit) {
  useTextureUnit(unit);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, fbo->m_colorTexture);
  uniform1i(name, (int)unit);
}

// Remembers the highest unit so that unBind switches texturing off on all.
void Shader::useTextureUnit(unsigned unit) {
  m_maxTextureUnit = std::max(m_maxTextureUnit, (uint32_t)unit);
  glActiveTexture(GL_TEXTURE0 + unit);
}

}  // namespace KestrumSpace
