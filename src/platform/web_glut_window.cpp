// web_glut_window.cpp - the program's window in the browser: emscripten's
// GLUT on the page's canvas (WebGL 1), its frames from the browser's
// animation loop. Implements glut_window.h, swap_interval.h and web_page.h.
//
// The canvas fills the page; its drawing buffer follows the size it is
// shown at (times the device's pixel ratio), and the reshape callback hears
// of every change, so the engine letterboxes the picture to 16:9 in any
// window. There is no game mode, no error hook and no bitmap font here: the
// page goes full screen itself, says in words why it cannot run, and the
// frame counter is not offered.
#include <GL/glut.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/glut_window.h"
#include "platform/swap_interval.h"
#include "platform/web_page.h"

namespace {

const char kCanvas[] = "#canvas";
void (*s_display)() = nullptr;
void (*s_reshape)(int, int) = nullptr;
bool s_framesStopped = false;

// The drawing buffer at the size the canvas is shown at; true on a change.
bool fitCanvasToPage() {
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
  double ratio = emscripten_get_device_pixel_ratio();
  int width = (int)(cssWidth * ratio + 0.5), height = (int)(cssHeight * ratio + 0.5);
  if (width < 1 || height < 1) return false;
  int now[2] = {0, 0};
  emscripten_get_canvas_element_size(kCanvas, &now[0], &now[1]);
  if (now[0] == width && now[1] == height) return false;
  emscripten_set_canvas_element_size(kCanvas, width, height);
  return true;
}

void reshapeIfResized() {
  if (fitCanvasToPage() && s_reshape) {
    int width, height;
    glutwin_size(&width, &height);
    s_reshape(width, height);
  }
}

}  // namespace

void glutwin_init(int argc, char** argv) {
  int glutArgc = argc;
  glutInit(&glutArgc, argv);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE);
}

void glutwin_open_full_screen() {
  fitCanvasToPage();
  glutCreateWindow("show");
}

void glutwin_open(int width, int height, const char* title) {
  (void)width;
  (void)height;
  fitCanvasToPage();
  glutCreateWindow(title);
}

void glutwin_set_callbacks(void (*display)(), void (*reshape)(int width, int height),
                           void (*keyboard)(unsigned char key, int x, int y)) {
  s_display = display;
  s_reshape = reshape;
  glutDisplayFunc(display);
  glutReshapeFunc(reshape);
  glutKeyboardFunc(keyboard);
}

void glutwin_size(int* width, int* height) {
  emscripten_get_canvas_element_size(kCanvas, width, height);
}

void glutwin_run() { glutMainLoop(); }

void glutwin_show_frame() {
  reshapeIfResized();
  if (!s_framesStopped) glutPostRedisplay();
}

void glutwin_draw_text(float x, float y, const char* text) {
  (void)x;
  (void)y;
  (void)text;
}

// The browser paces the animation loop at the display's refresh itself.
bool swapint_set(int interval) { return interval == 1; }

void webpage_stop_frames() { s_framesStopped = true; }

void webpage_resume_frames() {
  if (!s_framesStopped) return;
  s_framesStopped = false;
  glutPostRedisplay();
}

EM_JS(void, webpage_report_end_js, (), {
  if (Module.onShowEnd) Module.onShowEnd();
});

void webpage_report_end() { webpage_report_end_js(); }

EM_JS(void, webpage_report_frame_js, (double row), {
  if (Module.onShowFrame) Module.onShowFrame(row);
});

void webpage_report_frame(double row) { webpage_report_frame_js(row); }
