// output_file.cpp - replacing a user's file whole or not at all; see
// output_file.h for the rule.
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

bool failWith(const OutputFile& out, int err, std::string* error) {
  *error = "cannot write " + out.path + ": " + strerror(err);
  return false;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows `path` through symbolic links to the name that is not one (which
// may not exist yet). False with errno set on a loop or an unreadable link.
bool followLinks(std::string path, std::string* target) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      *target = path;
      return true;
    }
    char link[PATH_MAX];
    ssize_t length = readlink(path.c_str(), link, sizeof link - 1);
    if (length < 0) return false;
    link[length] = '\0';
    path = link[0] == '/' ? std::string(link) : folderOf(path) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

// What open(O_CREAT, 0666) would give a new file.
mode_t newFileMode() {
  mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

// The temporary file beside the target, with the permissions and owner of
// the file it replaces (a new file gets what creating it would have given).
bool openTemporary(OutputFile* out, const struct stat* replaced) {
  out->temp = out->target + ".XXXXXX";
  out->fd = mkostemp(&out->temp[0], O_CLOEXEC);
  if (out->fd < 0) {
    out->temp.clear();  // no file of ours to remove
    return false;
  }
  mode_t mode = replaced ? replaced->st_mode & 07777 : newFileMode();
  if (replaced && (replaced->st_uid != geteuid() || replaced->st_gid != getegid())) {
    // Only root may give a file away; others keep the file as their own.
    if (fchown(out->fd, replaced->st_uid, replaced->st_gid) != 0) mode &= 0777;
  }
  return fchmod(out->fd, mode) == 0;
}

void syncFolder(const std::string& path) {
  int fd = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // best effort: the rename itself has happened
  close(fd);
}

}  // namespace

bool output_begin(const std::string& path, OutputFile* out, std::string* error) {
  *out = OutputFile();
  out->path = path;
  // stat() follows every kind of link, /proc/self/fd/N to a pipe included,
  // which has no name to follow by hand.
  struct stat status;
  bool exists = stat(path.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) return failWith(*out, errno, error);
  if (exists && S_ISDIR(status.st_mode)) return failWith(*out, EISDIR, error);
  if (exists && !S_ISREG(status.st_mode)) {
    out->direct = true;
    out->target = out->temp = path;
    out->fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    return out->fd >= 0 || failWith(*out, errno, error);
  }
  if (!followLinks(path, &out->target)) return failWith(*out, errno, error);
  if (openTemporary(out, exists ? &status : nullptr)) return true;
  int saved = errno;
  output_abandon(out);
  return failWith(*out, saved, error);
}

bool output_begin_own(const std::string& path, OutputFile* out, std::string* error) {
  *out = OutputFile();
  out->path = out->target = path;
  struct stat status;
  bool exists = lstat(path.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) return failWith(*out, errno, error);
  if (exists && S_ISDIR(status.st_mode)) return failWith(*out, EISDIR, error);
  if (exists && !S_ISREG(status.st_mode)) {
    *error = "cannot write " + path + ": " +
             (S_ISLNK(status.st_mode) ? "a symbolic link is there (not followed)"
                                      : "something other than a regular file is there");
    return false;
  }
  // The rename replaces the name itself: a link made there meanwhile is
  // replaced, never followed.
  if (openTemporary(out, exists ? &status : nullptr)) return true;
  int saved = errno;
  output_abandon(out);
  return failWith(*out, saved, error);
}

bool output_write(OutputFile* out, const void* data, size_t size, std::string* error) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(out->fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failWith(*out, n < 0 ? errno : ENOSPC, error);
    bytes += n;
    size -= (size_t)n;
  }
  return true;
}

bool output_finish(OutputFile* out, std::string* error) {
  int fd = out->fd;
  out->fd = -1;
  // A device or pipe has nothing to flush to disk (and fsync refuses it).
  bool ok = out->direct || fsync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && !out->direct) {
    ok = rename(out->temp.c_str(), out->target.c_str()) == 0;
    saved = errno;
    if (ok) syncFolder(out->target);
  }
  if (ok) return true;
  output_abandon(out);
  return failWith(*out, saved, error);
}

void output_abandon(OutputFile* out) {
  if (out->fd >= 0) close(out->fd);
  out->fd = -1;
  if (!out->direct && !out->temp.empty()) unlink(out->temp.c_str());
  out->temp.clear();
}

namespace {

bool writeWhole(OutputFile* out, const void* data, size_t size, std::string* error) {
  if (!output_write(out, data, size, error)) {
    output_abandon(out);
    return false;
  }
  return output_finish(out, error);
}

}  // namespace

bool output_write_file(const std::string& path, const void* data, size_t size, std::string* error) {
  OutputFile out;
  return output_begin(path, &out, error) && writeWhole(&out, data, size, error);
}

bool output_write_own_file(const std::string& path, const void* data, size_t size,
                           std::string* error) {
  OutputFile out;
  return output_begin_own(path, &out, error) && writeWhole(&out, data, size, error);
}
