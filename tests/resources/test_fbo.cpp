// test_fbo.cpp - render targets: nesting of binds, the window viewport on
// return, the upright overlay, filters and the incomplete-target message.
#include <GL/gl.h>
#include <GL/glext.h>

#include "kestrum1.0/Fbo.h"
#include "kestrum1.0/Kestrum.h"
#include "resources_test.h"

using namespace KestrumSpace;

// Drives render targets on a live GL context and compares GL's own state with the engine's record
// of the current target. Binding a target remembers the one that was current, and unbinding
// returns to it, or to the window if there was none; the nesting test therefore unbinds in reverse
// order. The overlay tests render into a target, unbind it, then draw its texture into the
// fixture's framebuffer and check regions of the result.
class FboTest : public ResourcesGlTest {
 protected:
  static GLint boundFramebuffer() {
    // Starts at -1 so that a query that stores nothing cannot pass for 0, the window's
    // framebuffer.
    GLint name = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    return name;
  }
  static std::array<GLint, 4> viewport() {
    std::array<GLint, 4> v;
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
  }
  static Fbo* rgbaTarget(int width, int height) {
    return new Fbo(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, SAMPLING_NEAREST);
  }
};

TEST_F(FboTest, ConstructionLeavesTheWindowBound) {
  Fbo* target = rgbaTarget(16, 8);
  EXPECT_EQ(boundFramebuffer(), 0);
  EXPECT_NE(target->m_fbo, 0u);
  EXPECT_EQ(target->m_width, 16);
  EXPECT_EQ(target->m_height, 8);
  EXPECT_EQ(target->m_previous, nullptr);
  EXPECT_EQ(Kestrum::getInstance()->m_pCurrentFbo, nullptr);
}

TEST_F(FboTest, BindsNestAndUnbindReturnsToTheLetterboxedWindow) {
  Kestrum* engine = Kestrum::getInstance();
  // At 16:9, a width of 64 gives a height of 64 * 9 / 16 = 36; the 12 rows left over are split
  // into 6 below and 6 above.
  engine->setResolution(64, 48);  // letterbox (0, 6, 64, 36)
  Fbo* a = rgbaTarget(32, 16);
  Fbo* b = rgbaTarget(8, 4);

  a->bind();
  EXPECT_EQ(engine->m_pCurrentFbo, a);
  EXPECT_EQ(boundFramebuffer(), (GLint)a->m_fbo);
  EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 32, 16}));
  b->bind();
  EXPECT_EQ(engine->m_pCurrentFbo, b);
  // The targets form a stack linked through m_previous, with the engine pointing at its top.
  EXPECT_EQ(b->m_previous, a);
  EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 8, 4}));

  b->unBind();
  EXPECT_EQ(engine->m_pCurrentFbo, a);
  EXPECT_EQ(boundFramebuffer(), (GLint)a->m_fbo);
  EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 32, 16}));
  // A non-null m_previous therefore does not mean that the target is bound.
  EXPECT_EQ(b->m_previous, a) << "kept after unbinding";

  a->unBind();
  EXPECT_EQ(engine->m_pCurrentFbo, nullptr);
  EXPECT_EQ(boundFramebuffer(), 0);
  // The viewport is not part of a framebuffer's state, so binding framebuffer 0 alone would leave
  // it at 32x16.
  EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 6, 64, 36}));
  EXPECT_EQ(engine->m_width, 64);
  EXPECT_EQ(engine->m_height, 48);
}

TEST_F(FboTest, OverlayShowsTheRenderedContentUpright) {
  Fbo* target = rgbaTarget(16, 16);
  target->bind();
  glClearColor(0, 1, 0, 1);  // bottom half green
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 8, 16, 8);  // top half red
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  target->unBind();
  // unBind has gone back to framebuffer 0, so the fixture's own framebuffer is bound by hand
  // before the overlay is drawn.
  glBindFramebuffer(GL_FRAMEBUFFER, gloff_framebuffer(m_gl));

  // Blue occurs nowhere in the target, so a spot the overlay misses fails either check below.
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  target->overlay(BLEND_ALPHA, 1.0f, glm::vec2(1, 1), glm::vec2(0, 0));
  // Rows count from the bottom: this is the upper half, which must show the target's upper, red
  // half.
  EXPECT_TRUE(regionIs(0, kHeight / 2, kWidth, kHeight / 2, rgba(255, 0, 0)));
  EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight / 2, rgba(0, 255, 0)));
}

TEST_F(FboTest, OverlayTakesTheHalfSizeBeforeTheCentre) {
  Fbo* target = rgbaTarget(4, 4);
  target->bind();
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  target->unBind();
  glBindFramebuffer(GL_FRAMEBUFFER, gloff_framebuffer(m_gl));
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Right half of the viewport: centre (0.5, 0), half-size (0.5, 1).
  target->overlay(BLEND_OFF, 1.0f, glm::vec2(0.5f, 1.0f), glm::vec2(0.5f, 0));
  // x runs from 0.5 - 0.5 = 0 to 0.5 + 0.5 = 1, the right half. With the two vectors swapped the
  // quad would have no height and draw nothing.
  EXPECT_TRUE(regionIs(kWidth / 2, 0, kWidth / 2, kHeight, rgba(255, 255, 255)));
  EXPECT_TRUE(regionIs(0, 0, kWidth / 2, kHeight, rgba(0, 0, 0)));
}

TEST_F(FboTest, SamplingChoosesTheFilters) {
  struct {
    TextureSampling sampling;
    GLint filter;
  } cases[] = {{SAMPLING_LINEAR, GL_LINEAR},
               {SAMPLING_NEAREST, GL_NEAREST},
               {TextureSampling(7), GL_NEAREST_MIPMAP_LINEAR}};  // GL default
  for (const auto& c : cases) {
    Fbo* target = new Fbo(4, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, c.sampling);
    // The parameter queries below read whichever texture is bound.
    glBindTexture(GL_TEXTURE_2D, target->m_colorTexture);
    GLint minFilter = 0, wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(minFilter, c.filter) << c.sampling;
    // GL's default wrap is GL_REPEAT, so the clamp is set even for the sampling value that leaves
    // the filter alone.
    EXPECT_EQ(wrap, GL_CLAMP) << c.sampling;
  }
}

TEST_F(FboTest, PixelTypeReachesTheColourTexture) {
  // 5-6-5 pixels fit only GL_RGB: given with GL_RGBA, GL refuses the upload.
  new Fbo(4, 4, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, SAMPLING_LINEAR);
  // glGetError also clears the error it returns, so each check speaks for the constructor just
  // before it.
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  Fbo* target = new Fbo(4, 4, GL_RGBA16F, GL_RGBA, GL_FLOAT, SAMPLING_LINEAR);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  target->bind();
  // A fixed-point target would clamp this 2.0 to 1 when it is stored.
  glClearColor(2.0f, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  float red = 0;
  glReadPixels(0, 0, 1, 1, GL_RED, GL_FLOAT, &red);
  EXPECT_FLOAT_EQ(red, 2.0f) << "a float target keeps values above 1";
}

// A depth format cannot be rendered to as colour, so a texture of that format in the colour
// attachment makes the framebuffer incomplete.
TEST_F(FboTest, IncompleteTargetIsFatalAndNamesTheStatus) {
  EXPECT_FATAL(
      new Fbo(4, 4, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, SAMPLING_LINEAR),
      "Framebuffer not complete\n\tGL_FRAMEBUFFER_INCOMPLETE_"
      "ATTACHMENT\n");
}
