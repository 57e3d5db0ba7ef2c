// resource_dir.h - where the running program keeps its resources.
//
// The resources directory is the directory from which "../data/" reaches the
// content, found from where the executable really is (/proc/self/exe), so a
// moved or staged tree works as well as one at its install prefix:
// - an installed tree, PREFIX/games/prog with the content in
//   PREFIX/share/wedding-show/data/: the content directory itself, from
//   which ../data/ leads straight back to it;
// - otherwise (the build tree build/bin/prog with build/data/, or a copy
//   placed in any X/bin/ beside X/data/): the executable's directory;
// - a show folder given on the command line (resdir_set_show) takes the
//   place of both: its data/ folder, from which ../data/ leads back to it.
//
//     char dir[1024];
//     if (!resdir_get(dir, sizeof dir)) ...fail...
//     chdir(dir);
#pragma once

#include <cstddef>

// Writes the absolute path of the resources directory into out (NUL
// terminated). Returns false, with out untouched, when the executable's path
// cannot be read from /proc/self/exe or the result does not fit in size bytes.
bool resdir_get(char* out, size_t size);

// Makes the show folder `showDir` (holding data/) the resources of this
// run: resdir_get then answers its data/ folder, resolved. False when
// showDir/data cannot be resolved.
bool resdir_set_show(const char* showDir);
// The show folder given to resdir_set_show, resolved; "" for the built-in
// show.
const char* resdir_show();
