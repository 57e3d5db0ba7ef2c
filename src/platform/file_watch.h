// file_watch.h - noticing that a file changed on disk, for the players that
// take files again as their authors save them (shaders, track files).
//
//     FileStamp read = filewatch_stamp(path);   // when the file is read
//     ...later, as often as wanted (one stat, nothing read):
//     FileStamp now = filewatch_stamp(path);
//     if (!filewatch_same(now, read)) ...read it again; read = now...
//
// A stamp is the file's modification time to the nanosecond, its size and
// whether it is there at all. The nanoseconds tell two saves within one
// second apart, the size a save that kept the time; a missing file has a
// stamp of its own, so a file that disappears and one that comes back are
// changes too (an editor that saves by delete-then-write shows both).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>

struct FileStamp {
  bool exists;
  struct timespec modified;
  int64_t size;
};

// The stamp of the file at `path` now; exists is false when it cannot be
// found (nor its status read).
FileStamp filewatch_stamp(const std::string& path);
// The stamp in a status already taken (fstat of the file being read).
FileStamp filewatch_stamp_of(const struct stat& status);
bool filewatch_same(const FileStamp& a, const FileStamp& b);
