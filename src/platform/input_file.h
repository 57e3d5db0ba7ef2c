// input_file.h - reading a file whole into memory, with the reason when it
// cannot be read: the one reader of whole files for the programs and the
// track editor (the engine's data files have Datafile).
//
//     std::string bytes;
//     int error;
//     if (!input_read_file(path, &bytes, &error))
//       ...strerror(error); ENOENT: there is no such file...
//
// A directory is refused with EISDIR: reading one gives no error of its own
// on every system. A file of more than `most` bytes is refused with EFBIG,
// having read no more than that: an endless input (/dev/zero, a pipe) ends
// there instead of taking all memory.
//
// Content files are regular files: input_open_regular and
// input_read_regular_file refuse anything else (EISDIR for a directory,
// EINVAL for a FIFO, a device or a socket) without waiting on it, as opening
// a FIFO with no writer would.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

// The file's bytes in *bytes and true; false with *error an errno value
// when it cannot be opened or read (*bytes then holds nothing useful).
bool input_read_file(const std::string& path, std::string* bytes, int* error,
                     size_t most = SIZE_MAX);

// A descriptor open for reading on a regular file (blocking, close-on-exec)
// with its status in *status; -1 with errno set when it cannot be opened or
// is no regular file.
int input_open_regular(const std::string& path, struct stat* status);
// input_read_file for a regular file only.
bool input_read_regular_file(const std::string& path, std::string* bytes, int* error);
