// sync-timer.h - the music clock as the sync library sees it.
//
// Sync::Timer is the music's transport: pause or continue the music, move it
// to a row, ask whether it plays. A music driver derives its timer from it
// (KestrumSpace::BassTimer) and drives the music through it:
//
//     timer->pause();                // play() continues
//     timer->setRow(128.0f);         // jump to row 128
//     bool on = timer->isPlaying();
#pragma once

namespace Sync {

// The four operations hold the first four virtual slots, in this order.
class Timer {
 public:
  virtual void pause() = 0;
  virtual void play() = 0;
  virtual void setRow(float row) = 0;
  virtual bool isPlaying() = 0;
  virtual ~Timer() {}
};

}  // namespace Sync
