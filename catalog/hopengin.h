// HOPENGIN, the listing batch engine: runs HOPDIRX through the command interpreter for every
// directory that HopDirx.cfg (in the current directory) names.
#pragma once

#include <string>
#include <vector>

// HopDirx.cfg's values: every line not beginning with ";", trailing blanks removed. Throws
// when the file cannot be read or holds more than 200 values.
std::vector<std::string> HOPDIRXCONFIG();

// For each directory path, the index of the first one whose listing it would append to: its
// own index, unless outtie and an earlier path ends in the same directory name (as DOS
// compares names), since outtie listings are named after that name alone.
std::vector<size_t> SHAREDLISTINGS(const std::vector<std::string>& dirs, bool outtie);

// The program (it takes no command line).
void HOPENGIN();
