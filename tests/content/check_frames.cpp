// check_frames.cpp - checks what the audience sees of the couple, frame by
// frame, from the committed track files: the tracks are read by the show's
// own music driver and camera, the figures built by the show's own skeleton
// code, and projected as the camera's matrices project them.
//
// Usage: check_frames DATA_DIR SECTIONS_FILE
// (the built-in show's, or a made show's data/ and data/sections.txt)
//
// Frames are taken every quarter row (about 90 a second). Prints one line
// per check and exits 1 if any fails:
//   - faces: a head seen from behind or within 15 degrees of edge-on in at
//     most 5 % of the frames between the title's end and the end card; the
//     facing arrangement 16 bars at most; seen from above, every face
//     picture turned within 20 degrees of the camera;
//   - big moves: jumps off the floor, a kick to the side, an arm wide open;
//   - limbs: over the whole show no forearm or shin meets its own torso and
//     no part of one figure meets the other's (the held hands aside): the
//     capsules' surfaces never touch;
//   - both heads wholly inside the viewport over the same frames, and below
//     the title's panel while it is up;
//   - the couple at least 40 % of the viewport's height in the drops; the
//     whole cake inside the viewport in some frame (where the intro has the
//     wide shot of its second phrase);
//   - drops: the camera fastest at the downbeat, the silent beat before it
//     a zoom, a cut or a flash on the downbeat; confetti in every frame of
//     the drops and in none outside them, falling fastest just after each
//     beat;
//   - a cut, a flash or a palette shift on every phrase start (and on the
//     breakdown's fanfare), and on every frame where the dancers jump; an
//     iris and a whip among those starts;
//   - the ending: the bow above the end card's panel, filmed from 30 to 45
//     degrees to the side, the groom at least 15 % shorter at its lowest;
//     the fade-out's heart window shrinking onto both faces and the joined
//     hands (they show through it until it is at most 60 % of the view's
//     height), then black.
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kestrum1.0/BassSync.h"
#include "kestrum1.0/Camera.h"
#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/Rows.h"
#include "kestrum1.0/TextureImage.h"
#include "sync/device.h"
#include "test3d/dude_skeleton.h"
#include "test3d/test3d.h"

using namespace KestrumSpace;

namespace {

const double STEP = 0.25;  // rows per frame
const int ROWS_PER_PHRASE = 256;
const float EDGE_ON_DEGREES = 15.0f;
const float MAX_FACE_TURN_DEGREES = 20.0f;
const double MAX_AWAY_SHARE = 0.05;
const int MAX_FACING_ROWS = 16 * ROWS_PER_BAR;
const float MIN_DROP_HEIGHT = 0.4f;  // of the viewport
const float CAKE_RADIUS = 5.7f;      // the model's widest ring
const float CAKE_TOP = 7.7f;         // model units; scaled by 2, lowered 7.7
// A step moving the eye or the target further than this is a cut; a dancer
// point moving further than DANCER_JUMP in one step has jumped.
const float CUT_DISTANCE = 1.5f;
const float DANCER_JUMP = 0.6f;
const float FLASH_LEVEL = 0.2f;
const float PALETTE_SHIFT = 0.15f;
const float SILENT_BEAT_ZOOM = 0.8f;  // distance at its end over its start
// The end card's panel lies below this height (in the viewport's -1..1),
// which content.show checks on the picture.
const float END_CARD_TOP = -0.25f;
// The heart in the fade-out picture is about 0.8 of the picture's height, so
// its height in the view's height (2) is 0.8 x the window's half-size.
const float HEART_HEIGHT_SHARE = 0.8f;
const float HEART_TIGHT = 0.6f;
const float MIN_BOW_DROP = 0.15f;
const float MIN_HOP = 0.5f, MIN_KICK = 1.5f, MIN_REACH = 1.7f;
// A whip: the eye circles at least WHIP_DEGREES in the WHIP_LOOK rows on
// each side of the cut.
const float WHIP_DEGREES = 6.0f;
const double WHIP_LOOK = 4.0;
// The title card's panel ends this far down the viewport (-1..1, y up) at
// "leiska:ypos" 0; content.show checks it on the picture.
const float TITLE_PANEL_BOTTOM = -0.05f;

int s_failures = 0;

void check(bool ok, const std::string& what) {
  std::printf("%s%s\n", ok ? "ok    " : "FAIL  ", what.c_str());
  if (!ok) ++s_failures;
}

std::string format(const char* fmt, double a = 0, double b = 0, double c = 0) {
  char text[256];
  std::snprintf(text, sizeof text, fmt, a, b, c);
  return text;
}

// A section of the table: its name, its kind (the name without its
// number: drop2 is a drop) and its rows.
struct Section {
  std::string name, kind;
  int first = 0, rows = 0;
  int end() const { return first + rows; }
};
using Sections = std::vector<Section>;

Sections readSections(const char* path) {
  Sections sections;
  std::ifstream table(path);
  std::string line;
  while (std::getline(table, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    Section s;
    if (fields >> s.name >> s.first >> s.rows) {
      s.kind = s.name.substr(0, s.name.find_last_not_of("0123456789") + 1);
      sections.push_back(s);
    }
  }
  return sections;
}

Sections ofKind(const Sections& sections, const std::string& kind) {
  Sections found;
  for (const Section& s : sections)
    if (s.kind == kind) found.push_back(s);
  return found;
}

// One frame as the show draws it, reduced to what the checks need.
struct Frame {
  Camera camera;
  glm::mat4 clip;           // scene point to clip space
  glm::vec3 points[2][12];  // both figures: ten joints and the head's top corners
  glm::vec3 headCorners[2][4];
  glm::vec3 faceNormal[2];
  DudeCapsule body[2][DUDE_PART_COUNT];  // in the scene
  glm::vec3 palette[2];
  float scale, strobe, dance, num, ypos, fadeout, fadeY, confetti, confettiFall;
};

float value(const char* name, double row) {
  return Kestrum::getInstance()->m_pBassSync->getValue(name, row);
}

// DudeAngles is the 17 floats in the order of the figure's tracks.
DudeAngles readAngles(int who, double row) {
  float values[DUDE_TRACK_COUNT];
  for (int i = 0; i < DUDE_TRACK_COUNT; ++i) values[i] = value(dudeTrackName(who, i), row);
  DudeAngles angles;
  std::memcpy(&angles, values, sizeof angles);
  return angles;
}

// The matrices Camera::setMatrices loads (16:9), followed by "3dscale".
glm::mat4 clipMatrix(const Camera& c, float scale) {
  glm::mat4 projection = glm::perspective(glm::radians(c.m_fov), 16.0f / 9.0f, c.m_near, c.m_far);
  projection = glm::rotate(projection, glm::radians(c.m_roll), glm::vec3(0, 0, 1));
  glm::mat4 view = glm::lookAt(glm::vec3(c.m_eyeX, c.m_eyeY, c.m_eyeZ),
                               glm::vec3(c.m_targetX, c.m_targetY, c.m_targetZ),
                               glm::vec3(c.m_upX, c.m_upY, c.m_upZ));
  return glm::scale(projection * view, glm::vec3(scale));
}

Frame frameAt(double row) {
  Frame f;
  f.scale = value("3dscale", row);
  f.camera.getSyncValues(row);
  f.clip = clipMatrix(f.camera, f.scale);
  f.dance = value("dance", row);
  // The eye in the scene the figures stand in, before its scale.
  glm::vec3 eyeInScene = glm::vec3(f.camera.m_eyeX, f.camera.m_eyeY, f.camera.m_eyeZ) / f.scale;
  for (int who = 0; who < 2; ++who) {
    DudeSkeleton bones = dudeBuildSkeleton(readAngles(who, row));
    DudeLift lift = dudeLift(bones, value(dudeHopTrackName(who), row));
    DudePlacement place = dudePlace(DudeWho(who), f.dance, lift);
    const glm::vec3 joints[10] = {
        bones.pelvis,   bones.neck,      bones.rightElbow, bones.rightHand, bones.leftElbow,
        bones.leftHand, bones.rightKnee, bones.rightFoot,  bones.leftKnee,  bones.leftFoot};
    for (int i = 0; i < 10; ++i) f.points[who][i] = dudeToScene(place, joints[i]);
    float yaw = dudeHeadYaw(bones.neck, dudeToFigure(place, eyeInScene));
    glm::vec3 corner[4];
    dudeHeadCorners(bones.neck, yaw, corner);
    for (int i = 0; i < 4; ++i) f.headCorners[who][i] = dudeToScene(place, corner[i]);
    f.points[who][10] = f.headCorners[who][2];
    f.points[who][11] = f.headCorners[who][3];
    glm::vec3 across = f.headCorners[who][1] - f.headCorners[who][0];
    f.faceNormal[who] = glm::normalize(glm::vec3(-across.z, 0.0f, across.x));
    dudeCapsules(bones, f.body[who]);
    for (DudeCapsule& part : f.body[who])
      part.from = dudeToScene(place, part.from), part.to = dudeToScene(place, part.to);
  }
  static const char* const channels[6] = {"spiral:r1", "spiral:g1", "spiral:b1",
                                          "spiral:r2", "spiral:g2", "spiral:b2"};
  for (int i = 0; i < 6; ++i) f.palette[i / 3][i % 3] = value(channels[i], row);
  f.strobe = value("strobo", row);
  f.num = value("leiska:num", row);
  f.ypos = value("leiska:ypos", row);
  f.fadeout = value("fadeout", row);
  f.fadeY = value("fadeout:y", row);
  f.confetti = value("confetti:amount", row);
  f.confettiFall = value("confetti:fall", row);
  return f;
}

// Scene point to the viewport's -1..1 (x right, y up); w <= 0 is behind.
glm::vec3 project(const Frame& f, glm::vec3 p) {
  glm::vec4 clip = f.clip * glm::vec4(p, 1.0f);
  if (clip.w <= 0.0f) return glm::vec3(1e9f, 1e9f, clip.w);
  return glm::vec3(clip.x / clip.w, clip.y / clip.w, clip.w);
}

bool inside(glm::vec3 ndc) { return std::fabs(ndc.x) <= 1.0f && std::fabs(ndc.y) <= 1.0f; }

glm::vec3 eye(const Frame& f) { return {f.camera.m_eyeX, f.camera.m_eyeY, f.camera.m_eyeZ}; }
glm::vec3 target(const Frame& f) {
  return {f.camera.m_targetX, f.camera.m_targetY, f.camera.m_targetZ};
}

// The scene scale applies to the figures; the eye is unscaled.
bool faceSeen(const Frame& f, int who) {
  glm::vec3 centre = (f.headCorners[who][0] + f.headCorners[who][2]) * 0.5f * f.scale;
  glm::vec3 toEye = eye(f) - centre;
  float cosine = glm::dot(f.faceNormal[who], glm::normalize(toEye));
  return cosine > std::sin(glm::radians(EDGE_ON_DEGREES));
}

bool headsInside(const Frame& f) {
  for (int who = 0; who < 2; ++who)
    for (const glm::vec3& corner : f.headCorners[who])
      if (!inside(project(f, corner))) return false;
  return true;
}

// Lowest and highest point of the couple on screen, in -1..1.
std::pair<float, float> coupleSpan(const Frame& f) {
  float low = 1e9f, high = -1e9f;
  for (int who = 0; who < 2; ++who)
    for (const glm::vec3& p : f.points[who]) {
      glm::vec3 ndc = project(f, p);
      low = std::min(low, ndc.y), high = std::max(high, ndc.y);
    }
  return {low, high};
}

bool cakeInside(const Frame& f) {
  for (int i = 0; i < 32; ++i) {
    float a = 6.2831853f * i / 32;
    for (float y : {-DUDE_FLOOR_HEIGHT, 2 * CAKE_TOP - DUDE_FLOOR_HEIGHT}) {
      glm::vec3 p(2 * CAKE_RADIUS * std::cos(a), y, 2 * CAKE_RADIUS * std::sin(a));
      if (!inside(project(f, p))) return false;
    }
  }
  return true;
}

float distanceToCouple(const Frame& f) {
  return glm::length(eye(f) - glm::vec3(0, DUDE_FLOOR_HEIGHT, 0));
}

// How far the camera moves from frame a to frame b.
float cameraMove(const Frame& a, const Frame& b) {
  return std::max(glm::length(eye(b) - eye(a)), glm::length(target(b) - target(a)));
}

bool isCut(const Frame& a, const Frame& b) {
  return cameraMove(a, b) > CUT_DISTANCE || std::fabs(b.camera.m_fov - a.camera.m_fov) > 5.0f;
}

float dancerMove(const Frame& a, const Frame& b) {
  float most = 0.0f;
  for (int who = 0; who < 2; ++who)
    for (int i = 0; i < 12; ++i)
      most = std::max(most, glm::length(b.points[who][i] - a.points[who][i]));
  return most;
}

float paletteShift(const Frame& a, const Frame& b) {
  float most = 0.0f;
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 3; ++i) most = std::max(most, std::fabs(b.palette[c][i] - a.palette[c][i]));
  return most;
}

class Show {
 public:
  explicit Show(double endRow) {
    for (double row = 0; row <= endRow; row += STEP) m_frames.push_back(frameAt(row));
  }
  int index(double row) const { return int(std::lround(row / STEP)); }
  const Frame& at(double row) const { return m_frames[index(row)]; }
  int count() const { return int(m_frames.size()); }
  const Frame& frame(int i) const { return m_frames[i]; }
  double row(int i) const { return i * STEP; }

  // A cut, a flash or a palette shift within a row of `row`.
  bool cueNear(double row) const {
    for (int i = std::max(1, index(row - 1)); i <= index(row + 1) && i < count(); ++i) {
      const Frame &a = m_frames[i - 1], &b = m_frames[i];
      if (isCut(a, b) || b.strobe >= FLASH_LEVEL) return true;
    }
    return paletteShift(at(std::max(0.0, row - 2)), at(row + 2)) >= PALETTE_SHIFT;
  }

 private:
  std::vector<Frame> m_frames;
};

bool titleShown(const Frame& f) { return std::floor(f.num) == 1 && std::fabs(f.ypos) < 2; }
bool endCardShown(const Frame& f) { return std::floor(f.num) == 2 && std::fabs(f.ypos) < 2; }

void checkFaces(const Show& show, int from, int to) {
  int away = 0, facing = 0, firstAway = -1;
  for (int i = from; i < to; ++i) {
    const Frame& f = show.frame(i);
    if (!faceSeen(f, 0) || !faceSeen(f, 1)) {
      if (firstAway < 0) firstAway = i;
      ++away;
    }
  }
  for (int i = 0; i < show.count(); ++i) facing += std::floor(show.frame(i).dance) != 0;
  double share = double(away) / (to - from);
  check(share <= MAX_AWAY_SHARE,
        format("a face from behind or edge-on in %.1f%% of the frames (at most 5%%; first at "
               "row %.0f)",
               100 * share, firstAway < 0 ? -1 : show.row(firstAway)));
  check(facing * STEP <= MAX_FACING_ROWS,
        format("the couple faces each other for %.1f bars (at most 16)",
               facing * STEP / ROWS_PER_BAR));
}

void checkFraming(const Show& show, int from, int to, const Sections& sections) {
  int outside = 0, firstOutside = -1;
  for (int i = from; i < to; ++i)
    if (!headsInside(show.frame(i))) {
      if (firstOutside < 0) firstOutside = i;
      ++outside;
    }
  check(outside == 0, format("both heads inside the viewport (%.0f frames not, first at row %.0f)",
                             outside, firstOutside < 0 ? -1 : show.row(firstOutside)));

  float smallest = 1e9f, smallestRow = 0;
  for (const Section& drop : ofKind(sections, "drop")) {
    int start = show.index(drop.first), end = show.index(drop.end());
    for (int i = start; i < end; ++i) {
      auto span = coupleSpan(show.frame(i));
      float height = (span.second - span.first) / 2;
      if (height < smallest) smallest = height, smallestRow = float(show.row(i));
    }
  }
  check(smallest >= MIN_DROP_HEIGHT,
        format("in the drops the couple spans at least %.0f%% of the viewport's height "
               "(smallest %.1f%% at row %.0f)",
               100 * MIN_DROP_HEIGHT, 100 * smallest, smallestRow));
  if (sections.front().rows < 2 * ROWS_PER_PHRASE) {
    std::printf("skip  the whole cake: an intro of %d bars has no wide shot\n",
                sections.front().rows / ROWS_PER_BAR);
    return;
  }
  int wholeCake = -1;
  for (int i = 0; i < show.count() && wholeCake < 0; ++i)
    if (cakeInside(show.frame(i))) wholeCake = i;
  check(wholeCake >= 0, format("the whole cake is in view (first at row %.0f)",
                               wholeCake < 0 ? -1 : show.row(wholeCake)));
}

void checkDrops(const Show& show, const Sections& sections) {
  for (const Section& section : ofKind(sections, "drop")) {
    const char* drop = section.name.c_str();
    int row = section.first;
    float fastest = 0, fastestRow = 0;
    for (int i = show.index(row - 64); i < show.index(row + 64); ++i) {
      const Frame &a = show.frame(i), &b = show.frame(i + 1);
      float move = cameraMove(a, b);
      if (!isCut(a, b) && move > fastest) fastest = move, fastestRow = float(show.row(i + 1));
    }
    check(std::fabs(fastestRow - row) <= 2,
          std::string(drop) + format(": the camera is fastest at the downbeat (row %.2f, "
                                     "downbeat %.0f)",
                                     fastestRow, row));
    float before = distanceToCouple(show.at(row - 8)), last = distanceToCouple(show.at(row - 1));
    check(last <= SILENT_BEAT_ZOOM * before,
          std::string(drop) +
              format(": the silent beat zooms in (distance %.1f to %.1f)", before, last));
    const Frame &a = show.at(row - STEP), &b = show.at(row);
    check(isCut(a, b) || b.strobe >= 0.5,
          std::string(drop) + format(": a cut or a flash on the downbeat (strobe %.2f)", b.strobe));
  }
}

void checkTransitions(const Show& show, const std::vector<int>& starts);

// The phrase starts: every section's first row and every 8 bars after it.
void checkCues(const Show& show, const Sections& sections, int from, int to) {
  std::vector<int> missing;
  std::vector<int> starts;
  for (const Section& s : sections)
    for (int row = s.first; row < s.end() && row < show.row(to); row += ROWS_PER_PHRASE)
      if (row > 0) starts.push_back(row);
  for (const Section& s : sections)  // the built-in breakdown's fanfare comes back
    if (s.name == "breakdown" && s.rows >= 2 * ROWS_PER_PHRASE) starts.push_back(s.first + 384);
  for (int row : starts)
    if (row >= show.row(from) && !show.cueNear(row)) missing.push_back(row);
  std::string rows;
  for (int row : missing) rows += " " + std::to_string(row);
  check(missing.empty(), "a cut, flash or palette shift at every phrase start" +
                             (missing.empty() ? std::string() : ": none at" + rows));
  checkTransitions(show, starts);

  std::vector<int> jumps;
  for (int i = 1; i < show.count(); ++i)
    if (dancerMove(show.frame(i - 1), show.frame(i)) > DANCER_JUMP && !show.cueNear(show.row(i)))
      jumps.push_back(int(show.row(i)));
  rows.clear();
  for (size_t i = 0; i < jumps.size() && i < 8; ++i) rows += " " + std::to_string(jumps[i]);
  check(jumps.empty(), "the dancers never jump without a cue" +
                           (jumps.empty() ? std::string() : ": jumps at" + rows));
}

// While the title is up, both faces stay below its panel, which slides with
// "leiska:ypos".
void checkTitle(const Show& show) {
  int under = 0, firstUnder = -1, shown = 0;
  for (int i = 0; i < show.count(); ++i) {
    const Frame& f = show.frame(i);
    if (!titleShown(f)) continue;
    ++shown;
    float top = -1e9f;
    for (int who = 0; who < 2; ++who)
      for (const glm::vec3& corner : f.headCorners[who]) top = std::max(top, project(f, corner).y);
    if (top > TITLE_PANEL_BOTTOM + f.ypos) {
      if (firstUnder < 0) firstUnder = i;
      ++under;
    }
  }
  check(shown > 0 && under == 0,
        format("the faces are never under the title's panel (%.0f frames of %.0f are; first at "
               "row %.0f)",
               under, shown, firstUnder < 0 ? -1 : show.row(firstUnder)));
}

// The groom's height on screen, head top to his lower foot.
float groomHeight(const Frame& f) {
  float top = std::max(project(f, f.headCorners[0][2]).y, project(f, f.headCorners[0][3]).y);
  float foot = std::min(project(f, f.points[0][7]).y, project(f, f.points[0][9]).y);
  return top - foot;
}

// The bow, between the end card's arrival and the fade-out: filmed from
// 30 to 45 degrees to the side, the groom at his lowest at least 15 %
// shorter on screen than standing.
void checkBow(const Show& show, int up, int fadeStart) {
  float tallest = 0, lowest = 1e9f, fewest = 1e9f, most = 0;
  for (int i = up; i < fadeStart; ++i) {
    const Frame& f = show.frame(i);
    float height = groomHeight(f);
    tallest = std::max(tallest, height), lowest = std::min(lowest, height);
    float side = std::fabs(glm::degrees(std::atan2(f.camera.m_eyeX, f.camera.m_eyeZ)));
    fewest = std::min(fewest, side), most = std::max(most, side);
  }
  check(fewest >= 30 && most <= 45,
        format("the bow is filmed from %.0f to %.0f degrees to the side (30 to 45)", fewest, most));
  float drop = tallest > 0 ? 1 - lowest / tallest : 0;
  check(drop >= MIN_BOW_DROP,
        format("the groom's height drops by %.0f%% in the bow (at least %.0f%%)", 100 * drop,
               100 * MIN_BOW_DROP));
}

// The drops' second layer: confetti throughout the drops and nowhere else,
// falling fastest just after each beat.
void checkConfetti(const Show& show, const Sections& sections) {
  const Sections drops = ofKind(sections, "drop");
  int inDrops = 0, shownInDrops = 0, shownOutside = 0, beats = 0, pushedBeats = 0;
  for (int i = 0; i < show.count(); ++i) {
    double row = show.row(i);
    bool drop = false;
    for (const Section& d : drops) drop = drop || (row >= d.first && row < d.end());
    bool shown = show.frame(i).confetti > 0;
    inDrops += drop, shownInDrops += drop && shown, shownOutside += !drop && shown;
  }
  for (const Section& d : drops)
    for (int beat = d.first; beat < d.end(); beat += 8) {
      int fastest = 0;
      float most = -1;
      for (int k = 0; k < 8 / STEP; ++k) {
        int i = show.index(beat) + k;
        float speed = show.frame(i + 1).confettiFall - show.frame(i).confettiFall;
        if (speed > most) most = speed, fastest = k;
      }
      ++beats;
      pushedBeats += fastest * STEP <= 2;
    }
  check(shownInDrops == inDrops && shownOutside == 0,
        format("confetti in %.1f%% of the drops' frames and in %.0f frames outside them",
               100.0 * shownInDrops / std::max(inDrops, 1), shownOutside));
  check(pushedBeats == beats, format("the confetti falls fastest just after the beat on %.0f of "
                                     "the drops' %.0f beats",
                                     pushedBeats, beats));
}

// The moves are big: the feet leave the floor in the jumps, a kick takes a
// foot out to the side, an arm opens wide (measured side by side, along x).
void checkBigMoves(const Show& show) {
  float hop = 0, kick = 0, reach = 0;
  for (int i = 0; i < show.count(); ++i) {
    const Frame& f = show.frame(i);
    for (int who = 0; who < 2; ++who) {
      const glm::vec3* p = f.points[who];  // pelvis, neck, ..., hands 3 and 5, feet 7 and 9
      hop = std::max(hop, std::min(p[7].y, p[9].y) - DUDE_FLOOR_HEIGHT);
      kick = std::max({kick, std::fabs(p[7].x - p[0].x), std::fabs(p[9].x - p[0].x)});
      reach = std::max({reach, std::fabs(p[3].x - p[1].x), std::fabs(p[5].x - p[1].x)});
    }
  }
  check(hop >= MIN_HOP && kick >= MIN_KICK && reach >= MIN_REACH,
        format("big moves: the feet %.2f off the floor at most (at least 0.5), a foot %.2f out to "
               "the side (at least 1.5), a hand %.2f out from the neck (at least 1.7)",
               hop, kick, reach));
}

// The eye's angle around the cake's axis, in degrees.
float orbitDegrees(const Frame& f) {
  return glm::degrees(std::atan2(f.camera.m_eyeX, f.camera.m_eyeZ));
}

// Devices besides the hard cut on the phrase starts: an iris (the heart
// window shut to black on the start, open a beat either side) and a whip
// (the camera circling fast, the same way, on both sides of the cut).
void checkTransitions(const Show& show, const std::vector<int>& starts) {
  int irises = 0, whips = 0;
  std::string rows;
  for (int row : starts) {
    if (row + WHIP_LOOK >= show.row(show.count() - 1)) continue;
    bool iris = show.at(row).fadeout >= 0.95f && !(show.at(row - 16).fadeout > 0) &&
                !(show.at(row + 16).fadeout > 0);
    float before = orbitDegrees(show.at(row - STEP)) - orbitDegrees(show.at(row - WHIP_LOOK));
    float after = orbitDegrees(show.at(row + WHIP_LOOK)) - orbitDegrees(show.at(row));
    bool whip =
        std::fabs(before) >= WHIP_DEGREES && std::fabs(after) >= WHIP_DEGREES && before * after > 0;
    irises += iris, whips += whip;
    if (iris || whip) rows += " " + std::to_string(row) + (iris ? " iris" : " whip");
  }
  check(irises > 0 && whips > 0,
        format("transitions besides the hard cut on the phrase starts: %.0f irises, %.0f whips",
               irises, whips) +
            (rows.empty() ? std::string() : " (" + rows.substr(1) + ")"));
}

// How far apart two capsules' surfaces are (negative where they overlap).
float clearance(const DudeCapsule& a, const DudeCapsule& b) {
  return dudeSegmentDistance(a.from, a.to, b.from, b.to) - a.radius - b.radius;
}

// The pairs of body parts that must not meet: a figure's forearms and shins
// against its own torso, and every part of one figure against every part of
// the other, except the two inner forearms, whose hands hold each other.
struct PartPair {
  int whoA, partA, whoB, partB;
};

std::vector<PartPair> partsThatMustNotMeet() {
  std::vector<PartPair> pairs;
  for (int who = 0; who < 2; ++who)
    for (int part : {DUDE_RIGHT_FOREARM, DUDE_LEFT_FOREARM, DUDE_RIGHT_SHIN, DUDE_LEFT_SHIN})
      pairs.push_back({who, part, who, DUDE_TORSO});
  for (int a = 0; a < DUDE_PART_COUNT; ++a)
    for (int b = 0; b < DUDE_PART_COUNT; ++b)
      if (!(a == DUDE_RIGHT_FOREARM && b == DUDE_LEFT_FOREARM)) pairs.push_back({0, a, 1, b});
  return pairs;
}

// Every quarter row of the show: no limb through a body or the partner.
void checkLimbs(const Show& show) {
  const std::vector<PartPair> pairs = partsThatMustNotMeet();
  float least = 1e9f, leastRow = 0;
  int touching = 0;
  for (int i = 0; i < show.count(); ++i) {
    const Frame& f = show.frame(i);
    float frameLeast = 1e9f;
    for (const PartPair& p : pairs)
      frameLeast =
          std::min(frameLeast, clearance(f.body[p.whoA][p.partA], f.body[p.whoB][p.partB]));
    if (frameLeast < 0) ++touching;
    if (frameLeast < least) least = frameLeast, leastRow = float(show.row(i));
  }
  check(touching == 0,
        format("no limb through a body or the partner: %.0f frames touch; least gap between "
               "surfaces %.3f at row %.2f",
               touching, least, leastRow));
}

// The head pictures turn to the camera: the angle between a face's normal
// and the eye's direction, seen from above.
void checkFacesTurn(const Show& show, int from, int to) {
  float worst = 0, worstRow = 0;
  for (int i = from; i < to; ++i) {
    const Frame& f = show.frame(i);
    for (int who = 0; who < 2; ++who) {
      glm::vec3 centre = (f.headCorners[who][0] + f.headCorners[who][2]) * 0.5f * f.scale;
      glm::vec3 toEye = eye(f) - centre;
      toEye.y = 0;
      if (glm::length(toEye) < 1e-4f) continue;
      float cosine = glm::dot(f.faceNormal[who], glm::normalize(toEye));
      float degrees = glm::degrees(std::acos(std::clamp(cosine, -1.0f, 1.0f)));
      if (degrees > worst) worst = degrees, worstRow = float(show.row(i));
    }
  }
  check(worst <= MAX_FACE_TURN_DEGREES,
        format("the faces look at the camera within %.0f degrees (at most %.1f, at row %.0f)",
               MAX_FACE_TURN_DEGREES, worst, worstRow));
}

void checkEnding(const Show& show) {
  int belowCard = 0, firstBelow = -1, up = -1, fadeStart = -1;
  for (int i = 0; i < show.count(); ++i) {
    const Frame& f = show.frame(i);
    if (up < 0 && std::floor(f.num) == 2 && f.ypos == 0) up = i;
    if (fadeStart < 0 && up >= 0 && f.fadeout > 0) fadeStart = i;
  }
  check(up >= 0 && fadeStart > up, "the end card comes up before the fade-out");
  if (up < 0 || fadeStart <= up) return;
  for (int i = up; i < fadeStart; ++i) {
    const Frame& f = show.frame(i);
    for (int who = 0; who < 2; ++who)
      for (const glm::vec3& corner : f.headCorners[who])
        if (project(f, corner).y < END_CARD_TOP) {
          if (firstBelow < 0) firstBelow = i;
          ++belowCard;
          who = 2;
          break;
        }
  }
  check(belowCard == 0, format("the bow is seen above the end card (%.0f frames behind it, "
                               "first at row %.0f)",
                               belowCard, firstBelow < 0 ? -1 : show.row(firstBelow)));
  checkBow(show, up, fadeStart);
}

// The fade-out picture's white, the heart window of drawFadeout.
struct HeartWindow {
  std::vector<bool> white;
  int size = 0;

  explicit HeartWindow(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TextureImage image = textureImageDecode(bytes.data(), int(bytes.size()));
    if (!image.pixels) return;
    size = image.width;
    for (int i = 0; i < image.width * image.height; ++i)
      white.push_back(image.pixels[i * image.components] > 128);
    textureImageFree(&image);
  }

  float halfSize(const Frame& f) const {
    return FADE_OPEN_HALF_SIZE * (1.0f - std::min(f.fadeout, 1.0f));
  }

  // Whether the viewport point (x, y) shows through the window.
  bool shows(const Frame& f, float x, float y) const {
    if (!(f.fadeout > 0)) return true;
    float half = halfSize(f);
    if (half <= 0 || size == 0) return false;
    float u = (x + half) / (2 * half), v = (f.fadeY + half - y) / (2 * half);
    if (u < 0 || u >= 1 || v < 0 || v >= 1) return false;
    return white[int(v * size) * size + int(u * size)];
  }
};

// The heart window closes on the couple: both faces and the joined hands
// show through it until it is at most a HEART_TIGHT share of the view's
// height, and it ends black.
void checkHeart(const Show& show, const std::string& dataDir) {
  HeartWindow heart(dataDir + "/fadeout.png");
  float tightest = 1e9f;
  bool lost = false, closes = false;
  int up = 0;  // the irises before the end card are transitions, not the ending
  while (up < show.count() && !(std::floor(show.frame(up).num) == 2 && show.frame(up).ypos == 0))
    ++up;
  for (int i = up; i < show.count(); ++i) {
    const Frame& f = show.frame(i);
    if (!(f.fadeout > 0)) continue;
    if (f.fadeout >= 1) {
      closes = true;
      break;
    }
    glm::vec3 hands = (f.points[0][3] + f.points[1][5]) * 0.5f;  // his right, her left
    glm::vec3 faces[2] = {(f.headCorners[0][0] + f.headCorners[0][2]) * 0.5f,
                          (f.headCorners[1][0] + f.headCorners[1][2]) * 0.5f};
    bool all = true;
    for (glm::vec3 p : {faces[0], faces[1], hands}) {
      glm::vec3 ndc = project(f, p);
      all = all && heart.shows(f, ndc.x, ndc.y);
    }
    float height = HEART_HEIGHT_SHARE * heart.halfSize(f);  // of the view's height (2)
    if (lost) continue;
    if (all) {
      tightest = std::min(tightest, height);
    } else {
      lost = true;
      if (height > HEART_TIGHT) tightest = 1e9f;  // lost before it was tight
    }
  }
  check(closes && tightest <= HEART_TIGHT,
        format("the heart window closes on the faces and the joined hands: they show through "
               "it down to %.0f%% of the view's height (at most %.0f%%), then black",
               100 * tightest, 100 * HEART_TIGHT));
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: check_frames DATA_DIR SECTIONS_FILE\n");
    return 2;
  }
  Sections sections = readSections(argv[2]);
  if (sections.empty()) {
    std::fprintf(stderr, "check_frames: no sections in %s\n", argv[2]);
    return 2;
  }
  BassSync music;
  SyncHandle handle = {sync_create_device((std::string(argv[1]) + "/sync").c_str())};
  music.m_pSync = &handle;
  Kestrum::getInstance()->m_pBassSync = &music;

  double end = sections.back().end();
  Show show(end);
  int from = 0, to = show.count();
  for (int i = 0; i < show.count() && !endCardShown(show.frame(i)); ++i)
    if (titleShown(show.frame(i))) from = i + 1;
  for (int i = from; i < show.count(); ++i)
    if (endCardShown(show.frame(i))) {
      to = i;
      break;
    }
  std::printf("frames from row %.2f (the title's end) to row %.2f (the end card)\n", show.row(from),
              show.row(to));
  checkTitle(show);
  checkFaces(show, from, to);
  checkFacesTurn(show, from, to);
  checkLimbs(show);
  checkBigMoves(show);
  checkFraming(show, from, to, sections);
  checkDrops(show, sections);
  checkConfetti(show, sections);
  checkCues(show, sections, from, to);
  checkEnding(show);
  checkHeart(show, argv[1]);
  return s_failures ? 1 : 0;
}
