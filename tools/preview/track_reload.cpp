// track_reload.cpp - track files watched by modification time (to the
// nanosecond, so two saves within one second are both seen) and reloaded
// through the sync library's own reader. See track_reload.h.
#include "track_reload.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "sync/device.h"
#include "sync/track.h"
#include "sync/track_file.h"

namespace {

struct WatchedFile {
  bool exists;
  timespec modified;
  std::string fault;  // why the file on disk is not in use; or ""
};

struct TrackWatch {
  std::map<std::string, WatchedFile> files;  // by track name
};
TrackWatch g_watch;

// The track's file; "" when its path is too long for the library to open.
std::string trackPath(const sync_device* d, const char* name) {
  char path[SYNC_TRACK_PATH_SIZE];
  return sync_track_path(path, sizeof path, d->path_prefix, name) ? path : "";
}

WatchedFile look(const std::string& path) {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0) return WatchedFile{false, {0, 0}, ""};
  return WatchedFile{true, info.st_mtim, ""};
}

bool sameState(const WatchedFile& a, const WatchedFile& b) {
  return a.exists == b.exists && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec;
}

bool readWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  uint8_t buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes->insert(bytes->end(), buffer, buffer + n);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

// Applies the file's new state to `t`; returns the fault, or "".
std::string reload(sync_track* t, const WatchedFile& now, const std::string& path) {
  if (!now.exists) return "is gone; the previous keys stay";
  std::vector<uint8_t> bytes;
  if (!readWhole(path, &bytes)) return "cannot be read; the previous keys stay";
  sync_track fresh = {nullptr, nullptr, 0};
  char fault[SYNC_FAULT_SIZE];
  if (!sync_check_track_file(bytes.data(), bytes.size(), &fresh, fault, sizeof fault)) {
    free(fresh.keys);
    return std::string(fault) + "; the previous keys stay";
  }
  free(t->keys);
  t->keys = fresh.keys;
  t->key_count = fresh.key_count;
  return "";
}

}  // namespace

void tracks_watch(sync_device* device) {
  g_watch.files.clear();
  for (uint64_t i = 0; i < device->data.track_count; ++i) {
    const char* name = device->data.tracks[i]->name;
    g_watch.files[name] = look(trackPath(device, name));
  }
}

std::string tracks_reload_changed(sync_device* device) {
  std::string faults;
  for (uint64_t i = 0; i < device->data.track_count; ++i) {
    sync_track* t = device->data.tracks[i];
    std::string path = trackPath(device, t->name);
    WatchedFile now = look(path);
    auto seen = g_watch.files.find(t->name);
    if (seen == g_watch.files.end()) {
      g_watch.files[t->name] = now;  // read by the library just now
      continue;
    }
    if (!sameState(seen->second, now)) {
      now.fault = reload(t, now, path);
      seen->second = now;
    }
    if (!seen->second.fault.empty()) faults += path + " " + seen->second.fault + "\n";
  }
  return faults;
}
