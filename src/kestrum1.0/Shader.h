// Shader.h - a GLSL program built from one shader file of the data directory.
//
//     Shader* spiral = new Shader("spiral.glsl");  // compiles, links, registers
//     spiral->bind();
//     spiral->uniform1f("time", t);                 // looked up at every call
//     spiral->bindTexture("tex", texture, 1);       // sampler on unit 1
//     ...draw...
//     spiral->unBind();  // program 0, texturing off on every unit ever used
//
// The file holds both stages, split by the marker line ShaderFile.h
// describes. A GL context must be current. A file that cannot be read, lacks
// the marker, or does not compile or link ends the program through
// kestrumError, also when it happens on a reload. Every shader registers
// itself in the engine's m_shaders (KestrumState, KestrumBase.h), so
// Kestrum::reloadShaders can rebuild it when its file changes; uniform values
// must then be set again.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

namespace KestrumSpace {

class Datafile;
class Texture;
class Fbo;

class Shader {
 public:
  explicit Shader(std::string name);

  // (Re)builds both stages and the program from m_pDatafile's content.
  void load();
  // For a player: when the file changed on disk (Datafile::refresh), builds
  // the new text aside first and load()s it only if it compiles and links.
  // Otherwise the running program stays and m_buildError keeps the message
  // load() would have ended the program with, until the file changes again.
  // A missing file is no error either: the program stays and m_buildError
  // says "missing" until the file is back. Returns whether the running
  // program is the file's current text.
  bool reloadIfBuilds();
  // Compiles one stage from NUL-terminated source; name is for messages.
  void compile(unsigned shader, unsigned type, const char* name, const char* source);
  // The same from every byte of `source`, NULs included.
  void compile(unsigned shader, unsigned type, const char* name, const std::string& source);

  void bind();
  void unBind();

  // Act on the program in use; a name the program lacks is ignored.
  void uniform1f(const char* name, float v);
  void uniform2f(const char* name, glm::vec2 v);
  void uniform3f(const char* name, glm::vec3 v);
  void uniform1i(const char* name, int v);

  // Bind a texture, or a render target's colour texture, to a texture unit
  // and point the sampler uniform at that unit. The shader must be bound.
  void bindTexture(const char* name, Texture* texture, unsigned unit);
  void bindFbo(const char* name, Fbo* fbo, unsigned unit);

  Datafile* m_pDatafile;  // owned, kept for reloading
  unsigned m_program;
  unsigned m_vertexShader;
  unsigned m_fragmentShader;
  uint32_t m_maxTextureUnit;  // highest unit ever bound; never lowered
  std::string m_buildError;   // why the file on disk is not running; or ""

 private:
  void useTextureUnit(unsigned unit);
};

}  // namespace KestrumSpace
