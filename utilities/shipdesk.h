// SHIPDESK: copies every file that a wildcard pattern matches in a source directory
// into a destination directory, showing each copy.
#pragma once

#include <string>
#include <string_view>

// The command line: two values, each introduced by "/", not trimmed, taken apart.
struct ShipArgs {
    std::string SourceDir;   // the source pattern before its last "\"
    std::string Pattern;     // after it (DOS wildcards)
    std::string DestDir;     // the destination before its last "\" (what follows is ignored)
    bool DestNamed = false;  // the destination holds a "\" at all
};
ShipArgs SHIPARGS(std::string_view tail);

// The whole program on its command tail.
void SHIPDESK(std::string_view tail);
