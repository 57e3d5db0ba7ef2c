// gl_offscreen.h - an OpenGL context without any display, for tests and tools.
//
// Creates a Mesa OpenGL compatibility-profile context through EGL's
// surfaceless platform and makes it current, with an RGBA8 colour buffer
// and a 24-bit depth buffer of the given size bound as framebuffer 0 where
// the driver offers pbuffers. Where it does not, the context draws into a
// framebuffer object of that size that stays bound (gloff_framebuffer names
// it), so code that binds framebuffer 0 itself must rebind that one.
//
//     const char* why;
//     GlOffscreen* gl = gloff_create(320, 180, &why);
//     if (!gl) ...no GL here, why says which step failed...
//     ...draw, glReadPixels...
//     gloff_destroy(gl);
//
// Any number of contexts may exist; the last one created or made current
// with gloff_make_current is current on the calling thread.
#pragma once

struct GlOffscreen;

// Null when no context can be made; then *why (if why is not null) names
// the step that failed.
GlOffscreen* gloff_create(int width, int height, const char** why);
void gloff_destroy(GlOffscreen* gl);
bool gloff_make_current(GlOffscreen* gl);
// 0 for a pbuffer, else the framebuffer object standing in for it.
unsigned gloff_framebuffer(const GlOffscreen* gl);
