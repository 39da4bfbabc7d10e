// The directory menu of the chosen CD: its list file's directories in numbered pages of 34,
// and the hand-over of the chosen directory to the listing pages.
#include "door/dirmenu.h"

#include <vector>

#include "door/cdselect.h"
#include "door/config.h"
#include "door/services.h"
#include "door/doorutil.h"
#include "door/listing.h"
#include "door/screens.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/session.h"
#include "session/values.h"

// Shows the directories of the chosen CD in pages and opens the one picked by number. DIRMENU
// reads the node CD file, whose first line becomes Header and whose later lines fill DirTable,
// then draws pages and takes answers until a directory is picked or Q is given. OPENDIR joins
// Header with the picked entry, has the names checked and hands six strings to LISTDIR. It relies
// on the state DIRMENU filled, while the parsing functions work on their arguments alone.
std::string CdLayout;
std::string CdOuttieDir;
std::string CdOuttieDrive;

namespace {

CdListHeader Header;
std::vector<CdListLine> DirTable;  // entries 1..N at index 0..N-1

// A directory path from a list file: each "\"-separated component a plain DOS name; an empty
// path (the root) and one leading "\" are fine.
bool plainDir(std::string_view dir)
{
    std::string d = TRIMBLANKS(dir);
    if (!d.empty() && d[0] == '\\') d.erase(0, 1);
    if (d.empty()) return true;
    return dos::PLAINDIR(d) && d.find(':') == std::string::npos;
}

// A description fills its column up to where CLRMENU blanks it (columns 10-38 and 47-75):
// a longer one is cut there, so it neither runs into the next column nor wraps at column 80,
// and a page turn leaves nothing of it behind.
constexpr size_t MenuDescWidth = 29;

void drawPage(int first, int count)
{
    int row = 3;
    for (int k = first; k < first + 34; ++k) {
        if (k > count && first > 1) break;
        ++row;
        if (row == 21) row = 4;
        const int base = (k - first) < 17 ? 10 : 47;
        LOCATEPRINT(row, base - 5, ANSICOLOUR("[0;1;37m") + ENTRYLABEL(k));
        if (k <= count)
            LOCATEPRINT(
                row, base,
                ANSICOLOUR("[0;1;32m") + DirTable[k - 1].Description.substr(0, MenuDescWidth));
    }
}

}  // namespace

void CLEARLAYOUT()
{
    CdLayout.clear();
    CdOuttieDir.clear();
    CdOuttieDrive.clear();
}

bool INNIELAYOUT(std::string_view layout) { return UPPERCASE(layout) == "IN"; }

bool PARSELISTHEADER(std::string_view line, CdListHeader& h)
{
    const size_t a = line.find(':');
    if (a == std::string_view::npos) return false;
    const size_t b = line.find(':', a + 1);
    if (b == std::string_view::npos) return false;
    h = CdListHeader{};
    h.Title = std::string(line.substr(0, a));
    h.ListingName = std::string(line.substr(a + 1, b - a - 1));
    std::string layout(line.substr(b + 1));
    if (!INNIELAYOUT(layout)) {
        if (!layout.empty() && layout.back() == ':') {
            const std::string rest = layout.size() > 4 ? layout.substr(4) : "";
            const size_t c = rest.find(':');
            h.OuttieDir = rest.substr(0, c);
            h.OuttieDrive = layout.size() >= 2 ? layout.substr(layout.size() - 2) : layout;
        } else {
            h.OuttieDir = layout.size() > 4 ? layout.substr(4) : "";
        }
        layout = layout.substr(0, 3);
    }
    h.Layout = layout;
    return true;
}

bool PARSELISTLINE(std::string_view line, bool innie, CdListLine& e)
{
    e = CdListLine{};
    const size_t a = line.find(':');
    if (a == std::string_view::npos) return false;
    if (innie) {
        e.Dir = std::string(line.substr(0, a));
        e.Description = std::string(line.substr(a + 1));
        return true;
    }
    const size_t b = line.find(':', a + 1);
    if (b == std::string_view::npos) return false;
    e.ListingName = std::string(line.substr(0, a));
    e.Dir = std::string(line.substr(a + 1, b - a - 1));
    e.Description = std::string(line.substr(b + 1));
    return true;
}

OpenDirArgs OPENDIRARGS(const CdListHeader& h, const CdListLine& e, bool innie)
{
    OpenDirArgs a;
    a.ListingName = h.ListingName;
    a.Dir = e.Dir;
    a.Description = e.Description;
    if (innie) {
        a.Second = e.Dir;
    } else {
        a.Second = h.OuttieDir;
        a.OuttieDir = h.OuttieDir;
        a.LineListing = e.ListingName;
    }
    return a;
}

bool SAFEDIRARGS(const OpenDirArgs& a, bool innie)
{
    if (innie) {
        std::string dir = a.Dir;
        std::string listing = a.ListingName;
        const size_t at = dir.find('@');
        if (at != std::string::npos) {
            listing = dir.substr(at + 1);
            dir = dir.substr(0, at);
        }
        return dos::PLAINNAME(TRIMBLANKS(listing)) && plainDir(dir);
    }
    return dos::PLAINNAME(TRIMBLANKS(a.LineListing)) && plainDir(a.OuttieDir) && plainDir(a.Dir);
}

void LISTFILEUNREADABLE()
{
    LOCALNOTE("The chosen CD's list file has no valid header line (title:listing:layout).");
    LOCATEPRINT(12, 5,
                ANSICOLOUR("[0;1;31m") +
                    "The directory list of this CD cannot be read.  Please tell the "
                    "sysop." +
                    ANSICOLOUR("[0;1;33m"));
    LOCATEXY(14, 27);
    ANYKEY();
}

void CLRMENU()
{
    LOCATEPRINT(22, 74, "  ");
    for (int col = 0; col < 2; ++col)
        for (int row = 4; row <= 20; ++row) {
            LOCATEPRINT(row, col == 0 ? 5 : 42, "   ");
            LOCATEPRINT(row, col == 0 ? 9 : 46, std::string(30, ' '));
        }
    LOCATEXY(3, 9);
}

void OPENDIR(int n)
{
    const bool innie = INNIELAYOUT(CdLayout);
    const OpenDirArgs a = OPENDIRARGS(Header, DirTable[n - 1], innie);
    if (!SAFEDIRARGS(a, innie)) {
        LOCALNOTE("The list file's line for directory " + std::to_string(n) +
                  " names a listing or directory that is not a plain DOS name.");
        // On the prompt row, cleared first: the prompt's text would stand around it.
        LOCATEXY(22, 1);
        CLEAREOL();
        LOCATEPRINT(
            22, 5,
            ANSICOLOUR("[0;1;31m") + "That directory cannot be opened." + ANSICOLOUR("[0;1;33m"));
        DOORPAUSE(2);
        return;
    }
    LISTDIR(a.ListingName, a.Second, a.Dir, a.OuttieDir, a.LineListing, a.Description);
}

namespace {

// The node CD file into Header, the layout values and DirTable. False, with the file
// closed, when its header is missing or broken.
bool readListFile()
{
    const int f = dos::FREEFILE();
    dos::OPEN(f, NODECDFILE(), dos::OpenMode::Input);
    std::string line;
    const bool haveHeader = dos::LINEINPUT(f, line);
    if (!haveHeader || !PARSELISTHEADER(line, Header)) {
        dos::CLOSE(f);
        return false;
    }
    CdLayout = Header.Layout;
    CdOuttieDir = Header.OuttieDir;
    CdOuttieDrive = Header.OuttieDrive;

    const bool innie = INNIELAYOUT(CdLayout);
    bool overflow = false;
    while (dos::LINEINPUT(f, line)) {
        // An empty line (an editor's last line end, say) names no directory.
        if (TRIMBLANKS(line).empty()) continue;
        CdListLine e;
        if (!PARSELISTLINE(line, innie, e)) {
            LOCALNOTE("A directory line of the CD list file lacks its ':'; skipped.");
            continue;
        }
        if (static_cast<int>(DirTable.size()) == DirTableSize) {
            overflow = true;
            continue;
        }
        DirTable.push_back(e);
    }
    dos::CLOSE(f);
    if (overflow)
        LOCALNOTE("The CD list file has more than 230 directories; only 230 are offered.");
    return true;
}

// The menu's pages of 34 until the caller opens a directory or answers Q; any other answer
// shows the next page (after the last, the first).
void chooseDirectory()
{
    const int count = static_cast<int>(DirTable.size());
    int first = 1;
    while (true) {
        drawPage(first, count);
        LOCATEXY(22, Session.AnsiOn == 1 ? 65 : 74);
        std::string answer(3, ' ');
        INPUTLINE(answer);
        LOCATEPRINT(22, Session.AnsiOn == 1 ? 65 : 74, "   ");
        double v = 0;
        const int n = ANSWERNUMBER(answer, &v);
        if (v > 0 && v <= count) {
            OPENDIR(n < 1 ? 1 : n);
            return;
        }
        if (answer == "Q") return;
        CLRMENU();
        first = (first + 34 <= count) ? first + 34 : 1;
    }
}

}  // namespace

void DIRMENU()
{
    DirTable.clear();
    CLEARSCREEN();
    if (NOACCESS(NODECDFILE()) == 1) {
        CLEARSCREEN();
        LOCATEPRINT(12, 5,
                    ANSICOLOUR("[0;1;31m") +
                        "You must select a CD to work with prior to accessing "
                        "subdirectories.");
        LOCATEXY(14, 27);
        ANYKEY();
        PICKCD();
        return;
    }
    SENDSCREEN("directs");
    STATUSBAR(2);
    if (!readListFile()) {
        // A list file the sysop has to mend: the caller is told and goes back to the menu.
        LISTFILEUNREADABLE();
        return;
    }
    LOCATEPRINT(2, 26, ANSICOLOUR("[0;1;47m") + Header.Title);
    chooseDirectory();
}
