// dude_skeleton.cpp - joint points, lift and placement of a stick figure.
// See dude_skeleton.h.
#include "test3d/dude_skeleton.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

static const glm::vec3 X_AXIS(1.0f, 0.0f, 0.0f);
static const glm::vec3 Y_AXIS(0.0f, 1.0f, 0.0f);
static const glm::vec3 Z_AXIS(0.0f, 0.0f, 1.0f);

// Post-multiplies, like glm::rotate: the frame turns about its own axis.
static glm::mat4 turn(const glm::mat4& frame, float degrees, const glm::vec3& axis) {
  return glm::rotate(frame, glm::radians(degrees), axis);
}

static glm::vec3 segmentEnd(glm::vec3 from, const glm::mat4& frame, glm::vec3 rest) {
  return from + glm::vec3(frame * glm::vec4(rest, 0.0f));
}

DudeSkeleton dudeBuildSkeleton(const DudeAngles& a) {
  const glm::vec3 torso(0.0f, 1.5f, 0.0f);
  const glm::vec3 rightArm(1.0f, 0.0f, 0.0f);
  const glm::vec3 leftArm(-1.0f, 0.0f, 0.0f);
  const glm::vec3 leg(0.0f, -1.25f, 0.0f);
  const glm::mat4 identity(1.0f);

  // The hips follow the torso's x and z turns mirrored, and ignore its y.
  glm::mat4 t = turn(turn(turn(identity, a.pelvisX, X_AXIS), a.pelvisY, Y_AXIS), a.pelvisZ, Z_AXIS);
  glm::mat4 h = turn(turn(identity, -a.pelvisX, X_AXIS), -a.pelvisZ, Z_AXIS);

  // The left arm's shoulder and elbow-z angles are negated so that equal
  // values move both arms as mirror images.
  glm::mat4 a1 = turn(turn(t, a.handRight1Y, Y_AXIS), a.handRight1Z, Z_AXIS);
  glm::mat4 a2 = turn(turn(a1, a.handRight2X, X_AXIS), a.handRight2Z, Z_AXIS);
  glm::mat4 b1 = turn(turn(t, -a.handLeft1Y, Y_AXIS), -a.handLeft1Z, Z_AXIS);
  glm::mat4 b2 = turn(turn(b1, a.handLeft2X, X_AXIS), -a.handLeft2Z, Z_AXIS);
  glm::mat4 c1 = turn(turn(h, a.legRight1X, X_AXIS), a.legRight1Z, Z_AXIS);
  glm::mat4 c2 = turn(c1, a.legRight2X, X_AXIS);
  glm::mat4 d1 = turn(turn(h, a.legLeft1X, X_AXIS), a.legLeft1Z, Z_AXIS);
  glm::mat4 d2 = turn(d1, a.legLeft2X, X_AXIS);

  DudeSkeleton s;
  s.pelvis = glm::vec3(0.0f);
  s.neck = segmentEnd(s.pelvis, t, torso);
  s.rightElbow = segmentEnd(s.neck, a1, rightArm);
  s.rightHand = segmentEnd(s.rightElbow, a2, rightArm);
  s.leftElbow = segmentEnd(s.neck, b1, leftArm);
  s.leftHand = segmentEnd(s.leftElbow, b2, leftArm);
  s.rightKnee = segmentEnd(s.pelvis, c1, leg);
  s.rightFoot = segmentEnd(s.rightKnee, c2, leg);
  s.leftKnee = segmentEnd(s.pelvis, d1, leg);
  s.leftFoot = segmentEnd(s.leftKnee, d2, leg);
  return s;
}

// Only the feet count: a hand or knee below them may sink under the floor.
DudeLift dudeLift(const DudeSkeleton& s) {
  DudeLift lift;
  lift.h = DUDE_FLOOR_HEIGHT - std::min(s.rightFoot.y, s.leftFoot.y);
  lift.m = (s.rightFoot.x + s.leftFoot.x) * 0.5f;
  lift.mz = (s.rightFoot.z + s.leftFoot.z) * 0.5f;
  return lift;
}

DudePlacement dudePlace(DudeWho who, float dance, DudeLift lift) {
  bool sideBySide = std::floor(dance) == 0.0f;
  if (sideBySide) {
    float x = lift.m + 1.0f;
    return {false, glm::vec3(who == DUDE_BRIDE ? x : -x, lift.h, -lift.mz)};
  }
  // Facing: both stand 1.5 from the centre; the bride is turned round.
  return {who == DUDE_BRIDE, glm::vec3(0.0f, lift.h, -1.5f)};
}

glm::vec3 dudeToScene(const DudePlacement& place, glm::vec3 v) {
  glm::vec3 p = v + place.translation;
  if (place.halfTurn) p = glm::vec3(-p.x, p.y, -p.z);
  return p;
}
