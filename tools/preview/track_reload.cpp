// track_reload.cpp - track files watched by their stamps (platform/
// file_watch.h: modification time to the nanosecond, so two saves within
// one second are both seen, and size) and reloaded through the sync
// library's reader of a file's bytes. See track_reload.h.
#include "track_reload.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/file_watch.h"
#include "platform/input_file.h"
#include "sync/device.h"
#include "sync/track.h"
#include "sync/track_file.h"

namespace {

struct WatchedFile {
  FileStamp stamp;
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

// A path too long to open ("") has the stamp of a missing file.
WatchedFile look(const std::string& path) { return WatchedFile{filewatch_stamp(path), ""}; }

// The file's new keys into *keys; returns the fault, or "".
std::string reload(const WatchedFile& now, const std::string& path, std::vector<sync_key>* keys) {
  if (!now.stamp.exists) return "is gone; the previous keys stay";
  std::string bytes;
  int error;
  if (!input_read_file(path, &bytes, &error)) return "cannot be read; the previous keys stay";
  sync_track fresh = {nullptr, nullptr, 0};
  char fault[SYNC_FAULT_SIZE];
  if (!sync_check_track_file((const unsigned char*)bytes.data(), bytes.size(), &fresh, fault,
                             sizeof fault)) {
    free(fresh.keys);
    return std::string(fault) + "; the previous keys stay";
  }
  keys->assign(fresh.keys, fresh.keys + fresh.key_count);
  free(fresh.keys);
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

std::string tracks_reload_changed(sync_device* device, std::vector<TrackReloaded>* changed) {
  changed->clear();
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
    if (!filewatch_same(seen->second.stamp, now.stamp)) {
      TrackReloaded reloaded{t->name, {}};
      now.fault = reload(now, path, &reloaded.keys);
      if (now.fault.empty()) changed->push_back(std::move(reloaded));
      seen->second = now;
    }
    if (!seen->second.fault.empty()) faults += path + " " + seen->second.fault + "\n";
  }
  return faults;
}

void tracks_put_keys(sync_device* device, const TrackReloaded& reloaded) {
  for (uint64_t i = 0; i < device->data.track_count; ++i) {
    sync_track* t = device->data.tracks[i];
    if (reloaded.name != t->name) continue;
    // A fresh array handed over whole: whoever reads the track sees the old
    // keys or the new ones, never a mix.
    sync_key* fresh = nullptr;
    size_t count = reloaded.keys.size();
    if (count) {
      fresh = (sync_key*)malloc(count * sizeof(sync_key));
      if (!fresh) abort();
      memcpy(fresh, reloaded.keys.data(), count * sizeof(sync_key));
    }
    free(t->keys);
    t->keys = fresh;
    t->key_count = (int32_t)count;
  }
}
