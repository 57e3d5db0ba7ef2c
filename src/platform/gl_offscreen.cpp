// gl_offscreen.cpp - EGL surfaceless context with a pbuffer, or an FBO when
// the driver has no pbuffer configuration.
#include "platform/gl_offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

// gloff_create fills this step by step from "none" values, which tell gloff_destroy what exists.
struct GlOffscreen {
  EGLDisplay display;
  EGLContext context;
  EGLSurface surface;  // EGL_NO_SURFACE when drawing into the FBO
  GLuint fbo, colour, depth;
};

// An extension's entry point has to be looked up at run time; without it the result is
// EGL_NO_DISPLAY, which gloff_create reports as a failure.
static EGLDisplay surfacelessDisplay() {
  auto getPlatformDisplay =
      (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
  if (!getPlatformDisplay) return EGL_NO_DISPLAY;
  return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// The sizes are minimums. A surfaceType of 0 asks for no surface bits, so it matches
// configurations without pbuffer support.
static bool chooseConfig(EGLDisplay display, EGLint surfaceType, EGLConfig* config) {
  const EGLint attributes[] = {EGL_SURFACE_TYPE,
                               surfaceType,
                               EGL_RENDERABLE_TYPE,
                               EGL_OPENGL_BIT,
                               EGL_RED_SIZE,
                               8,
                               EGL_GREEN_SIZE,
                               8,
                               EGL_BLUE_SIZE,
                               8,
                               EGL_ALPHA_SIZE,
                               8,
                               EGL_DEPTH_SIZE,
                               24,
                               EGL_NONE};
  EGLint count = 0;
  // eglChooseConfig succeeds even when nothing matches, hence the test of count.
  return eglChooseConfig(display, attributes, config, 1, &count) && count > 0;
}

static EGLContext compatibilityContext(EGLDisplay display, EGLConfig config) {
  const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  return eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
}

// Needs the context current. It leaves the framebuffer bound, so later drawing lands there without
// further calls.
static void attachFramebuffer(GlOffscreen* gl, int width, int height) {
  glGenRenderbuffers(1, &gl->colour);
  glBindRenderbuffer(GL_RENDERBUFFER, gl->colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenRenderbuffers(1, &gl->depth);
  glBindRenderbuffer(GL_RENDERBUFFER, gl->depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &gl->fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, gl->fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl->colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, gl->depth);
  // A context first made current without a surface starts with an empty viewport, so it has to be
  // set here.
  glViewport(0, 0, width, height);
}

// Cleans up a half-built object at whichever step failed. `why` may be null; otherwise it receives
// a string literal, which the caller must not free.
static GlOffscreen* fail(GlOffscreen* gl, const char* step, const char** why) {
  if (why) *why = step;
  gloff_destroy(gl);
  return nullptr;
}

GlOffscreen* gloff_create(int width, int height, const char** why) {
  GlOffscreen* gl = new GlOffscreen{EGL_NO_DISPLAY, EGL_NO_CONTEXT, EGL_NO_SURFACE, 0, 0, 0};
  gl->display = surfacelessDisplay();
  if (gl->display == EGL_NO_DISPLAY) return fail(gl, "no surfaceless EGL", why);
  if (!eglInitialize(gl->display, nullptr, nullptr)) return fail(gl, "eglInitialize", why);
  if (!eglBindAPI(EGL_OPENGL_API)) return fail(gl, "eglBindAPI(OpenGL)", why);

  EGLConfig config;
  // A pbuffer is preferred; the second search runs only when the first finds nothing, and
  // overwrites config.
  bool pbuffer = chooseConfig(gl->display, EGL_PBUFFER_BIT, &config);
  if (!pbuffer && !chooseConfig(gl->display, 0, &config))
    return fail(gl, "no RGBA8 + depth24 configuration", why);
  gl->context = compatibilityContext(gl->display, config);
  if (gl->context == EGL_NO_CONTEXT) return fail(gl, "no compatibility-profile context", why);
  if (pbuffer) {
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    gl->surface = eglCreatePbufferSurface(gl->display, config, size);
    if (gl->surface == EGL_NO_SURFACE) return fail(gl, "pbuffer", why);
  }
  // Without a pbuffer the surface is still EGL_NO_SURFACE here, so this step fails on a driver
  // that cannot make a context current without one.
  if (!gloff_make_current(gl)) return fail(gl, "eglMakeCurrent", why);
  if (!pbuffer) attachFramebuffer(gl, width, height);
  return gl;
}

bool gloff_make_current(GlOffscreen* gl) {
  return eglMakeCurrent(gl->display, gl->surface, gl->surface, gl->context);
}

// 0 with a pbuffer, which is the default framebuffer, so the result can be bound in either case.
unsigned gloff_framebuffer(const GlOffscreen* gl) { return gl->fbo; }

void gloff_destroy(GlOffscreen* gl) {
  if (!gl) return;
  if (gl->display != EGL_NO_DISPLAY) {
    // Released first, because EGL puts off destroying a surface or context that is still current.
    // The framebuffer and renderbuffers go with the context, which was created sharing with no
    // other.
    eglMakeCurrent(gl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (gl->surface != EGL_NO_SURFACE) eglDestroySurface(gl->display, gl->surface);
    if (gl->context != EGL_NO_CONTEXT) eglDestroyContext(gl->display, gl->context);
  }
  delete gl;
}
