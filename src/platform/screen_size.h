// screen_size.h - the size of an X display's default screen, asked before
// any window is opened (to check a window size a user asks for).
//
//     int w, h;
//     if (screen_size(nullptr, &w, &h)) ...DISPLAY's screen is w x h...
#pragma once

// `display` names the X display (null: the DISPLAY variable). False when it
// cannot be opened.
bool screen_size(const char* display, int* width, int* height);
