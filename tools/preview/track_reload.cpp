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

std::string trackPath(const sync_device* d, const char* name) {
  return std::string(d->path_prefix) + "_" + name + ".track";
}

WatchedFile look(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return WatchedFile{false, {0, 0}, ""};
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
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

}  // namespace

std::string tracks_check_file(const uint8_t* data, size_t size, sync_track* fresh) {
  sync_memory_file file = {data, size, 0};
  const sync_io_cb io = {nullptr, sync_memory_read, nullptr};
  sync_read_keys(fresh, &io, &file);
  // The reader takes the keys that are there; the count says what should be.
  uint64_t announced = 0;
  if (size >= sizeof announced) memcpy(&announced, data, sizeof announced);
  int32_t count = (int32_t)(uint32_t)announced;
  long long expected = 8 + 9LL * count;
  if (size < sizeof announced || count < 0 || count != fresh->key_count ||
      (long long)size != expected) {
    char text[160];
    snprintf(text, sizeof text, "announces %d keys (%lld bytes) but holds %zu bytes",
             (int)count, expected, size);
    return text;
  }
  for (int i = 1; i < fresh->key_count; ++i)
    if (fresh->keys[i].row <= fresh->keys[i - 1].row) {
      char text[160];
      snprintf(text, sizeof text, "key %d (row %d) does not come after row %d", i,
               (int)fresh->keys[i].row, (int)fresh->keys[i - 1].row);
      return text;
    }
  return "";
}

namespace {

// Applies the file's new state to `t`; returns the fault, or "".
std::string reload(sync_track* t, const WatchedFile& now,
                   const std::string& path) {
  if (!now.exists) return "is gone; the previous keys stay";
  std::vector<uint8_t> bytes;
  if (!readWhole(path, &bytes)) return "cannot be read; the previous keys stay";
  sync_track fresh = {nullptr, nullptr, 0};
  std::string fault = tracks_check_file(bytes.data(), bytes.size(), &fresh);
  if (!fault.empty()) {
    free(fresh.keys);
    return fault + "; the previous keys stay";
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
