// resource_dir.h - where the running program keeps its resources.
//
// The resources directory is the directory holding the running executable;
// content lives in "../data/" from there, so build/bin/prog reads build/data/
// and a copy placed in any X/bin/ reads X/data/.
//
//     char dir[1024];
//     if (!resdir_get(dir, sizeof dir)) ...fail...
//     chdir(dir);
#pragma once

#include <cstddef>

// Writes the absolute path of the executable's directory into out (NUL
// terminated). Returns false, with out untouched, when the path cannot be
// read from /proc/self/exe or does not fit in size bytes.
bool resdir_get(char* out, size_t size);
