// Kestrum.cpp - the engine singleton: start-up, frame loop, letterbox,
// render-state cache and immediate drawing. See Kestrum.h for the usage.
#include "kestrum1.0/Kestrum.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glut.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sys/time.h>
#include <unistd.h>

#include "always_assert.h"
#include "kestrum1.0/BassSync.h"
#include "platform/resource_dir.h"
#include "platform/swap_interval.h"
#include "kestrum1.0/Datafile.h"
#include "kestrum1.0/Shader.h"

namespace KestrumSpace {

Kestrum* Kestrum::m_pInstance = nullptr;

// The cache starts on values no setter stores from the tables, so that the
// first call of each setter in init always reaches GL.
Kestrum::Kestrum()
    : m_frameCallback(nullptr),
      m_pBassSync(nullptr),
      m_blendMode(BlendMode(~0u)),
      m_depthMode(DepthMode(~0u)),
      m_cullMode(CullMode(~0u)),
      m_width(0),
      m_height(0),
      m_quit(false),
      m_pCurrentFbo(nullptr),
      m_endOfMusic(END_OF_MUSIC_QUIT) {}

Kestrum* Kestrum::getInstance() {
  if (!m_pInstance) m_pInstance = new Kestrum();
  return m_pInstance;
}

// ---- start-up and shutdown ------------------------------------------------

static void enterResourcesDirectory() {
  char dir[1024];
  if (!resdir_get(dir, sizeof dir)) Kestrum::Error("chdir erreur");
  // A failed chdir shows up as the first loader's own "cannot open" error.
  int ignored = chdir(dir);
  (void)ignored;
}

// Full screen at the desktop's size; a screen that cannot be switched to
// its own size ends the program without a word.
static void openGameModeWindow() {
  char mode[64];
  snprintf(mode, sizeof mode, "%ix%i:32", glutGet(GLUT_SCREEN_WIDTH),
           glutGet(GLUT_SCREEN_HEIGHT));
  glutGameModeString(mode);
  if (!glutGameModeGet(GLUT_GAME_MODE_POSSIBLE)) exit(1);
  glutEnterGameMode();
  glutSetCursor(GLUT_CURSOR_NONE);
}

static void initGlut(int argc, char** argv) {
  int glutArgc = argc;
  glutInit(&glutArgc, argv);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE);
}

static void setDefaultRenderState(Kestrum* e) {
  e->setBlendMode(BLEND_OFF);
  e->setDepthMode(DEPTH_READ_WRITE);
  e->setCullMode(CULL_BACK);
}

// Everything after the window is open: vertical sync, callbacks, size, state.
static void finishWindow(Kestrum* e) {
  swapint_set(1);
  glutDisplayFunc(kestrumGlutMainLoopCallback);
  glutReshapeFunc(kestrumGlutResizeCallback);
  glutKeyboardFunc(kestrumGlutKeyboardCallback);
  e->m_width = glutGet(GLUT_WINDOW_WIDTH);
  e->m_height = glutGet(GLUT_WINDOW_HEIGHT);
  setDefaultRenderState(e);
}

void Kestrum::init(int argc, char** argv, void (*frameFunction)(double)) {
  enterResourcesDirectory();
  m_frameCallback = frameFunction;
  initGlut(argc, argv);
  openGameModeWindow();
  finishWindow(this);
}

// ---- other ways to start, for the authoring tools --------------------------

void Kestrum::initWindowed(int argc, char** argv, void (*frameFunction)(double),
                           int width, int height, const char* title) {
  enterResourcesDirectory();
  m_frameCallback = frameFunction;
  initGlut(argc, argv);
  glutInitWindowSize(width, height);
  glutCreateWindow(title);
  finishWindow(this);
}

void Kestrum::initOffscreen(void (*frameFunction)(double), int width, int height) {
  enterResourcesDirectory();
  m_frameCallback = frameFunction;
  m_width = width;
  m_height = height;
  setDefaultRenderState(this);
}

void Kestrum::initBassSync(std::string trackFile, float bpm) {
  m_pBassSync = new BassSync();
  m_pBassSync->init(trackFile, bpm);
}

void Kestrum::startPlaying() {
  m_pBassSync->startPlaying();
  glutMainLoop();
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

// A quit request is honoured before anything is drawn: after Esc no further
// frame appears; when the music ends, the frame that noticed it was shown.
void Kestrum::displayFrame() {
  if (m_quit) close();
  double row = m_endOfMusic == END_OF_MUSIC_HOLD ? m_pBassSync->getHoldingRow()
                                                 : m_pBassSync->getRow();
  frame(row);
  glutSwapBuffers();
  glutPostRedisplay();  // with the swap interval of 1 this paces the loop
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

// ---- reporting -------------------------------------------------------------

void Kestrum::Error(const char* format, ...) {
  char message[8000];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  fputs(message, stdout);
  exit(1);
}

void Kestrum::Log(const char* format, ...) { (void)format; }

long Kestrum::getMs() {
  timeval now;
  gettimeofday(&now, nullptr);
  return now.tv_sec * 1000L + now.tv_usec / 1000;
}

void Kestrum::checkGLErrors(const char* where) { (void)where; }

// 16:9 letterbox, in single precision as the picture was tuned with it:
// 1440x900 gets y = 44, not 45.
void Kestrum::setResolution(int width, int height) {
  const float k = 16.0f / 9.0f;
  m_width = width;
  m_height = height;
  float aspect = (float)width / (float)height;
  float ratio = aspect / k;
  if (aspect > k) {
    float vw = (float)width / ratio;
    glViewport((int)(((float)width - vw) * 0.5f), 0, (int)vw, height);
  } else {
    float vh = (float)height * ratio;
    glViewport(0, (int)((double)height * (1.0 - (double)ratio) * 0.5), width,
               (int)vh);
  }
}

// ---- render-state cache ----------------------------------------------------

void Kestrum::setBlendMode(BlendMode mode) {
  if (mode == m_blendMode) return;
  m_blendMode = mode;
  switch (mode) {
    case BLEND_OFF: glDisable(GL_BLEND); return;
    case BLEND_ADD: glEnable(GL_BLEND); glBlendFunc(GL_ONE, GL_ONE); return;
    case BLEND_INVERT_MULTIPLY:
      glEnable(GL_BLEND); glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR); return;
    case BLEND_ALPHA:
      glEnable(GL_BLEND); glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      return;
    case BLEND_EXCLUSION:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR);
      return;
    case BLEND_MULTIPLY:
      glEnable(GL_BLEND); glBlendFunc(GL_ZERO, GL_SRC_COLOR); return;
    case BLEND_ALPHA_ADD:
      glEnable(GL_BLEND); glBlendFunc(GL_SRC_ALPHA, GL_ONE); return;
  }
}

void Kestrum::setDepthMode(DepthMode mode) {
  if (mode == m_depthMode) return;
  m_depthMode = mode;
  switch (mode) {
    case DEPTH_OFF: glDisable(GL_DEPTH_TEST); return;
    case DEPTH_READ:
      glEnable(GL_DEPTH_TEST); glDepthFunc(GL_LEQUAL); glDepthMask(GL_FALSE);
      return;
    case DEPTH_READ_WRITE:
      glEnable(GL_DEPTH_TEST); glDepthFunc(GL_LEQUAL); glDepthMask(GL_TRUE);
      return;
  }
}

void Kestrum::setCullMode(CullMode mode) {
  if (mode == m_cullMode) return;
  m_cullMode = mode;
  switch (mode) {
    case CULL_OFF: glDisable(GL_CULL_FACE); return;
    case CULL_FRONT: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); return;
    case CULL_BACK: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); return;
  }
}

// ---- immediate drawing -----------------------------------------------------

// Leaves both matrices identity with the projection matrix current.
static void resetMatrices() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
}

void Kestrum::clear(float r, float g, float b) {
  glClearColor(r, g, b, 0.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  resetMatrices();
  setBlendMode(BLEND_OFF);
  setCullMode(CULL_BACK);
  setDepthMode(DEPTH_READ_WRITE);
  glDisable(GL_TEXTURE_2D);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glUseProgramObjectARB(0);
}

void Kestrum::quad2D(BlendMode mode) {
  resetMatrices();
  setDepthMode(DEPTH_OFF);
  setBlendMode(mode);
  setCullMode(CULL_OFF);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f); glVertex2f(-1.0f, -1.0f);
  glTexCoord2f(1.0f, 0.0f); glVertex2f(1.0f, -1.0f);
  glTexCoord2f(1.0f, 1.0f); glVertex2f(1.0f, 1.0f);
  glTexCoord2f(0.0f, 1.0f); glVertex2f(-1.0f, 1.0f);
  glEnd();
}

void Kestrum::drawElements(unsigned primitive, float* vertices, float* normals,
                           float* texCoords, float* colors, unsigned* indices,
                           unsigned count) {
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

// The raster colour is latched by glRasterPos, so the colour is set first:
// the text comes out white whatever colour was current before.
void glutRenderBitmapString(float x, float y, char* text) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glRasterPos2f(x, y);
  for (const char* c = text; *c; ++c)
    glutBitmapCharacter(GLUT_BITMAP_8_BY_13, (int)(signed char)*c);
}

// ---- shader registry (resources) -------------------------------------------
// The registry points at shaders it does not own; they live until exit.

void Kestrum::addShader(Shader* shader) { m_shaders.push_back(shader); }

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
