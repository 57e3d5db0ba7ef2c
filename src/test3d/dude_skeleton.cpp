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

void dudeCapsules(const DudeSkeleton& s, DudeCapsule out[DUDE_PART_COUNT]) {
  out[DUDE_TORSO] = {s.pelvis, s.neck, DUDE_TORSO_RADIUS};
  out[DUDE_RIGHT_UPPER_ARM] = {s.neck, s.rightElbow, DUDE_LIMB_RADIUS};
  out[DUDE_RIGHT_FOREARM] = {s.rightElbow, s.rightHand, DUDE_LIMB_RADIUS};
  out[DUDE_LEFT_UPPER_ARM] = {s.neck, s.leftElbow, DUDE_LIMB_RADIUS};
  out[DUDE_LEFT_FOREARM] = {s.leftElbow, s.leftHand, DUDE_LIMB_RADIUS};
  out[DUDE_RIGHT_THIGH] = {s.pelvis, s.rightKnee, DUDE_LIMB_RADIUS};
  out[DUDE_RIGHT_SHIN] = {s.rightKnee, s.rightFoot, DUDE_LIMB_RADIUS};
  out[DUDE_LEFT_THIGH] = {s.pelvis, s.leftKnee, DUDE_LIMB_RADIUS};
  out[DUDE_LEFT_SHIN] = {s.leftKnee, s.leftFoot, DUDE_LIMB_RADIUS};
}

// Only the feet count: a hand or knee below them may sink under the floor.
// The figure stands on its lower foot: each foot's share of the placement
// falls off with its height above the lower one, so a kicked foot does not
// drag the body sideways, while two feet on the floor share it equally.
DudeLift dudeLift(const DudeSkeleton& s, float hop) {
  float lower = std::min(s.rightFoot.y, s.leftFoot.y);
  float right = std::exp(-(s.rightFoot.y - lower) / DUDE_FOOT_LIFT_FALLOFF);
  float left = std::exp(-(s.leftFoot.y - lower) / DUDE_FOOT_LIFT_FALLOFF);
  DudeLift lift;
  lift.h = DUDE_FLOOR_HEIGHT - lower + hop;
  lift.m = (s.rightFoot.x * right + s.leftFoot.x * left) / (right + left);
  lift.mz = (s.rightFoot.z * right + s.leftFoot.z * left) / (right + left);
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

glm::vec3 dudeToFigure(const DudePlacement& place, glm::vec3 p) {
  if (place.halfTurn) p = glm::vec3(-p.x, p.y, -p.z);
  return p - place.translation;
}

float dudeHeadYaw(glm::vec3 neck, glm::vec3 eye) {
  float dx = eye.x - neck.x, dz = eye.z - neck.z;
  if (dx == 0.0f && dz == 0.0f) return 0.0f;  // straight above: keep facing front
  return glm::degrees(std::atan2(dx, dz));
}

void dudeHeadCorners(glm::vec3 neck, float yaw, glm::vec3 out[4]) {
  float half = DUDE_HEAD_SIZE * 0.5f;
  glm::vec3 side(std::cos(glm::radians(yaw)) * half, 0.0f, -std::sin(glm::radians(yaw)) * half);
  glm::vec3 up(0.0f, DUDE_HEAD_SIZE, 0.0f);
  out[0] = neck - side;
  out[1] = neck + side;
  out[2] = neck + side + up;
  out[3] = neck - side + up;
}

// The closest points of the two segments' lines, each clamped to its
// segment, the other recomputed after a clamp.
float dudeSegmentDistance(glm::vec3 p1, glm::vec3 q1, glm::vec3 p2, glm::vec3 q2) {
  glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  const float tiny = 1e-12f;
  float s = 0.0f, t = 0.0f;
  if (a <= tiny && e <= tiny) return glm::length(r);
  if (a <= tiny) {
    t = glm::clamp(f / e, 0.0f, 1.0f);
  } else {
    float c = glm::dot(d1, r);
    if (e <= tiny) {
      s = glm::clamp(-c / a, 0.0f, 1.0f);
    } else {
      float b = glm::dot(d1, d2), denom = a * e - b * b;
      s = denom > tiny ? glm::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = glm::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = glm::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return glm::length((p1 + d1 * s) - (p2 + d2 * t));
}
