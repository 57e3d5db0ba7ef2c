// output_file.h - writing a file over a name the user gave, so that nothing
// is lost: every program that writes a user's file goes through here
// (synctrack, the capture's video and stills, the track editor's files).
//
//     std::string error;
//     if (!output_write_file(path, bytes.data(), bytes.size(), &error))
//       cli_fail("synctrack", error);          // PATH is as it was
//
// or, for output produced piece by piece (or by another program):
//
//     OutputFile out;
//     if (!output_begin(path, &out, &error)) ...
//     output_write(&out, data, size, &error) ... (or let a child write out.temp)
//     if (!output_finish(&out, &error)) ...    // output_abandon(&out) to give up
//
// What PATH names decides how it is written:
//   - a regular file, or nothing yet: the bytes go to a temporary file in the
//     same folder (same permissions and owner as the file replaced), which is
//     flushed to disk and renamed over PATH only when complete; so PATH holds
//     either all of its old content or all of the new, never a part;
//   - a symbolic link: followed (through any chain of links), and its final
//     target replaced as above; the link stays a link;
//   - a device, FIFO or socket: written straight through (/dev/stdout works);
//   - a directory: an error, nothing is written.
// A file a program names itself (not a name the user gave, such as the
// track editor's recovery file) is written by output_begin_own instead: it
// must be a regular file or nothing yet; a symbolic link there is not
// followed but refused, as is a device, FIFO, socket or directory.
// Errors read "cannot write PATH: REASON". The temporary file is opened
// close-on-exec, and the folder is flushed after the rename, so the new
// name survives a crash of the system too.
#pragma once

#include <cstddef>
#include <string>

struct OutputFile {
  std::string path;     // as the caller named it, for messages
  std::string target;   // PATH with symbolic links followed: the file finally written
  std::string temp;     // where the bytes go first; equals target when written straight through
  int fd = -1;          // open on temp
  bool direct = false;  // written straight through (not a regular file)
};

// Opens the place the bytes go; false (with *error) when PATH is a directory
// or its folder cannot take a file.
bool output_begin(const std::string& path, OutputFile* out, std::string* error);
// The same for a program's own file: PATH itself, never through a link.
bool output_begin_own(const std::string& path, OutputFile* out, std::string* error);
// Appends `size` bytes; false (with *error) on any failed write, a full disk
// included.
bool output_write(OutputFile* out, const void* data, size_t size, std::string* error);
// Flushes, closes and renames the temporary file over the target; on failure
// (*error) removes it and leaves the target as it was.
bool output_finish(OutputFile* out, std::string* error);
// Gives up: closes and removes the temporary file; the target is untouched.
void output_abandon(OutputFile* out);

// The three steps at once for bytes already in memory.
bool output_write_file(const std::string& path, const void* data, size_t size, std::string* error);
bool output_write_own_file(const std::string& path, const void* data, size_t size,
                           std::string* error);
