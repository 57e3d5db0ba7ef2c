// glut_window.h - the program's one GLUT window: full screen at the
// desktop's size or an ordinary window, its callbacks, its main loop, its
// buffer swap and GLUT's bitmap font.
//
//     glutwin_init(argc, argv);             // RGBA, double-buffered, depth, multisample
//     glutwin_open_full_screen();           // or glutwin_open(1280, 720, "title")
//     glutwin_set_callbacks(display, reshape, keyboard);
//     int width, height;
//     glutwin_size(&width, &height);
//     glutwin_run();                        // calls display once per frame
//     ...in display: draw, then glutwin_show_frame();
//
// It only translates to GLUT: the caller keeps every piece of state. Full
// screen is GLUT game mode at the screen's own size, which changes no video
// mode; where the X server cannot switch modes (Xvfb, VNC, nested or remote
// displays) it is a borderless window of the screen's size instead. Either
// way the cursor is hidden. Every window's WM_CLASS is the name the program
// was started by, which a desktop entry's StartupWMClass matches. Where GLUT
// cannot open a window at all (no display, no visual it can draw on) the
// program ends with status 1 and one line on standard error, "PROGRAM:
// cannot open a window: WHY", standard output left empty.
#pragma once

// GLUT with a copy of argc (GLUT may take its own options from argv).
void glutwin_init(int argc, char** argv);
void glutwin_open_full_screen();
// An ordinary resizable window of width x height titled `title`.
void glutwin_open(int width, int height, const char* title);
// The display, reshape and keyboard callbacks of the window just opened;
// no idle, mouse or timer callback is set.
void glutwin_set_callbacks(void (*display)(), void (*reshape)(int width, int height),
                           void (*keyboard)(unsigned char key, int x, int y));
// The window's size in pixels.
void glutwin_size(int* width, int* height);
// GLUT's main loop; returns only if GLUT's loop ever does.
void glutwin_run();
// Ends a display callback: shows the frame drawn and asks for the next one,
// which with a swap interval of 1 paces the loop at the display's refresh.
void glutwin_show_frame();
// Draws `text` with the 8x13 bitmap font from (x, y), in the coordinates the
// matrices give, in the current colour.
void glutwin_draw_text(float x, float y, const char* text);
