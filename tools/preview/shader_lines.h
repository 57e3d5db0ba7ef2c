// shader_lines.h - a shader build message retold in the line numbers of the
// shader file, for the preview's screen.
//
//     std::string shown = shader_lines_in_file(e->reloadShadersKeepingBroken(),
//                                              readWholeFile);
//
// The engine compiles each stage of a shader file on its own, so GL numbers
// the lines of each stage from 1: the vertex stage's lines are the file's,
// the fragment stage's line 1 is the file's marker line. After each header
// "Error compiling shader PATH [VS]" or "[FS]" the log lines that start
// with a GL line reference ("0:12(5): ..." as Mesa writes it, "0(12) : ..."
// as others do) get "PATH:LINE" with the file's line instead; every other
// text is left as it is. `readFile` gives a file's content ("" if none).
#pragma once

#include <functional>
#include <string>

std::string shader_lines_in_file(const std::string& message,
                                 const std::function<std::string(const std::string&)>& readFile);
