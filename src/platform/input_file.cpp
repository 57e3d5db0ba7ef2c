// input_file.cpp - a file read whole; see input_file.h.
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// The reason arrives by value, so an errno passed in is already copied before close can change it.
// A negative fd means nothing was opened, so nothing is closed.
bool failWith(int fd, int reason, int* error) {
  if (fd >= 0) close(fd);
  *error = reason;
  return false;
}

// Reads fd to its end, or EFBIG past `most` bytes, and closes it.
bool readAll(int fd, const struct stat& status, std::string* bytes, int* error, size_t most) {
  // Only a regular file's st_size gives its length, so an oversized one is refused before any
  // read; the loop checks again because the file can grow meanwhile.
  if (S_ISREG(status.st_mode)) {
    if ((uintmax_t)status.st_size > most) return failWith(fd, EFBIG, error);
    bytes->reserve((size_t)status.st_size);
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failWith(fd, errno, error);
    // Comparing with the room left avoids a sum that could wrap when most is SIZE_MAX; the room
    // never goes negative because both callers clear the string first. With most 100000, a first
    // read of 65536 leaves 34464, so a next read of 40000 ends in EFBIG.
    if ((size_t)n > most - bytes->size()) return failWith(fd, EFBIG, error);
    bytes->append(buffer, (size_t)n);
  }
  close(fd);
  *error = 0;
  return true;
}

}  // namespace

bool input_read_file(const std::string& path, std::string* bytes, int* error, size_t most) {
  bytes->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failWith(fd, errno, error);
  struct stat status;
  if (fstat(fd, &status) != 0) return failWith(fd, errno, error);
  if (S_ISDIR(status.st_mode)) return failWith(fd, EISDIR, error);
  return readAll(fd, status, bytes, error, most);
}

int input_open_regular(const std::string& path, struct stat* status) {
  // Non-blocking only for the open itself: a FIFO would wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  int reason = 0;
  if (fstat(fd, status) != 0)
    reason = errno;
  else if (S_ISDIR(status->st_mode))
    reason = EISDIR;
  else if (!S_ISREG(status->st_mode))
    reason = EINVAL;
  else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    reason = errno;
  if (reason == 0) return fd;
  close(fd);
  // close may overwrite errno, so the saved reason is put back for the caller.
  errno = reason;
  return -1;
}

bool input_read_regular_file(const std::string& path, std::string* bytes, int* error) {
  bytes->clear();
  struct stat status;
  int fd = input_open_regular(path, &status);
  if (fd < 0) return failWith(fd, errno, error);
  return readAll(fd, status, bytes, error, SIZE_MAX);
}
