// test3d.cpp - the show's resources, set-up and per-frame timeline: clear,
// the three effects, then the title or end screen, the strobe and the
// fade-out. See test3d.h.
#include "test3d/test3d.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "kestrum1.0/BassSync.h"
#include "kestrum1.0/Camera.h"
#include "kestrum1.0/Datafile.h"
#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/Mesh.h"
#include "kestrum1.0/Model.h"
#include "kestrum1.0/Shader.h"
#include "kestrum1.0/Texture.h"
#include "kestrum1.0/TextureImage.h"
#include "platform/resource_dir.h"
#include "test3d/dude_skeleton.h"
#include "test3d/show_tempo.h"

using namespace KestrumSpace;

Texture* cakeenvi;
Texture* ruvo;
Texture* dorve;
Texture* vornay;
Texture* endscreen;
Texture* fadeout;
Shader* envi;
Shader* spiral;
Model* cake;

static void readTrackOnce(const char* name) {
  Kestrum::getInstance()->m_pBassSync->getValue(name, 0.0);
}

// Every track the frame reads, in a fixed order; the camera reads its own.
static void readEveryTrackOnce() {
  for (int i = 0; i < DUDE_TRACK_COUNT; ++i) readTrackOnce(dudeTrackName(DUDE_GROOM, i));
  readTrackOnce(dudeHopTrackName(DUDE_GROOM));
  readTrackOnce("3dscale");
  for (const char* name : SPIRAL_TRACKS) readTrackOnce(name);
  readTrackOnce("strobo");
  for (int i = 0; i < DUDE_TRACK_COUNT; ++i) readTrackOnce(dudeTrackName(DUDE_BRIDE, i));
  readTrackOnce(dudeHopTrackName(DUDE_BRIDE));
  readTrackOnce("leiska:num");
  readTrackOnce("leiska:ypos");
  readTrackOnce("fadeout");
  readTrackOnce("fadeout:y");
  readTrackOnce("dance");
  readTrackOnce("confetti:amount");
  readTrackOnce("confetti:fall");
}

Tempo showTempo() {
  Tempo tempo = showDefaultTempo();
  std::string path = dataPath(SHOW_TEMPO_FILE);
  std::string fault = showTempoRead(path, &tempo);
  if (!fault.empty()) kestrumError("Bad tempo file %s: %s\n", path.c_str(), fault.c_str());
  return tempo;
}

void prefetchImages() {
  char dir[1024];
  if (!resdir_get(dir, sizeof dir)) return;  // init() will say what is wrong
  std::vector<std::string> paths;
  for (const char* name :
       {"cakeenvi.png", "ruvo.png", "dorve.png", "vornay.png", "endscreen.png", "fadeout.png"})
    paths.push_back(std::string(dir) + "/../data/" + name);
  textureImagePrefetch(paths);
}

// A cake file without a single triangle (empty, or not a model at all)
// would load as a cake that is not there: refused by name instead.
static void requireTriangles(const Model* model) {
  for (const Mesh* mesh : model->m_meshes)
    if (mesh->m_triangleCount > 0) return;
  Kestrum::Error("No triangles in model: %s\n", model->m_pDatafile->path().c_str());
}

void init() {
  cakeenvi = new Texture("cakeenvi.png");
  ruvo = new Texture("ruvo.png");
  dorve = new Texture("dorve.png");
  vornay = new Texture("vornay.png");
  endscreen = new Texture("endscreen.png");
  fadeout = new Texture("fadeout.png");
  envi = new Shader("envi.glsl");
  spiral = new Shader("spiral.glsl");
  cake = new Model("wcake.obj");
  requireTriangles(cake);
  Camera().getSyncValues(0.0);
  readEveryTrackOnce();
}

// "leiska:num" picks the picture by its whole part: 1 the title, 2 the end
// screen. Compared as floats, so that NaN or huge values just show nothing.
static Texture* fullScreenPicture(float num) {
  float k = std::floor(num);
  if (k == 2.0f) return endscreen;
  if (k == 1.0f) return vornay;
  return nullptr;
}

void drawScreens(double row) {
  BassSync* music = Kestrum::getInstance()->m_pBassSync;
  float num = music->getValue("leiska:num", row);
  float ypos = music->getValue("leiska:ypos", row);
  if (Texture* picture = fullScreenPicture(num))
    picture->overlay(BLEND_ALPHA, 1.0f, glm::vec2(0.0f, ypos), glm::vec2(1.0f, 1.0f));
}

// The flash adds its grey over the whole viewport. Adding black changes no
// pixel, so the viewport-filling pass (costly on a software renderer) is
// left out then; the state it would leave is set all the same.
void drawStrobe(double row) {
  Kestrum* e = Kestrum::getInstance();
  float strobe = e->m_pBassSync->getValue("strobo", row);
  glColor3f(strobe, strobe, strobe);
  glDisable(GL_TEXTURE_2D);
  if (strobe > 0.0f) {
    e->quad2D(BLEND_ADD);
    return;
  }
  resetMatrices(GL_PROJECTION);
  e->setDepthMode(DEPTH_OFF);
  e->setBlendMode(BLEND_ADD);
  e->setCullMode(CULL_OFF);
}

// Black over the viewport outside the square of half-size `half` about
// `centre` (all of it when half is 0); the quads meet on shared edges.
static void blackOutside(glm::vec2 centre, float half) {
  const float far = 4.0f;  // past every edge of the viewport
  float left = centre.x - half, right = centre.x + half;
  float bottom = centre.y - half, top = centre.y + half;
  glDisable(GL_TEXTURE_2D);
  glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  Kestrum::getInstance()->setBlendMode(BLEND_OFF);
  const float quads[4][4] = {{-far, -far, left, far},
                             {right, -far, far, far},
                             {left, -far, right, bottom},
                             {left, top, right, far}};
  glBegin(GL_QUADS);
  for (const auto& q : quads) {
    glVertex2f(q[0], q[1]);
    glVertex2f(q[2], q[1]);
    glVertex2f(q[2], q[3]);
    glVertex2f(q[0], q[3]);
  }
  glEnd();
}

void drawFadeout(double row) {
  BassSync* music = Kestrum::getInstance()->m_pBassSync;
  float closed = music->getValue("fadeout", row);
  if (!(closed > 0.0f)) return;  // open, or not a number
  float half = FADE_OPEN_HALF_SIZE * (1.0f - std::min(closed, 1.0f));
  glm::vec2 centre(0.0f, music->getValue("fadeout:y", row));
  fadeout->overlay(BLEND_MULTIPLY, 1.0f, centre, glm::vec2(half, half));
  blackOutside(centre, half);
}

void mainloop(double row) {
  Kestrum* e = Kestrum::getInstance();
  e->clear(0.0f, 0.0f, 0.0f);
  spiralfx(row);
  e->checkGLErrors("spiralfx");
  confettifx(row);
  e->checkGLErrors("confettifx");
  spinthecake(row);
  e->checkGLErrors("spinthecake");
  dudex(row, DUDE_GROOM);
  dudex(row, DUDE_BRIDE);
  drawScreens(row);
  drawStrobe(row);
  drawFadeout(row);
}
