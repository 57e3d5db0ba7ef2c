// fullscreen_window.h - asks the window manager to show the current GLX
// window full screen, without decorations.
//
//     glutCreateWindow("show");      // a window of the screen's size at 0, 0
//     fullwin_request();
//
// Sends the EWMH full-screen request (_NET_WM_STATE_FULLSCREEN) and the
// Motif hint for no decorations. Without a window manager nobody takes
// them, and the window simply stays where it was made.
#pragma once

// False when no GLX window is current.
bool fullwin_request();
