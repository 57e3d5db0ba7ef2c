// web_resource_dir.cpp - the resources directory in the browser: the page
// writes the show's files into /show/data/ of the in-memory file system
// before the program starts, so "/show/bin" reaches them as ../data/.
#include <cstring>

#include "platform/resource_dir.h"

bool resdir_get(char* out, size_t size) {
  const char kDir[] = "/show/bin";
  if (sizeof kDir > size) return false;
  memcpy(out, kDir, sizeof kDir);
  return true;
}
