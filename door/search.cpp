// The whole-CD search: the search text, the scan of every listing of the chosen CD, the hit
// pages with their prompt, and tagging from them.
#include "door/search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "door/cdselect.h"
#include "door/config.h"
#include "door/dirmenu.h"
#include "door/doormain.h"
#include "door/doorutil.h"
#include "door/filelock.h"
#include "door/hooks.h"
#include "door/listing.h"
#include "door/pageprompt.h"
#include "door/screens.h"
#include "door/services.h"
#include "door/taglist.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/serial/serial.h"
#include "session/session.h"
#include "session/values.h"

namespace {

// ---- text helpers -------------------------------------------------------------------------

// Upper-cases the letters a-z of eight bytes at once; every other byte (80h-FFh too) stays.
inline uint64_t fold8(uint64_t x)
{
    constexpr uint64_t ones = 0x0101010101010101ULL, high = 0x8080808080808080ULL;
    const uint64_t low7 = x & ~high;                    // no carry leaves a byte below
    const uint64_t fromA = low7 + ones * (0x80 - 'a');  // high bit: low7 >= 'a'
    const uint64_t pastZ = low7 + ones * (0x7F - 'z');  // high bit: low7 > 'z'
    const uint64_t lower = fromA & ~pastZ & ~x & high;  // high bit: a-z, and x below 80h
    // For 'a' (61h) the first sum is 80h and the second 66h, so the byte is marked; for '{' (7Bh)
    // the second reaches 80h and unmarks it. The exclusive or then turns 61h into 41h.
    return x ^ (lower >> 2);                            // 80h >> 2 is the case bit 20h
}

// The output has the length of the input, so an offset found in the folded text is also valid in
// the original bytes; Feed depends on that. The input must not be a view into out, since the
// resize can move or shorten it.
void fold(std::string_view in, std::string& out)
{
    out.resize(in.size());
    const unsigned char* src = reinterpret_cast<const unsigned char*>(in.data());
    unsigned char* dst = reinterpret_cast<unsigned char*>(out.data());
    const size_t n = in.size();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        // Copying through memcpy works at any alignment, and byte order does not matter because
        // fold8 treats each byte by itself.
        std::memcpy(&w, src + i, 8);
        w = fold8(w);
        std::memcpy(dst + i, &w, 8);
    }
    for (; i < n; ++i) {
        const unsigned char c = src[i];
        // The last 0 to 7 bytes. A byte below 'a' wraps round to a large value and fails the test;
        // 'q' (71h) gives 16, which is below 26, so 32 is taken off and 51h, 'Q', is left.
        dst[i] = static_cast<unsigned char>(c - ((static_cast<unsigned char>(c - 'a') < 26) << 5));
    }
}

// Zero and negative counts give an empty string, which padName needs for names longer than 12
// characters.
std::string blanks(int n) { return n > 0 ? std::string(static_cast<size_t>(n), ' ') : ""; }

// The count must not be negative: the cast would turn it into an enormous length.
std::string rep(int n, char c) { return std::string(static_cast<size_t>(n), c); }

// "A.TXT" gets 7 blanks in front; a name of 12 or more characters is returned whole, not cut.
std::string padName(std::string_view name)
{
    return blanks(12 - static_cast<int>(name.size())) + std::string(name);
}

// Block characters of code page 437: the full block, the lower half and the upper half, from which
// the boxes are drawn.
constexpr char Full = '\xDB', Lower = '\xDC', Upper = '\xDF';
constexpr const char* Esc = "\x1b";

// ---- the visit ----------------------------------------------------------------------------

struct PageEntry {
    std::string Name;
    // Kept with each hit because one page can mix hits from several directories, and V.CurrentDir
    // may have moved on by the time one is tagged.
    std::string Dir;
};

// The state of one search, shared by the scan callbacks, the prompt and the tagging. FINDCD
// replaces it as a whole at the start, so nothing carries over from an earlier search.
struct SearchVisit {
    std::string Text;
    // Slot 0 stays unused, so that the index of a hit is its letter's code less 64.
    PageEntry Page[SearchPageHits + 1];  // 1-16
    int Hits = 0;
    std::string LastShown;
    // Set when the text occurs in a listing at all, even on a line that is not shown as a hit.
    // From then on a missing listing is passed over without a message.
    bool Found = false;
    // Counts the directory lines read, the skipped ones included, so it also tells which line a
    // local note is about.
    int DirCount = 0;
    int Tags = 0;
    // Set when the directory loop has ended; Y or Enter at the prompt then closes the search
    // instead of asking for more hits.
    bool AtEnd = false;
    std::string CurrentDir;          // the CD directory of the listing being scanned
    std::string Copy;                // the listing copy being scanned ("" when none)
    std::vector<std::string> Noted;  // copy names noted for the start-up clean-up this visit
    int Spin = 0;
};
SearchVisit V;

// Closes a file number on every way out.
struct FileNumber {
    // 0 means that no file is held. Code that closes the file early must set it back to 0, as
    // search does, or the destructor closes the number a second time.
    int n = 0;
    ~FileNumber()
    {
        if (n != 0) dos::CLOSE(n);
    }
};

// Runs after each directory and again when FINDCD ends; clearing the name makes the repeated call
// do nothing.
void deleteCopy()
{
    if (!V.Copy.empty()) dos::KILL(V.Copy);  // false when it is gone already
    V.Copy.clear();
}

// ---- screens ------------------------------------------------------------------------------

void promptBox()
{
    CLEARSCREEN();
    if (Session.AnsiOn == 1) {
        PRINTLINE(std::string(Esc) + "[40m" + Esc + "[2J" + Esc + "[2C" + Esc + "[0;1;47m" + Full +
                      rep(74, Upper) + Esc + "[30m" + Lower + Esc + "[2;1H" + Esc + "[2C" + Esc +
                      "[37m" + Full + " ",
                  0, 0);
        PRINTLINE(std::string(Esc) + "[0m" + Full + Esc + "[1;32;47m" +
                      "Please Enter your 8 character (max) search string: " + Esc + "[8C" +
                      blanks(7) + Esc + "[0m" + rep(6, Full) + Esc + "[1;30;47m" + Full + Esc +
                      "[3;1H" + Esc + "[2C" + Esc + "[37m" + Upper + Esc + "[30m" + rep(8, Lower),
                  0, 1);
        // The line end before this left the cursor on row 4. "[A" goes back to row 3 and "[11C"
        // passes what is drawn there: 2 free columns, the corner and 8 blocks. The 66 blocks here
        // complete the row of 74.
        PRINTLINE(std::string(Esc) + "[40m" + Esc + "[A" + Esc + "[11C" + Esc + "[47m" +
                      rep(66, Lower) + Full + Esc + "[0m",
                  0, 1);
    } else {
        PRINTLINE("  " + std::string(1, Full) + rep(74, Upper) + Lower, 0, 1);
        // The question fills columns 6 to 55, so the answer field that search places at column 57
        // follows after one blank.
        PRINTLINE("  " + std::string(1, Full) + "  " +
                      "Please Enter your 8 character (max) search string:" + blanks(22) + Full,
                  0, 1);
        PRINTLINE("  " + std::string(1, Upper) + rep(74, Lower) + Full, 0, 1);
    }
    STATUSBAR(2);
}

// Turns the question box into the heading of the search. The title is cut or padded to 37 columns,
// so "Searching for:" ends at column 55 and the text the caller typed at column 57 stays on the
// screen behind it.
void titleRow(const std::string& title)
{
    std::string t = title.substr(0, 37);
    t.resize(37, ' ');
    if (Session.AnsiOn == 1) {
        LOCATEPRINT(2, 4, "\x1b[0;37m" + blanks(49));
        LOCATEPRINT(2, 4, "\x1b[0;1;47m " + t + "Searching for:");
        LOCATEPRINT(2, 75, "\x1b[0;37m ");
    } else {
        LOCATEPRINT(2, 4, blanks(52));
        LOCATEPRINT(2, 4, " " + t + "Searching for:");
        LOCATEPRINT(2, 75, " ");
    }
    LOCATEXY(4, 1);
}

void dirCount()
{
    // The counter lies over the end of the title, so 8 columns are blanked first; "DIR: 230" fills
    // them exactly.
    LOCATEPRINT(2, 26, ANSICOLOUR("[0;1;47m") + blanks(8));
    LOCATEPRINT(2, 26, ANSICOLOUR("[0;1;47m") + "DIR: " + std::to_string(V.DirCount));
}

// SCANLISTING calls this before each chunk, so the mark turns once per 8192 bytes read and goes on
// from where the last listing left it.
void spinner()
{
    static const char marks[4] = {'\\', '-', '/', '|'};
    LOCATEPRINT(2, 75, ANSICOLOUR("[0;1;33m") + std::string(1, marks[V.Spin]));
    V.Spin = (V.Spin + 1) % 4;
}

void moreBox()
{
    // The box leaves its first two columns as they are: what a tag prompt left there goes.
    for (int r = 20; r <= 22; ++r) {
        LOCATEXY(r, 1);
        CLEAREOL();
    }
    LOCATEXY(20, 1);
    if (Session.AnsiOn == 1) {
        PRINTLINE(std::string(Esc) + "[2C" + Esc + "[0;1;47m" + Full + rep(74, Upper) + Esc +
                      "[30m" + Lower + Esc + "[40m",
                  0, 1);
        PRINTLINE(std::string(Esc) + "[47m" + Esc + "[2C" + Esc + "[37m" + Full + " " + Esc +
                      "[0m" + Full + Esc + "[1;32;47m" + "More? " + Esc + "[37m" + "[" + Esc +
                      "[36m" + "Y" + Esc + "[30m" + "/" + Esc + "[36m" + "n" + Esc + "[30m" + "/(" +
                      Esc + "[36m" + "t" + Esc + "[30m" + ")" + Esc + "[32m" + "ag" + Esc + "[30m" +
                      "/(" + Esc + "[36m" + "q" + Esc + "[30m" + ")" + Esc + "[32m" + "uit" + Esc +
                      "[37m" + "]: " + Esc + "[1C" + blanks(7),
                  0, 0);
        PRINTLINE(std::string(Esc) + "[0m" + rep(2, Full) + Esc + "[47m" + blanks(5) + Esc +
                      "[1;33m" + "The SILVERLINEMEDIA CDRom Door" + Esc + "[0m" + Full + Esc +
                      "[1;30;47m" + Full + Esc + "[40m",
                  0, 1);
        PRINTLINE(std::string(Esc) + "[47m" + Esc + "[2C" + Esc + "[37m" + Upper + Esc + "[30m" +
                      rep(74, Lower) + Full + Esc + "[0m",
                  0, 1);
    } else {
        // The question's 25 characters stand in columns 6 to 30, which puts the key field of
        // HITPROMPT at column 32. The closing text starts at column 47, where the end message is
        // later written over it.
        PRINTLINE("  " + std::string(1, Full) + rep(74, Upper) + Lower, 0, 1);
        PRINTLINE("  " + std::string(1, Full) + "  " + "More? [Y/n/(t)ag/(q)uit]:" + blanks(16) +
                      "The SILVERLINEMEDIA CDRom Door" + " " + Full,
                  0, 1);
        PRINTLINE("  " + std::string(1, Upper) + rep(74, Lower) + Full, 0, 1);
    }
}

// A 1-character field at (row, col), painted first (plainToo: also in the plain form).
std::string keyField(int row, int col, bool plainToo)
{
    if (Session.AnsiOn == 1 || plainToo) {
        LOCATEPRINT(row, col, ANSICOLOUR("[0;1;40m") + " ");
        LOCATEXY(row, col);
    } else {
        LOCATEXY(row, col);
    }
    // The string goes in as blanks of the field's width and holds the answer afterwards; callers
    // must expect it to be empty.
    std::string answer(1, ' ');
    INPUTLINE(answer);
    return answer;
}

void message21(std::string_view text)
{
    LOCATEPRINT(21, 21, ANSICOLOUR("[0;1;47m") + std::string(text));
    DOORPAUSE(1);
}

void tagHit()
{
    LOCATEXY(20, 1);
    ENTERHOME();
    LOCATEXY(20, 1);
    SENDSCREEN("stag");
    const std::string answer = keyField(21, 19, true);
    // 'C' is 67 and gives 3, the third hit of the page. An empty answer gives 0 and leaves without
    // tagging.
    const int n = answer.empty() ? 0 : static_cast<unsigned char>(answer[0]) - 64;
    if (n < 1 || n > V.Hits) {
        LOCATEXY(20, 1);
        return;
    }
    const PageEntry& hit = V.Page[n];
    // Names that may not become a path are never tagged; a visit's room is 70 tags.
    if (!dos::PLAINNAME(hit.Name)) {
        message21("That file name cannot be used here.");
    } else if (V.Tags >= SearchMaxTags) {
        message21("No more room in this visit: leave and come back.");
    } else {
        // Repaints the letter of the picked hit in another colour; hit 1 stands on row 4, hence n
        // + 3. The plain form has no colours, so nothing is redrawn there.
        if (Session.AnsiOn == 1)
            LOCATEPRINT(n + 3, 14, "\x1b[0;1;35m" + std::string(1, static_cast<char>(64 + n)));
        LOCATEPRINT(21, 21, ANSICOLOUR("[0;1;47m") + SEARCHTAGGED(hit.Name));
        ++V.Tags;
        const std::string send = SENDPATHOF(hit.Name);
        const std::string source = SOURCEPATHOF(CHOSENDRIVE(), hit.Dir, hit.Name);
        LOCKCHK(hit.Name);
        // LOCKCHK reports through these two globals. They are cleared here so that a refusal does
        // not carry over to the next pick, and the file is not added to the tag list.
        if (LockRefused != 0 || KeyRefused != 0) {
            LockRefused = 0;
            KeyRefused = 0;
        } else if (NOACCESS(source) == 0) {
            APPENDTAG({hit.Name, send, source});
        } else {
            // The tagged message is already on the screen at this point. It takes 27 + 12 + 15 =
            // 54 columns, so 57 blanks wipe it before the offline message goes to the same place.
            LOCATEPRINT(21, 21, ANSICOLOUR("[0;1;47m") + blanks(57));
            LOCATEPRINT(
                21, 21,
                ANSICOLOUR("[0;1;47m") + blanks(27) + padName(hit.Name) + " is offline :-(.");
            DOORPAUSE(1);
        }
    }
    LOCATEXY(20, 1);
}

// The More? box and its keys: true to go on with the search (the page erased), false to
// leave the search.
bool HITPROMPT()
{
    // The outer loop draws the box again after a tag, whose screen covers it; the inner loop reads
    // keys and simply asks again for an answer it does not know.
    for (;;) {
        moreBox();
        for (;;) {
            const std::string answer = keyField(21, 32, false);
            if (answer == "Q" || answer == "N") return false;
            if (answer == "T") {
                tagHit();
                break;  // the box again
            }
            if (answer.empty() || answer == "Y") {
                if (V.AtEnd) {
                    // The message is 21 + 8 + 1 = 30 characters long, exactly the length of the
                    // door's name that it overwrites at column 47.
                    LOCATEPRINT(21, 47, ANSICOLOUR("[0;1;47m") + MATCHLISTEND(V.Text));
                    DOORPAUSE(2);
                    V.AtEnd = false;
                    return false;
                }
                // Clears the 16 hit rows and the box below them; the heading in the rows above
                // stays.
                for (int r = 4; r <= 22; ++r) {
                    LOCATEXY(r, 1);
                    CLEAREOL();
                }
                return true;
            }
        }
    }
}

// Shows one hit line; false when the caller left at the page prompt.
bool SHOWHIT(std::string_view line)
{
    // The prompt comes when a 17th hit turns up, not after the 16th is shown, so a search with
    // exactly 16 hits ends with a single prompt. The waiting hit then becomes number 1 of the new
    // page.
    if (++V.Hits == SearchPageHits + 1) {
        if (!HITPROMPT()) return false;
        V.Hits = 1;
    }
    const int n = V.Hits;
    LOCATEXY(n + 3, 1);
    V.Page[n] = {LISTINGNAME(line), V.CurrentDir};
    const ShownLine shown =
        SHOWNLINE(line, static_cast<char>(64 + n), Session.AnsiOn == 1, ScreenLastColumn);
    if (shown.Second.empty()) {
        PRINTLINE(shown.First, 0, 1);
    } else {
        PRINTLINE(shown.First, 0, 0);
        PRINTLINE(shown.Second, 0, 1);
    }
    return true;
}

// The line function given to the scanner: true goes on, also for lines that are not shown. A line
// is compared with the last one shown, so the same entry met twice in a row, even in two
// directories, appears once.
bool onLine(std::string_view line)
{
    if (!HITLINE(line) || line == V.LastShown) return true;
    if (!SHOWHIT(line)) return false;
    // Copied because the view points into the scanner's buffers, which later reads overwrite.
    V.LastShown = std::string(line);
    return true;
}

// Before each directory: the clock and the time limit are served, and a key from either end
// stops the search (it is used up). GETKEY is asked only when a key waits, since its empty
// poll sleeps.
bool keyStops()
{
    CLOCKTICK();
    TIMECHECK();
    // Both inputs have to be empty for the search to go on without asking GETKEY.
    if (KEYPRESSED() == 0 && COMINEMPTY() == 1) return false;
    return GETKEY() != 0;
}

// Searches one directory line; false when the caller left the search.
bool searchDir(const CdListHeader& header, bool innie, const std::string& dirLine)
{
    CdListLine e;
    if (!PARSELISTLINE(dirLine, innie, e)) {
        LOCALNOTE("A directory line of the CD list file lacks its ':'; skipped.");
        return true;
    }
    const OpenDirArgs args = OPENDIRARGS(header, e, innie);
    // The names are checked before a path is built from them; a line that fails is skipped and the
    // search goes on with the next directory.
    if (!SAFEDIRARGS(args, innie)) {
        LOCALNOTE("Search: directory " + std::to_string(V.DirCount) +
                  " names a listing or directory that is not a plain DOS name; skipped.");
        return true;
    }
    std::string listing, where;
    std::string dir = e.Dir;
    if (innie) {
        listing = header.ListingName;
        const size_t at = dir.find('@');
        if (at != std::string::npos) {
            listing = dir.substr(at + 1);
            dir = dir.substr(0, at);
        }
        where = TRIMBLANKS(dir);
    } else {
        // In this layout the listings lie together in the header's directory, while e.Dir still
        // says where the files themselves are.
        listing = e.ListingName;
        where = TRIMBLANKS(header.OuttieDir);
    }
    listing = TRIMBLANKS(listing);
    // An empty directory becomes "\", the root. The test for a final backslash below then keeps
    // the path from getting two: D: gives D:\FILES.TXT.
    if (where.empty() || where[0] != '\\') where = "\\" + where;
    const std::string drive =
        (!innie && !header.OuttieDrive.empty()) ? header.OuttieDrive : CHOSENDRIVE();
    const std::string source = drive + where + (where.back() == '\\' ? "" : "\\") + listing;
    // Tags are built from the directory of the files, not from the place of the listing, so this
    // takes dir and not where.
    V.CurrentDir = dir;

    if (NOACCESS(source) == 1) {
        LOCATEXY(12, 27);
        if (!V.Found) PRINTLINE("Sorry, File not found.", 1, 1);
        return true;
    }
    // The listing is copied by its full path, so its directory need not be made current.
    SETDRIVE(drive);
    // Set before the copy starts, so that deleteCopy finds the file even when the copying or the
    // scan throws.
    V.Copy = SENDPATHOF(listing);
    // One note per copy name and visit is enough for the clean-up after a killed node.
    const bool note = std::find(V.Noted.begin(), V.Noted.end(), V.Copy) == V.Noted.end();
    if (note) V.Noted.push_back(V.Copy);
    LOCKEDCOPY(source, V.Copy, note);
    dirCount();
    bool found = false;
    const bool goOn = SCANLISTING(V.Copy, V.Text, spinner, onLine, &found);
    if (found) V.Found = true;
    deleteCopy();
    return goOn;
}

// Asks for the text, then walks the node's CD list file, scanning one listing per directory line.
// The early returns need no cleaning up here: FileNumber closes the list file, and FINDCD deletes
// the copy and goes home.
void search()
{
    // The search text.
    promptBox();
    for (;;) {
        LOCATEXY(2, 57);
        std::string text(SearchTextMax, ' ');
        INPUTLINE(text);
        // A lone Q leaves, so it cannot be searched for by itself. An empty answer asks again,
        // which means the scan always has a text to look for.
        if (text == "Q") return;
        if (!text.empty()) {
            V.Text = text;
            break;
        }
    }
    if (NOACCESS(HOMEPATH(NODECDFILE())) == 1) {
        PendingAction = PendingDirMenu;
        return;
    }

    FileNumber cd;
    cd.n = dos::FREEFILE();
    dos::OPEN(cd.n, HOMEPATH(NODECDFILE()), dos::OpenMode::Input);
    std::string line;
    CdListHeader header;
    if (!dos::LINEINPUT(cd.n, line) || !PARSELISTHEADER(line, header)) {
        CLEARSCREEN();
        LISTFILEUNREADABLE();
        return;
    }
    const bool innie = INNIELAYOUT(header.Layout);
    titleRow(header.Title);

    for (;;) {
        // The end of the file is tested first, so a key pressed after the last directory is not
        // used up here but stays for the prompt.
        if (dos::ATEOF(cd.n) || keyStops()) break;
        // Tested after the end of the file and before the next read, so a list of exactly 230
        // directories ends without the note.
        if (V.DirCount == DirTableSize) {
            LOCALNOTE("The CD list file has more than 230 directories; only 230 are searched.");
            break;
        }
        if (!dos::LINEINPUT(cd.n, line)) break;
        ++V.DirCount;
        // The caller has already left at a page prompt, so the closing prompt is skipped. A search
        // stopped by a key leaves the loop by break instead and still gets it.
        if (!searchDir(header, innie, line)) return;
    }
    dos::CLOSE(cd.n);
    cd.n = 0;
    V.AtEnd = true;
    ENTERHOME();
    // The answer makes no difference here, since the search is over either way. The prompt also
    // appears when there were no hits.
    HITPROMPT();
}

}  // namespace

// ---- the scanner --------------------------------------------------------------------------

HitScanner::HitScanner(std::string_view text, LineFn onLine)
    : text_(UPPERCASE(text)), onLine_(std::move(onLine))
{
    line_.reserve(SearchLineMax);
    folded_.reserve(SearchLineMax);
}

// Judges one line by itself. An empty text matches nothing; without that test, find would report
// it in every line.
bool HitScanner::Holds(std::string_view s)
{
    if (text_.empty() || s.size() < text_.size()) return false;
    fold(s, folded_);
    return std::string_view(folded_).find(text_) != std::string_view::npos;
}

// Judges one line, or one section of an overlong line when cut is true. False means the line
// function asked to stop, and stopped_ keeps every later call from doing more.
bool HitScanner::Line(std::string_view line, bool cut)
{
    if (stopped_) return false;
    longest_ = std::max(longest_, line.size());
    // An occurrence that began in the tail of a cut line and runs on into this one belongs
    // to the cut line.
    if (cutPending_) {
        cutPending_ = false;
        // Both halves of the window are at most one byte shorter than the text, so a match in it
        // must cross the cut. For DOOM, a tail "XDO" and a head "OM " give "XDOOM ". The
        // subtraction is sound because a cut is left pending only for texts of two or more bytes.
        const size_t head = std::min(line.size(), text_.size() - 1);
        std::string window = cutTail_;
        std::string h;
        fold(line.substr(0, head), h);
        window += h;
        if (window.find(text_) != std::string::npos) {
            found_ = true;
            // The cut line is handed over before the current one is judged, which keeps the file
            // order, and only if it was not already shown for a match of its own.
            if (!cutShown_ && !onLine_(cutLine_)) return !(stopped_ = true);
        }
    }
    const bool holds = Holds(line);
    if (holds) {
        found_ = true;
        if (!onLine_(line)) return !(stopped_ = true);
    }
    if (cut && text_.size() > 1) {
        cutPending_ = true;
        cutShown_ = holds;
        // A copy is needed: the view refers to line_, which Feed empties straight after this call.
        cutLine_.assign(line);
        fold(line.substr(line.size() - std::min(line.size(), text_.size() - 1)), cutTail_);
    }
    return true;
}

bool HitScanner::Feed(const char* data, size_t n)
{
    // The whole piece upper-cased once: whole lines without the text are passed over in it.
    fold(std::string_view(data, n), piece_);
    // Behind this offset lies an unfinished line, which has to be collected in line_ and not
    // skipped. It is 0 when the piece has no line end.
    size_t last = n;  // the last line end of the piece
    while (last > 0 && data[last - 1] != '\r' && data[last - 1] != '\n') --last;
    size_t pos = 0;
    while (pos < n && !stopped_) {
        // The LF of a CR LF pair is swallowed here, even when the CR was the last byte of the
        // piece before; otherwise it would count as an empty line.
        if (skipLf_) {
            skipLf_ = false;
            if (data[pos] == '\n') {
                ++pos;
                continue;
            }
        }
        // The shortcut needs a fresh line: with bytes held over or a cut still pending, the next
        // bytes belong to a line already begun and must go through Line.
        if (line_.empty() && !cutPending_ && pos < last) {
            const size_t at = std::string_view(piece_).substr(pos, last - pos).find(text_);
            if (at == std::string_view::npos) {
                // No line up to the piece's last line end holds the text.
                skipLf_ = data[last - 1] == '\r';
                pos = last;
                continue;
            }
            // Lines before the one that holds the text are passed over.
            size_t start = pos + at;
            while (start > pos && data[start - 1] != '\r' && data[start - 1] != '\n') --start;
            // In "AAA", CR, LF, "BBB DOOM", CR, LF the text is found at 9 and its line starts at
            // 5, so pos moves to 5. The next turn finds it again with start equal to pos and
            // judges the line.
            if (start > pos) {
                skipLf_ = data[start - 1] == '\r';
                pos = start;
                continue;
            }
        }
        // The end of this line in the piece: the first CR or LF.
        const char* from = data + pos;
        const size_t left = n - pos;
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', left));
        const size_t limit = cr ? static_cast<size_t>(cr - from) : left;
        // Searching for LF just in the bytes before the CR yields whichever of the two comes
        // first.
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', limit));
        const size_t len = lf ? static_cast<size_t>(lf - from) : limit;
        const bool ended = len < left;
        // A line that lies whole in the piece is judged in place, without copying it to line_.
        if (line_.empty() && ended && len <= SearchLineMax) {
            if (!Line(std::string_view(from, len), false)) return false;
        } else {
            size_t done = 0;
            while (done < len) {
                // The cut is made when a further byte arrives, so a line of exactly 4096 bytes is
                // not cut. One of 5000 bytes is judged as 4096 and then 904.
                if (line_.size() == SearchLineMax) {
                    if (!Line(line_, true)) return false;
                    line_.clear();
                }
                const size_t k = std::min(SearchLineMax - line_.size(), len - done);
                line_.append(from + done, k);
                done += k;
            }
            if (ended) {
                if (!Line(line_, false)) return false;
                line_.clear();
            }
        }
        if (ended) {
            skipLf_ = from[len] == '\r';
            pos += len + 1;
        } else {
            pos = n;
        }
    }
    return !stopped_;
}

// Needed once after the last Feed. Lines that had their end were judged there and left line_
// empty, so none is judged twice.
bool HitScanner::Finish()
{
    if (stopped_) return false;
    if (!line_.empty() || cutPending_) {
        if (!Line(line_, false)) return false;
        line_.clear();
    }
    return true;
}

bool HITLINE(std::string_view line)
{
    // Twelve characters are the width of a DOS name: 8, the dot and 3. Shorter lines are tested as
    // far as they go.
    return line.substr(0, 12).find('.') != std::string_view::npos || BARENAMEENTRY(line);
}

bool SCANLISTING(std::string_view path, std::string_view text,
                 const std::function<void()>& beforeChunk, const HitScanner::LineFn& onLine,
                 bool* found)
{
    HitScanner scan(text, onLine);
    FileNumber f;
    f.n = dos::FREEFILE();
    dos::OPEN(f.n, path, dos::OpenMode::BinaryRead);
    std::vector<char> chunk(SearchChunk);
    bool goOn = true;
    int64_t left = dos::LOF(f.n);
    while (left > 0) {
        if (beforeChunk) beforeChunk();
        const size_t got = dos::GETBYTES(f.n, chunk.data(), chunk.size());
        // Stops when nothing more can be read, even if the length taken at the start promised
        // more; left alone would then never reach 0.
        if (got == 0) break;
        left -= static_cast<int64_t>(got);
        if (!scan.Feed(chunk.data(), got)) {
            goOn = false;
            break;
        }
    }
    // The last line is judged unless the scan was stopped. The found flag is handed back in both
    // cases, so the search knows of a match even when the caller leaves.
    if (goOn) goOn = scan.Finish();
    if (found) *found = scan.Found();
    return goOn;
}

std::string MATCHLISTEND(std::string_view text)
{
    // Cut and padded to a fixed width, so that the message covers the whole text it replaces in
    // the prompt box.
    std::string t(text.substr(0, SearchTextMax));
    t.resize(SearchTextMax, ' ');
    return "End of Matchlist for " + t + " ";
}

std::string SEARCHTAGGED(std::string_view name)
{
    return blanks(27) + padName(name) + " is now tagged.";
}

// Runs one complete search. On an error the listing copy is deleted before the exception goes on
// to the caller, and GOHOME is not reached; every normal way out of search passes through both.
void FINDCD()
{
    V = SearchVisit{};
    try {
        search();
    } catch (...) {
        deleteCopy();
        throw;
    }
    deleteCopy();
    GOHOME();
}
