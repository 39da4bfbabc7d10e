// The listing pages of one CD directory: the listing is copied into the node directory under
// the node lock and shown in pages of 16 lines with a selection letter on every file line.
#include "door/listing.h"

#include <algorithm>
#include <string>

#include "door/cdselect.h"
#include "door/config.h"
#include "door/dirmenu.h"
#include "door/doorutil.h"
#include "door/errexit.h"
#include "door/pageprompt.h"
#include "door/screens.h"
#include "door/services.h"
#include "pc/dos/dos.h"
#include "session/session.h"
#include "session/values.h"

// Copies the listing of a CD directory into the node directory and shows it in pages of 16 taken
// lines, with a letter on each file line. LISTDIR resets the shared Visit, makes the copy under
// the node lock and reads it line by line; LISTINGKIND decides which lines take a place, and
// showTaken prints them and records name and row for each letter. The page prompts look up a
// letter in these records and may call REDRAWPAGE, which rebuilds them from the kept lines.
ListingVisit Visit;

namespace {

// Columns from..to (1-based) of a line, as far as the line reaches.
std::string cols(std::string_view line, size_t from, size_t to)
{
    if (line.size() < from) return "";
    return std::string(line.substr(from - 1, to - from + 1));
}

// Sends one taken line of the page; a file line gets the next letter and its name.
void showTaken(const std::string& line)
{
    const ShownLine shown =
        LISTINGKIND(line) == ListingLine::Continuation
            ? SHOWNLINE(line, 0, Session.AnsiOn == 1)
            : SHOWNLINE(line, static_cast<char>('A' + Visit.PageFiles), Session.AnsiOn == 1);
    if (LISTINGKIND(line) == ListingLine::FileLine) {
        ++Visit.PageFiles;
        Visit.PageRows[Visit.PageFiles] = Visit.PageLineCount;
        Visit.PageNames[Visit.PageFiles] = LISTINGNAME(line);
    }
    if (shown.Second.empty()) {
        PRINTLINE(shown.First, 0, 1);
    } else {
        PRINTLINE(shown.First, 0, 0);
        PRINTLINE(shown.Second, 0, 1);
    }
}

void sendHeader()
{
    LOCATEXY(1, 1);
    if (Session.AnsiOn != 1) CLEARSCREEN();
    SENDSCREEN("fileh");
    PAGEHEADERFIELDS();
}

void closeCopy()
{
    if (Visit.CopyFile != 0) {
        dos::CLOSE(Visit.CopyFile);
        Visit.CopyFile = 0;
    }
}

void deleteCopy()
{
    closeCopy();
    if (!Visit.Copy.empty() && NOACCESS(Visit.Copy) == 0) dos::KILL(Visit.Copy);
}

}  // namespace

bool BARENAMEENTRY(std::string_view line)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (line.size() < 30 || line[0] == ' ') return false;
    // Columns 1-12: a DOS name without an extension, padded with blanks.
    const std::string_view field = line.substr(0, 12);
    const size_t end = field.find(' ');
    const std::string_view name = field.substr(0, end);
    if (name.size() > 8 || name.find('.') != std::string_view::npos || !dos::PLAINNAME(name))
        return false;
    if (field.find_first_not_of(' ', name.size()) != std::string_view::npos) return false;
    // Column 13 blank, columns 14-21 the size right-aligned, column 22 blank.
    if (line[12] != ' ' || line[21] != ' ') return false;
    const std::string_view size = line.substr(13, 8);
    const size_t first = size.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    for (size_t i = first; i < size.size(); ++i)
        if (!digit(size[i])) return false;
    // Columns 23-30 MM-DD-YY; column 31 blank or the end of the line.
    const std::string_view date = line.substr(22, 8);
    for (size_t i = 0; i < date.size(); ++i)
        if ((i == 2 || i == 5) ? date[i] != '-' : !digit(date[i])) return false;
    return line.size() == 30 || line[30] == ' ';
}

ListingLine LISTINGKIND(std::string_view line)
{
    if (!line.empty() && line[0] == ' ') return ListingLine::Continuation;
    if (line.substr(0, 9).find('.') != std::string_view::npos) return ListingLine::FileLine;
    if (BARENAMEENTRY(line)) return ListingLine::FileLine;
    return ListingLine::Skipped;
}

std::string LISTINGNAME(std::string_view line) { return TRIMBLANKS(line.substr(0, 12)); }

ShownLine SHOWNLINE(std::string_view line, char letter, bool ansi, size_t lastColumn)
{
    if (letter == 0) {
        const std::string text = " " + std::string(line.substr(0, ScreenLastColumn - 1));
        return {ansi ? "\x1b[0;36m" + text : text, ""};
    }
    const std::string_view cut = line.substr(0, std::min(lastColumn, ScreenLastColumn));
    const std::string a = cols(cut, 1, 13), b = cols(cut, 15, 22), c = cols(cut, 23, 31),
                      d = cols(cut, 32, cut.size());
    std::string l(1, letter);
    // A file line shorter than 13 columns still gets its letter in column 14.
    std::string pad = a.size() < 13 ? std::string(13 - a.size(), ' ') : "";
    if (ansi)
        return {"\x1b[0;1;31m" + a + pad + "\x1b[0;1;32m" + l + "\x1b[0;1;33m" + b + "\x1b[0;37m" +
                    c + "\x1b[0;1;36m" + d,
                ""};
    return {a + pad + l + b, c + d};
}

void PAGEHEADERFIELDS()
{
    const std::string desc = Visit.Description.substr(0, 29);
    LOCATEPRINT(2, 49, ANSICOLOUR("[0;1;47m") + desc);
    LOCATEPRINT(4, 1, ANSICOLOUR("[0;1;31m"));
}

void REDRAWPAGE()
{
    CLEARSCREEN();
    sendHeader();
    Visit.PageFiles = 0;
    for (int i = 1; i <= PageSize; ++i) {
        const std::string& line = Visit.PageLines[i];
        if (line.empty() || LISTINGKIND(line) == ListingLine::Skipped) continue;
        const int saved = Visit.PageLineCount;
        Visit.PageLineCount = i;
        showTaken(line);
        Visit.PageLineCount = saved;
    }
    STATUSBAR(2);
}

namespace {

// Where one directory's listing lies and what it is called.
struct ListingPlace {
    std::string CdDir;    // the directory on the CD, without an innie line's "@listing"
    std::string Listing;  // the listing's file name
    std::string Drive;    // the drive it lies on
    std::string Where;    // its directory there, from the root
    std::string Source;   // its whole path
};

// Innie: in the directory itself, under the header's listing name or the one the line names
// after "@"; outtie: the line's listing, in the outtie directory (on its own drive when the
// header names one).
ListingPlace listingPlace(std::string_view listingName, std::string_view dir,
                          std::string_view outtieDir, std::string_view lineListing)
{
    const bool innie = INNIELAYOUT(CdLayout);
    ListingPlace place;
    std::string listing(innie ? listingName : lineListing);
    place.CdDir = std::string(dir);
    if (innie) {
        const size_t at = place.CdDir.find('@');
        if (at != std::string::npos) {
            listing = place.CdDir.substr(at + 1);
            place.CdDir = place.CdDir.substr(0, at);
        }
    }
    place.Listing = TRIMBLANKS(listing);
    place.Where = innie ? TRIMBLANKS(place.CdDir) : TRIMBLANKS(outtieDir);
    if (place.Where.empty() || place.Where[0] != '\\') place.Where = "\\" + place.Where;
    place.Drive = (!innie && !CdOuttieDrive.empty()) ? CdOuttieDrive : CHOSENDRIVE();
    place.Source =
        place.Drive + place.Where + (place.Where.back() == '\\' ? "" : "\\") + place.Listing;
    return place;
}

// A missing listing ends only this visit, before any node waits on the lock. A CD drive that
// is not there at all (its host directory missing) is the sysop's to mend: a note (and
// standard error) and a line in the error log say so.
void listingMissing(const ListingPlace& place)
{
    const std::string& source = place.Source;
    if (dos::PLAINNAME(place.Listing) && source.size() > 1 && source[1] == ':' &&
        !dos::DRIVEVALID(source[0])) {
        LOCALNOTE(source + " cannot be read: " + ACCESSNOTE(source));
        ERRORLOG(dos::ErrInvalidDrive, dos::DEVICEOF(source));
    }
    LOCATEPRINT(20, 1,
                ANSICOLOUR("[0;1;31m") + "  The listing of this directory is not available." +
                    ANSICOLOUR("[0;1;33m"));
    DOORPAUSE(2);
    ENTERHOME();
    Visit.Copy.clear();
}

// The node's copy, page by page: the prompt after every 16 taken lines, the end prompt
// after the last unless the caller left before.
void showPages()
{
    std::string line;
    bool leave = false;
    while (!leave && dos::LINEINPUT(Visit.CopyFile, line)) {
        if (LISTINGKIND(line) != ListingLine::Skipped) {
            ++Visit.PageLineCount;
            Visit.PageLines[Visit.PageLineCount] = line;
            showTaken(line);
        }
        if (Visit.PageLineCount == PageSize) {
            Visit.PageLineCount = 0;
            leave = !PAGEPROMPT();
            if (!leave) Visit.PageFiles = 0;
        }
    }
    if (leave) return;
    closeCopy();
    ENTERHOME();
    for (int i = Visit.PageLineCount + 1; i <= PageSize; ++i) Visit.PageLines[i].clear();
    LISTENDPROMPT();
}

}  // namespace

void LISTDIR(std::string_view listingName, std::string_view second, std::string_view dir,
             std::string_view outtieDir, std::string_view lineListing, std::string_view description)
{
    (void)second;
    Visit = ListingVisit{};
    const ListingPlace place = listingPlace(listingName, dir, outtieDir, lineListing);
    Visit.Dir = place.CdDir;
    Visit.Description = std::string(description);

    sendHeader();
    LOCATEXY(4, 1);
    STATUSBAR(2);

    std::string copy = NODEDIR();
    if (copy.empty() || copy.back() != '\\') copy += '\\';
    Visit.Copy = copy + place.Listing;
    if (!dos::PLAINNAME(place.Listing) || NOACCESS(place.Source) == 1) {
        listingMissing(place);
        return;
    }
    SETDRIVE(place.Drive);
    dos::CHDIR(place.Drive + place.Where);
    LOCKEDCOPY(place.Listing, Visit.Copy);

    Visit.CopyFile = dos::FREEFILE();
    dos::OPEN(Visit.CopyFile, Visit.Copy, dos::OpenMode::Input);
    try {
        showPages();
    } catch (...) {
        deleteCopy();
        throw;
    }
    deleteCopy();
    ENTERHOME();
}
