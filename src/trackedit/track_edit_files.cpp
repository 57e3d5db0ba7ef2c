// track_edit_files.cpp - the editor's files: track files and their text
// through the sync library's format, and the recovery file, each replaced
// through platform/output_file.h. See track_edit_files.h.
#include "trackedit/track_edit_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

std::string megabytes(size_t bytes) {
  char text[32];
  snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
  return text;
}

bool named(const TrackEditNamedKeys& tracks, const std::string& name) {
  for (const auto& track : tracks)
    if (track.first == name) return true;
  return false;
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
  // A file the next start would refuse to read is not written at all.
  if (text.size() > kTrackEditRecoveryMost)
    return path + ": the unsaved edits take " + megabytes(text.size()) + ", more than the " +
           megabytes(kTrackEditRecoveryMost) + " a recovery file may hold: save them";
  std::string error;
  return output_write_own_file(path, text.data(), text.size(), &error) ? "" : error;
}

std::string trackedit_read_recovery(const std::string& path, TrackEditRecovery* found) {
  *found = TrackEditRecovery();
  std::string fault = notOwnFile(path);
  if (!fault.empty()) return fault;
  std::string bytes;
  int error;
  if (!input_read_file(path, &bytes, &error, kTrackEditRecoveryMost)) {
    if (error == ENOENT) return "";
    if (error == EFBIG)
      return path + ": larger than the " + megabytes(kTrackEditRecoveryMost) +
             " a recovery file may hold; not read";
    return failure(path, error);
  }
  trackedit_parse_recovery(bytes, found);
  return "";
}

std::string trackedit_keep_damaged_recovery(const std::string& path, std::string* keptAs) {
  std::string fault = notOwnFile(path);
  if (!fault.empty()) return fault;  // nothing of the editor's own to keep
  for (int n = 1; n < 1000; ++n) {
    std::string name = path + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
    struct stat status;
    if (lstat(name.c_str(), &status) == 0) continue;
    if (errno != ENOENT) return failure(name, errno);
    // link() never replaces a name that appeared meanwhile; then the
    // original name goes.
    if (link(path.c_str(), name.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return failure(name, errno);
    }
    if (unlink(path.c_str()) != 0) return failure(path, errno);
    *keptAs = name;
    return "";
  }
  return path + ": no free name to keep it under";
}

void trackedit_remove_recovery(const std::string& path) {
  if (notOwnFile(path).empty()) unlink(path.c_str());
}

void trackedit_parse_recovery(const std::string& text, TrackEditRecovery* found) {
  *found = TrackEditRecovery();
  // Split at the "track NAME" lines; what lies between is one track's text.
  std::istringstream in(text);
  std::string line, keysText, name;
  bool inTrack = false, stray = false;
  auto finish = [&] {
    if (!inTrack) return;
    TrackEditKeys keys;
    std::string fault;
    if (name.find('\0') != std::string::npos)
      found->skipped.push_back("a track name holding a NUL byte");  // names end there elsewhere
    else if (!parseKeys(keysText, &keys, &fault))
      found->skipped.push_back(name + ": " + fault);
    else if (named(found->tracks, name))
      found->skipped.push_back(name + ": given twice; the first is kept");
    else
      found->tracks.emplace_back(name, keys);
  };
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 6, "track ") == 0) {
      finish();
      name = line.substr(6);
      keysText.clear();
      inTrack = true;
    } else if (inTrack) {
      keysText += line + "\n";
    } else if (!line.empty() && line[0] != '#') {
      stray = true;
    }
  }
  finish();
  if (stray) found->skipped.push_back("(before the first track): lines of no track");
}

std::string trackedit_read_sections(const std::string& path, TrackEditSections* sections) {
  sections->clear();
  std::string bytes;
  int error;
  // A table of a few lines; anything near this size is no table of sections.
  if (!input_read_file(path, &bytes, &error, 1u << 20)) return failure(path, error);
  std::string fault = trackedit_parse_sections(bytes, sections);
  return fault.empty() ? "" : path + ": " + fault;
}

std::string trackedit_parse_sections(const std::string& text, TrackEditSections* sections) {
  sections->clear();
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream fields(line);
    TrackEditSection s;
    long long first, rows;
    if (!(fields >> s.name) || s.name[0] == '#') continue;
    if (!(fields >> first >> rows) || first < 0 || rows <= 0 || first > INT32_MAX ||
        rows > INT32_MAX - first) {
      sections->clear();
      return "line " + std::to_string(number) + ": not NAME FIRST_ROW ROWS";
    }
    s.firstRow = (int32_t)first;
    s.rows = (int32_t)rows;
    sections->push_back(s);
  }
  return "";
}
