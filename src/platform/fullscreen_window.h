// fullscreen_window.h - what the window manager is told about the current
// GLX window: full screen without decorations, and the program it belongs to.
//
//     glutCreateWindow("show");      // a window of the screen's size at 0, 0
//     fullwin_request();
//     fullwin_set_class("wedding-show");
//
// Sends the EWMH full-screen request (_NET_WM_STATE_FULLSCREEN) and the
// Motif hint for no decorations. Without a window manager nobody takes
// them, and the window simply stays where it was made.
#pragma once

// False when no GLX window is current.
bool fullwin_request();
// Sets the window's WM_CLASS, name and class both `name`: what a desktop
// matches with a desktop entry's StartupWMClass. False when no GLX window is
// current.
bool fullwin_set_class(const char* name);
