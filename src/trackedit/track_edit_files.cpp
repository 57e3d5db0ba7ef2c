// track_edit_files.cpp - the editor's files: safe replacement of a file,
// track files and their text through the sync library's format, and the
// recovery file. See track_edit_files.h.
#include "trackedit/track_edit_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sync/track_file.h"

namespace {

std::string failure(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

// The path a chain of symbolic links ends at (the last one may not exist).
bool followLinks(std::string path, std::string* target) {
  for (int hops = 0; hops < 40; ++hops) {
    char link[PATH_MAX];
    ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n < 0) {
      *target = path;
      return errno == EINVAL || errno == ENOENT;  // not a link, or nothing there
    }
    link[n] = '\0';
    if (link[0] == '/') {
      path = link;
    } else {
      size_t slash = path.rfind('/');
      path = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + link;
    }
  }
  errno = ELOOP;
  return false;
}

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += (size_t)n;
  }
  return true;
}

std::string writeThrough(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return failure(path, errno);
  bool ok = writeAll(fd, bytes);
  int error = errno;
  if (close(fd) != 0 && ok) return failure(path, errno);
  return ok ? "" : failure(path, error);
}

std::string replaceWhole(const std::string& path, const std::string& bytes, mode_t mode) {
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) return failure(path, errno);
  bool ok = writeAll(fd, bytes) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  int error = errno;
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), path.c_str()) == 0) return "";
  if (!error) error = errno;
  unlink(temp.c_str());
  return failure(path, error);
}

std::string encode(const TrackEditKeys& keys) {
  std::string bytes(sync_track_file_size((int32_t)keys.size()), '\0');
  sync_encode_keys(keys.data(), (int32_t)keys.size(), (unsigned char*)&bytes[0]);
  return bytes;
}

bool readWhole(const std::string& path, std::string* bytes, int* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = errno;
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  *bytes = all.str();
  *error = in.bad() ? EIO : 0;
  return !in.bad();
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

}  // namespace

std::string trackedit_write_file(const std::string& path, const std::string& bytes) {
  std::string target;
  if (!followLinks(path, &target)) return failure(path, errno);
  struct stat info;
  if (stat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) return failure(target, errno);
    return replaceWhole(target, bytes, 0644);
  }
  if (S_ISDIR(info.st_mode)) return target + ": is a directory";
  if (!S_ISREG(info.st_mode)) return writeThrough(target, bytes);
  return replaceWhole(target, bytes, info.st_mode & 07777);
}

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
  std::string fault = trackedit_write_file(path, encode(keys));
  if (!fault.empty() || at.textFolder.empty()) return fault;
  if (mkdir(at.textFolder.c_str(), 0755) != 0 && errno != EEXIST)
    return failure(at.textFolder, errno);
  return trackedit_write_file(trackedit_text_path(at, name), trackedit_key_text(name, keys));
}

std::string trackedit_load(const TrackEditPlaces& at, const std::string& name,
                           TrackEditKeys* keys) {
  keys->clear();
  std::string path = trackedit_track_path(at, name), bytes;
  int error;
  if (!readWhole(path, &bytes, &error)) return error == ENOENT ? "" : failure(path, error);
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
  return trackedit_write_file(path, text);
}

std::string trackedit_read_recovery(const std::string& path, TrackEditNamedKeys* tracks) {
  tracks->clear();
  std::string bytes;
  int error;
  if (!readWhole(path, &bytes, &error)) return error == ENOENT ? "" : failure(path, error);
  std::string fault = trackedit_parse_recovery(bytes, tracks);
  return fault.empty() ? "" : path + ": " + fault;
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
