// dude_skeleton.h - the stick-figure skeleton of the dancing couple, as
// plain math: joint angles in, joint points and placement out. No GL.
//
//     DudeAngles angles = {};                  // all 17 angles in degrees
//     angles.pelvisX = 90.0f;
//     DudeSkeleton bones = dudeBuildSkeleton(angles);   // figure space
//     DudeLift lift = dudeLift(bones);         // h, m, mz from the feet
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

// h lifts the lower foot onto the floor; (m, mz) is the feet's midpoint.
struct DudeLift {
  float h, m, mz;
};

// A figure point v lands at mirror(v + translation), where mirror is the
// half turn about the vertical axis (x and z negated) when `halfTurn` is set.
struct DudePlacement {
  bool halfTurn;
  glm::vec3 translation;
};

DudeSkeleton dudeBuildSkeleton(const DudeAngles& angles);
DudeLift dudeLift(const DudeSkeleton& bones);
// Side by side when floor(dance) is 0, facing each other otherwise (NaN too).
DudePlacement dudePlace(DudeWho who, float dance, DudeLift lift);
glm::vec3 dudeToScene(const DudePlacement& place, glm::vec3 figurePoint);
