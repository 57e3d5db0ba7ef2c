// input_file.cpp - a file read whole; see input_file.h.
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

bool failWith(int fd, int reason, int* error) {
  if (fd >= 0) close(fd);
  *error = reason;
  return false;
}

}  // namespace

bool input_read_file(const std::string& path, std::string* bytes, int* error, size_t most) {
  bytes->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failWith(fd, errno, error);
  struct stat status;
  if (fstat(fd, &status) != 0) return failWith(fd, errno, error);
  if (S_ISDIR(status.st_mode)) return failWith(fd, EISDIR, error);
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
    if ((size_t)n > most - bytes->size()) return failWith(fd, EFBIG, error);
    bytes->append(buffer, (size_t)n);
  }
  close(fd);
  *error = 0;
  return true;
}
