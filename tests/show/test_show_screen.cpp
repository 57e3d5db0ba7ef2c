// test_show_screen.cpp - the show program itself on a 1920x1200 headless
// screen: letterbox, spiral, figures, title and end screens, strobe,
// fade-out, the lasting alpha test and a failing set-up, checked on
// screenshots. The fixture (fixture/data, see make-fixture.py) paints plain
// colours: the spiral u_col1 left and u_col2 right (or, with "spiral:freq"
// at 1, u_aspect in red and u_offset in green), the cake yellow, the
// groom's head red, the bride's blue, the end screen green, the title white
// in three bands of alpha 25, 27 and 255, the fade-out grey 128.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "show_screen.h"

namespace {

constexpr int kScreenWidth = 1920, kScreenHeight = 1200;
// 16:9 in 1920x1200: GL's viewport (0, 59, 1920, 1080), 61 rows of bar on top.
const Viewport kViewport{0, 61, 1920, 1080};

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0},
    kBlue{0, 0, 255}, kYellow{255, 255, 0};

// What one pixel, or every pixel of a rectangle, should show.
struct Expect {
  std::string what;
  int x, y, width, height;
  Rgb colour;
  int tolerance;
};

Expect pixel(std::string what, int x, int y, Rgb colour, int tolerance = 3) {
  return Expect{std::move(what), x, y, 1, 1, colour, tolerance};
}

Expect pixel(std::string what, ScreenPoint p, Rgb colour, int tolerance = 3) {
  return pixel(std::move(what), p.x, p.y, colour, tolerance);
}

Expect rect(std::string what, int x, int y, int w, int h, Rgb colour) {
  return Expect{std::move(what), x, y, w, h, colour, 3};
}

// The first pixel of the expectation that is wrong, described; "" if none.
std::string firstWrongPixel(const Screenshot& shot, const Expect& e) {
  if (e.x < 0 || e.y < 0 || e.x + e.width > shot.width || e.y + e.height > shot.height)
    return e.what + " is off the screen";
  for (int y = e.y; y < e.y + e.height; ++y)
    for (int x = e.x; x < e.x + e.width; ++x) {
      Rgb got = shot.at(x, y);
      if (!near(got, e.colour, e.tolerance))
        return e.what + " at (" + std::to_string(x) + ", " + std::to_string(y) +
               "): " + describe(got) + ", expected " + describe(e.colour);
    }
  return "";
}

std::vector<std::string> mismatches(const Screenshot& shot, const std::vector<Expect>& expects) {
  std::vector<std::string> wrong;
  for (const Expect& e : expects) {
    std::string message = firstWrongPixel(shot, e);
    if (!message.empty()) wrong.push_back(message);
  }
  return wrong;
}

// Tracks of a scene seen from +z at the couple's height: eye (0, 10.7, 12)
// looking straight along -z, field of view 60, scene scale 1.
const ViewCamera kFrontCamera{{0, 10.7f, 12}, {0, 10.7f, 0}, 60};

std::map<std::string, float> frontCameraTracks() {
  return {{"Camera:dist", 12},
          {"Camera:offset.y", 10.7f},
          {"Camera:tgt.y", 10.7f},
          {"Camera:fov", 60},
          {"3dscale", 1}};
}

// The camera looks away from the scene (target at z = 40, behind it is
// everything): only the background and the 2-D layers show.
std::map<std::string, float> emptyViewTracks() {
  auto tracks = frontCameraTracks();
  tracks["Camera:tgt.z"] = 40;
  return tracks;
}

void setBackground(std::map<std::string, float>& tracks, Rgb left, Rgb right) {
  tracks["spiral:r1"] = left.r / 255.0f;
  tracks["spiral:g1"] = left.g / 255.0f;
  tracks["spiral:b1"] = left.b / 255.0f;
  tracks["spiral:r2"] = right.r / 255.0f;
  tracks["spiral:g2"] = right.g / 255.0f;
  tracks["spiral:b2"] = right.b / 255.0f;
}

class ShowScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_screen = new HeadlessScreen(kScreenWidth, kScreenHeight); }
  static void TearDownTestSuite() {
    delete s_screen;
    s_screen = nullptr;
  }

  // Runs the show with the tracks until a screenshot meets every
  // expectation, and reports what was wrong on the last one if none did.
  // Every run must end with status 0, by Esc or at the end of the music.
  void expectPicture(const std::map<std::string, float>& tracks, const std::vector<Expect>& expects,
                     const std::string& label, ShowEnd end = END_WITH_ESC) {
    ShowTree tree;
    for (const auto& [name, value] : tracks) tree.setTrack(name, value);
    ShowRun run = runShow(
        tree, *s_screen, [&](const Screenshot& shot) { return mismatches(shot, expects).empty(); },
        end);
    EXPECT_TRUE(run.sawPicture) << label;
    if (!run.sawPicture) {
      for (const std::string& m : mismatches(run.lastShot, expects))
        ADD_FAILURE() << label << ": " << m;
      std::string path = "show-failure-" + std::to_string(++s_failures) + ".ppm";
      savePpm(run.lastShot, path);
      ADD_FAILURE() << label << ": last screenshot in " << path;
    }
    EXPECT_EQ(0, run.exitStatus) << label << "; output: " << run.output;
  }

  static HeadlessScreen* s_screen;
  static int s_failures;
};

HeadlessScreen* ShowScreen::s_screen = nullptr;
int ShowScreen::s_failures = 0;

// A show plays its rows at the tempo its tempo file names: at 60 beats a
// minute (8 rows a second) with row 0 two seconds into the 8-second music,
// the last row is 48, so a strobe that comes on at row 50 never does; at
// the built-in 175 (row 50 at 2.1 s) it does.
TEST_F(ShowScreen, RowsFollowTheShowsTempoFile) {
  for (bool ownTempo : {true, false}) {
    SCOPED_TRACE(ownTempo ? "bpm 60, downbeat 2" : "no tempo file");
    ShowTree tree;
    tree.setTrackKeys("strobo", {{0, 0.0f}, {50, 1.0f}});
    if (ownTempo) std::ofstream(tree.root() + "/data/tempo.txt") << "bpm 60\ndownbeat 2\n";
    ShowRun run = runShow(
        tree, *s_screen, [&](const Screenshot& shot) { return shot.at(960, 600) == kWhite; },
        END_WITH_MUSIC);
    EXPECT_EQ(!ownTempo, run.sawPicture);
    EXPECT_EQ(0, run.exitStatus) << run.output;
  }
}

// The viewport's top row is red left of the middle and blue from it on;
// its edge columns are coloured all the way down; every bar pixel is black.
// This run plays the music to its end, which ends the program with 0.
TEST_F(ShowScreen, LetterboxBarsStayBlackAndTheSpiralFillsTheViewport) {
  auto tracks = frontCameraTracks();
  setBackground(tracks, kRed, kBlue);
  const Viewport& v = kViewport;
  int bottom = v.y + v.height;
  expectPicture(tracks,
                {rect("top bar", 0, 0, kScreenWidth, v.y, kBlack),
                 rect("bottom bar", 0, bottom, kScreenWidth, kScreenHeight - bottom, kBlack),
                 rect("top row, left half", 0, v.y, 960, 1, kRed),
                 rect("top row, right half", 960, v.y, 960, 1, kBlue),
                 rect("left column", 0, v.y, 1, v.height, kRed),
                 rect("right column", kScreenWidth - 1, v.y, 1, v.height, kBlue)},
                "letterbox", END_WITH_MUSIC);
}

// u_aspect is the whole window's height over its width (0.625 here), not
// the 16:9 viewport's 0.5625.
TEST_F(ShowScreen, SpiralGetsTheWindowsAspectAndItsTracks) {
  auto tracks = emptyViewTracks();
  tracks["spiral:freq"] = 1;
  tracks["spiral:offset"] = 0.25f;
  const Viewport& v = kViewport;
  expectPicture(tracks, {rect("viewport", v.x, v.y, v.width, v.height, Rgb{159, 64, 0})},
                "u_aspect and u_offset");
}

// The rest pose (all joint tracks 0), side by side or facing: the scene
// points of the figures, projected with the camera's values.
TEST_F(ShowScreen, FiguresInTheRestPoseAppearWhereTheCameraPutsThem) {
  const Rgb grey{128, 128, 128};
  auto project = [](glm::vec3 p) { return ::project(kFrontCamera, p, kViewport); };

  auto sideBySide = frontCameraTracks();
  setBackground(sideBySide, grey, grey);
  // The torso is a capsule of radius 0.24: at the eye's distance of 12 the
  // view's 1080 rows span 2 x 12 x tan 30 = 13.86 units, so it is 37
  // pixels wide; the limbs (radius 0.12) 19.
  ScreenPoint torso = project({-1, 10.95f, 0});
  // Head centres one above the neck; limbs checked at segment midpoints.
  expectPicture(sideBySide,
                {rect("groom's torso across", torso.x - 16, torso.y, 33, 1, kBlack),
                 pixel("left of the groom's torso", torso.x - 22, torso.y, grey),
                 pixel("right of the groom's torso", torso.x + 22, torso.y, grey),
                 pixel("groom's face", project({-1, 12.7f, 0}), kRed),
                 pixel("bride's face", project({1, 12.7f, 0}), kBlue),
                 pixel("bride's torso", project({1, 10.95f, 0}), kWhite),
                 pixel("groom's left forearm", project({-2.5f, 11.7f, 0}), kBlack),
                 pixel("above the groom's left forearm", project({-2.5f, 11.95f, 0}), grey),
                 pixel("round end past the groom's left hand", project({-3.08f, 11.7f, 0}), kBlack),
                 pixel("bride's right forearm", project({2.5f, 11.7f, 0}), kWhite),
                 pixel("groom's shins", project({-1, 8.3f, 0}), kBlack),
                 pixel("bride's shins", project({1, 8.3f, 0}), kWhite),
                 pixel("above the heads", project({0, 14.5f, 0}), grey),
                 pixel("the cake's front", project({0, 7, 4}), kYellow)},
                "side by side, seen from the front");

  // The heads turn to the camera: from behind the faces are seen too.
  auto fromBehind = sideBySide;
  fromBehind["Camera:angle"] = 1;  // eye at (0, 10.7, -12)
  ViewCamera behind{{0, 10.7f, -12}, {0, 10.7f, 0}, 60};
  expectPicture(
      fromBehind,
      {pixel("groom's face from behind", ::project(behind, {-1, 12.7f, 0}, kViewport), kRed),
       pixel("bride's face from behind", ::project(behind, {1, 12.7f, 0}, kViewport), kBlue),
       pixel("bride's torso", ::project(behind, {1, 10.95f, 0}, kViewport), kWhite)},
      "side by side, seen from behind");

  // Facing: the bride stands at z = 1.5, turned to the groom, so from the
  // front her head, turned to the camera, hides his; her right hand is at
  // x = -2.
  auto facing = sideBySide;
  facing["dance"] = 1;
  expectPicture(facing,
                {pixel("bride's face", project({0, 12.7f, 1.5f}), kBlue),
                 pixel("bride's torso", project({0, 10.95f, 1.5f}), kWhite),
                 pixel("bride's right forearm", project({-1.5f, 11.7f, 1.5f}), kWhite)},
                "facing");
}

// The title (num 1) or end screen (num 2) over a dark background; only the
// title's opaque right band is checked here.
TEST_F(ShowScreen, LeiskaNumChoosesTheScreenAndYposMovesIt) {
  const Rgb dark{51, 51, 51};
  const int right = 1600, left = 320, high = kViewport.y + 135,
            low = kViewport.y + kViewport.height - 135;
  struct Case {
    float num, ypos;
    Rgb highRight, lowRight, lowLeft;
  };
  const Case cases[] = {
      {1.0f, 0, kWhite, kWhite, dark},   {1.9f, 0, kWhite, kWhite, dark},
      {2.0f, 0, kGreen, kGreen, kGreen}, {2.5f, 0, kGreen, kGreen, kGreen},
      {0.99f, 0, dark, dark, dark},      {3.0f, 0, dark, dark, dark},
      {-1.0f, 0, dark, dark, dark},      {1.0f, 2, dark, dark, dark},
      {1.0f, 1, kWhite, dark, dark},     {2.0f, -1, dark, kGreen, kGreen},
  };
  for (const Case& c : cases) {
    auto tracks = emptyViewTracks();
    setBackground(tracks, dark, dark);
    tracks["leiska:num"] = c.num;
    tracks["leiska:ypos"] = c.ypos;
    std::string label = "num " + std::to_string(c.num) + ", ypos " + std::to_string(c.ypos);
    expectPicture(
        tracks,
        {pixel("upper right", right, high, c.highRight),
         pixel("lower right", right, low, c.lowRight), pixel("lower left", left, low, c.lowLeft)},
        label);
  }
}

// The figures turn the alpha test on; the title drawn after them loses its
// texels of alpha 25/255 (0.098) and keeps those of 27/255 (0.106), which
// blend about a tenth of white over the background.
TEST_F(ShowScreen, OverlayTexelsOfAlphaTenthOrLessAreNotDrawn) {
  const Rgb dark{51, 51, 51};
  auto tracks = emptyViewTracks();
  setBackground(tracks, dark, dark);
  tracks["leiska:num"] = 1;
  int middle = kViewport.y + kViewport.height / 2;
  expectPicture(tracks,
                {pixel("alpha 25 band", 320, middle, dark, 1),
                 pixel("alpha 27 band", 960, middle, Rgb{73, 73, 73}, 2),
                 pixel("opaque band", 1600, middle, kWhite)},
                "title bands");
}

// Strobe 1 adds white over everything in the viewport, the figures and the
// cake included; the bars stay black.
TEST_F(ShowScreen, StrobeOfOneTurnsTheViewportWhite) {
  auto tracks = frontCameraTracks();
  setBackground(tracks, kRed, kBlue);
  tracks["strobo"] = 1;
  const Viewport& v = kViewport;
  expectPicture(
      tracks,
      {rect("viewport", v.x, v.y, v.width, v.height, kWhite),
       rect("top bar", 0, 0, kScreenWidth, v.y, kBlack),
       rect("bottom bar", 0, v.y + v.height, kScreenWidth, kScreenHeight - v.y - v.height, kBlack)},
      "strobe 1");
}

// Fade-out f multiplies the square of half-size 4 (1 - f) about
// (0, "fadeout:y") by the fade-out picture (grey 128) and blacks out the
// rest: 0.75 halves the whole viewport, 0.875 its central half with black
// around it, 1 leaves it black; 0 changes nothing.
TEST_F(ShowScreen, FadeoutIsAWindowWithBlackAroundIt) {
  const Rgb light{204, 204, 204}, halved{102, 102, 102};
  const Viewport& v = kViewport;
  int left = v.x + v.width / 4, right = v.x + v.width * 3 / 4;
  int top = v.y + v.height / 4, bottom = v.y + v.height * 3 / 4;
  auto tracks = emptyViewTracks();
  setBackground(tracks, light, light);
  auto whole = [&](Rgb colour) { return rect("viewport", v.x, v.y, v.width, v.height, colour); };

  tracks["fadeout"] = 0;
  expectPicture(tracks, {whole(light)}, "fadeout 0");
  tracks["fadeout"] = 0.75f;
  expectPicture(tracks, {whole(halved)}, "fadeout 0.75");
  tracks["fadeout"] = 0.875f;
  expectPicture(
      tracks,
      {rect("central half", left + 2, top + 2, right - left - 4, bottom - top - 4, halved),
       rect("left of it", v.x, top, left - v.x - 2, bottom - top, kBlack),
       rect("right of it", right + 2, top, v.x + v.width - right - 2, bottom - top, kBlack),
       rect("above it", left, v.y, right - left, top - v.y - 2, kBlack),
       rect("below it", left, bottom + 2, right - left, v.y + v.height - bottom - 2, kBlack)},
      "fadeout 0.875");
  // Moved up by a quarter of the viewport's height.
  tracks["fadeout:y"] = 0.5f;
  int up = v.height / 4;
  expectPicture(tracks,
                {rect("central half, moved up", left + 2, top - up + 2, right - left - 4,
                      bottom - top - 4, halved),
                 rect("below it", left, bottom - up + 2, right - left, up - 4, kBlack)},
                "fadeout 0.875 at 0.5");
  tracks["fadeout"] = 1;
  expectPicture(tracks, {whole(kBlack)}, "fadeout 1");
}

// "confetti:amount" 1 draws pieces in their own colours over a dark
// background; 0 draws none (the other tests' flat viewports).
TEST_F(ShowScreen, ConfettiAmountDrawsPiecesOverTheBackground) {
  const Rgb dark{51, 51, 51};
  auto tracks = emptyViewTracks();
  setBackground(tracks, dark, dark);
  tracks["confetti:amount"] = 1;
  tracks["confetti:fall"] = 0.3f;
  ShowTree tree;
  for (const auto& [name, value] : tracks) tree.setTrack(name, value);
  int pieces = 0;
  ShowRun run = runShow(tree, *s_screen, [&](const Screenshot& shot) {
    pieces = 0;
    for (int y = kViewport.y; y < kViewport.y + kViewport.height; ++y)
      for (int x = kViewport.x; x < kViewport.x + kViewport.width; ++x)
        pieces += !near(shot.at(x, y), dark, 3);
    return pieces > 20000;  // 240 pieces of roughly 20 x 10 pixels
  });
  EXPECT_TRUE(run.sawPicture) << pieces << " pixels differ from the background";
  EXPECT_EQ(0, run.exitStatus) << run.output;
}

std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Set-up opens the nine resources, then every track file once (the camera's
// first), all before the music starts; the frames open nothing.
TEST_F(ShowScreen, SetUpOpensEveryContentFileOnceBeforeTheFrames) {
  ShowTree tree;
  tree.setTrack("strobo", 1);
  std::string log = tree.root() + "/opened.txt";
  tree.setEnvironment("LD_PRELOAD", SHOW_OPEN_LOG_LIBRARY);
  tree.setEnvironment("SHOW_OPEN_LOG", log);
  const Viewport& v = kViewport;
  std::vector<Expect> white = {rect("viewport", v.x, v.y, v.width, v.height, kWhite)};
  ShowRun run = runShow(tree, *s_screen,
                        [&](const Screenshot& shot) { return mismatches(shot, white).empty(); });
  ASSERT_TRUE(run.sawPicture) << "the show never drew its frames";

  std::vector<std::string> expected;
  for (const char* name : {"cakeenvi.png", "ruvo.png", "dorve.png", "vornay.png", "endscreen.png",
                           "fadeout.png", "envi.glsl", "spiral.glsl", "wcake.obj"})
    expected.push_back(std::string("../data/") + name);
  const char* tracks[] = {"Camera:angle",
                          "Camera:dist",
                          "Camera:offset.x",
                          "Camera:offset.y",
                          "Camera:offset.z",
                          "Camera:tgt.x",
                          "Camera:tgt.y",
                          "Camera:tgt.z",
                          "Camera:fov",
                          "Camera:roll",
                          "groom:hand_right1_y",
                          "groom:hand_right1_z",
                          "groom:hand_right2_x",
                          "groom:hand_right2_z",
                          "groom:hand_left1_y",
                          "groom:hand_left1_z",
                          "groom:hand_left2_x",
                          "groom:hand_left2_z",
                          "groom:pelvis_x",
                          "groom:pelvis_y",
                          "groom:pelvis_z",
                          "groom:leg_right1_x",
                          "groom:leg_right1_z",
                          "groom:leg_right2_x",
                          "groom:leg_left1_x",
                          "groom:leg_left1_z",
                          "groom:leg_left2_x",
                          "groom:hop",
                          "3dscale",
                          "spiral:r1",
                          "spiral:g1",
                          "spiral:b1",
                          "spiral:r2",
                          "spiral:g2",
                          "spiral:b2",
                          "spiral:freq",
                          "spiral:offset",
                          "strobo",
                          "bride:hand_right1_y",
                          "bride:hand_right1_z",
                          "bride:hand_right2_x",
                          "bride:hand_right2_z",
                          "bride:hand_left1_y",
                          "bride:hand_left1_z",
                          "bride:hand_left2_x",
                          "bride:hand_left2_z",
                          "bride:pelvis_x",
                          "bride:pelvis_y",
                          "bride:pelvis_z",
                          "bride:leg_right1_x",
                          "bride:leg_right1_z",
                          "bride:leg_right2_x",
                          "bride:leg_left1_x",
                          "bride:leg_left1_z",
                          "bride:leg_left2_x",
                          "bride:hop",
                          "leiska:num",
                          "leiska:ypos",
                          "fadeout",
                          "fadeout:y",
                          "dance",
                          "confetti:amount",
                          "confetti:fall"};
  for (const char* name : tracks)
    expected.push_back(std::string("../data/sync_") + name + ".track");

  // The sound track is the audio layer's, opened before the set-up by its
  // decoder, as often as that needs.
  std::vector<std::string> opened;
  for (const std::string& path : linesOf(log))
    if (path.rfind("../data/", 0) == 0 && path != "../data/quenthorel.mp3") opened.push_back(path);
  EXPECT_EQ(expected, opened);
}

TEST_F(ShowScreen, MissingFaceImageEndsTheSetUpWithItsMessage) {
  ShowTree tree;
  tree.removeDataFile("ruvo.png");
  ShowRun run = runShow(tree, *s_screen, [](const Screenshot&) { return true; });
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ("Error opening file: ../data/ruvo.png\n", run.output);
}

// A cake file that draws nothing ends the set-up by name instead of leaving
// the scene without its cake; one that breaks a loader limit is named
// before the assertion stops the program.
TEST_F(ShowScreen, CakeFileWithoutTrianglesOrBeyondTheLimitsIsNamed) {
  const std::string noTriangles = "No triangles in model: ../data/wcake.obj\n";
  struct Case {
    const char* what;
    std::string obj;
    int exitStatus;  // -1: killed by its assertion
    std::string outputStart;
  } cases[] = {
      {"empty", "", 1, noTriangles},
      {"junk", "this is no model\n\x01\x02\n", 1, noTriangles},
      {"positions only", "g cake\nv 0 0 0\nv 1 0 0\nv 0 1 0\n", 1, noTriangles},
      {"face index 0", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", -1,
       "test3d: stopped loading: ../data/wcake.obj\n"
       "Assertion failed: (v1 >= 0 && v2 >= 0 && v3 >= 0), function loadModel"},
  };
  for (const Case& c : cases) {
    ShowTree tree;
    std::ofstream(tree.root() + "/data/wcake.obj", std::ios::binary | std::ios::trunc) << c.obj;
    ShowRun run = runShow(tree, *s_screen, [](const Screenshot&) { return true; });
    EXPECT_EQ(c.exitStatus, run.exitStatus) << c.what;
    EXPECT_EQ(0u, run.output.rfind(c.outputStart, 0)) << c.what << ": " << run.output;
  }
}

}  // namespace
