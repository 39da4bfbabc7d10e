// The request filler: its screen, the walk over the queue, the fill of one record.
#include "requests/filler.h"

#include <exception>
#include <utility>
#include <vector>

#include "door/services.h"
#include "pc/dos/dos.h"
#include "pc/bios/bios.h"
#include "pc/dos/tool.h"
#include "requests/queue.h"
#include "session/session.h"
#include "session/values.h"

namespace {

constexpr const char* TreeFile = "wiz.txt";
const std::string Green = "\x1b[0;1;32m";
const std::string Red = "\x1b[0;1;31m";

std::string HoldingDirectory;

// ---- output of this program ----
// Moves the cursor, writes the text and a line end.
void PRINTAT(std::string_view text, int row, int col)
{
    LOCATEXY(row, col);
    CONPRINT(std::string(text) + "\r\n");
}

// The press-any-key line at the cursor, then one key from the local keyboard.
void WAITKEY()
{
    CONPRINT(Green + " Press ANY KEY to continue...\r\n");
    bios::REFRESH();
    (void)bios::KEYREAD();
}

// One line typed at the local keyboard at the cursor (echoed, Enter ends it).
std::string localLine() { return dos::TOOLASK(""); }

std::string upperCase(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A text cut to the room of a panel field.
std::string fit(std::string_view text, size_t room) { return std::string(text.substr(0, room)); }

// ---- the Activity Report screen ----
struct Cell {
    char Ch = ' ';
    char Bg = 'c';  // m magenta, b blue, y brown, c cyan, r red, g green, k black (a value)
};

std::string attr(char bg)
{
    switch (bg) {
    case 'm': return "\x1b[0;1;33;45m";
    case 'b': return "\x1b[0;1;33;44m";
    case 'y': return "\x1b[0;1;33;43m";
    case 'r': return "\x1b[0;1;33;41m";
    case 'g': return "\x1b[0;1;33;42m";
    case 'k': return "\x1b[0m";
    default: return "\x1b[0;1;33;46m";
    }
}

void put(Cell* row, int col, std::string_view text, char bg)
{
    for (size_t i = 0; i < text.size(); ++i) row[col - 1 + static_cast<int>(i)] = {text[i], bg};
}
void fill(Cell* row, int from, int to, char bg)
{
    for (int c = from; c <= to; ++c) row[c - 1] = {' ', bg};
}

void drawScreen()
{
    Cell rows[15][80];
    const std::string bar44(44, '\xc4'), bar33(33, '\xc4');
    for (int r = 1; r <= 3; ++r) {
        fill(rows[r - 1], 1, 80, r == 2 ? 'y' : 'b');
        put(rows[r - 1], 1, " ", 'm');
        put(rows[r - 1], 80, " ", 'm');
    }
    put(rows[1], 3, "TARN2Dor Requested File Filler Utility", 'y');
    put(rows[3], 1, "\xda" + bar44 + "\xc2" + bar33 + "\xbf", 'c');
    put(rows[14], 1, "\xc0" + bar44 + "\xc1" + bar33 + "\xd9", 'c');
    for (int r = 5; r <= 14; ++r) {
        Cell* row = rows[r - 1];
        fill(row, 1, 80, 'c');
        for (int c : {1, 46, 80}) put(row, c, "\xb3", 'c');
        if (r <= 8) fill(row, 15, 38, 'k');
        if (r >= 6) fill(row, 48, 78, 'k');
    }
    put(rows[4], 3, " Requestor: ", 'm');
    put(rows[5], 3, " Date Made: ", 'm');
    put(rows[6], 3, "     On CD: ", 'm');
    put(rows[7], 3, "  FileName: ", 'm');
    put(rows[9], 3, " FREQ Status: ", 'y');
    put(rows[11], 6, " Filled ", 'g');
    put(rows[11], 17, " Not Found ", 'g');
    put(rows[11], 31, " New Request ", 'g');
    for (int c : {14, 28, 44}) fill(rows[11], c, c, 'k');
    put(rows[13], 3, " Action? (f)ill/(S)kip : ", 'y');
    fill(rows[13], 28, 28, 'k');
    put(rows[4], 48, " Activity Report:", 'r');

    LOCATEXY(1, 1);
    for (int r = 0; r < 15; ++r) {
        std::string line;
        char current = 0;
        for (const Cell& cell : rows[r]) {
            if (cell.Bg != current) {
                line += attr(cell.Bg);
                current = cell.Bg;
            }
            line += cell.Ch;
        }
        if (r == 14) line += "\x1b[0m";
        PRINTLINE(line, 0, 0);  // 80 cells: the line wraps to the next row by itself
    }
}

void erasePanel()
{
    for (int r = 7; r <= 14; ++r) LOCATEPRINT(r, 48, std::string(31, ' '));
}

// ---- one fill ----
// Looks for the file in every directory the tree lister reports for the drive and copies the
// first one found into the holding directory. True when the copy is complete.
bool searchAndCopy(const std::string& drive, const std::string& file)
{
    LOCATEPRINT(10, 48, fit("Searching " + drive + " for " + file, 31));
    if (dos::EXISTS(TreeFile)) dos::KILL(TreeFile);
    if (dos::SHELL("dirlimb " + drive + " >" + TreeFile) < 0)
        LOCATEPRINT(12, 48, "The command interpreter failed.");
    bool found = false, copied = false, searched = false;
    int f = FREECHAN();
    if (f != 0 && dos::TRYOPEN(f, TreeFile, dos::OpenMode::Input)) {
        std::string dir;
        while (dos::LINEINPUT(f, dir)) {
            if (!dos::PLAINDIR(dir)) continue;
            LOCATEPRINT(11, 48, std::string(30, ' '));
            LOCATEPRINT(11, 48, fit("On Sub: " + dir, 31));
            const std::string source = REQUESTPATH(dir, file);
            if (NOACCESS(source) == 1) {
                searched = true;
                continue;
            }
            found = true;
            LOCATEPRINT(12, 48, "Found!");
            LOCATEPRINT(13, 48, "Copying...");
            const std::string target = REQUESTPATH(HoldingDirectory, file);
            try {
                COPYFILENOCHECK(source, target);
                copied = dos::FILELEN(target) == dos::FILELEN(source);
            } catch (const std::exception&) {
                copied = false;
            }
            if (!copied) {
                // A broken copy is no file for the caller.
                if (dos::EXISTS(target)) dos::KILL(target);
                LOCATEPRINT(12, 48, Red + "Copy failed: marked BAD" + Green);
            }
            break;
        }
        dos::CLOSE(f);
    }
    if (searched && !found) LOCATEPRINT(12, 48, "Not Found...");
    if (dos::EXISTS(TreeFile)) dos::KILL(TreeFile);
    LOCATEPRINT(13, 48, "Search done!");
    return copied;
}

// The action on the record on screen; the result to append, "" when it is skipped.
std::string SERVEREQ(const RequestRecord& r)
{
    const int mark = r.Status == "OK" ? 14 : r.Status == "BAD" ? 28 : 44;
    for (int c : {14, 28, 44}) LOCATEPRINT(12, c, c == mark ? Red + "X" : std::string(" "));
    PRINTAT(Green + fit(HoldingDirectory, 31), 6, 48);
    LOCATEXY(14, 28);
    const std::string answer = upperCase(localLine());
    LOCATEPRINT(14, 28, " ");
    if (answer != "F") return "";

    LOCATEPRINT(7, 48, fit("Insert: " + r.CdTitle, 31));
    LOCATEPRINT(8, 48, "CD Drive (X:)?");
    LOCATEXY(9, 48);
    const std::string drive = DRIVEANSWER(localLine());
    bool ok = false;
    if (!REQUESTNAMEOK(r.FileName)) {
        LOCATEPRINT(10, 48, Red + "Not a plain file name: BAD" + Green);
    } else if (drive.empty() || !dos::DRIVEVALID(drive[0])) {
        LOCATEPRINT(10, 48, Red + "No such drive: marked BAD" + Green);
    } else {
        try {
            ok = searchAndCopy(drive, r.FileName);
        } catch (const std::exception& e) {
            LOCATEPRINT(12, 48, Red + fit(std::string("Failed: ") + e.what(), 31) + Green);
            ok = false;
        }
    }
    LOCATEXY(14, 48);
    WAITKEY();
    erasePanel();
    return ok ? "OK" : "BAD";
}

// A message that ends the run or part of it: on the screen and in the sysop's log.
void endMessage(std::string_view text)
{
    CONPRINT(std::string(text) + "\r\n");
    dos::TRACE(text);
}

}  // namespace

std::string DRIVEANSWER(std::string_view answer)
{
    std::string a = upperCase(std::string(answer));
    size_t b = a.find_first_not_of(' ');
    size_t e = a.find_last_not_of(' ');
    a = b == std::string::npos ? "" : a.substr(b, e - b + 1);
    if (a.empty() || a[0] < 'A' || a[0] > 'Z') return "";
    if (a.size() == 1 || a == std::string(1, a[0]) + ":" || a == std::string(1, a[0]) + ":\\")
        return std::string(1, a[0]) + ":";
    return "";
}

void REQUESTFILLER()
{
    // A hang-up of the sysop's terminal must not end the run before its results are written:
    // it is only noted, the console layer takes it as the end of the input, and the run finishes.
    bios::WATCHHANGUP();
    dos::TOOLSTART();
    Session.LocalMode = 1;  // no caller: the output routines write the local screen only
    CLEARSCREEN();
    const std::optional<std::string> cfg = READREQUESTCONFIG();
    if (!cfg || cfg->empty()) {
        endMessage(std::string(RequestConfigFile) +
                   (cfg ? " names no holding directory on its first line;"
                        : " cannot be read in this directory;") +
                   " nothing can be filled.");
        return;
    }
    HoldingDirectory = *cfg;
    drawScreen();

    std::vector<std::pair<std::string, std::string>> results;
    std::string failure;
    try {
        for (const std::string& line : READQUEUE()) {
            const RequestRecord r = SPLITREQUEST(line);
            PRINTAT(Green + fit(BLANKCONTROLS(r.Owner), 23), 5, 16);
            PRINTAT(Green + fit(r.Date, 23), 6, 16);
            PRINTAT(Green + fit(r.CdTitle, 23), 7, 16);
            PRINTAT(Green + fit(r.FileName, 23), 8, 16);
            std::string result = SERVEREQ(r);
            if (!result.empty()) results.emplace_back(line, std::move(result));
            for (int row = 5; row <= 8; ++row) LOCATEPRINT(row, 16, std::string(23, ' '));
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // The results of the run go into the queue whatever happened after them.
    try {
        APPLYFILLS(results, HoldingDirectory);
    } catch (const std::exception& e) {
        LOCATEXY(17, 1);
        endMessage(std::string("The queue could not be written: ") + e.what());
    }
    LOCATEXY(17, 1);
    if (!failure.empty()) endMessage("Stopped: " + failure);
    LOCATEXY(18, 2);
    WAITKEY();
    CONPRINT("\x1b[0mThanks for using TARN2!!!\r\n");
    dos::TOOLPAUSE(2);
    CLEARSCREEN();
}
