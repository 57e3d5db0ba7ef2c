// The engine singleton without a window: the 16:9 letterbox read back from
// GL, fatal error reporting, the time and the lazily made instance.
#include <GL/gl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine_reset.h"
#include "gl_test.h"
#include "kestrum1.0/Kestrum.h"
#include "platform/resource_dir.h"

using namespace KestrumSpace;

namespace {

// One window size and the viewport expected for it. GL measures x and y from the lower left
// corner, so they are the widths of the left and bottom bars.
struct Letterbox {
  int width, height;
  GLint x, y, w, h;
};

using LetterboxTest = GlTest;

// Single-precision ratios and truncation give 44 and 59, not 45 and 60.
TEST_F(LetterboxTest, WindowSizesGetTheirViewports) {
  // A window taller than 16:9 keeps its width: 1280x1024 gives 1280 * 9 / 16 = 720 rows and (1024
  // - 720) / 2 = 152 below. A wider one keeps its height: 2560x1080 gives 1920 columns and (2560 -
  // 1920) / 2 = 320 at the left. At 1366x768 the width 1365.33 is cut to 1365 and the bar of a
  // fraction of a pixel to 0.
  const Letterbox cases[] = {
      {1920, 1080, 0, 0, 1920, 1080},   {1440, 900, 0, 44, 1440, 810},
      {1920, 1200, 0, 59, 1920, 1080},  {1280, 1024, 0, 152, 1280, 720},
      {2560, 1080, 320, 0, 1920, 1080}, {1366, 768, 0, 0, 1365, 768},
      {1024, 768, 0, 96, 1024, 576},    {3840, 1080, 960, 0, 1920, 1080},
  };
  Kestrum* e = Kestrum::getInstance();
  for (const Letterbox& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    e->setResolution(c.width, c.height);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[0], c.x);
    EXPECT_EQ(v[1], c.y);
    EXPECT_EQ(v[2], c.w);
    EXPECT_EQ(v[3], c.h);
    // The members keep the full window size, not the size of the letterboxed picture.
    EXPECT_EQ(e->m_width, c.width);
    EXPECT_EQ(e->m_height, c.height);
  }
}

// Both matrices identity, and the one asked for left current.
TEST_F(LetterboxTest, ResetMatricesLeavesTheGivenModeCurrent) {
  for (GLenum current : {GL_PROJECTION, GL_MODELVIEW}) {
    // Both stacks are dirtied on each pass, so identity can only come from the call. The loop ends
    // in GL_MODELVIEW, so the GL_PROJECTION pass also proves that the mode is switched.
    for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
      glMatrixMode(mode);
      glLoadIdentity();
      glTranslatef(1.0f, 2.0f, 3.0f);
    }
    resetMatrices(current);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ((GLint)current, mode);
    for (GLenum matrix : {GL_PROJECTION_MATRIX, GL_MODELVIEW_MATRIX}) {
      GLfloat m[16];
      glGetFloatv(matrix, m);
      // In a 4x4 matrix stored as 16 floats the diagonal is at 0, 5, 10 and 15, the multiples of
      // 5.
      for (int i = 0; i < 16; ++i) EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, m[i]) << matrix << " " << i;
    }
  }
}

// Content is "../data/NAME" from the resources directory; the absolute data
// directory is that same folder, whatever the working directory is.
TEST(KestrumData, PathsNameTheDataDirectory) {
  EXPECT_EQ("../data/spiral.glsl", dataPath("spiral.glsl"));
  char resources[1024];
  ASSERT_TRUE(resdir_get(resources, sizeof resources));
  char here[4096];
  ASSERT_NE(nullptr, getcwd(here, sizeof here));
  // A path that depended on the working directory would go wrong from here. The old directory is
  // restored before the checks, since later tests run in the same process.
  ASSERT_EQ(0, chdir("/"));
  std::string data = dataDirectory();
  ASSERT_EQ(0, chdir(here));
  EXPECT_EQ('/', data.front());
  EXPECT_EQ('/', data.back());
  EXPECT_TRUE(std::filesystem::equivalent(data, std::string(resources) + "/../data")) << data;
}

struct ChildResult {
  int exitStatus;  // -1 when the child did not exit normally
  std::string out;
};

// Runs fn in a child process whose standard output is captured.
template <typename Fn>
ChildResult runInChild(Fn fn) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, "pipe failed"};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    fn();
    // Reached only if fn returns. 99 tells that apart from the statuses the tests expect, and
    // _exit keeps the child from going on to run the remaining tests.
    _exit(99);
  }
  // The parent must drop its own write end, or read would never report end of file.
  close(fds[1]);
  ChildResult r{-1, ""};
  char buf[4096];
  // Drained before waitpid: a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.out.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
  return r;
}

TEST(KestrumError, PrintsTheFormattedTextAsIsAndExitsWithOne) {
  // The %s inside the argument must survive, which shows that the formatted text is not used as a
  // format again.
  ChildResult r =
      runInChild([] { Kestrum::Error("Failed to open %s (%i%%)", "../data/100%s.mp3", 42); });
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.out, "Failed to open ../data/100%s.mp3 (42%)");
}

TEST(KestrumError, CutsLongMessagesToItsBuffer) {
  std::string longName(20000, 'x');
  ChildResult r = runInChild([&] { Kestrum::Error("%s\n", longName.c_str()); });
  EXPECT_EQ(r.exitStatus, 1);
  // 7999 characters plus the terminator make 8000. The newline at the end of the format is cut off
  // too.
  EXPECT_EQ(r.out, std::string(7999, 'x'));
}

TEST(KestrumLog, WritesNothing) {
  ChildResult r = runInChild([] {
    Kestrum::Log("\tNew mesh: %i vertices\n", 3);
    Kestrum::checkGLErrors("step");
    // _exit does not flush stdio, so without this any buffered output would be lost and the test
    // would pass regardless.
    fflush(stdout);
    _exit(0);
  });
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out, "");
}

TEST(KestrumTime, GetMsIsTheWallClockInMilliseconds) {
  timeval before, after;
  gettimeofday(&before, nullptr);
  long ms = Kestrum::getMs();
  gettimeofday(&after, nullptr);
  // Both bounds drop the part below a millisecond just as a truncated result does, so equality has
  // to be allowed.
  EXPECT_GE(ms, before.tv_sec * 1000L + before.tv_usec / 1000);
  EXPECT_LE(ms, after.tv_sec * 1000L + after.tv_usec / 1000);
}

TEST(KestrumInstance, IsMadeOnFirstUseAndKeptWithQuitClear) {
  resetEngine();
  Kestrum* e = Kestrum::getInstance();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Kestrum::getInstance(), e);
  EXPECT_FALSE(e->m_quit);
  EXPECT_TRUE(e->m_shaders.empty());
  EXPECT_EQ(e->m_pCurrentFbo, nullptr);
}

}  // namespace
