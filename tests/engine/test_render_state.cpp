// Render-state cache, per-frame reset and immediate drawing of the engine,
// against a real Mesa context: which GL calls are made, the state they leave
// and the pixels drawn.
#include <GL/gl.h>
#include <GL/glext.h>

#include "engine_reset.h"
#include "gl_calls.h"
#include "gl_test.h"
#include "kestrum1.0/Kestrum.h"

using namespace KestrumSpace;

namespace {

class RenderState : public GlTest {
 protected:
  // A fresh engine for each test, so no cached mode carries over between the
  // per-test GL contexts.
  void SetUp() override {
    GlTest::SetUp();
    resetEngine();
    // Fetched after the reset, so that e points to the new instance and not to the one of the
    // previous test.
    e = Kestrum::getInstance();
  }
  Kestrum* e = nullptr;
};

GLint getInt(GLenum name) {
  // Room for one integer only: names that return several values, such as GL_VIEWPORT, must not be
  // passed. Boolean state arrives as 0 or 1 and compares directly with GL_FALSE and GL_TRUE.
  GLint v = 0;
  glGetIntegerv(name, &v);
  return v;
}

bool isOn(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }

// A mode, the exact GL calls that switching to it from BLEND_OFF makes, in order, and the blend
// factors GL reports afterwards.
struct BlendCase {
  BlendMode mode;
  Calls calls;
  GLint src, dst;  // factors in force afterwards
};

TEST_F(RenderState, EachBlendModeMakesItsCallsAndLeavesItsFactors) {
  const BlendCase cases[] = {
      {BLEND_ADD, {"glEnable(GL_BLEND)", "glBlendFunc(GL_ONE, GL_ONE)"}, GL_ONE, GL_ONE},
      {BLEND_INVERT_MULTIPLY,
       {"glEnable(GL_BLEND)", "glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR)"},
       GL_ZERO,
       GL_ONE_MINUS_SRC_COLOR},
      {BLEND_ALPHA,
       {"glEnable(GL_BLEND)", "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)"},
       GL_SRC_ALPHA,
       GL_ONE_MINUS_SRC_ALPHA},
      {BLEND_EXCLUSION,
       {"glEnable(GL_BLEND)", "glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR)"},
       GL_ONE_MINUS_DST_COLOR,
       GL_ONE_MINUS_SRC_COLOR},
      {BLEND_MULTIPLY,
       {"glEnable(GL_BLEND)", "glBlendFunc(GL_ZERO, GL_SRC_COLOR)"},
       GL_ZERO,
       GL_SRC_COLOR},
      {BLEND_ALPHA_ADD,
       {"glEnable(GL_BLEND)", "glBlendFunc(GL_SRC_ALPHA, GL_ONE)"},
       GL_SRC_ALPHA,
       GL_ONE},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each case starts from BLEND_OFF, so the mode is always a change and cannot be skipped as a
    // repeat. This happens before recording starts, which keeps its own GL call out of the
    // comparison.
    e->setBlendMode(BLEND_OFF);
    glcalls_start();
    e->setBlendMode(c.mode);
    EXPECT_EQ(glcalls_stop(), c.calls);
    EXPECT_TRUE(isOn(GL_BLEND));
    EXPECT_EQ(getInt(GL_BLEND_SRC_RGB), c.src);
    EXPECT_EQ(getInt(GL_BLEND_DST_RGB), c.dst);
    EXPECT_EQ(e->m_blendMode, c.mode);
  }
}

TEST_F(RenderState, BlendOffDisablesAndKeepsTheFunction) {
  e->setBlendMode(BLEND_MULTIPLY);
  glcalls_start();
  e->setBlendMode(BLEND_OFF);
  EXPECT_EQ(glcalls_stop(), Calls{"glDisable(GL_BLEND)"});
  EXPECT_FALSE(isOn(GL_BLEND));
  // Switching off makes one call only, so the factor set by BLEND_MULTIPLY is still there although
  // blending no longer uses it.
  EXPECT_EQ(getInt(GL_BLEND_DST_RGB), GL_SRC_COLOR);
}

TEST_F(RenderState, RepeatedModesMakeNoCalls) {
  e->setBlendMode(BLEND_ALPHA);
  e->setDepthMode(DEPTH_READ);
  e->setCullMode(CULL_FRONT);
  // The first round, outside the recording, fills the cache. Only the identical second round is
  // measured.
  glcalls_start();
  e->setBlendMode(BLEND_ALPHA);
  e->setDepthMode(DEPTH_READ);
  e->setCullMode(CULL_FRONT);
  EXPECT_EQ(glcalls_stop(), Calls{});
}

TEST_F(RenderState, DepthModesAndTheWriteMask) {
  // Puts the cache in a known mode other than DEPTH_READ, so the first recorded switch is a real
  // change.
  e->setDepthMode(DEPTH_READ_WRITE);
  glcalls_start();
  e->setDepthMode(DEPTH_READ);
  EXPECT_EQ(glcalls_stop(),
            (Calls{"glEnable(GL_DEPTH_TEST)", "glDepthFunc(GL_LEQUAL)", "glDepthMask(GL_FALSE)"}));
  EXPECT_EQ(getInt(GL_DEPTH_FUNC), GL_LEQUAL);

  glcalls_start();
  e->setDepthMode(DEPTH_OFF);
  EXPECT_EQ(glcalls_stop(), Calls{"glDisable(GL_DEPTH_TEST)"});
  EXPECT_FALSE(isOn(GL_DEPTH_TEST));
  // DEPTH_OFF does not touch the mask, so the GL_FALSE from DEPTH_READ remains. A depth clear
  // obeys that mask too, so code that clears depth has to go through DEPTH_READ_WRITE first.
  EXPECT_EQ(getInt(GL_DEPTH_WRITEMASK), GL_FALSE) << "writes stay off";

  glcalls_start();
  e->setDepthMode(DEPTH_READ_WRITE);
  EXPECT_EQ(glcalls_stop(),
            (Calls{"glEnable(GL_DEPTH_TEST)", "glDepthFunc(GL_LEQUAL)", "glDepthMask(GL_TRUE)"}));
  EXPECT_TRUE(isOn(GL_DEPTH_TEST));
  // The mask was still off from two switches ago, so this mode has to turn writes on itself and
  // cannot rely on what DEPTH_OFF left.
  EXPECT_EQ(getInt(GL_DEPTH_WRITEMASK), GL_TRUE);
}

TEST_F(RenderState, CullModes) {
  // Neighbouring cases differ, so each one is a change of mode. CULL_FRONT comes again after
  // CULL_OFF to show that the face is sent anew when culling returns.
  struct {
    CullMode mode;
    Calls calls;
  } const cases[] = {
      {CULL_FRONT, {"glEnable(GL_CULL_FACE)", "glCullFace(GL_FRONT)"}},
      {CULL_BACK, {"glEnable(GL_CULL_FACE)", "glCullFace(GL_BACK)"}},
      {CULL_OFF, {"glDisable(GL_CULL_FACE)"}},
      {CULL_FRONT, {"glEnable(GL_CULL_FACE)", "glCullFace(GL_FRONT)"}},
  };
  e->setCullMode(CULL_OFF);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    glcalls_start();
    e->setCullMode(c.mode);
    EXPECT_EQ(glcalls_stop(), c.calls);
    EXPECT_EQ(isOn(GL_CULL_FACE), c.mode != CULL_OFF);
    // CULL_OFF makes no glCullFace call, so the face left in GL belongs to the case before and
    // says nothing about this one.
    if (c.mode != CULL_OFF) {
      EXPECT_EQ(getInt(GL_CULL_FACE_MODE), c.mode == CULL_FRONT ? GL_FRONT : GL_BACK);
    }
  }
}

TEST_F(RenderState, UnlistedModeIsStoredWithoutCallsAndTheNextIsAppliedInFull) {
  e->setBlendMode(BLEND_ADD);
  e->setDepthMode(DEPTH_READ);
  e->setCullMode(CULL_BACK);
  glcalls_start();
  // These values match none of the listed modes. GL keeps its earlier state, but the cache now
  // holds the odd value.
  e->setBlendMode(BlendMode(7));
  e->setDepthMode(DepthMode(3));
  e->setCullMode(CullMode(99));
  EXPECT_EQ(glcalls_stop(), Calls{});
  EXPECT_EQ(e->m_blendMode, BlendMode(7));

  glcalls_start();
  e->setBlendMode(BLEND_ADD);
  e->setDepthMode(DEPTH_READ);
  e->setCullMode(CULL_BACK);
  // GL already has exactly this state, yet all seven calls are made, because each mode is compared
  // with the stored one and not with GL.
  EXPECT_EQ(glcalls_stop(),
            (Calls{"glEnable(GL_BLEND)", "glBlendFunc(GL_ONE, GL_ONE)", "glEnable(GL_DEPTH_TEST)",
                   "glDepthFunc(GL_LEQUAL)", "glDepthMask(GL_FALSE)", "glEnable(GL_CULL_FACE)",
                   "glCullFace(GL_BACK)"}));
}

TEST_F(RenderState, FreshEngineReachesGlWithTheDefaultModes) {
  // Recording starts before the first mode is ever set. If a fresh engine's cache already held
  // these defaults, the calls would be skipped and a new context would keep GL's own state, such
  // as depth testing off.
  glcalls_start();
  e->setBlendMode(BLEND_OFF);
  e->setDepthMode(DEPTH_READ_WRITE);
  e->setCullMode(CULL_BACK);
  Calls calls = glcalls_stop();
  EXPECT_EQ(calls,
            (Calls{"glDisable(GL_BLEND)", "glEnable(GL_DEPTH_TEST)", "glDepthFunc(GL_LEQUAL)",
                   "glDepthMask(GL_TRUE)", "glEnable(GL_CULL_FACE)", "glCullFace(GL_BACK)"}));
}

// ---- clear -------------------------------------------------------------------

bool isIdentity(GLenum matrix) {
  GLfloat m[16];
  glGetFloatv(matrix, m);
  // Compared exactly, without tolerance: a loaded identity holds precise ones and zeros, on the
  // diagonal at indices 0, 5, 10 and 15.
  for (int i = 0; i < 16; ++i)
    if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
  return true;
}

TEST_F(RenderState, ClearResetsTheFrameState) {
  // Everything clear promises to reset, set to something else first.
  e->setBlendMode(BLEND_ALPHA);
  e->setDepthMode(DEPTH_OFF);
  e->setCullMode(CULL_FRONT);
  glEnable(GL_TEXTURE_2D);
  glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
  // The smallest shader that links. It is needed only so that a non-zero program is bound.
  const char* vs = "void main() { gl_Position = ftransform(); }";
  GLhandleARB shader = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
  glShaderSourceARB(shader, 1, &vs, nullptr);
  glCompileShaderARB(shader);
  GLhandleARB program = glCreateProgramObjectARB();
  glAttachObjectARB(program, shader);
  glLinkProgramARB(program);
  glUseProgramObjectARB(program);
  // If the program had failed to link or bind, the check for program 0 after clear would pass
  // without proving anything.
  ASSERT_NE(getInt(GL_CURRENT_PROGRAM), 0);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(1, 2, 3);
  glMatrixMode(GL_PROJECTION);
  glScalef(2, 2, 2);
  // Leaves a third matrix mode current, so clear has to select both the modelview and the
  // projection matrix itself.
  glMatrixMode(GL_TEXTURE);

  e->clear(0.0f, 0.0f, 0.0f);

  EXPECT_FALSE(isOn(GL_BLEND));
  EXPECT_TRUE(isOn(GL_CULL_FACE));
  EXPECT_EQ(getInt(GL_CULL_FACE_MODE), GL_BACK);
  EXPECT_TRUE(isOn(GL_DEPTH_TEST));
  EXPECT_EQ(getInt(GL_DEPTH_WRITEMASK), GL_TRUE);
  EXPECT_EQ(getInt(GL_DEPTH_FUNC), GL_LEQUAL);
  EXPECT_FALSE(isOn(GL_TEXTURE_2D));
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  // The colour set above sums to 1.4. White with full alpha sums to 4.
  EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f);
  EXPECT_EQ(getInt(GL_CURRENT_PROGRAM), 0);
  EXPECT_TRUE(isIdentity(GL_MODELVIEW_MATRIX));
  EXPECT_TRUE(isIdentity(GL_PROJECTION_MATRIX));
  EXPECT_EQ(getInt(GL_MATRIX_MODE), GL_PROJECTION);
}

TEST_F(RenderState, ClearCoversTheWholeWindowOutsideTheViewport) {
  // Paints everything white first, so any pixel that clear misses would show.
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // glClear is bounded by the scissor box and not by the viewport, so the bars outside it are
  // cleared as well.
  glViewport(0, 9, kWidth, 18);  // a letterbox
  e->clear(0.25f, 0.5f, 1.0f);
  // 0.25 * 255 = 63.75 and 0.5 * 255 = 127.5, so rounding may fall either way by one step.
  EXPECT_TRUE(regionIs(0, 0, kWidth, kHeight, rgba(64, 128, 255, 0), 1));
  GLfloat depth = 0;
  // Row 2 lies below the viewport, which starts at row 9. The variable starts at 0, so a failed
  // read could not pass for the far value 1.
  glReadPixels(5, 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_EQ(depth, 1.0f);
}

// ---- quad2D ------------------------------------------------------------------

TEST_F(RenderState, Quad2DAddsTheCallersGreyToTheWholeViewportOnly) {
  e->clear(0.25f, 0.25f, 0.25f);
  glViewport(8, 4, 48, 27);
  glColor3f(0.5f, 0.5f, 0.5f);
  e->quad2D(BLEND_ADD);
  // 0.25 + 0.5 = 0.75, and 0.75 * 255 = 191.25. The alpha becomes 255 because glColor3f sets alpha
  // to 1, added to the cleared 0.
  EXPECT_TRUE(regionIs(8, 4, 48, 27, rgba(191, 191, 191, 255), 1));
  // The viewport covers columns 8 to 55 and rows 4 to 30. These four pixels lie just outside its
  // left, right, bottom and top edges.
  EXPECT_EQ(pixelAt(7, 4), rgba(64, 64, 64, 0));
  EXPECT_EQ(pixelAt(56, 30), rgba(64, 64, 64, 0));
  EXPECT_EQ(pixelAt(8, 3), rgba(64, 64, 64, 0));
  EXPECT_EQ(pixelAt(55, 31), rgba(64, 64, 64, 0));
  // Depth testing and culling stay off behind it, so later overlays draw.
  EXPECT_FALSE(isOn(GL_DEPTH_TEST));
  EXPECT_FALSE(isOn(GL_CULL_FACE));
  EXPECT_EQ(getInt(GL_MATRIX_MODE), GL_PROJECTION);
}

TEST_F(RenderState, Quad2DIgnoresMatricesAndDepthAndMapsTextureCorners) {
  e->clear(0, 0, 0);
  // A far-away projection and a depth buffer full of near values: the quad
  // must still cover everything.
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(5, 5, 5);
  // With every stored depth at 0, GL_LEQUAL would reject any fragment further away, so the quad
  // shows only if it is drawn without the depth test.
  glClearDepth(0.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  // A 2x2 texture, one colour per corner.
  const uint8_t texels[] = {255, 0, 0,   255, 0,   255, 0,   255,   // bottom: red, green
                            0,   0, 255, 255, 255, 255, 255, 255};  // top: blue, white
  nearestTexture(2, 2, texels);
  // Blending is off and clear left the colour white, so each texel reaches the screen unchanged.
  // GL takes the first texel row as the bottom one.
  e->quad2D(BLEND_OFF);
  EXPECT_EQ(pixelAt(0, 0), rgba(255, 0, 0));
  EXPECT_EQ(pixelAt(kWidth - 1, 0), rgba(0, 255, 0));
  EXPECT_EQ(pixelAt(0, kHeight - 1), rgba(0, 0, 255));
  EXPECT_EQ(pixelAt(kWidth - 1, kHeight - 1), rgba(255, 255, 255));
  EXPECT_TRUE(isOn(GL_TEXTURE_2D)) << "texturing is the caller's";
}

// ---- drawElements ------------------------------------------------------------

bool anyClientArrayOn() {
  // An array left enabled would make a later draw read through a pointer whose memory may be gone.
  return isOn(GL_VERTEX_ARRAY) || isOn(GL_NORMAL_ARRAY) || isOn(GL_COLOR_ARRAY) ||
         isOn(GL_TEXTURE_COORD_ARRAY);
}

// Two triangles: the left half and the right half of the viewport.
float g_vertices[] = {-1, -1, 0, 0, -1, 0, 0, 1, 0, -1, 1, 0,   // left quad corners
                      0,  -1, 0, 1, -1, 0, 1, 1, 0, 0,  1, 0};  // right quad corners

TEST_F(RenderState, DrawElementsWithoutIndicesDrawsCountVerticesFromTheStart) {
  e->clear(0, 0, 0);
  // Comes after clear, which switches back-face culling on. With it off, the result does not
  // depend on the winding of the vertices.
  e->setCullMode(CULL_OFF);
  glColor3f(1, 0, 0);
  // Four of the eight vertices are drawn, which is the left quad alone. Clear left both matrices
  // as identity, so -1 to 1 spans the viewport.
  e->drawElements(GL_QUADS, g_vertices, nullptr, nullptr, nullptr, nullptr, 4);
  EXPECT_TRUE(regionIs(0, 0, kWidth / 2, kHeight, rgba(255, 0, 0)));
  EXPECT_TRUE(regionIs(kWidth / 2, 0, kWidth / 2, kHeight, rgba(0, 0, 0, 0)));
  EXPECT_FALSE(anyClientArrayOn());
}

TEST_F(RenderState, DrawElementsWithIndicesColoursNormalsAndTexCoords) {
  e->clear(0, 0, 0);
  e->setCullMode(CULL_OFF);
  float colours[8 * 4];
  for (int v = 0; v < 8; ++v) {
    float* c = colours + v * 4;
    // Vertices 4 to 7 get full red and full blue, which reads back as (255, 0, 255).
    c[0] = v < 4 ? 0.0f : 1.0f;  // left half green, right half blue
    c[1] = v < 4 ? 1.0f : 0.0f;
    c[2] = v < 4 ? 0.0f : 1.0f;
    c[3] = 1.0f;
  }
  float normals[8 * 3] = {};
  float texCoords[8 * 3] = {};
  unsigned indices[] = {4, 5, 6, 7};  // the right quad only
  // With indices the count is the number of indices, not of vertices. Were they ignored, vertices
  // 0 to 3 would paint the left half instead.
  e->drawElements(GL_QUADS, g_vertices, normals, texCoords, colours, indices, 4);
  EXPECT_TRUE(regionIs(0, 0, kWidth / 2, kHeight, rgba(0, 0, 0, 0)));
  EXPECT_TRUE(regionIs(kWidth / 2, 0, kWidth / 2, kHeight, rgba(255, 0, 255)));
  EXPECT_FALSE(anyClientArrayOn());
}

TEST_F(RenderState, DrawElementsTakesThreeComponentTexCoords) {
  e->clear(0, 0, 0);
  e->setCullMode(CULL_OFF);
  const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255};  // red | green
  // Set up after clear, which turns texturing off.
  nearestTexture(2, 1, texels);
  // (s, t, r) per vertex; s = 0.75 everywhere picks the green texel.
  float texCoords[4 * 3] = {0.75f, 0, 9, 0.75f, 0, 9, 0.75f, 1, 9, 0.75f, 1, 9};
  // Read as pairs instead of triples, the second vertex would get (9, 0.75) and the third (0, 9),
  // and the half would not be plain green. The r value 9 has no effect on a 2D texture.
  e->drawElements(GL_QUADS, g_vertices, nullptr, texCoords, nullptr, nullptr, 4);
  EXPECT_TRUE(regionIs(0, 0, kWidth / 2, kHeight, rgba(0, 255, 0)));
  EXPECT_FALSE(anyClientArrayOn());
}

using RenderStateDeath = RenderState;

TEST_F(RenderStateDeath, DrawElementsWithoutVerticesAborts) {
  // This style runs the test binary afresh for the death test instead of continuing in a plain
  // fork, where only the forking thread would exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // Mesa runs threads
  EXPECT_DEATH(e->drawElements(GL_POINTS, nullptr, nullptr, nullptr, nullptr, nullptr, 1),
               "vertices != NULL.*Kestrum");
}

}  // namespace
