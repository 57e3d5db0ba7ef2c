// dudex.cpp - the dancing couple: a groom and a bride as figures of round
// limbs with face images for heads, standing on the cake in the scene
// spinthecake() left on the matrices.
//
// Each call reads one figure's 17 joint angles and its hop, builds its
// skeleton (dude_skeleton.h), places it side by side with or facing the
// other figure ("dance"), and draws nine capsules (tubes with round ends),
// the bride's skirt and a head turned to the camera. The head switches the
// alpha test on and leaves it on, so every later draw of the run drops
// fragments with alpha 0.1 or less.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "kestrum1.0/BassSync.h"
#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/Texture.h"
#include "test3d/dude_skeleton.h"
#include "test3d/test3d.h"

using namespace KestrumSpace;

struct DudeTrack {
  const char* name[2];  // groom's, bride's
  float DudeAngles::*angle;
};

static const DudeTrack DUDE_TRACKS[DUDE_TRACK_COUNT] = {
    {{"groom:hand_right1_y", "bride:hand_right1_y"}, &DudeAngles::handRight1Y},
    {{"groom:hand_right1_z", "bride:hand_right1_z"}, &DudeAngles::handRight1Z},
    {{"groom:hand_right2_x", "bride:hand_right2_x"}, &DudeAngles::handRight2X},
    {{"groom:hand_right2_z", "bride:hand_right2_z"}, &DudeAngles::handRight2Z},
    {{"groom:hand_left1_y", "bride:hand_left1_y"}, &DudeAngles::handLeft1Y},
    {{"groom:hand_left1_z", "bride:hand_left1_z"}, &DudeAngles::handLeft1Z},
    {{"groom:hand_left2_x", "bride:hand_left2_x"}, &DudeAngles::handLeft2X},
    {{"groom:hand_left2_z", "bride:hand_left2_z"}, &DudeAngles::handLeft2Z},
    {{"groom:pelvis_x", "bride:pelvis_x"}, &DudeAngles::pelvisX},
    {{"groom:pelvis_y", "bride:pelvis_y"}, &DudeAngles::pelvisY},
    {{"groom:pelvis_z", "bride:pelvis_z"}, &DudeAngles::pelvisZ},
    {{"groom:leg_right1_x", "bride:leg_right1_x"}, &DudeAngles::legRight1X},
    {{"groom:leg_right1_z", "bride:leg_right1_z"}, &DudeAngles::legRight1Z},
    {{"groom:leg_right2_x", "bride:leg_right2_x"}, &DudeAngles::legRight2X},
    {{"groom:leg_left1_x", "bride:leg_left1_x"}, &DudeAngles::legLeft1X},
    {{"groom:leg_left1_z", "bride:leg_left1_z"}, &DudeAngles::legLeft1Z},
    {{"groom:leg_left2_x", "bride:leg_left2_x"}, &DudeAngles::legLeft2X},
};

const char* dudeTrackName(int who, int index) { return DUDE_TRACKS[index].name[who]; }

const char* dudeHopTrackName(int who) { return who == DUDE_BRIDE ? "bride:hop" : "groom:hop"; }

static DudeAngles readAngles(BassSync* music, int who, double row) {
  DudeAngles angles;
  for (const DudeTrack& track : DUDE_TRACKS)
    angles.*track.angle = music->getValue(track.name[who], row);
  return angles;
}

static void vertex(glm::vec3 p) { glVertex3f(p.x, p.y, p.z); }

// Round ends and joints: a coarse sphere is enough, the figures are drawn
// in one flat colour, so only its outline shows.
constexpr int BALL_SLICES = 12, BALL_STACKS = 6, TUBE_SIDES = 12;

// A capsule's vertices: its open tube (a ring at each end), then a grid of
// (stacks + 1) x (slices + 1) points on each of its two balls.
constexpr int TUBE_VERTICES = 2 * (TUBE_SIDES + 1);
constexpr int BALL_VERTICES = (BALL_STACKS + 1) * (BALL_SLICES + 1);
constexpr int PART_VERTICES = TUBE_VERTICES + 2 * BALL_VERTICES;
constexpr int PART_INDICES = 3 * (2 * TUBE_SIDES + 2 * 2 * BALL_STACKS * BALL_SLICES);
constexpr int BODY_VERTICES = DUDE_PART_COUNT * PART_VERTICES;
constexpr int BODY_INDICES = DUDE_PART_COUNT * PART_INDICES;
static_assert(BODY_VERTICES <= 65536, "16-bit indices (all WebGL 1 draws)");

static glm::vec3 onSphere(int slice, int stack) {
  float around = 6.2831853f * float(slice) / BALL_SLICES;
  float up = 3.1415927f * (float(stack) / BALL_STACKS - 0.5f);
  return glm::vec3(std::cos(up) * std::cos(around), std::sin(up), std::cos(up) * std::sin(around));
}

// The two triangles of each step along a band of two rows of points, as a
// triangle strip over them would give: a[0], b[0], a[1], b[1], ...
static uint16_t* bandTriangles(uint16_t* out, int a, int b, int steps) {
  for (int i = 0; i < steps; ++i) {
    const int quad[6] = {a + i, b + i, a + i + 1, b + i, a + i + 1, b + i + 1};
    out = std::copy(quad, quad + 6, out);
  }
  return out;
}

// The body's triangles, the same every frame: each part's tube between its
// two rings, then each ball's bands from the bottom up.
static std::vector<uint16_t> bodyTriangles() {
  std::vector<uint16_t> indices(BODY_INDICES);
  uint16_t* out = indices.data();
  for (int part = 0; part < DUDE_PART_COUNT; ++part) {
    const int first = part * PART_VERTICES;
    out = bandTriangles(out, first, first + TUBE_SIDES + 1, TUBE_SIDES);
    for (int ball = 0; ball < 2; ++ball) {
      const int grid = first + TUBE_VERTICES + ball * BALL_VERTICES;
      for (int stack = 0; stack < BALL_STACKS; ++stack)
        out = bandTriangles(out, grid + (stack + 1) * (BALL_SLICES + 1),
                            grid + stack * (BALL_SLICES + 1), BALL_SLICES);
    }
  }
  return indices;
}

static glm::vec3* ballPoints(glm::vec3* out, glm::vec3 centre, float radius) {
  for (int stack = 0; stack <= BALL_STACKS; ++stack)
    for (int slice = 0; slice <= BALL_SLICES; ++slice)
      *out++ = centre + radius * onSphere(slice, stack);
  return out;
}

// The tube's ring at `from`, then its ring at `to`; a part too short to
// have a direction gets both rings collapsed onto `from` (no area drawn).
static glm::vec3* tubePoints(glm::vec3* out, glm::vec3 from, glm::vec3 to, float radius) {
  glm::vec3 axis = to - from;
  if (glm::length(axis) < 1e-6f) return std::fill_n(out, TUBE_VERTICES, from);
  axis = glm::normalize(axis);
  glm::vec3 helper = std::fabs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  glm::vec3 u = glm::normalize(glm::cross(axis, helper));
  glm::vec3 v = glm::cross(axis, u);
  for (int side = 0; side <= TUBE_SIDES; ++side) {
    float a = 6.2831853f * float(side) / TUBE_SIDES;
    glm::vec3 out3 = radius * (std::cos(a) * u + std::sin(a) * v);
    out[side] = from + out3;
    out[TUBE_SIDES + 1 + side] = to + out3;
  }
  return out + TUBE_VERTICES;
}

// The body's GL buffers: the triangles, made on the first draw and kept,
// and the points, refilled for each figure.
struct BodyBuffers {
  GLuint points = 0, triangles = 0;
};

static BodyBuffers bodyBuffers() {
  static BodyBuffers buffers;
  if (!buffers.triangles) {
    glGenBuffers(1, &buffers.points);
    glGenBuffers(1, &buffers.triangles);
    std::vector<uint16_t> indices = bodyTriangles();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.triangles);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(uint16_t) * indices.size(), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
  return buffers;
}

// Limbs as geometry, not GL lines: the thickness is in scene units, so it
// shrinks with distance like everything else and needs no wide lines. The
// whole body is one draw from buffers: the browser's GL emulation spends
// its time on each draw and on each vertex handed over one by one.
static void drawBody(const DudeSkeleton& s) {
  DudeCapsule parts[DUDE_PART_COUNT];
  dudeCapsules(s, parts);
  glm::vec3 points[BODY_VERTICES];
  glm::vec3* out = points;
  for (const DudeCapsule& part : parts) {
    out = tubePoints(out, part.from, part.to, part.radius);
    out = ballPoints(out, part.from, part.radius);
    out = ballPoints(out, part.to, part.radius);
  }
  BodyBuffers buffers = bodyBuffers();
  glBindBuffer(GL_ARRAY_BUFFER, buffers.points);
  glBufferData(GL_ARRAY_BUFFER, sizeof points, points, GL_STREAM_DRAW);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(glm::vec3), nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.triangles);
  glDrawElements(GL_TRIANGLES, BODY_INDICES, GL_UNSIGNED_SHORT, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
}

static void drawSkirt(const DudeSkeleton& s) {
  glBegin(GL_TRIANGLES);
  vertex(s.pelvis);
  vertex(s.rightKnee);
  vertex(s.leftKnee);
  glEnd();
}

// Where the eye is in the figure's own frame: the inverse of the modelview
// matrix that places the figure, applied to the eye's origin.
static glm::vec3 eyeInFigure() {
  glm::mat4 modelview;
  glGetFloatv(GL_MODELVIEW_MATRIX, &modelview[0][0]);
  return glm::vec3(glm::inverse(modelview) * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

// The face picture on a square turned about the neck's vertical axis to the
// eye, texture top row at the top; transparent texels are cut away, the
// rest blended.
static void drawHead(Kestrum* e, Texture* face, glm::vec3 neck) {
  glm::vec3 corner[4];
  dudeHeadCorners(neck, dudeHeadYaw(neck, eyeInFigure()), corner);
  face->bind();
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  e->setBlendMode(BLEND_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  const float s[4] = {0.0f, 1.0f, 1.0f, 0.0f}, t[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    glTexCoord2f(s[i], t[i]);
    vertex(corner[i]);
  }
  glEnd();
}

void dudex(double row, int who) {
  Kestrum* e = Kestrum::getInstance();
  BassSync* music = e->m_pBassSync;
  DudeSkeleton bones = dudeBuildSkeleton(readAngles(music, who, row));
  DudeLift lift = dudeLift(bones, music->getValue(dudeHopTrackName(who), row));
  e->setCullMode(CULL_OFF);
  float dance = music->getValue("dance", row);
  DudePlacement place = dudePlace(DudeWho(who), dance, lift);

  glPushMatrix();
  if (place.halfTurn) glScalef(-1.0f, 1.0f, -1.0f);  // keeps face winding
  glTranslatef(place.translation.x, place.translation.y, place.translation.z);

  float shade = who == DUDE_BRIDE ? 1.0f : 0.0f;
  glDisable(GL_TEXTURE_2D);
  glColor4f(shade, shade, shade, 1.0f);
  drawBody(bones);
  if (who == DUDE_BRIDE) drawSkirt(bones);
  drawHead(e, who == DUDE_BRIDE ? dorve : ruvo, bones.neck);

  glPopMatrix();
}
