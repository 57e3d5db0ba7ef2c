// fullscreen_window.cpp - EWMH and Motif hints through Xlib; see
// fullscreen_window.h.
#include "platform/fullscreen_window.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The Motif WM hints record, as window managers read it.
struct MotifHints {
  // Xlib takes format 32 property data as C longs, even where a long has 64 bits, so each field
  // must be long-sized.
  unsigned long flags, functions, decorations;
  long inputMode;
  unsigned long status;
};
const unsigned long kMotifDecorationsFlag = 2;
const long kNetWmStateAdd = 1;

}  // namespace

bool fullwin_request() {
  Display* display = glXGetCurrentDisplay();
  Window window = glXGetCurrentDrawable();
  if (!display || !window) return false;

  // The flag marks only the decorations field as valid; its 0 then means none, and the other zeros
  // are ignored.
  MotifHints hints = {kMotifDecorationsFlag, 0, 0, 0, 0};
  Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&hints), 5);

  // The request goes to the root window, where the window manager listens through the substructure
  // masks. l[2] stays 0: no second state is changed.
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = kNetWmStateAdd;
  event.xclient.data.l[1] = (long)XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  event.xclient.data.l[3] = 1;  // a normal application asks
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  // Xlib buffers requests; this sends them without waiting, so true means asked, not granted.
  XFlush(display);
  return true;
}

bool fullwin_set_class(const char* name) {
  Display* display = glXGetCurrentDisplay();
  Window window = glXGetCurrentDrawable();
  if (!display || !window) return false;
  // Xlib's fields are not const, but XSetClassHint only reads the strings.
  XClassHint hint = {const_cast<char*>(name), const_cast<char*>(name)};
  XSetClassHint(display, window, &hint);
  XFlush(display);
  return true;
}
