// file_watch.cpp - a file's stamp and its comparison; see file_watch.h.
#include "platform/file_watch.h"

FileStamp filewatch_stamp(const std::string& path) {
  struct stat status;
  // Every stat failure, a denied directory as much as a missing file, gives this same stamp, so
  // two failures in a row compare as unchanged.
  if (stat(path.c_str(), &status) != 0) return FileStamp{false, {0, 0}, 0};
  return filewatch_stamp_of(status);
}

FileStamp filewatch_stamp_of(const struct stat& status) {
  return FileStamp{true, status.st_mtim, (int64_t)status.st_size};
}

// A time that moved backwards counts as a change too.
bool filewatch_same(const FileStamp& a, const FileStamp& b) {
  return a.exists == b.exists && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec && a.size == b.size;
}
