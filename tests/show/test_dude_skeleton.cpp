// test_dude_skeleton.cpp - the couple's skeleton, lift and placement: the
// points dudex() draws, for the poses whose positions are known by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

#include "test3d/dude_skeleton.h"

namespace {

// Checks the figure geometry by computing it from chosen angles and comparing points with values
// worked out by hand; nothing is drawn. Data runs in one direction: DudeAngles go into
// dudeBuildSkeleton(), its joints into dudeLift(), the lift with a figure and a dance value into
// dudePlace(), and dudeToScene() uses that placement to move a joint into the scene. Poses are
// functions that change a zeroed DudeAngles, so a case names just the angles it is about.
// Capsules, segment distance and head turning are tested separately from the placement.
constexpr float kTolerance = 1e-5f;

void expectNear(glm::vec3 expected, glm::vec3 actual, const char* what) {
  EXPECT_NEAR(expected.x, actual.x, kTolerance) << what;
  EXPECT_NEAR(expected.y, actual.y, kTolerance) << what;
  EXPECT_NEAR(expected.z, actual.z, kTolerance) << what;
}

// One joint point, named for the failure message.
struct Joint {
  const char* name;
  // A pointer to member picks the field, so a table row can name a joint before a skeleton exists;
  // bones.*joint.point reads it.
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

// Angles are in degrees. Rest gives the bone lengths: 1.5 for the torso, 1 for upper arm and
// forearm, 1.25 for thigh and shin. Arm angles are mirrored, so equal values raise both arms,
// while equal leg angles swing both legs to the same side. Bending the pelvis by x or z takes
// torso and legs to the same side: pelvisX = 90 puts the neck at z 1.5 and the knees at z 1.25.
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
       // The z turn raises the forearm from the x axis to +y, and the x turn carries +y to +z. The
       // x turn alone would spin the forearm about its own length and leave the hand where it was.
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
       // The shin inherits the thigh's turn, so 90 - 90 leaves it hanging straight down: the knee
       // is at z -1.25 and the foot 1.25 below it.
       a.legRight1X = 90;
       a.legRight2X = -90;
     },
     {{kRightFoot, {0, -1.25f, -1.25f}}}},
    // Joint turns apply in order: first y, then about the new z.
    {"shoulder y then z",
     [](DudeAngles& a) {
       // After the y turn the arm points to -z. A turn about the fixed z axis would leave the
       // elbow there, at (0, 1.5, -1); about the arm's own z it rises to (0, 2.5, 0).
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

// GoogleTest takes letters, digits and underscores in these names, so arms up becomes arms_up, and
// two poses must not end up with the same name. The cast matters because isalnum() is undefined
// for negative char values.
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
  // The expected heights are 7.7 minus the lowest foot's y: 7.7 + 2.5 = 10.2 at rest, 7.7 with
  // both feet level with the pelvis. With one leg out 30 degrees, the raised foot is at x = 2.5 *
  // sin 30 = 1.25 and weighs exp(-1.34) = 0.262 against 1 for the standing foot, so the weighted
  // mean is 1.25 * 0.262 / 1.262 = 0.259.
  const Case cases[] = {
      {"rest", [](DudeAngles&) {}, 10.2f, 0, 0},
      {"legs to the side", [](DudeAngles& a) { a.legRight1Z = a.legLeft1Z = 90; }, 7.7f, 2.5f, 0},
      {"folded forward", [](DudeAngles& a) { a.pelvisX = 90; }, 7.7f, 0, 2.5f},
      // The raised foot (0.335 up) carries exp(-0.335 / 0.25) of the weight.
      {"one leg out 30 degrees", [](DudeAngles& a) { a.legRight1Z = 30; }, 10.2f, 0.25944f, 0},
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
  // The whole part is a floor, not a truncation: -0.01 gives -1 and so means facing, though it
  // would truncate to 0. NaN is expected to mean facing too.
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
  // Side by side, the groom stands at x -1 and the bride at 1. Legs out puts the feet 2.5 to the
  // side: the groom's pelvis moves to -3.5, which brings his feet back to -1, while the bride's
  // moves the other way, to 3.5. Facing, they stand at z -1.5 and 1.5 with the bride turned half
  // round, so her right hand comes to x -2.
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
      {"one leg out, groom", oneLeg, 0, DUDE_GROOM, kPelvis, {-1.25944f, 10.2f, 0}},
      {"one leg out, bride", oneLeg, 0, DUDE_BRIDE, kPelvis, {1.25944f, 10.2f, 0}},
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

// A hop lifts the whole figure; the feet still set where it stands.
TEST(DudeLift, HopLiftsTheWholeFigure) {
  DudeSkeleton bones = dudeBuildSkeleton(DudeAngles{});
  DudeLift lift = dudeLift(bones, 0.8f);
  EXPECT_NEAR(11.0f, lift.h, kTolerance);
  EXPECT_NEAR(8.5f, dudeToScene(dudePlace(DUDE_GROOM, 0, lift), bones.leftFoot).y, kTolerance);
}

// A kick: the kicked foot high in the air hardly moves the body, which
// stays over the standing foot at x = -1 (groom).
TEST(DudeLift, KickedFootDoesNotDragTheBody) {
  DudeAngles angles = {};
  // At -80 degrees the left foot is about 2.07 above the standing one and weighs exp(-8.26), about
  // 0.00026. Times its x of -2.46 that shifts the body by some 0.0006, inside the 1e-3 allowed
  // below.
  angles.legLeft1Z = -80;
  DudeSkeleton bones = dudeBuildSkeleton(angles);
  DudePlacement place = dudePlace(DUDE_GROOM, 0, dudeLift(bones));
  EXPECT_NEAR(-1.0f, dudeToScene(place, bones.rightFoot).x, 1e-3f);
  EXPECT_NEAR(7.7f, dudeToScene(place, bones.rightFoot).y, kTolerance);
}

TEST(DudeLift, ToFigureUndoesToScene) {
  for (float dance : {0.0f, 1.0f})
    for (DudeWho who : {DUDE_GROOM, DUDE_BRIDE}) {
      // Unequal, non-zero offsets and coordinates let a swapped axis or a wrong sign show; the two
      // dance values cover both layouts.
      DudePlacement place = dudePlace(who, dance, {10.2f, 0.3f, -0.2f});
      glm::vec3 p(0.5f, -1.0f, 2.0f);
      expectNear(p, dudeToFigure(place, dudeToScene(place, p)), "round trip");
    }
}

// The capsules run joint to joint, the torso thicker than the limbs.
TEST(DudeCapsules, JointToJointInPartOrder) {
  DudeSkeleton bones = dudeBuildSkeleton(DudeAngles{});
  DudeCapsule parts[DUDE_PART_COUNT];
  dudeCapsules(bones, parts);
  expectNear(bones.neck, parts[DUDE_TORSO].to, "torso top");
  expectNear(bones.rightHand, parts[DUDE_RIGHT_FOREARM].to, "right hand");
  expectNear(bones.leftElbow, parts[DUDE_LEFT_FOREARM].from, "left elbow");
  expectNear(bones.leftFoot, parts[DUDE_LEFT_SHIN].to, "left foot");
  EXPECT_GT(parts[DUDE_TORSO].radius, parts[DUDE_RIGHT_SHIN].radius);
  // The loop starts past the torso, whose radius differs, and relies on the limbs following one
  // another in the enumeration.
  for (int i = DUDE_RIGHT_UPPER_ARM; i < DUDE_PART_COUNT; ++i)
    EXPECT_EQ(DUDE_LIMB_RADIUS, parts[i].radius) << "part " << i;
}

TEST(DudeSegmentDistance, KnownCases) {
  struct Case {
    const char* name;
    glm::vec3 a0, a1, b0, b1;
    float distance;
  };
  // In the parallel row the spans overlap in x and the gap is 1 in y. The row named a point has
  // equal ends, so that segment has zero length and no direction.
  const Case cases[] = {
      {"crossing", {-1, 0, 0}, {1, 0, 0}, {0, -1, 0.5f}, {0, 1, 0.5f}, 0.5f},
      {"parallel", {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, 1, 0}, 1.0f},
      {"end to end", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}, 2.0f},
      {"end to middle", {0, 0, 0}, {0, 1, 0}, {-1, 3, 0}, {1, 3, 0}, 2.0f},
      {"a point", {0, 0, 0}, {0, 0, 0}, {-1, 1, 0}, {1, 1, 0}, 1.0f},
      {"touching", {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 0, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.distance, dudeSegmentDistance(c.a0, c.a1, c.b0, c.b1), kTolerance) << c.name;
    // Exchanging the segments and reversing both must not change the distance.
    EXPECT_NEAR(c.distance, dudeSegmentDistance(c.b1, c.b0, c.a1, c.a0), kTolerance) << c.name;
  }
}

// The head turns about the neck's vertical to the eye: its front normal,
// (bottom right - bottom left) turned a quarter, points at the eye.
TEST(DudeHead, TurnsToTheEye) {
  const glm::vec3 neck(0.5f, 1.5f, 0.0f);
  struct Case {
    glm::vec3 eye;
    float yaw;
  };
  // Yaw is in degrees from +z towards +x: an eye 10 along x from the neck gives 90, one at -10 in
  // x and 10 in z gives -45. The last eye is straight above the neck, where no direction exists
  // and 0 is expected.
  for (Case c : {Case{{0.5f, 9, 10}, 0}, Case{{10.5f, 0, 0}, 90}, Case{{-9.5f, 3, 10}, -45},
                 Case{{0.5f, 1, -5}, 180}, Case{{0.5f, 20, 0}, 0}}) {
    float yaw = dudeHeadYaw(neck, c.eye);
    // 180 and -180 are the same heading, so for that case the sign is dropped.
    EXPECT_NEAR(c.yaw, std::fabs(c.yaw) == 180 ? std::fabs(yaw) : yaw, 1e-3f);
    glm::vec3 corner[4];
    dudeHeadCorners(neck, yaw, corner);
    EXPECT_NEAR(DUDE_HEAD_SIZE, glm::length(corner[1] - corner[0]), kTolerance);
    EXPECT_NEAR(neck.y + DUDE_HEAD_SIZE, corner[2].y, kTolerance);
    glm::vec3 across = corner[1] - corner[0];
    glm::vec3 front(-across.z, 0, across.x);
    glm::vec3 toEye(c.eye.x - neck.x, 0, c.eye.z - neck.z);
    // An eye straight above leaves a zero vector here, and normalizing it would give NaN, which
    // fails the comparison.
    if (glm::length(toEye) > 0)
      EXPECT_NEAR(1.0f, glm::dot(glm::normalize(front), glm::normalize(toEye)), 1e-5f);
    expectNear(neck, (corner[0] + corner[1]) * 0.5f, "bottom edge centred on the neck");
  }
}

}  // namespace
