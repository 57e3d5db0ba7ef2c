// glut_window.cpp - the program's GLUT window; see glut_window.h.
#include "platform/glut_window.h"

#include <GL/freeglut.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/fullscreen_window.h"

namespace {

// GLUT's fatal errors (no display, no visual it can draw on) end the
// program with one line on standard error, standard output left empty.
void noWindow(const char* format, va_list args) {
  fprintf(stderr, "%s: cannot open a window: ", program_invocation_short_name);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
  exit(1);
}

// The same full screen as a borderless window of the screen's size. (Not
// glutFullScreen: without a window manager freeglut's own way leaves the
// window unpainted.)
void openScreenSizedWindow(int width, int height) {
  glutInitWindowPosition(0, 0);
  glutInitWindowSize(width, height);
  glutCreateWindow(program_invocation_short_name);
  fullwin_request();
}

// The window just opened belongs to the program under the name it was
// started by (wedding-show installed, test3d in the build tree).
void nameTheWindowsProgram() { fullwin_set_class(program_invocation_short_name); }

}  // namespace

void glutwin_init(int argc, char** argv) {
  int glutArgc = argc;
  glutInitErrorFunc(noWindow);
  glutInit(&glutArgc, argv);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE);
}

void glutwin_open_full_screen() {
  int width = glutGet(GLUT_SCREEN_WIDTH), height = glutGet(GLUT_SCREEN_HEIGHT);
  char mode[64];
  snprintf(mode, sizeof mode, "%ix%i:32", width, height);
  glutGameModeString(mode);
  if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE))
    glutEnterGameMode();
  else
    openScreenSizedWindow(width, height);
  nameTheWindowsProgram();
  glutSetCursor(GLUT_CURSOR_NONE);
}

void glutwin_open(int width, int height, const char* title) {
  glutInitWindowSize(width, height);
  glutCreateWindow(title);
  nameTheWindowsProgram();
}

void glutwin_set_callbacks(void (*display)(), void (*reshape)(int width, int height),
                           void (*keyboard)(unsigned char key, int x, int y)) {
  glutDisplayFunc(display);
  glutReshapeFunc(reshape);
  glutKeyboardFunc(keyboard);
}

void glutwin_size(int* width, int* height) {
  *width = glutGet(GLUT_WINDOW_WIDTH);
  *height = glutGet(GLUT_WINDOW_HEIGHT);
}

void glutwin_run() { glutMainLoop(); }

void glutwin_show_frame() {
  glutSwapBuffers();
  glutPostRedisplay();
}

void glutwin_draw_text(float x, float y, const char* text) {
  glRasterPos2f(x, y);
  for (const char* c = text; *c; ++c)
    glutBitmapCharacter(GLUT_BITMAP_8_BY_13, (int)(signed char)*c);
}
