// The download procedure: protocol prompt, totals against the limits, then each tagged file
// copied under the node lock, stamped, sent and recorded, with the progress marks.
#include "door/download.h"

#include <cmath>

#include "door/collected.h"
#include "door/config.h"
#include "door/doormain.h"
#include "door/doorutil.h"
#include "door/hooks.h"
#include "door/screens.h"
#include "door/services.h"
#include "door/transfer.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/session.h"

namespace {

constexpr const char* Red = "\x1b[0;1;31m";
constexpr const char* Yellow = "\x1b[0;1;33m";
constexpr const char* Green = "\x1b[0;1;32m";
constexpr const char* Blue = "\x1b[0;1;34m";
constexpr const char* Magenta = "\x1b[0;1;35m";
constexpr const char* Cyan = "\x1b[0;1;36m";
constexpr const char* White = "\x1b[0;1;37m";
constexpr const char* Bar = "\x1b[0;1;47m";
constexpr const char* Block = "\xDB";

bool isRemote() { return Session.ComPort != 0; }

// A text in a colour at a position (the colour only with ANSI).
void colorAt(int row, int col, const char* colour, std::string_view text)
{
    LOCATEXY(row, col);
    ANSIPRINT(colour);
    CONPRINT(text);
}

void mark(int row, int col, const char* colour) { colorAt(row, col, colour, Block); }

void twoLines(int row, int col, std::string_view a, std::string_view b)
{
    CLEARSCREEN();
    colorAt(row, col, Red, a);
    colorAt(row + 1, col, Red, b);
    ANSIPRINT(Yellow);
}

void nothingTagged()
{
    twoLines(12, 11, "You haven't tagged any file(s) for downloading.  Please go",
             "tag your files and then come back and download them.  Thanks.");
    LOCATEXY(15, 27);
    ANYKEY();
}

void help()
{
    LOCATEXY(12, 1);
    int f = FREECHAN();
    dos::OPEN(f, HOMEPATH("zhelp.txt"), dos::OpenMode::Input);
    std::string line;
    try {
        while (dos::LINEINPUT(f, line)) {
            ANSIPRINT(Cyan);
            PRINTLINE(line, 0, 1);
        }
    } catch (...) {
        dos::CLOSE(f);
        throw;
    }
    dos::CLOSE(f);
    NEWLINES(1);
    CONPRINT("     ");
    ANYKEY();
    for (int row = 12; row <= 22; ++row) {
        LOCATEXY(row, 1);
        CLEAREOL();
    }
}

// The protocol key, or 0 for Q.
char protocolPrompt()
{
    for (;;) {
        LOCATEPRINT(10, 62, " ");
        LOCATEXY(10, 62);
        std::string answer(1, ' ');
        INPUTLINE(answer);
        char key = answer.empty() ? 0 : answer[0];
        if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
        if (key == 'Z' || key == 'X' || key == '1' || key == 'Y') return key;
        if (key == 'Q') return 0;
        if (key == 'H') {
            help();
            continue;
        }
        STATUSBAR(2);
    }
}

// Entries that are sent: the live ones whose names and paths can be used. Each one skipped
// is reported when report is set.
std::vector<TaglistEntry> sendable(bool report)
{
    std::vector<TaglistEntry> out;
    for (TaglistEntry& e : READTAGS()) {
        READINGCHECK();
        if (TAGSENDABLE(e)) {
            out.push_back(std::move(e));
        } else if (report) {
            colorAt(23, 1, Red, "Skipped a tagged file whose name or path DOS cannot use.");
            ANSIPRINT(Yellow);
        }
    }
    return out;
}

// A tagged file that is not there (a disc changed, a tag kept from an earlier visit) is
// skipped with the offline text, as the listing pages show it.
void offline(const TaglistEntry& e)
{
    const std::string pad = e.Name.size() < 12 ? std::string(12 - e.Name.size(), ' ') : "";
    LOCATEXY(23, 1);
    CLEAREOL();
    colorAt(23, 1, Bar, pad + e.Name + " is offline :-(.");
    ANSIPRINT(Yellow);
    PRINTLINE("", 1, 0);
    DOORPAUSE(1);
    LOCATEXY(23, 1);
    CLEAREOL();
}

// One entry: copied under the node lock, stamped, sent and recorded, with its progress marks
// beside its name, size and time on the download screen.
void sendOne(const DownloadItem& item, const std::string& sizeText, const std::string& timeText)
{
    const TaglistEntry& e = item.Entry;
    LOCATEPRINT(4, 35, e.Name);
    LOCATEPRINT(6, 35, sizeText);
    LOCATEPRINT(8, 35, timeText);
    mark(4, 61, Red);

    // A local caller's copies stay at their send paths; a remote caller's are working copies.
    LOCKEDCOPY(e.SourcePath, e.SendPath, isRemote());

    if (isRemote()) ZIPNOTE(e.SendPath, e.Name);
    mark(6, 61, Yellow);
    mark(8, 61, Green);
    for (int i = 0; i < 5; ++i) {
        PRINTLINE("", 1, 0);
        LOCATEXY(8, 61);
    }
    TRANSFER(item);
    mark(4, 73, Blue);
    const bool ok = OKFLAGSET();
    if (ok && isRemote()) RECORDOK(item);
    if (ok && isRemote() && DoorConfig.MendAfterDownload == "YES") RUNMEND(item);
    if (ok) {
        OKFLAGCLEAR();
        COLLECTEDDONE(e);
    }
    mark(6, 73, Magenta);
    DOORPAUSE(1);
    mark(8, 73, Red);
    ANSIPRINT(White);
    DOORPAUSE(1);
    for (int row : {4, 6, 8}) {
        LOCATEPRINT(row, 35, std::string(12, ' '));
        LOCATEPRINT(row, 61, " ");
        LOCATEPRINT(row, 73, " ");
    }
}

struct Totals {
    int64_t Count = 0, Bytes = 0;
    double Secs = 0;
    int Refusal = 0;  // DOWNLOADLIMIT's answer at the first file over a limit, else 0
};

// The sendable files that are there, counted against the caller's limits.
Totals countTotals()
{
    Totals t;
    for (const TaglistEntry& e : sendable(false)) {
        READINGCHECK();
        const int64_t size = TAGSIZE(e);
        if (size < 0) continue;  // offline: counts nothing
        ++t.Count;
        t.Bytes += size;
        t.Secs += TRANSFERSECS(size);
        t.Refusal = DOWNLOADLIMIT(t.Bytes, t.Secs);
        if (t.Refusal != 0) break;
    }
    return t;
}

// Over the kilobytes (1) or the time (2): the caller is told and sent to the tag list editor.
void refuse(int refusal)
{
    if (refusal == 1)
        twoLines(12, 7, "You are attempting to download more kilobytes than authorized for",
                 "today.  Please delete some of your files in your taglist.  Thanks.");
    else
        twoLines(12, 7, "Your download will take more time than you have available for today.",
                 "Please delete some of your files in your taglist.  Thanks.");
    LOCATEXY(15, 29);
    ANYKEY();
    PendingAction = PendingTagEditor;
}

void showTotals(char key, const Totals& t)
{
    colorAt(2, 29, Bar, std::string(1, key) + std::string(11, ' '));
    if (Session.AnsiOn == 1) {
        LOCATEXY(4, 15);
        ANSIPRINT(White);
    }
    LOCATEPRINT(4, 14, std::to_string(t.Count));
    LOCATEPRINT(6, 14, std::to_string(t.Bytes));
    LOCATEPRINT(8, 14, MMSS(t.Secs));
}

void sendEach(char key)
{
    ENTERHOME();
    for (const TaglistEntry& e : sendable(true)) {
        DownloadItem item;
        item.Entry = e;
        item.ProtocolKey = key;
        item.Size = TAGSIZE(e);
        if (item.Size < 0)
            offline(e);
        else
            sendOne(item, std::to_string(item.Size), MMSS(TRANSFERSECS(item.Size)));
        ENTERHOME();
    }
}

// The procedure; false after a limit refusal (the list and the flag stay as they are).
bool run()
{
    ENTERHOME();
    CLEARSCREEN();
    LOCATEXY(1, 1);

    if (!TAGSEXIST() || TaglistEmpty == 1) {
        nothingTagged();
        return true;
    }

    SENDSCREEN("downit");
    STATUSBAR(2);
    const char key = protocolPrompt();
    if (key == 0) return true;

    LOCATEXY(2, 29);
    PRINTLINE(" ", 1, 0);
    colorAt(2, 29, Bar, std::string(1, key) + "   Hang on!");

    ENTERHOME();
    CHARSPERSEC();
    const Totals totals = countTotals();
    if (totals.Refusal != 0) {
        refuse(totals.Refusal);
        return false;
    }
    showTotals(key, totals);
    sendEach(key);
    return true;
}

}  // namespace

double CHARSPERSEC()
{
    if (Session.ConnectBaud == 0) Session.ConnectBaud = 2400;
    return static_cast<double>(Session.ConnectBaud) / 10.0;
}

double TRANSFERSECS(int64_t bytes) { return static_cast<double>(bytes) / CHARSPERSEC(); }

std::string MMSS(double seconds)
{
    // The seconds are what is left after the whole minutes, taken from the seconds
    // themselves, so that 7265 s shows 121:05 and not a second less.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return "0:00";
    const double m = std::floor(seconds / 60.0);
    double s = std::floor(seconds - m * 60.0);
    if (s < 0) s = 0;
    if (s > 59) s = 59;
    std::string out = std::to_string(static_cast<int64_t>(m)) + ":";
    const int64_t si = static_cast<int64_t>(s);
    if (si < 10) out += "0";
    return out + std::to_string(si);
}

int64_t TAGSIZE(const TaglistEntry& e)
{
    SETDRIVE(e.SourcePath);
    int64_t size = -1;
    const int f = FREECHAN();
    if (f > 0 && dos::TRYOPEN(f, e.SourcePath, dos::OpenMode::BinaryRead)) {
        size = dos::LOF(f);
        dos::CLOSE(f);
    }
    SETDRIVE(e.SendPath);
    return size;
}

bool TAGSENDABLE(const TaglistEntry& e)
{
    if (!dos::PLAINNAME(e.Name)) return false;
    for (const std::string* p : {&e.SendPath, &e.SourcePath}) {
        if (p->size() < 3 || (*p)[1] != ':' || (*p)[2] != '\\') return false;
        if (!dos::PLAINDIR(*p)) return false;
    }
    return true;
}

int DOWNLOADLIMIT(int64_t totalBytes, double totalSeconds)
{
    const int64_t k = totalBytes / 1024;
    if (k + Session.KToday > static_cast<int64_t>(Session.KDailyLimit)) return 1;
    if (std::floor(totalSeconds / 60.0) > static_cast<double>(Session.MinutesLeft)) return 2;
    return 0;
}

void DOWNLOAD()
{
    if (!run()) return;  // a limit refused the list: the editor opens next
    ENTERHOME();
    DELETETAGS();
    TaglistEmpty = 0;
    RETURNCOLLECTED();  // collected requests that were not sent wait for another try
}
