// swap_interval.cpp - GLX_EXT/MESA/SGI_swap_control, looked up at run time.
#include "platform/swap_interval.h"

#include <GL/glx.h>
#include <cstring>

// Matches whole space-separated names only: in a list holding GLX_EXT_swap_control_tear, a search
// for GLX_EXT_swap_control meets an underscore after the hit and moves on.
static bool hasExtension(const char* list, const char* name) {
  size_t len = strlen(name);
  for (const char* p = list; (p = strstr(p, name)) != nullptr; p += len) {
    bool starts = p == list || p[-1] == ' ';
    bool ends = p[len] == ' ' || p[len] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

// glXGetProcAddressARB can return a non-null pointer for an unsupported function, so swapint_set
// checks the extension list before each lookup.
static void* glxProc(const char* name) { return (void*)glXGetProcAddressARB((const GLubyte*)name); }

bool swapint_set(int interval) {
  Display* display = glXGetCurrentDisplay();
  GLXDrawable drawable = glXGetCurrentDrawable();
  if (!display || !drawable) return false;
  const char* list = glXQueryExtensionsString(display, DefaultScreen(display));
  if (!list) return false;

  if (hasExtension(list, "GLX_EXT_swap_control")) {
    auto set = (PFNGLXSWAPINTERVALEXTPROC)glxProc("glXSwapIntervalEXT");
    if (set) {
      set(display, drawable, interval);
      // The EXT function returns nothing, so true means only that the interval was requested; the
      // MESA and SGI ones report success as 0.
      return true;
    }
  }
  if (hasExtension(list, "GLX_MESA_swap_control")) {
    auto set = (PFNGLXSWAPINTERVALMESAPROC)glxProc("glXSwapIntervalMESA");
    if (set) return set((unsigned)interval) == 0;
  }
  if (hasExtension(list, "GLX_SGI_swap_control")) {
    auto set = (PFNGLXSWAPINTERVALSGIPROC)glxProc("glXSwapIntervalSGI");
    if (set) return set(interval) == 0;
  }
  return false;
}
