// The prompts at the end of every listing page and at the end of the listing, and their
// actions on a file picked by its selection letter: tag, view, download now.
#pragma once

#include <string>
#include <string_view>

// After a full page: true when the caller wants the next page, false to leave the listing.
bool PAGEPROMPT();
// At the end of the listing; the listing is left when it returns.
void LISTENDPROMPT();

// The path on the CD of a file of the current directory: drive + "\" + dir + "\" + name.
std::string SOURCEPATHOF(std::string_view drive, std::string_view dir, std::string_view name);
// The path of the copy that is sent: node directory + "\" + name.
std::string SENDPATHOF(std::string_view name);
// The tag message: 23 blanks, the name right-aligned in 12 columns, " is now tagged. (n)".
std::string TAGGEDTEXT(std::string_view name, int slots);
