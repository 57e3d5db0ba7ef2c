// Engine pieces that need a GLX window on an X display (DISPLAY; scripts/test
// provides a headless one): vertical sync and the bitmap-font text.
// GoogleTest goes first: Xlib's macros (None, Bool) break its headers.
#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glx.h>
#include <GL/glxext.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "kestrum1.0/Kestrum.h"
#include "platform/resource_dir.h"
#include "platform/swap_interval.h"

using namespace KestrumSpace;

namespace {

constexpr int kWidth = 320, kHeight = 180;

// One GLUT window for the whole program: GLUT initialises once per process.
class GlutWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!getenv("DISPLAY")) return;
    int argc = 1;
    char name[] = "test_glut_window";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(kWidth, kHeight);
    glutCreateWindow(name);
  }
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs an X display: scripts/headless-x run -- ctest";
  }
};

TEST_F(GlutWindow, SwapIntervalOneIsSetOnTheDrawable) {
  Display* display = glXGetCurrentDisplay();
  std::string extensions = glXQueryExtensionsString(display, DefaultScreen(display));
  bool offered = false;
  for (const char* name :
       {"GLX_EXT_swap_control ", "GLX_MESA_swap_control ", "GLX_SGI_swap_control "})
    offered |= (extensions + " ").find(name) != std::string::npos;
  EXPECT_EQ(swapint_set(1), offered);
  // Mesa's software rasteriser on a display without a GPU offers none.
  if (extensions.find("GLX_EXT_swap_control") == std::string::npos)
    GTEST_SKIP() << "no GLX_EXT_swap_control to read the interval back with";
  unsigned interval = 0;
  glXQueryDrawable(display, glXGetCurrentDrawable(), GLX_SWAP_INTERVAL_EXT, &interval);
  EXPECT_EQ(interval, 1u);
  swapint_set(0);
  glXQueryDrawable(display, glXGetCurrentDrawable(), GLX_SWAP_INTERVAL_EXT, &interval);
  EXPECT_EQ(interval, 0u);
}

// Counts pixels of the back buffer by colour class.
struct TextPixels {
  int white = 0, other = 0;
};

TextPixels countTextPixels() {
  std::vector<unsigned char> p(kWidth * kHeight * 4);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  TextPixels n;
  for (size_t i = 0; i < p.size(); i += 4) {
    bool black = p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0;
    bool white = p[i] == 255 && p[i + 1] == 255 && p[i + 2] == 255;
    if (white)
      ++n.white;
    else if (!black)
      ++n.other;
  }
  return n;
}

TEST_F(GlutWindow, BitmapStringIsWhiteWhateverTheColourAndMatrices) {
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // A colour, texturing and matrices that would move or tint the text.
  glColor3f(1, 0, 0);
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glTranslatef(5, 5, 0);
  glMatrixMode(GL_MODELVIEW);
  glScalef(0.01f, 0.01f, 1);
  char text[] = "Kestrum 100%";
  glutRenderBitmapString(-0.5f, 0.0f, text);
  TextPixels n = countTextPixels();
  EXPECT_GT(n.white, 50) << "12 glyphs of 8x13 cells";
  EXPECT_EQ(n.other, 0);
  GLint mode;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST(ResourceDir, IsTheExecutablesDirectoryOrNothing) {
  char dir[1024];
  ASSERT_TRUE(resdir_get(dir, sizeof dir));
  char exe[1024];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = '\0';
  EXPECT_EQ(std::string(exe), std::string(dir) + "/test_glut_window");

  char small[8];
  memset(small, '#', sizeof small);
  EXPECT_FALSE(resdir_get(small, sizeof small));
  EXPECT_EQ(std::string(small, sizeof small), std::string(8, '#'));
}

}  // namespace
