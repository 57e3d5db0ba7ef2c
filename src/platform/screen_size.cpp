// screen_size.cpp - one Xlib connection; see screen_size.h.
#include "platform/screen_size.h"

#include <X11/Xlib.h>

// The connection stays open until the process ends: an X server that resets
// when its last client leaves (Xvfb does by default) would otherwise refuse
// the window's own connection made right after.
bool screen_size(const char* display, int* width, int* height) {
  Display* x = XOpenDisplay(display);
  if (!x) return false;
  *width = DisplayWidth(x, DefaultScreen(x));
  *height = DisplayHeight(x, DefaultScreen(x));
  return true;
}
