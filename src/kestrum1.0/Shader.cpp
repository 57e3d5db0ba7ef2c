// Shader.cpp - building GLSL programs through ARB shader objects, binding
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

namespace KestrumSpace {

Shader::Shader(std::string name) {
  m_pDatafile = new Datafile(name);
  m_maxTextureUnit = 0;
  m_vertexShader = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
  m_fragmentShader = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
  m_program = glCreateProgramObjectARB();
  kestrumState()->addShader(this);
  load();
}

namespace {

// The head of a compile error: file, stage and the log's length.
std::string compileErrorHead(const char* name, unsigned type, int logLength) {
  char head[1200];
  snprintf(head, sizeof head, "\n\tError compiling shader %s [%s]: (%i)\n", name,
           type == GL_VERTEX_SHADER_ARB ? "VS" : "FS", logLength);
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
  const char* text = source.data();
  GLint length = (GLint)source.size();
  glShaderSourceARB(shader, 1, &text, &length);
  glCompileShaderARB(shader);
  GLint compiled = 0, logLength = 0;
  glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
  glGetObjectParameterivARB(shader, GL_OBJECT_INFO_LOG_LENGTH_ARB, &logLength);
  if (compiled) return true;
  std::vector<char> log(std::max(logLength, 1));
  glGetInfoLogARB(shader, (GLsizei)log.size(), nullptr, log.data());
  log.back() = '\0';
  *error = compileErrorHead(name, type, logLength) + log.data();
  return false;
}

// Links `program`; on failure `error` gets the fatal path's message with up
// to 1023 characters of the GL's log.
bool linkProgram(unsigned program, const char* name, std::string* error) {
  static char errmsg[1024];
  glLinkProgramARB(program);
  GLint linked = 0;
  glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
  if (linked) return true;
  glGetInfoLogARB(program, sizeof errmsg, nullptr, errmsg);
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
  GLhandleARB vs = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
  GLhandleARB fs = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
  GLhandleARB program = glCreateProgramObjectARB();
  bool ok = compileStage(vs, GL_VERTEX_SHADER_ARB, path, vertex, error) &&
            compileStage(fs, GL_FRAGMENT_SHADER_ARB, path, fragment, error);
  if (ok) {
    glAttachObjectARB(program, vs);
    glAttachObjectARB(program, fs);
    ok = linkProgram(program, path, error);
  }
  glDeleteObjectARB(program);
  glDeleteObjectARB(vs);
  glDeleteObjectARB(fs);
  return ok;
}

}  // namespace

void Shader::load() {
  const char* path = m_pDatafile->path().c_str();
  std::string vertex, fragment, error;
  if (!splitFile(m_pDatafile, &vertex, &fragment, &error)) kestrumError("%s", error.c_str());
  compile(m_vertexShader, GL_VERTEX_SHADER_ARB, path, vertex);
  compile(m_fragmentShader, GL_FRAGMENT_SHADER_ARB, path, fragment);
  // On a reload both objects are attached already; attaching them again would
  // only raise a GL error. Relinking picks up the recompiled stages.
  GLint attached = 0;
  glGetObjectParameterivARB(m_program, GL_OBJECT_ATTACHED_OBJECTS_ARB, &attached);
  if (attached == 0) {
    glAttachObjectARB(m_program, m_vertexShader);
    glAttachObjectARB(m_program, m_fragmentShader);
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

void Shader::bind() { glUseProgramObjectARB(m_program); }

void Shader::unBind() {
  glUseProgramObjectARB(0);
  for (uint32_t unit = 0; unit <= m_maxTextureUnit; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glDisable(GL_TEXTURE_2D);
  }
}

void Shader::uniform1f(const char* name, float v) {
  glUniform1fARB(glGetUniformLocationARB(m_program, name), v);
}

void Shader::uniform2f(const char* name, glm::vec2 v) {
  glUniform2fARB(glGetUniformLocationARB(m_program, name), v.x, v.y);
}

void Shader::uniform3f(const char* name, glm::vec3 v) {
  glUniform3fARB(glGetUniformLocationARB(m_program, name), v.x, v.y, v.z);
}

void Shader::uniform1i(const char* name, int v) {
  glUniform1iARB(glGetUniformLocationARB(m_program, name), v);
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
