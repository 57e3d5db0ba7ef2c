// test_dude_skeleton.cpp - the couple's skeleton, lift and placement: the
// points dudex() draws, for the poses whose positions are known by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

#include "test3d/dude_skeleton.h"

namespace {

constexpr float kTolerance = 1e-5f;

void expectNear(glm::vec3 expected, glm::vec3 actual, const char* what) {
  EXPECT_NEAR(expected.x, actual.x, kTolerance) << what;
  EXPECT_NEAR(expected.y, actual.y, kTolerance) << what;
  EXPECT_NEAR(expected.z, actual.z, kTolerance) << what;
}

// One joint point, named for the failure message.
struct Joint {
  const char* name;
  glm::vec3 DudeSkeleton::*point;
};
const Joint kRightElbow{"right elbow", &DudeSkeleton::rightElbow};
const Joint kRightHand{"right hand", &DudeSkeleton::rightHand};
const Joint kLeftElbow{"left elbow", &DudeSkeleton::leftElbow};
const Joint kLeftHand{"left hand", &DudeSkeleton::leftHand};
const Joint kNeck{"neck", &DudeSkeleton::neck};
const Joint kRightKnee{"right knee", &DudeSkeleton::rightKnee};
const Joint kRightFoot{"right foot", &DudeSkeleton::rightFoot};
const Joint kLeftKnee{"left knee", &DudeSkeleton::leftKnee};
const Joint kLeftFoot{"left foot", &DudeSkeleton::leftFoot};
const Joint kPelvis{"pelvis", &DudeSkeleton::pelvis};

struct PoseCase {
  const char* name;
  std::function<void(DudeAngles&)> pose;
  std::vector<std::pair<Joint, glm::vec3>> points;
};

void PrintTo(const PoseCase& c, std::ostream* out) { *out << c.name; }

class DudePose : public ::testing::TestWithParam<PoseCase> {};

TEST_P(DudePose, JointsLandWhereExpected) {
  DudeAngles angles = {};
  GetParam().pose(angles);
  DudeSkeleton bones = dudeBuildSkeleton(angles);
  for (const auto& [joint, expected] : GetParam().points)
    expectNear(expected, bones.*joint.point, joint.name);
}

const PoseCase kPoses[] = {
    {"rest",
     [](DudeAngles&) {},
     {{kPelvis, {0, 0, 0}},
      {kNeck, {0, 1.5f, 0}},
      {kRightElbow, {1, 1.5f, 0}},
      {kRightHand, {2, 1.5f, 0}},
      {kLeftElbow, {-1, 1.5f, 0}},
      {kLeftHand, {-2, 1.5f, 0}},
      {kRightKnee, {0, -1.25f, 0}},
      {kLeftKnee, {0, -1.25f, 0}},
      {kRightFoot, {0, -2.5f, 0}},
      {kLeftFoot, {0, -2.5f, 0}}}},
    {"arms up",
     [](DudeAngles& a) { a.handRight1Z = a.handLeft1Z = 90; },
     {{kRightElbow, {0, 2.5f, 0}},
      {kLeftElbow, {0, 2.5f, 0}},
      {kRightHand, {0, 3.5f, 0}},
      {kLeftHand, {0, 3.5f, 0}}}},
    {"arms back",
     [](DudeAngles& a) { a.handRight1Y = a.handLeft1Y = 90; },
     {{kRightElbow, {0, 1.5f, -1}},
      {kLeftElbow, {0, 1.5f, -1}},
      {kRightHand, {0, 1.5f, -2}},
      {kLeftHand, {0, 1.5f, -2}}}},
    {"forearms up",
     [](DudeAngles& a) { a.handRight2Z = a.handLeft2Z = 90; },
     {{kRightHand, {1, 2.5f, 0}}, {kLeftHand, {-1, 2.5f, 0}}}},
    {"forearms forward",
     [](DudeAngles& a) {
       a.handRight2Z = a.handLeft2Z = 90;
       a.handRight2X = a.handLeft2X = 90;
     },
     {{kRightHand, {1, 1.5f, 1}}, {kLeftHand, {-1, 1.5f, 1}}}},
    {"legs out to the side",
     [](DudeAngles& a) { a.legRight1Z = a.legLeft1Z = 90; },
     {{kRightKnee, {1.25f, 0, 0}},
      {kLeftKnee, {1.25f, 0, 0}},
      {kRightFoot, {2.5f, 0, 0}},
      {kLeftFoot, {2.5f, 0, 0}}}},
    {"right leg back",
     [](DudeAngles& a) { a.legRight1X = 90; },
     {{kRightKnee, {0, 0, -1.25f}}, {kRightFoot, {0, 0, -2.5f}}, {kLeftFoot, {0, -2.5f, 0}}}},
    {"right leg back, shin down",
     [](DudeAngles& a) {
       a.legRight1X = 90;
       a.legRight2X = -90;
     },
     {{kRightFoot, {0, -1.25f, -1.25f}}}},
    // Joint turns apply in order: first y, then about the new z.
    {"shoulder y then z",
     [](DudeAngles& a) {
       a.handRight1Y = 90;
       a.handRight1Z = 90;
     },
     {{kRightElbow, {0, 2.5f, 0}}}},
    {"pelvis x then z",
     [](DudeAngles& a) {
       a.pelvisX = 90;
       a.pelvisZ = 90;
     },
     {{kNeck, {-1.5f, 0, 0}}, {kRightKnee, {-1.25f, 0, 0}}, {kLeftKnee, {-1.25f, 0, 0}}}},
    {"pelvis x: folded forward",
     [](DudeAngles& a) { a.pelvisX = 90; },
     {{kNeck, {0, 0, 1.5f}},
      {kRightKnee, {0, 0, 1.25f}},
      {kLeftKnee, {0, 0, 1.25f}},
      {kRightFoot, {0, 0, 2.5f}},
      {kLeftFoot, {0, 0, 2.5f}}}},
    {"pelvis y: torso only",
     [](DudeAngles& a) { a.pelvisY = 90; },
     {{kNeck, {0, 1.5f, 0}},
      {kRightElbow, {0, 1.5f, -1}},
      {kLeftElbow, {0, 1.5f, 1}},
      {kRightFoot, {0, -2.5f, 0}},
      {kLeftFoot, {0, -2.5f, 0}}}},
    {"pelvis z",
     [](DudeAngles& a) { a.pelvisZ = 90; },
     {{kNeck, {-1.5f, 0, 0}},
      {kRightElbow, {-1.5f, 1, 0}},
      {kLeftElbow, {-1.5f, -1, 0}},
      {kRightKnee, {-1.25f, 0, 0}},
      {kLeftKnee, {-1.25f, 0, 0}},
      {kRightFoot, {-2.5f, 0, 0}},
      {kLeftFoot, {-2.5f, 0, 0}}}},
};

INSTANTIATE_TEST_SUITE_P(Poses, DudePose, ::testing::ValuesIn(kPoses), [](const auto& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c) name += std::isalnum((unsigned char)*c) ? *c : '_';
  return name;
});

DudeLift liftOf(const std::function<void(DudeAngles&)>& pose) {
  DudeAngles angles = {};
  pose(angles);
  return dudeLift(dudeBuildSkeleton(angles));
}

TEST(DudeLift, OnlyTheFeetSetTheHeight) {
  struct Case {
    const char* name;
    std::function<void(DudeAngles&)> pose;
    float h, m, mz;
  };
  const Case cases[] = {
      {"rest", [](DudeAngles&) {}, 10.2f, 0, 0},
      {"legs to the side", [](DudeAngles& a) { a.legRight1Z = a.legLeft1Z = 90; }, 7.7f, 2.5f, 0},
      {"folded forward", [](DudeAngles& a) { a.pelvisX = 90; }, 7.7f, 0, 2.5f},
      {"one leg out 30 degrees", [](DudeAngles& a) { a.legRight1Z = 30; }, 10.2f, 0.625f, 0},
      // The hands hang below the feet; h still follows the feet.
      {"arms down past the feet",
       [](DudeAngles& a) {
         a.pelvisX = 90;
         a.handRight1Z = -90;
         a.handLeft1Z = -90;
       },
       7.7f, 0, 2.5f},
  };
  for (const Case& c : cases) {
    DudeLift lift = liftOf(c.pose);
    EXPECT_NEAR(c.h, lift.h, kTolerance) << c.name;
    EXPECT_NEAR(c.m, lift.m, kTolerance) << c.name;
    EXPECT_NEAR(c.mz, lift.mz, kTolerance) << c.name;
  }
}

TEST(DudeLift, RightFootOfALegOutThirtyDegrees) {
  DudeAngles angles = {};
  angles.legRight1Z = 30;
  DudeSkeleton bones = dudeBuildSkeleton(angles);
  expectNear({1.25f, -2.1650635f, 0},  // 2.5 cos 30
             bones.rightFoot, "right foot");
}

TEST(DudePlace, SideBySideOrFacingByTheWholePartOfDance) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float dance;
    bool sideBySide;
  };
  for (Case c : {Case{0, true}, Case{0.99f, true}, Case{1, false}, Case{2.5f, false},
                 Case{-0.01f, false}, Case{nan, false}}) {
    DudePlacement groom = dudePlace(DUDE_GROOM, c.dance, {10.2f, 0, 0});
    float expectedZ = c.sideBySide ? 0.0f : -1.5f;
    EXPECT_EQ(expectedZ, groom.translation.z) << "dance " << c.dance;
  }
}

// Scene positions of the rest pose and of the legs-out pose, both figures.
TEST(DudePlace, SceneOfKnownPoses) {
  struct Case {
    const char* name;
    std::function<void(DudeAngles&)> pose;
    float dance;
    DudeWho who;
    Joint joint;
    glm::vec3 scene;
  };
  auto rest = [](DudeAngles&) {};
  auto legsOut = [](DudeAngles& a) { a.legRight1Z = a.legLeft1Z = 90; };
  auto oneLeg = [](DudeAngles& a) { a.legRight1Z = 30; };
  const Case cases[] = {
      {"rest, groom", rest, 0, DUDE_GROOM, kPelvis, {-1, 10.2f, 0}},
      {"rest, groom", rest, 0, DUDE_GROOM, kRightHand, {1, 11.7f, 0}},
      {"rest, groom", rest, 0, DUDE_GROOM, kLeftFoot, {-1, 7.7f, 0}},
      {"rest, bride", rest, 0, DUDE_BRIDE, kRightHand, {3, 11.7f, 0}},
      {"rest, bride", rest, 0, DUDE_BRIDE, kRightFoot, {1, 7.7f, 0}},
      {"rest facing, groom", rest, 1, DUDE_GROOM, kPelvis, {0, 10.2f, -1.5f}},
      {"rest facing, bride", rest, 1, DUDE_BRIDE, kPelvis, {0, 10.2f, 1.5f}},
      {"rest facing, bride", rest, 1, DUDE_BRIDE, kRightHand, {-2, 11.7f, 1.5f}},
      {"legs out, groom", legsOut, 0, DUDE_GROOM, kPelvis, {-3.5f, 7.7f, 0}},
      {"legs out, bride", legsOut, 0, DUDE_BRIDE, kPelvis, {3.5f, 7.7f, 0}},
      {"legs out, bride", legsOut, 0, DUDE_BRIDE, kRightFoot, {6, 7.7f, 0}},
      {"one leg out, groom", oneLeg, 0, DUDE_GROOM, kPelvis, {-1.625f, 10.2f, 0}},
      {"one leg out, bride", oneLeg, 0, DUDE_BRIDE, kPelvis, {1.625f, 10.2f, 0}},
  };
  for (const Case& c : cases) {
    DudeAngles angles = {};
    c.pose(angles);
    DudeSkeleton bones = dudeBuildSkeleton(angles);
    DudePlacement place = dudePlace(c.who, c.dance, dudeLift(bones));
    std::string what = std::string(c.name) + ", " + c.joint.name;
    expectNear(c.scene, dudeToScene(place, bones.*c.joint.point), what.c_str());
  }
}

// The feet midpoint lands at x = -1 for the groom and at 1 + 2m for the bride.
TEST(DudePlace, FeetMidpointSideBySide) {
  DudeAngles angles = {};
  angles.legRight1Z = 30;
  DudeSkeleton bones = dudeBuildSkeleton(angles);
  DudeLift lift = dudeLift(bones);
  glm::vec3 mid = (bones.rightFoot + bones.leftFoot) * 0.5f;
  EXPECT_NEAR(-1.0f, dudeToScene(dudePlace(DUDE_GROOM, 0, lift), mid).x, kTolerance);
  EXPECT_NEAR(2.25f, dudeToScene(dudePlace(DUDE_BRIDE, 0, lift), mid).x, kTolerance);
}

}  // namespace
