// engine_reset.h - a fresh engine singleton for each test.
//
//     void SetUp() override { resetEngine(); e = Kestrum::getInstance(); }
//
// The program keeps its one engine for its whole life; a test program runs
// many tests, each on a new GL context, and must not carry the last test's
// cached render state, shaders or render target into the next one.
#pragma once

#include "kestrum1.0/Kestrum.h"

// Deletes the singleton (not its music driver, which a test closes itself);
// the next Kestrum::getInstance() makes a new one.
inline void resetEngine() {
  delete KestrumSpace::Kestrum::m_pInstance;
  KestrumSpace::Kestrum::m_pInstance = nullptr;
}
