// Datafile.cpp - reading data-directory files whole and noticing changes.
// See Datafile.h for use.
#include "kestrum1.0/Datafile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "kestrum1.0/KestrumBase.h"
#include "platform/input_file.h"

namespace KestrumSpace {

Datafile::Datafile(std::string name)
    : m_data(nullptr),
      m_size(0),
      m_file(nullptr),
      m_path(dataPath(name)),
      m_lastModified(0),
      m_readStamp{false, {0, 0}, 0},
      m_missing(false) {
  readWhole();
  m_lastModified = fileChanged();
  kestrumLog("Loaded %s, %i bytes\n", name.c_str(), m_size);
}

Datafile::~Datafile() { delete[] m_data; }

int Datafile::fileLength() {
  fseek(m_file, 0, SEEK_END);
  long length = ftell(m_file);
  fseek(m_file, 0, SEEK_SET);
  // The size is kept in 32 bits; refuse rather than wrap.
  if (length > INT_MAX) kestrumError("File too large (2 GiB or more): %s\n", m_path.c_str());
  return length < 0 ? 0 : (int)length;
}

time_t Datafile::fileChanged() {
  struct stat status;
  if (stat(m_path.c_str(), &status) != 0) kestrumError("stat() failed for %s", m_path.c_str());
  return status.st_mtime;
}

bool Datafile::reloadIfChanged() {
  time_t modified = fileChanged();
  if (modified == m_lastModified) return false;
  readWhole();
  m_lastModified = modified;
  return true;
}

Datafile::Refresh Datafile::refresh() {
  FileStamp now = filewatch_stamp(m_path);
  if (!now.exists) {
    m_missing = true;
    return REFRESH_MISSING;
  }
  if (!m_missing && filewatch_same(now, m_readStamp)) return REFRESH_SAME;
  m_missing = !tryReadWhole();
  if (m_missing) return REFRESH_MISSING;
  m_lastModified = m_readStamp.modified.tv_sec;
  return REFRESH_RELOADED;
}

void Datafile::readWhole() {
  if (!tryReadWhole()) kestrumError("Error opening file: %s\n", m_path.c_str());
}

bool Datafile::tryReadWhole() {
  // Only a regular file: a directory opens for reading on Linux with a
  // nonsense "length", and a FIFO would wait for a writer forever.
  struct stat status;
  int fd = input_open_regular(m_path, &status);
  if (fd < 0) return false;
  m_file = fdopen(fd, "rb");
  if (!m_file) {
    close(fd);
    return false;
  }
  m_readStamp = filewatch_stamp_of(status);
  int length = fileLength();
  delete[] m_data;
  m_data = new char[length];
  // A file that shrank since its length was taken yields fewer bytes; m_size
  // counts only what was really read, so no reader sees unread memory.
  m_size = (int32_t)fread(m_data, 1, length, m_file);
  fclose(m_file);
  m_file = nullptr;
  return true;
}

}  // namespace KestrumSpace
