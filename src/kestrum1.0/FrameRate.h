// FrameRate.h - frames per second over the last second or so, for a
// counter on screen.
//
//     FrameRate rate;
//     ... once a frame:
//     rate.countFrame();
//     printf("%.1f fps", rate.perSecond);   // 0 until a second has passed
#pragma once

#include <chrono>

namespace KestrumSpace {

struct FrameRate {
  std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
  int frames = 0;
  double perSecond = 0.0;

  // Counts one frame; the figure changes once a second.
  void countFrame() {
    auto now = std::chrono::steady_clock::now();
    ++frames;
    double seconds = std::chrono::duration<double>(now - since).count();
    if (seconds < 1.0) return;
    perSecond = frames / seconds;
    frames = 0;
    since = now;
  }
};

}  // namespace KestrumSpace
