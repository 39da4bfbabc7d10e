// The door's screen files: a pair per screen in the home directory, base + ".ans" for the
// ANSI form and base + ".asc" for the plain form, sent line by line to both ends.
#pragma once

#include <string>
#include <string_view>

// The file name of a screen for the session's current form.
std::string SCREENFILE(std::string_view base);
// Sends a text file (opened by the name given) line by line, each line followed by a line
// end; no paging. A file that cannot be opened throws DosFault.
void SENDFILE(std::string_view name);
// Sends the screen base in the session's current form.
void SENDSCREEN(std::string_view base);
// A colour sequence (ESC + seq) in the ANSI form, nothing in the plain form.
std::string ANSICOLOUR(std::string_view seq);
// A menu entry's label: the number in three digits with leading zeros ("001").
std::string ENTRYLABEL(int n);
