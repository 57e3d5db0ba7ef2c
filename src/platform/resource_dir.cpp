// resource_dir.cpp - the resources directory: a show folder's data/ when
// one was given, else from /proc/self/exe an installed tree's content
// directory, else the executable's directory.
#include "platform/resource_dir.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// The installed content directory relative to the installed programs'
// directory, "../share/wedding-show/data" with the usual install dirs; set by
// the build from its install layout.
#ifndef RESDIR_INSTALLED_CONTENT
#error "RESDIR_INSTALLED_CONTENT must name the installed content directory"
#endif

namespace {

std::string g_showFolder;  // resolved; empty for the built-in show

bool executableDirectory(std::string* dir) {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  // A full buffer may mean a cut-off path: readlink does not say.
  if (n <= 0 || n >= (ssize_t)sizeof exe) return false;
  std::string path(exe, (size_t)n);
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  *dir = slash == 0 ? "/" : path.substr(0, slash);  // keep "/" for root
  return true;
}

// `candidate` resolved, if it is a directory.
bool resolvedFolder(const std::string& candidate, std::string* resolvedPath) {
  struct stat status;
  if (stat(candidate.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  char* resolved = realpath(candidate.c_str(), nullptr);
  if (!resolved) return false;
  *resolvedPath = resolved;
  free(resolved);
  return true;
}

// The installed content directory seen from `exeDir`, resolved, if there is one.
bool installedContent(const std::string& exeDir, std::string* content) {
  return resolvedFolder(exeDir + "/" RESDIR_INSTALLED_CONTENT, content);
}

}  // namespace

bool resdir_set_show(const char* showDir) {
  std::string folder, content;
  if (!resolvedFolder(showDir, &folder) || !resolvedFolder(folder + "/data", &content))
    return false;
  // The engine opens ../data/NAME from inside it: a link to a folder of
  // another name would lead elsewhere.
  if (content.size() < 5 || content.compare(content.size() - 5, 5, "/data") != 0) return false;
  g_showFolder = folder;
  return true;
}

const char* resdir_show() { return g_showFolder.c_str(); }

bool resdir_get(char* out, size_t size) {
  std::string dir;
  std::string content;
  if (!g_showFolder.empty()) {
    if (!resolvedFolder(g_showFolder + "/data", &content)) return false;
    dir = content;
  } else {
    if (!executableDirectory(&dir)) return false;
    if (installedContent(dir, &content)) dir = content;
  }
  if (dir.size() + 1 > size) return false;
  memcpy(out, dir.c_str(), dir.size() + 1);
  return true;
}
