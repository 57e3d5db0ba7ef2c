// show_folder.h - a show folder: a folder of the user's own that holds a
// show's content in DIR/data, checked whole before anything opens.
//
//     // in a program's option loop:
//     if (args.is("--show")) show = args.value();
//     ...
//     if (!show.empty()) showFolderUse("preview", show);  // or ends the program
//     e->initWindowed(...);                                 // then as always
//
// The folder's data/ must hold every file the show reads (its sound track,
// six pictures, two shaders, the cake and all of its track files), each a
// regular file in a form the show takes. It may hold the song's tempo
// (tempo.txt, show_tempo.h) and section table (sections.txt, as the track
// editor reads it: sections one after another from row 0); when it does,
// they must be good too. The built-in show is checked by nothing: it is the
// package's own.
#pragma once

#include <string>
#include <vector>

// The names of every file the show reads from its data folder.
std::vector<std::string> showDataFiles();
// Those it reads when they are there.
constexpr const char* SHOW_SECTIONS_FILE = "sections.txt";
std::vector<std::string> showOptionalDataFiles();

struct ShowFolderFault {
  std::string what;  // "missing", "not a PNG image the show can draw", ...
  std::string path;  // absolute
};

// Everything wrong with the show folder `dir`, one fault per bad file;
// empty when the show can play from it.
std::vector<ShowFolderFault> showFolderFaults(const std::string& dir);

// Checks the show folder `dir` and makes it this run's content; when it
// cannot be used, prints "PROGRAM: WHAT: PATH" for every bad file on
// standard error and ends the program with status 1.
void showFolderUse(const char* program, const std::string& dir);
