// The archive viewer: lists a ZIP's members with pkzip, numbers the first 16, extracts one
// chosen text member with pkunzip into the node directory and shows it.
#pragma once

#include <string>
#include <string_view>

// source: the archive's path on the CD (decides the shown name); copy: the node directory's
// copy that pkzip and pkunzip read. On return tmp.txt and temp.txt are gone and the home
// drive and directory are current; the copy is left for the caller to delete.
void VIEWZIP(std::string_view source, std::string_view copy);

// The name shown in the header for a source path.
std::string ZIPSHOWNAME(std::string_view source, std::string_view cdDrive,
                        std::string_view homeDrive);
// The member name of a pkzip -v member line.
std::string ZIPMEMBERNAME(std::string_view line);
// True when a member may be extracted and shown: a viewable extension (compared exactly)
// and a plain DOS name that can stand in a command line unchanged.
bool ZIPVIEWABLE(std::string_view member);
