// Kestrum.cpp - the engine singleton: start-up, frame loop, immediate drawing
// and shader reloading. See Kestrum.h for the usage.
#include "kestrum1.0/Kestrum.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdlib>
#include <unistd.h>

#include "always_assert.h"
#include "kestrum1.0/BassSync.h"
#include "platform/glut_window.h"
#include "platform/resource_dir.h"
#include "platform/swap_interval.h"
#include "kestrum1.0/Datafile.h"
#include "kestrum1.0/Shader.h"

namespace KestrumSpace {

Kestrum* Kestrum::m_pInstance = nullptr;

// The render-state cache, window size, render target and shader registry
// start as KestrumState makes them.
Kestrum::Kestrum()
    : m_frameCallback(nullptr),
      m_pBassSync(nullptr),
      m_quit(false),
      m_endOfMusic(END_OF_MUSIC_QUIT) {}

Kestrum* Kestrum::getInstance() {
  if (!m_pInstance) m_pInstance = new Kestrum();
  return m_pInstance;
}

KestrumState* kestrumState() { return Kestrum::getInstance(); }

// ---- start-up and shutdown ------------------------------------------------

static void enterResourcesDirectory() {
  char dir[1024];
  if (!resdir_get(dir, sizeof dir)) kestrumError("chdir erreur");
  // A failed chdir shows up as the first loader's own "cannot open" error.
  int ignored = chdir(dir);
  (void)ignored;
}

static void setDefaultRenderState(Kestrum* e) {
  e->setBlendMode(BLEND_OFF);
  e->setDepthMode(DEPTH_READ_WRITE);
  e->setCullMode(CULL_BACK);
}

// Everything after the window is open: vertical sync, callbacks, size, state.
static void finishWindow(Kestrum* e) {
  swapint_set(1);
  glutwin_set_callbacks(kestrumGlutMainLoopCallback, kestrumGlutResizeCallback,
                        kestrumGlutKeyboardCallback);
  glutwin_size(&e->m_width, &e->m_height);
  setDefaultRenderState(e);
}

void Kestrum::init(int argc, char** argv, void (*frameFunction)(double)) {
  enterResourcesDirectory();
  m_frameCallback = frameFunction;
  glutwin_init(argc, argv);
  glutwin_open_full_screen();
  finishWindow(this);
}

// ---- other ways to start, for the authoring tools --------------------------

void Kestrum::initWindowed(int argc, char** argv, void (*frameFunction)(double), int width,
                           int height, const char* title) {
  enterResourcesDirectory();
  m_frameCallback = frameFunction;
  glutwin_init(argc, argv);
  glutwin_open(width, height, title);
  finishWindow(this);
}

void Kestrum::initOffscreen(void (*frameFunction)(double), int width, int height) {
  enterResourcesDirectory();
  m_frameCallback = frameFunction;
  m_width = width;
  m_height = height;
  setDefaultRenderState(this);
}

void Kestrum::initBassSync(std::string trackFile, Tempo tempo, bool silent) {
  m_pBassSync = new BassSync();
  m_pBassSync->init(trackFile, tempo, silent);
}

void Kestrum::startPlaying() {
  m_pBassSync->startPlaying();
  glutwin_run();
}

void Kestrum::close() {
  m_pBassSync->close();
  delete m_pBassSync;
  exit(0);
}

// ---- frame loop ------------------------------------------------------------

void Kestrum::frame(double row) {
  m_frameCallback(row);
  glFlush();
}

// The music's row for this frame. When the music driver reports the end, the
// show still draws and shows this frame and quits at the next one; a player
// holds the last row instead.
double Kestrum::musicRow() {
  if (m_endOfMusic == END_OF_MUSIC_HOLD) return m_pBassSync->getHoldingRow();
  double row = m_pBassSync->getRow();
  if (m_pBassSync->isAtEnd()) m_quit = true;
  return row;
}

// A quit request is honoured before anything is drawn: after Esc no further
// frame appears; when the music ends, the frame that noticed it was shown.
void Kestrum::displayFrame() {
  if (m_quit) close();
  frame(musicRow());
  glutwin_show_frame();  // with the swap interval of 1 this paces the loop
  m_pBassSync->update();
}

void kestrumGlutMainLoopCallback() { Kestrum::getInstance()->displayFrame(); }

void kestrumGlutResizeCallback(int width, int height) {
  Kestrum::getInstance()->setResolution(width, height);
}

void kestrumGlutKeyboardCallback(unsigned char key, int x, int y) {
  (void)x;
  (void)y;
  if (key == 27) Kestrum::getInstance()->m_quit = true;
}

// ---- immediate drawing -----------------------------------------------------

void Kestrum::clear(float r, float g, float b) {
  glClearColor(r, g, b, 0.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  resetMatrices(GL_PROJECTION);
  setBlendMode(BLEND_OFF);
  setCullMode(CULL_BACK);
  setDepthMode(DEPTH_READ_WRITE);
  glDisable(GL_TEXTURE_2D);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glUseProgram(0);
}

void Kestrum::quad2D(BlendMode mode) {
  resetMatrices(GL_PROJECTION);
  setDepthMode(DEPTH_OFF);
  setBlendMode(mode);
  setCullMode(CULL_OFF);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(-1.0f, -1.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(1.0f, -1.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(1.0f, 1.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(-1.0f, 1.0f);
  glEnd();
}

void Kestrum::drawElements(unsigned primitive, float* vertices, float* normals, float* texCoords,
                           float* colors, unsigned* indices, unsigned count) {
  ALWAYS_ASSERT(vertices != NULL);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertices);
  if (normals) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, normals);
  }
  if (texCoords) {
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, GL_FLOAT, 0, texCoords);
  }
  if (colors) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, colors);
  }
  if (indices)
    glDrawElements(primitive, count, GL_UNSIGNED_INT, indices);
  else
    glDrawArrays(primitive, 0, count);
  glDisableClientState(GL_VERTEX_ARRAY);
  if (normals) glDisableClientState(GL_NORMAL_ARRAY);
  if (texCoords) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (colors) glDisableClientState(GL_COLOR_ARRAY);
}

// The raster colour is latched by the raster position, so the colour is set first:
// the text comes out white whatever colour was current before.
void glutRenderBitmapString(float x, float y, char* text) {
  resetMatrices(GL_MODELVIEW);
  glDisable(GL_TEXTURE_2D);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glutwin_draw_text(x, y, text);
}

// ---- shader registry (resources) -------------------------------------------

// Rebuilds, in registration order, every shader whose file changed on disk.
void Kestrum::reloadShaders() {
  for (Shader* shader : m_shaders)
    if (shader->m_pDatafile->reloadIfChanged()) shader->load();
}

std::string Kestrum::reloadShadersKeepingBroken() {
  std::string errors;
  for (Shader* shader : m_shaders)
    if (!shader->reloadIfBuilds()) errors += shader->m_buildError;
  return errors;
}

// ---- end of shader registry ------------------------------------------------

}  // namespace KestrumSpace
