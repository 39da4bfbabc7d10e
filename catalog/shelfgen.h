// SHELFGEN, the CD list generator: drafts temp.lst, a first CD list file, from the drive
// report report.dia (both in the current directory).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The five values of the command line, each introduced by "/" or "-", trimmed.
std::array<std::string, 5> SHELFARGS(std::string_view tail);

// The lines of temp.lst that report.dia's lines give for the five values: nothing when no
// block matches.
std::vector<std::string> CDLISTDRAFT(const std::vector<std::string>& report,
                                     const std::array<std::string, 5>& values);

// The program.
void SHELFGEN();
