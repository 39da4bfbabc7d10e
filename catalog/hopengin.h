// HOPENGIN, the listing batch engine: runs HOPDIRX through the command interpreter for every
// directory that HopDirx.cfg (in the current directory) names.
#pragma once

#include <string>
#include <vector>

// HopDirx.cfg's values: every line not beginning with ";", trailing blanks removed. Throws
// when the file cannot be read or holds more than 200 values.
std::vector<std::string> HOPDIRXCONFIG();

// The program (it takes no command line).
void HOPENGIN();
