// gl_calls.h - records the GL calls that change blending, depth testing and
// face culling, to check which calls code makes (not only the state it ends
// in).
//
//     glcalls_start();
//     engine->setBlendMode(BLEND_ADD);
//     EXPECT_EQ(glcalls_stop(), (Calls{"glEnable(GL_BLEND)",
//                                      "glBlendFunc(GL_ONE, GL_ONE)"}));
//
// Linking this file into a test program interposes glEnable, glDisable,
// glBlendFunc, glDepthFunc, glDepthMask and glCullFace: every call from the
// program still reaches the real GL, and is written down while recording.
#pragma once

#include <string>
#include <vector>

using Calls = std::vector<std::string>;

void glcalls_start();
Calls glcalls_stop();  // the calls since glcalls_start, in order
