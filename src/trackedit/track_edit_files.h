// track_edit_files.h - where the track editor keeps what it edits: a
// track's file in the data folder, its keys as text among the content
// sources (so that the content build takes them), and a recovery file of
// unsaved edits. Keys are encoded and parsed by the sync library's
// track_file.h; this module only places the bytes.
//
//     TrackEditPlaces at{"../data/sync", "/repo/content/choreo/saved",
//                        "../data/.preview-edits.recovery"};
//     std::string fault = trackedit_save(at, "Camera:fov", keys);  // "" when saved
//     TrackEditKeys onDisk;
//     fault = trackedit_load(at, "Camera:fov", &onDisk);  // no file: no keys
//
// The track files and texts are written by the rule of platform/output_file.h: replaced
// whole (a temporary file beside it, then a rename), so it holds either its
// old bytes or all the new ones, with the permissions and owner it had (a
// new file gets what the umask gives); a symbolic link is followed and its
// target replaced, a file that is not a regular one (a pipe, a device) is
// written through, and a directory is an error. Faults of writing read
// "cannot write PATH: REASON".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "trackedit/track_edit.h"

struct TrackEditPlaces {
  std::string dataPrefix;    // track files are dataPrefix_NAME.track
  std::string textFolder;    // NAME.txt go here; "" keeps no text
  std::string recoveryPath;  // unsaved edits, every few seconds
  std::string readOnly;      // why nothing may be written here, or "" where it may
};

std::string trackedit_track_path(const TrackEditPlaces& at, const std::string& name);
std::string trackedit_text_path(const TrackEditPlaces& at, const std::string& name);

// The text (with a text folder) and then the track file of one track's
// keys; when the text cannot be written, neither is the track file, and
// the fault says why.
std::string trackedit_save(const TrackEditPlaces& at, const std::string& name,
                           const TrackEditKeys& keys);
// The keys of a track's file as they are on disk now; a missing file holds
// none. A file that is not well formed is a fault.
std::string trackedit_load(const TrackEditPlaces& at, const std::string& name, TrackEditKeys* keys);

// The text form of keys, as synctrack writes and compiles it, headed by a
// comment that says where it came from.
std::string trackedit_key_text(const std::string& name, const TrackEditKeys& keys);

// Recovery file: per track a line "track NAME" and its keys in text form
// (lines may end in CR LF, as an editor on another system may leave them).
// It is the editor's own file, not a name the user gave: it is written,
// read and removed only as a regular file at its path; a symbolic link
// there is not followed (writing and reading say so, removing leaves it).
// Neither writing nor reading goes past kTrackEditRecoveryMost bytes: a
// key on every row of every track of the show takes about 4 MB, and the
// most takes about a second to read before the first picture.
constexpr size_t kTrackEditRecoveryMost = 16u << 20;
using TrackEditNamedKeys = std::vector<std::pair<std::string, TrackEditKeys>>;
std::string trackedit_write_recovery(const std::string& path, const TrackEditNamedKeys& tracks);

// What a recovery file held: every track whose text reads whole, and one
// line "NAME: why" for each part that does not (so that the rest is kept).
struct TrackEditRecovery {
  TrackEditNamedKeys tracks;
  std::vector<std::string> skipped;
};
// "" and what the file holds (a missing file holds no tracks), or why the
// file cannot be read at all.
std::string trackedit_read_recovery(const std::string& path, TrackEditRecovery* found);
// The same for the file's text.
void trackedit_parse_recovery(const std::string& text, TrackEditRecovery* found);
// Moves a recovery file that was not read whole out of the way, to the
// first free name of PATH.damaged, PATH.damaged-2, ...: the next recovery
// file cannot replace it. "" and the new name in *keptAs, or why not.
std::string trackedit_keep_damaged_recovery(const std::string& path, std::string* keptAs);
// Removes the file (a link at its path stays).
void trackedit_remove_recovery(const std::string& path);

// The music's sections, a table of lines "NAME FIRST_ROW ROWS ..." (more
// fields may follow; "#" starts a comment line), for the editor's grid.
struct TrackEditSection {
  std::string name;
  int32_t firstRow, rows;
};
using TrackEditSections = std::vector<TrackEditSection>;
// "" and the sections, or why the file cannot be read or which line is wrong.
std::string trackedit_read_sections(const std::string& path, TrackEditSections* sections);
std::string trackedit_parse_sections(const std::string& text, TrackEditSections* sections);
