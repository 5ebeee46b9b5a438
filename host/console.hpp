// The programs' command line, and standard output written at once;
// console_posix.cpp and console_windows.cpp each give one host's side.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// The whole command line, the program's name first. On Windows it is taken
// from the UTF-16 command line, as UTF-8, so that no name is lost to the ANSI
// code page.
std::vector<std::string> command_line(int argc, char** argv);

// Writes text to standard output and flushes it: the exact bytes, except on a
// Windows console window, which is given the text (UTF-8) through its Unicode
// interface.
void write_standard_output(std::string_view text);

}  // namespace host
