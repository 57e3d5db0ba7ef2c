// resource_dir.cpp - the executable's directory through /proc/self/exe.
#include "platform/resource_dir.h"

#include <climits>
#include <cstring>
#include <unistd.h>

bool resdir_get(char* out, size_t size) {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  // A full buffer may mean a cut-off path: readlink does not say.
  if (n <= 0 || n >= (ssize_t)sizeof exe) return false;
  exe[n] = '\0';
  char* slash = strrchr(exe, '/');
  if (!slash) return false;
  size_t len = slash == exe ? 1 : (size_t)(slash - exe);  // keep "/" for root
  if (len + 1 > size) return false;
  memcpy(out, exe, len);
  out[len] = '\0';
  return true;
}
