// Datafile.h - one file of the data directory, read whole into memory.
//
//     Datafile* file = new Datafile("spiral.glsl");  // reads ../data/spiral.glsl
//     use(file->m_data, file->m_size);                 // raw bytes, no NUL added
//     if (file->reloadIfChanged()) { ...content and size were replaced... }
//
// Names are relative to the data directory: the path opened is "../data/"
// followed by the name, relative to the working directory the engine set up.
// A file that cannot be opened (anything but a regular file among them: a
// directory, a FIFO, a device), a file of 2 GiB or more and a failed status
// query end the program through kestrumError.
//
// Change detection compares the file's modification time in whole seconds
// with the one of the last read; any difference (even backwards) reloads.
// After a reload the old m_data is freed: pointers into it are stale.
//
// Live tools use refresh() instead: the file's stamp (platform/file_watch.h:
// modification time to the nanosecond and size), and a file that goes
// missing for a while (an editor saving by delete-then-write) is no error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/file_watch.h"

namespace KestrumSpace {

class Datafile {
 public:
  explicit Datafile(std::string name);
  ~Datafile();

  Datafile(const Datafile&) = delete;
  Datafile& operator=(const Datafile&) = delete;

  // Length of the open stream m_file; fatal for 2 GiB or more.
  int fileLength();
  // Modification time of m_path in whole seconds; fatal if stat() fails.
  time_t fileChanged();
  // Reads the file again when its modification time differs from the last
  // read's; returns whether it did.
  bool reloadIfChanged();
  // What refresh() found.
  enum Refresh { REFRESH_SAME, REFRESH_RELOADED, REFRESH_MISSING };
  // Reads the file again when its modification time (to the nanosecond) or
  // size differs from the last read's, or when it is back after being
  // missing. A file that is missing or cannot be opened keeps the content
  // of the last read and gives REFRESH_MISSING.
  Refresh refresh();
  // "../data/" followed by the name: what messages about the file show.
  const std::string& path() const { return m_path; }

  char* m_data;  // exactly m_size bytes of the file, owned
  int32_t m_size;

 private:
  FILE* m_file;  // open only while a read is under way
  std::string m_path;
  time_t m_lastModified;
  FileStamp m_readStamp;  // the file as it was read last (platform/file_watch.h)
  bool m_missing;         // refresh() found no file to read

  void readWhole();
  // readWhole without the fatal path: false, content unchanged, when the
  // file cannot be opened or is no regular file.
  bool tryReadWhole();
};

}  // namespace KestrumSpace
