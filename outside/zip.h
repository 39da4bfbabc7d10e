// The archiver and the extractor the door runs, on libzip.
//
// pkzip -v archive   lists the archive (layout in docs/decisions/outside.md): the comment, a header
//                    line beginning " Length", separator lines holding " ------", one line per
//                    member holding "--w-" with the name from the sixth character after it to
//                    the end of the line ("/" only in names under a directory), the totals;
//                    every line within 75 columns. A damaged or non-ZIP file gives a message
//                    and no " Length" line.
// pkzip -z archive   takes the archive's new comment from standard input (up to the end or a ^Z).
// pkunzip archive -e member [dir]
//                    extracts one member into dir (the current directory when none), never
//                    asking: an existing file of that name is replaced whole. Only a plain DOS
//                    name is taken, and only a member stored under exactly that name (without
//                    regard to case), never one under a directory.
#pragma once

#include <string>
#include <string_view>

namespace outside {

int PKZIPMAIN(int argc, char** argv);
int PKUNZIPMAIN(int argc, char** argv);

// A member name as the listing shows it: "\" as "/", control characters as "?".
std::string SHOWNNAME(std::string_view raw);

}  // namespace outside
