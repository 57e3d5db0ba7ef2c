// track_edit_files.cpp - the editor's files: track files and their text
// through the sync library's format, and the recovery file, each replaced
// through platform/output_file.h. See track_edit_files.h.
#include "trackedit/track_edit_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/input_file.h"
#include "platform/output_file.h"
#include "sync/track_file.h"

namespace {

std::string failure(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

// Replaces path whole or not at all (platform/output_file.h); "" or what
// went wrong.
std::string writeFile(const std::string& path, const std::string& bytes) {
  std::string error;
  return output_write_file(path, bytes.data(), bytes.size(), &error) ? "" : error;
}

std::string encode(const TrackEditKeys& keys) {
  std::string bytes(sync_track_file_size((int32_t)keys.size()), '\0');
  sync_encode_keys(keys.data(), (int32_t)keys.size(), (unsigned char*)&bytes[0]);
  return bytes;
}

TrackEditKeys taken(sync_track* t) {
  TrackEditKeys keys(t->keys, t->keys + t->key_count);
  std::free(t->keys);
  return keys;
}

bool parseKeys(const std::string& text, TrackEditKeys* keys, std::string* fault) {
  sync_track t = {nullptr, nullptr, 0};
  char why[SYNC_FAULT_SIZE];
  bool ok = sync_parse_keys(text.data(), text.size(), &t, why, sizeof why);
  *keys = taken(&t);
  if (!ok) *fault = why;
  return ok;
}

// The recovery file is the editor's own: only a regular file at its path
// (or none) is taken for it; a symbolic link there is not followed.
// "" when it is one or there is none, else what is there instead.
std::string notOwnFile(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return errno == ENOENT ? "" : failure(path, errno);
  if (S_ISREG(status.st_mode)) return "";
  if (S_ISDIR(status.st_mode)) return failure(path, EISDIR);
  if (S_ISLNK(status.st_mode)) return path + ": a symbolic link is there (not followed)";
  return path + ": something other than a regular file is there";
}

}  // namespace

std::string trackedit_track_path(const TrackEditPlaces& at, const std::string& name) {
  char path[SYNC_TRACK_PATH_SIZE];
  if (!sync_track_path(path, sizeof path, at.dataPrefix.c_str(), name.c_str())) return "";
  return path;
}

std::string trackedit_text_path(const TrackEditPlaces& at, const std::string& name) {
  return at.textFolder.empty() ? "" : at.textFolder + "/" + name + ".txt";
}

std::string trackedit_key_text(const std::string& name, const TrackEditKeys& keys) {
  std::string text = "# " + name + ": saved by the preview's track editor\n";
  char line[128];
  for (const sync_key& k : keys) {
    sync_format_key(&k, line, sizeof line);
    text += std::string(line) + "\n";
  }
  return text;
}

std::string trackedit_save(const TrackEditPlaces& at, const std::string& name,
                           const TrackEditKeys& keys) {
  std::string path = trackedit_track_path(at, name);
  if (path.empty()) return name + ": the track file's path is too long";
  // The text first: it is what the content build makes the track file from,
  // so a text that cannot be written leaves the track file as it was too,
  // and the file on disk never runs ahead of what the editor counts as saved.
  if (!at.textFolder.empty()) {
    if (mkdir(at.textFolder.c_str(), 0755) != 0 && errno != EEXIST)
      return failure(at.textFolder, errno);
    std::string fault = writeFile(trackedit_text_path(at, name), trackedit_key_text(name, keys));
    if (!fault.empty()) return fault;
  }
  return writeFile(path, encode(keys));
}

std::string trackedit_load(const TrackEditPlaces& at, const std::string& name,
                           TrackEditKeys* keys) {
  keys->clear();
  std::string path = trackedit_track_path(at, name), bytes;
  int error;
  if (!input_read_file(path, &bytes, &error)) return error == ENOENT ? "" : failure(path, error);
  sync_track fresh = {nullptr, nullptr, 0};
  char fault[SYNC_FAULT_SIZE];
  bool ok = sync_check_track_file((const unsigned char*)bytes.data(), bytes.size(), &fresh, fault,
                                  sizeof fault);
  *keys = taken(&fresh);
  if (ok) return "";
  keys->clear();
  return path + ": " + fault;
}

std::string trackedit_write_recovery(const std::string& path, const TrackEditNamedKeys& tracks) {
  std::string text = "# unsaved edits of the preview's track editor\n";
  for (const auto& [name, keys] : tracks)
    text += "track " + name + "\n" + trackedit_key_text(name, keys);
  std::string error;
  return output_write_own_file(path, text.data(), text.size(), &error) ? "" : error;
}

std::string trackedit_read_recovery(const std::string& path, TrackEditNamedKeys* tracks) {
  tracks->clear();
  std::string bytes;
  int error;
  std::string fault = notOwnFile(path);
  if (!fault.empty()) return fault;
  if (!input_read_file(path, &bytes, &error)) return error == ENOENT ? "" : failure(path, error);
  fault = trackedit_parse_recovery(bytes, tracks);
  return fault.empty() ? "" : path + ": " + fault;
}

void trackedit_remove_recovery(const std::string& path) {
  if (notOwnFile(path).empty()) unlink(path.c_str());
}

std::string trackedit_parse_recovery(const std::string& text, TrackEditNamedKeys* tracks) {
  tracks->clear();
  // Split at the "track NAME" lines; what lies between is one track's text.
  std::istringstream in(text);
  std::string line, keysText, name;
  bool any = false;
  auto finish = [&](std::string* fault) {
    if (!any) return true;
    TrackEditKeys keys;
    if (!parseKeys(keysText, &keys, fault)) return false;
    tracks->emplace_back(name, keys);
    return true;
  };
  std::string fault;
  while (std::getline(in, line)) {
    if (line.compare(0, 6, "track ") == 0) {
      if (!finish(&fault)) return name + ": " + fault;
      name = line.substr(6);
      // A track's name ends at its first NUL everywhere else.
      if (name.find('\0') != std::string::npos) return "a track name holds a NUL byte";
      keysText.clear();
      any = true;
    } else if (any) {
      keysText += line + "\n";
    }
  }
  if (!finish(&fault)) return name + ": " + fault;
  return "";
}
