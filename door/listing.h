// The listing file of a CD directory and its pages: the reader rules, the state of one visit
// and the routines that show a page and redraw it.
#pragma once

#include <string>
#include <string_view>

// ---- the listing file's reader rules ----
enum class ListingLine { Skipped, FileLine, Continuation };
// A line whose first character is a blank continues a description (a title line counts as
// one); a line with "." in columns 1-9 is a file line, and so is an entry of a file without
// an extension (BARENAMEENTRY); every other line is skipped.
ListingLine LISTINGKIND(std::string_view line);
// An entry as the listing maker writes it for a file without an extension: columns 1-12 a
// DOS name without "." padded with blanks, 13 blank, 14-21 the size right-aligned, 22 blank,
// 23-30 MM-DD-YY, then the end of the line or a blank.
bool BARENAMEENTRY(std::string_view line);
// The file name of a file line: columns 1-12 without leading and trailing blanks.
std::string LISTINGNAME(std::string_view line);

// How a taken line is shown, as the pieces that go out (ANSI: one piece; plain: a file line
// in two pieces, the first without a line end). letter is 0 for a continuation line, which
// shows one blank and then the whole line. A file line is cut after lastColumn (a listing
// page: column 78, the end of a description; a search hit: the screen's last usable column);
// nothing shown passes column 79, since a character in column 80 makes a BBS terminal wrap.
constexpr size_t ListingLastColumn = 78;
constexpr size_t ScreenLastColumn = 79;
struct ShownLine {
    std::string First;
    std::string Second;  // empty for one piece
};
ShownLine SHOWNLINE(std::string_view line, char letter, bool ansi,
                    size_t lastColumn = ListingLastColumn);

// ---- one visit of a directory's listing ----
constexpr int PageSize = 16;
constexpr int MaxVisitSlots = 70;

struct ListingVisit {
    std::string PageLines[PageSize + 1];  // 1-16
    int PageLineCount = 0;
    int PageFiles = 0;
    std::string PageNames[PageSize + 1];  // 1-16
    int PageRows[PageSize + 1] = {};      // 1-16
    int MoreShown = 0;
    int AtListEnd = 0;
    int VisitSlots = 0;
    std::string Description;  // the directory's description (first 29 shown)
    std::string Dir;          // the directory on the CD, after the "@" cut
    std::string Copy;         // the listing copy in the node directory
    int CopyFile = 0;         // its file number while open
};
extern ListingVisit Visit;

// Shows the listing of one directory: the six strings the directory menu hands on (the
// header's listing name, the second value, the directory, the outtie directory, the line's
// own listing name, the description).
void LISTDIR(std::string_view listingName, std::string_view second, std::string_view dir,
             std::string_view outtieDir, std::string_view lineListing,
             std::string_view description);
// Redraws the current page after a view or a download-now.
void REDRAWPAGE();
// The description at row 2, column 49 and the cursor at row 4 (the header's own fields).
void PAGEHEADERFIELDS();
