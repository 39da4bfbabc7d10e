// DRVPROBE, the drive report: lists every directory of a drive (from the tree lister's
// what.txt) and, in each, the files that could be its listing or description file, into
// report.dia in the directory it was started from.
#pragma once

#include <string>
#include <string_view>

// The drive argument in X:\ form, as the report works with it ("E:" gives E:\).
std::string PROBEDRIVE(std::string_view arg);

// The program: the drive comes from the command tail.
void DRVPROBE();
