// dude_skeleton.h - the stick-figure skeleton of the dancing couple, as
// plain math: joint angles in, joint points and placement out. No GL.
//
//     DudeAngles angles = {};                  // all 17 angles in degrees
//     angles.pelvisX = 90.0f;
//     DudeSkeleton bones = dudeBuildSkeleton(angles);   // figure space
//     DudeLift lift = dudeLift(bones, hop);    // h, m, mz from the feet
//     DudePlacement place = dudePlace(DUDE_BRIDE, dance, lift);
//     glm::vec3 p = dudeToScene(place, bones.rightHand);  // in the scene
//
// Figure space: y up, the pelvis at the origin, the right arm at rest along
// +x, the face toward +z. The scene is the cake's frame, whose top (the
// couple's floor) is at height DUDE_FLOOR_HEIGHT. dudex() draws exactly
// these points, so tests of this header test what is on screen.
#pragma once

#include <glm/vec3.hpp>

enum DudeWho { DUDE_GROOM = 0, DUDE_BRIDE = 1 };

constexpr float DUDE_FLOOR_HEIGHT = 7.7f;

// One figure's joint angles in degrees, in the order of its 17 tracks.
struct DudeAngles {
  float handRight1Y, handRight1Z, handRight2X, handRight2Z;
  float handLeft1Y, handLeft1Z, handLeft2X, handLeft2Z;
  float pelvisX, pelvisY, pelvisZ;
  float legRight1X, legRight1Z, legRight2X;
  float legLeft1X, legLeft1Z, legLeft2X;
};
constexpr int DUDE_TRACK_COUNT = 17;
static_assert(sizeof(DudeAngles) == DUDE_TRACK_COUNT * sizeof(float), "one float per track");

// The ten joint points of one figure, in figure space.
struct DudeSkeleton {
  glm::vec3 pelvis, neck;
  glm::vec3 rightElbow, rightHand, leftElbow, leftHand;
  glm::vec3 rightKnee, rightFoot, leftKnee, leftFoot;
};

// h lifts the lower foot onto the floor; (m, mz) is where the figure stands:
// the feet's midpoint when both are on the floor, moving toward the lower
// foot as the other rises (by a share exp(-height / DUDE_FOOT_LIFT_FALLOFF)).
constexpr float DUDE_FOOT_LIFT_FALLOFF = 0.25f;
struct DudeLift {
  float h, m, mz;
};

// A figure point v lands at mirror(v + translation), where mirror is the
// half turn about the vertical axis (x and z negated) when `halfTurn` is set.
struct DudePlacement {
  bool halfTurn;
  glm::vec3 translation;
};

// The figure's body parts as drawn: round-ended tubes (capsules) from joint
// to joint, the torso thicker than the limbs. A capsule's surface is every
// point within `radius` of the segment from `from` to `to`.
enum DudePart {
  DUDE_TORSO,
  DUDE_RIGHT_UPPER_ARM,
  DUDE_RIGHT_FOREARM,
  DUDE_LEFT_UPPER_ARM,
  DUDE_LEFT_FOREARM,
  DUDE_RIGHT_THIGH,
  DUDE_RIGHT_SHIN,
  DUDE_LEFT_THIGH,
  DUDE_LEFT_SHIN,
  DUDE_PART_COUNT
};
constexpr float DUDE_TORSO_RADIUS = 0.24f;
constexpr float DUDE_LIMB_RADIUS = 0.12f;

struct DudeCapsule {
  glm::vec3 from, to;
  float radius;
};

// The head picture: a 2x2 square standing upright on the neck, turned about
// the vertical axis through the neck by `yaw` degrees (0 faces +z).
constexpr float DUDE_HEAD_SIZE = 2.0f;

DudeSkeleton dudeBuildSkeleton(const DudeAngles& angles);
// The nine capsules in DudePart order.
void dudeCapsules(const DudeSkeleton& bones, DudeCapsule out[DUDE_PART_COUNT]);
// `hop` lifts the whole figure off the floor (a jump), in scene units.
DudeLift dudeLift(const DudeSkeleton& bones, float hop = 0.0f);
// Side by side when floor(dance) is 0, facing each other otherwise (NaN too).
DudePlacement dudePlace(DudeWho who, float dance, DudeLift lift);
glm::vec3 dudeToScene(const DudePlacement& place, glm::vec3 figurePoint);
glm::vec3 dudeToFigure(const DudePlacement& place, glm::vec3 scenePoint);

// The head turns about the vertical axis to face an eye at `eye` (figure
// space), so the face picture is never seen from the side or from behind.
float dudeHeadYaw(glm::vec3 neck, glm::vec3 eye);
// The head's corners, counter-clockwise seen from its front: bottom left,
// bottom right, top right, top left.
void dudeHeadCorners(glm::vec3 neck, float yaw, glm::vec3 out[4]);

// The shortest distance between the segments a0-a1 and b0-b1.
float dudeSegmentDistance(glm::vec3 a0, glm::vec3 a1, glm::vec3 b0, glm::vec3 b1);
