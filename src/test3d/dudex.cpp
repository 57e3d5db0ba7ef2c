// dudex.cpp - the dancing couple: a groom and a bride as stick figures with
// face images for heads, standing on the cake in the scene spinthecake()
// left on the matrices.
//
// Each call reads one figure's 17 joint angles, builds its skeleton
// (dude_skeleton.h), places it side by side with or facing the other
// figure ("dance"), and draws nine lines, the bride's skirt and a
// two-sided head. The head switches the alpha test on and leaves it on, so
// every later draw of the run drops fragments with alpha 0.1 or less.
#include <GL/gl.h>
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

static DudeAngles readAngles(BassSync* music, int who, double row) {
  DudeAngles angles;
  for (const DudeTrack& track : DUDE_TRACKS)
    angles.*track.angle = music->getValue(track.name[who], row);
  return angles;
}

static void vertex(glm::vec3 p) { glVertex3f(p.x, p.y, p.z); }

static void segment(glm::vec3 from, glm::vec3 to) {
  vertex(from);
  vertex(to);
}

static void drawLines(const DudeSkeleton& s) {
  glBegin(GL_LINES);
  segment(s.pelvis, s.neck);
  segment(s.neck, s.rightElbow);
  segment(s.rightElbow, s.rightHand);
  segment(s.neck, s.leftElbow);
  segment(s.leftElbow, s.leftHand);
  segment(s.pelvis, s.rightKnee);
  segment(s.rightKnee, s.rightFoot);
  segment(s.pelvis, s.leftKnee);
  segment(s.leftKnee, s.leftFoot);
  glEnd();
}

static void drawSkirt(const DudeSkeleton& s) {
  glBegin(GL_TRIANGLES);
  vertex(s.pelvis);
  vertex(s.rightKnee);
  vertex(s.leftKnee);
  glEnd();
}

// A 2x2 square standing upright on the neck, counter-clockwise seen from +z
// (its front), texture top row at the top.
static void drawHeadQuad(glm::vec3 neck) {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(neck.x - 1.0f, neck.y, neck.z);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(neck.x + 1.0f, neck.y, neck.z);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(neck.x + 1.0f, neck.y + 2.0f, neck.z);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(neck.x - 1.0f, neck.y + 2.0f, neck.z);
  glEnd();
}

// From behind a black silhouette of the face's opaque part, from the front
// the face itself; transparent texels are cut away, the rest blended.
static void drawHead(Kestrum* e, Texture* face, glm::vec3 neck) {
  face->bind();
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  e->setBlendMode(BLEND_ALPHA);
  e->setCullMode(CULL_FRONT);
  glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  drawHeadQuad(neck);
  e->setCullMode(CULL_BACK);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  drawHeadQuad(neck);
}

void dudex(double row, int who, float lineWidth) {
  Kestrum* e = Kestrum::getInstance();
  BassSync* music = e->m_pBassSync;
  DudeSkeleton bones = dudeBuildSkeleton(readAngles(music, who, row));
  DudeLift lift = dudeLift(bones);
  e->setCullMode(CULL_OFF);
  float dance = music->getValue("dance", row);
  DudePlacement place = dudePlace(DudeWho(who), dance, lift);

  glPushMatrix();
  if (place.halfTurn) glScalef(-1.0f, 1.0f, -1.0f);  // keeps face winding
  glTranslatef(place.translation.x, place.translation.y, place.translation.z);

  float shade = who == DUDE_BRIDE ? 1.0f : 0.0f;
  glDisable(GL_TEXTURE_2D);
  glColor4f(shade, shade, shade, 1.0f);
  glLineWidth(lineWidth);
  drawLines(bones);
  if (who == DUDE_BRIDE) drawSkirt(bones);
  drawHead(e, who == DUDE_BRIDE ? dorve : ruvo, bones.neck);

  glPopMatrix();
}
