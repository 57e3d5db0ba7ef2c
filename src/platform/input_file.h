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
#pragma once

#include <cstdint>
#include <string>

// The file's bytes in *bytes and true; false with *error an errno value
// when it cannot be opened or read (*bytes then holds nothing useful).
bool input_read_file(const std::string& path, std::string* bytes, int* error,
                     size_t most = SIZE_MAX);
