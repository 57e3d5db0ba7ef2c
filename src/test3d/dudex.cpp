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

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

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
// in one flat colour, so only its outline shows. Bands are triangle strips
// (quad strips are not in WebGL's GL emulation).
constexpr int BALL_SLICES = 12, BALL_STACKS = 6, TUBE_SIDES = 12;

static glm::vec3 onSphere(int slice, int stack) {
  float around = 6.2831853f * float(slice) / BALL_SLICES;
  float up = 3.1415927f * (float(stack) / BALL_STACKS - 0.5f);
  return glm::vec3(std::cos(up) * std::cos(around), std::sin(up), std::cos(up) * std::sin(around));
}

static void drawBall(glm::vec3 centre, float radius) {
  for (int stack = 0; stack < BALL_STACKS; ++stack) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int slice = 0; slice <= BALL_SLICES; ++slice) {
      vertex(centre + radius * onSphere(slice, stack + 1));
      vertex(centre + radius * onSphere(slice, stack));
    }
    glEnd();
  }
}

// The open tube between the capsule's two balls.
static void drawTube(glm::vec3 from, glm::vec3 to, float radius) {
  glm::vec3 axis = to - from;
  if (glm::length(axis) < 1e-6f) return;
  axis = glm::normalize(axis);
  glm::vec3 helper = std::fabs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  glm::vec3 u = glm::normalize(glm::cross(axis, helper));
  glm::vec3 v = glm::cross(axis, u);
  glBegin(GL_TRIANGLE_STRIP);
  for (int side = 0; side <= TUBE_SIDES; ++side) {
    float a = 6.2831853f * float(side) / TUBE_SIDES;
    glm::vec3 out = radius * (std::cos(a) * u + std::sin(a) * v);
    vertex(from + out);
    vertex(to + out);
  }
  glEnd();
}

// Limbs as geometry, not GL lines: the thickness is in scene units, so it
// shrinks with distance like everything else and needs no wide lines.
static void drawBody(const DudeSkeleton& s) {
  DudeCapsule parts[DUDE_PART_COUNT];
  dudeCapsules(s, parts);
  for (const DudeCapsule& part : parts) {
    drawTube(part.from, part.to, part.radius);
    drawBall(part.from, part.radius);
    drawBall(part.to, part.radius);
  }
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
