// test_camera.cpp - the sync-driven camera: defaults, the eye from the
// tracks, the order the tracks are read in, and the GL matrices it loads.
// Tracks come from one-key track files in a private data directory, read by
// a music driver whose sync device points there.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <string>
#include <vector>

#include "kestrum1.0/BassSync.h"
#include "kestrum1.0/Camera.h"
#include "kestrum1.0/Kestrum.h"
#include "resources_test.h"
#include "sync/device.h"
#include "track_files.h"

using namespace KestrumSpace;

namespace {

std::vector<std::string> s_opened;  // track files opened, in order

void* recordOpen(const char* path, const char* mode) {
  // Noted before the open is tried, so a track without a file is listed as well.
  s_opened.push_back(path);
  return std::fopen(path, mode);
}
size_t readFile(void* ptr, size_t size, size_t count, void* file) {
  return std::fread(ptr, size, count, static_cast<FILE*>(file));
}
int closeFile(void* file) { return std::fclose(static_cast<FILE*>(file)); }

class CameraTest : public ResourcesGlTest {
 protected:
  void SetUp() override {
    ResourcesGlTest::SetUp();
    // The device starts as null, which tells restartMusic that there is none to destroy yet.
    m_music.m_pSync = new SyncHandle{nullptr};
    restartMusic();
    // The camera is handed no driver by the tests, so the one on the engine instance is pointed at
    // the fixture's.
    Kestrum::getInstance()->m_pBassSync = &m_music;
  }
  void TearDown() override {
    // m_music dies with the fixture while the engine instance may live on, so the pointer is
    // cleared first.
    Kestrum::getInstance()->m_pBassSync = nullptr;
    // The device is reached through the handle, so it has to go before the handle is deleted.
    sync_destroy_device(m_music.m_pSync->device);
    delete m_music.m_pSync;
    ResourcesGlTest::TearDown();
  }

  // A fresh sync device on the data directory: every track is read again.
  void restartMusic() {
    if (m_music.m_pSync->device) sync_destroy_device(m_music.m_pSync->device);
    // The last part is a file name prefix, not a directory: the track Camera:fov is opened as
    // data/sync_Camera:fov.track.
    m_music.m_pSync->device = sync_create_device((root() + "/data/sync").c_str());
    static const sync_io_cb recording = {recordOpen, readFile, closeFile};
    // Installed before any track is requested, so that no open escapes the record.
    sync_set_io_cb(m_music.m_pSync->device, &recording);
    // Emptied together with the old device, so that tracks are looked up in the new one.
    m_music.m_trackCache.clear();
    s_opened.clear();
  }

  // One key at row 0 holding value: the track reads value everywhere.
  void setTrack(const std::string& name, float value) {
    // This only writes the file. A track that the device has already loaded keeps its old value
    // until restartMusic.
    writeData("sync_" + name + ".track", trackFileBytes({{0, value, SYNC_HOLD}}));
  }
  void setTracks(const std::map<std::string, float>& values) {
    for (const auto& track : values) setTrack(track.first, track.second);
  }

  BassSync m_music;
};

GLint integer(GLenum name) {
  // -1 is no GL enum, so a failed query cannot look like a match.
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

glm::mat4 currentMatrix(GLenum which) {
  glm::mat4 m;
  // glm stores its matrices by column as GL does, so no transposing is needed, and the first index
  // is the column.
  glGetFloatv(which, glm::value_ptr(m));
  return m;
}

void expectNear(const glm::mat4& actual, const glm::dmat4& expected) {
  for (int c = 0; c < 4; c++)
    for (int r = 0; r < 4; r++)
      EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5 * (1 + std::fabs(expected[c][r])))
          << "column " << c << " row " << r;
}

}  // namespace

TEST_F(CameraTest, DefaultsLookAtTheOriginFromMinusZ) {
  Camera camera;
  // An aspect of 0 selects the default, the single-precision value of 16 / 9 written out below.
  camera.setMatrices(0);
  EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
  expectNear(currentMatrix(GL_PROJECTION_MATRIX),
             glm::perspective(glm::radians(60.0), 1.7777777910232544, 0.1, 1000.0));
  expectNear(currentMatrix(GL_MODELVIEW_MATRIX),
             glm::lookAt(glm::dvec3(0, 0, -1), glm::dvec3(0), glm::dvec3(0, 1, 0)));
}

TEST_F(CameraTest, EyeOrbitsByHalfTurnsThenShifts) {
  struct Case {
    float angle, dist, ox, oy, oz;
    float x, y, z, tolerance;
  };
  // The angle counts half turns: x = dist * sin(angle * pi) and z = dist * cos(angle * pi), and
  // then the offset is added. Angle 0.25 at distance 2 gives 2 * 0.7071 = 1.4142 for both, with y
  // taken from the offset alone. At distance 0 the angle has no effect.
  const Case cases[] = {
      {0, 10, 0, 0, 0, 0, 0, 10, 0},
      {0.5f, 10, 0, 0, 0, 10, 0, -4.371139e-7f, 1e-12f},  // single-precision quarter turn
      {1, 10, 0, 0, 0, 0, 0, -10, 1e-5f},
      {0.3f, 0, 1, 2, 3, 1, 2, 3, 0},
      {0.25f, 2, 0, 5, 0, std::sqrt(2.0f), 5, std::sqrt(2.0f), 1e-6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " dist " << c.dist);
    setTracks({{"Camera:angle", c.angle},
               {"Camera:dist", c.dist},
               {"Camera:offset.x", c.ox},
               {"Camera:offset.y", c.oy},
               {"Camera:offset.z", c.oz}});
    // Without a new device the second case would still read the values of the first.
    restartMusic();
    Camera camera;
    camera.getSyncValues(0);
    EXPECT_NEAR(camera.m_eyeX, c.x, c.tolerance);
    EXPECT_NEAR(camera.m_eyeY, c.y, c.tolerance);
    EXPECT_NEAR(camera.m_eyeZ, c.z, c.tolerance);
  }
}

TEST_F(CameraTest, TracksAreReadInOrderAndLeaveUpNearFar) {
  setTracks({{"Camera:tgt.x", 1},
             {"Camera:tgt.y", 2},
             {"Camera:tgt.z", 3},
             {"Camera:fov", 45},
             {"Camera:roll", 10}});
  Camera camera;
  camera.getSyncValues(17.5);
  const char* order[] = {"Camera:angle",    "Camera:dist",  "Camera:offset.x", "Camera:offset.y",
                         "Camera:offset.z", "Camera:tgt.x", "Camera:tgt.y",    "Camera:tgt.z",
                         "Camera:fov",      "Camera:roll"};
  // Ten opens although only five files were written, as missing ones are recorded too. The
  // assertion also keeps the loop below from reading past the end of the list.
  ASSERT_EQ(s_opened.size(), 10u);
  for (int k = 0; k < 10; k++) EXPECT_EQ(s_opened[k], root() + "/data/sync_" + order[k] + ".track");
  EXPECT_EQ(glm::vec3(camera.m_targetX, camera.m_targetY, camera.m_targetZ), glm::vec3(1, 2, 3));
  EXPECT_EQ(camera.m_fov, 45.0f);
  EXPECT_EQ(camera.m_roll, 10.0f);
  EXPECT_EQ(glm::vec3(camera.m_upX, camera.m_upY, camera.m_upZ), glm::vec3(0, 1, 0));
  EXPECT_EQ(camera.m_near, 0.1f);
  EXPECT_EQ(camera.m_far, 1000.0f);

  // Brings back the starting values over those from the tracks: the field of view goes from 45 to
  // 60.
  camera.setDefaults();
  EXPECT_EQ(camera.m_eyeZ, -1.0f);
  EXPECT_EQ(camera.m_fov, 60.0f);
}

TEST_F(CameraTest, AspectAsGivenAndRollTurnsThePictureCounterClockwise) {
  Camera camera;
  // Seen from +z, +x lies to the right. The default eye on -z would mirror it.
  camera.m_eyeZ = 10;
  for (float aspect : {1.5f, -1.5f}) {
    camera.setMatrices(aspect);
    glm::mat4 p = currentMatrix(GL_PROJECTION_MATRIX);
    // p[1][1] is the cotangent of half the field of view and p[0][0] is that divided by the
    // aspect, so the quotient gives the aspect back. A negative one is used as it is, unlike 0.
    EXPECT_NEAR(p[1][1] / p[0][0], aspect, 1e-6) << aspect;
  }

  camera.m_roll = 90;
  camera.setMatrices(1);
  glm::vec4 clip = currentMatrix(GL_PROJECTION_MATRIX) * currentMatrix(GL_MODELVIEW_MATRIX) *
                   glm::vec4(1, 0, 0, 1);
  // +x appears to the right without roll; a quarter turn takes it up.
  EXPECT_NEAR(clip.x / clip.w, 0, 1e-6);
  // From distance 10 with a 60 degree view the point lands 1 / (10 * tan 30°) = 0.173 from the
  // centre, now upwards, well clear of the limit.
  EXPECT_GT(clip.y / clip.w, 0.05);
}
