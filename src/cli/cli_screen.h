// cli_screen.h - a window size from the command line checked against the
// screen, before any window opens (programs that open windows only; they
// link the platform library, which asks the X server).
//
//     if (args.is("--size")) {
//       args.size(&w, &h, 16, 16384);
//       cli_check_fits_screen(args, "--size", w, h, "");  // "": DISPLAY
//     }
//     ...
//     if (!sizeGiven) cli_shrink_to_screen(&w, &h, "");  // the default size
//
// A size the user gave is refused when larger than the screen; the
// program's default size is shrunk to fit instead, keeping its shape.
#pragma once

#include <algorithm>
#include <string>

#include "cli/cli_args.h"
#include "platform/screen_size.h"

// A usage error when the window would be larger than the screen, which
// would show only part of the picture. Where the display cannot be opened
// nothing is said here: opening the window fails with its own message.
inline void cli_check_fits_screen(const CliArgs& args, const std::string& option, int width,
                                  int height, const std::string& display) {
  int w = 0, h = 0;
  if (!screen_size(display.empty() ? nullptr : display.c_str(), &w, &h)) return;
  if (width > w || height > h)
    args.usageError(option + " " + std::to_string(width) + "x" + std::to_string(height) +
                    " is larger than the screen (" + std::to_string(w) + "x" + std::to_string(h) +
                    ")");
}

// A default size larger than the screen made as large as fits, with the
// same shape (1280x720 becomes 800x450 on an 800x600 screen). Left as it is
// where the display cannot be opened.
inline void cli_shrink_to_screen(int* width, int* height, const std::string& display) {
  int w = 0, h = 0;
  if (!screen_size(display.empty() ? nullptr : display.c_str(), &w, &h)) return;
  if (*width <= w && *height <= h) return;
  double scale = std::min((double)w / *width, (double)h / *height);
  *width = std::max(16, (int)(*width * scale));
  *height = std::max(16, (int)(*height * scale));
}
