// PICKDESK, the sysop's request filler at the console: shows every record of the request
// queue on its Activity Report screen; for each one the sysop skips it or fills it (insert
// the CD, give its drive; the tree lister's directories are searched for the file, the first
// one found is copied into the holding directory) and the result, "OK" or "BAD", is appended
// to the record. The results are applied to the queue as it stands at the end. No caller
// session is opened: everything stays on the local screen and the answers come from the local
// keyboard (standard input when headless).
#pragma once

#include <string>
#include <string_view>

// The whole program.
void REQUESTFILLER();

// The drive as the sysop may type it (E, E:, E:\, any case) in the form "E:"; "" when the
// answer names no drive letter.
std::string DRIVEANSWER(std::string_view answer);
