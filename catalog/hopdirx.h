// HOPDIRX, the listing maker: appends a title block and one listing entry per file of one
// directory to its listing (innie: dirx.lst in that directory; outtie: <Name>.lst in the
// directory HOPDIRX was started from), each file's description taken from the directory's
// FILES.BBS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The command line: path, layout word and download-counter width, split at every blank.
struct ListerArgs {
    std::string Path;     // with its trailing "\"
    bool Outtie = false;  // layout word "OUT"
    int Dlc = 0;
};
// Reads the three words of a command tail (or of the three answers); throws when dlc is
// not a 16-bit number.
ListerArgs LISTERARGS(std::string_view path, std::string_view layout, std::string_view dlc);
ListerArgs LISTERARGS(std::string_view tail);

// The pieces a description is written in: at most 47 characters each, broken before the last
// blank within 48, a run without a blank cut after 47; at least one (possibly empty) piece.
std::vector<std::string> WRAPDESC(std::string_view text);

// The entry's line start: name padded to 12, blank, size right-aligned in 8 (with its leading
// blank), blank, MM-DD-YY of the DOS date word. Empty when the size does not fit its column.
std::string ENTRYPREFIX(std::string_view name, uint32_t size, uint16_t dosdate);

// The column (1-based) where a FILES.BBS description begins, for download counters of width
// dlc: 14 without counters (name in 12, a blank), else after the counter and its blank.
int DESCCOLUMN(int dlc);

// The description of name in a FILES.BBS text (its lines), from column `column` (1-based) of
// the line whose first 12 characters are the name padded to 12; "" when none matches, and ""
// when the line is shorter than that. A column below 1 is a fault (DosFault).
std::string BBSDESCRIPTION(const std::vector<std::string>& lines, std::string_view name,
                           int column);

// The directory name a listing is named after: the last directory of a path (E:\GAMES\ARCADE
// or E:\GAMES\ARCADE\), first letter upper-cased, the rest lower-cased (Arcade). An outtie
// listing is this name + ".lst".
std::string DIRECTORYNAME(std::string_view path);

// The program: takes its arguments from the command tail, or asks for them.
void HOPDIRX();
