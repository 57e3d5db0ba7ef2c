// sync-timer.h - the music clock as the sync library sees it.
//
// Sync::Timer is what a sync device's control callbacks act on: pause or
// continue the music, move it to a row, ask whether it plays. A music driver
// derives its timer from it (KestrumSpace::BassTimer) and hands the three
// callbacks below to the device with the timer as their opaque pointer:
//
//     Sync::xpause(timer, 1);        // pause; 0 continues
//     Sync::xset_row(timer, 128);    // jump to row 128
//     int on = Sync::xis_playing(timer);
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

// `timer` is a Sync::Timer*.
inline void xpause(void* timer, int flag) {
  if (flag)
    static_cast<Timer*>(timer)->pause();
  else
    static_cast<Timer*>(timer)->play();
}

inline void xset_row(void* timer, int row) {
  static_cast<Timer*>(timer)->setRow(static_cast<float>(row));
}

inline int xis_playing(void* timer) { return static_cast<Timer*>(timer)->isPlaying() ? 1 : 0; }

}  // namespace Sync
