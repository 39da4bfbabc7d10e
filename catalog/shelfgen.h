// SHELFGEN, the CD list generator: drafts temp.lst, a first CD list file, from the drive
// report report.dia (both in the current directory).
#pragma once

#include <array>
#include <string>
#include <string_view>

// The five values of the command line, each introduced by "/" or "-", trimmed.
std::array<std::string, 5> SHELFARGS(std::string_view tail);

// The program.
void SHELFGEN();
