// screen_size.cpp - one short Xlib connection; see screen_size.h.
#include "platform/screen_size.h"

#include <X11/Xlib.h>

bool screen_size(const char* display, int* width, int* height) {
  Display* x = XOpenDisplay(display);
  if (!x) return false;
  *width = DisplayWidth(x, DefaultScreen(x));
  *height = DisplayHeight(x, DefaultScreen(x));
  XCloseDisplay(x);
  return true;
}
