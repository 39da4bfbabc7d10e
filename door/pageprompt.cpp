// The listing page prompt and its actions.
#include "door/pageprompt.h"

#include <string>

#include "door/cdselect.h"
#include "door/config.h"
#include "door/doorutil.h"
#include "door/hooks.h"
#include "door/filelock.h"
#include "door/listing.h"
#include "door/screens.h"
#include "door/services.h"
#include "door/taglist.h"
#include "door/workfiles.h"
#include "door/zipview.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/session.h"
#include "session/values.h"
#include "session/viewer.h"

namespace {

// A count of zero or less gives an empty string, so callers may subtract a name's length from a
// field width without a check: for a 15-character name, 12 - 15 = -3 adds no padding.
std::string blanks(int n) { return n > 0 ? std::string(static_cast<size_t>(n), ' ') : ""; }

// Right-aligns a name in 12 columns.
std::string padName(std::string_view name)
{
    return blanks(12 - static_cast<int>(name.size())) + std::string(name);
}

// The tag and download-now answer field: a blank with a line end, then a 1-character field.
std::string answerAt(int row, int col)
{
    LOCATEXY(row, col);
    PRINTLINE(ANSICOLOUR("[0;1;40m") + " ", 0, 1);
    // The line end after the blank has moved the cursor off the field, so it is put back before
    // the input.
    LOCATEXY(row, col);
    std::string answer(1, ' ');
    INPUTLINE(answer);
    return answer;
}

// The selection letter's number, 0 when the answer picks no file of the page.
int selection(const std::string& answer)
{
    if (answer.empty()) return 0;
    // 'A' is 65 and gives 1, 'C' gives 3. The cast keeps characters above 127 from turning
    // negative. A lower-case 'a' gives 33, beyond the 16 lines of a page, and so picks nothing.
    const int n = static_cast<unsigned char>(answer[0]) - 64;
    return (n >= 1 && n <= Visit.PageFiles) ? n : 0;
}

void markLetter(int n, char letter)
{
    if (Session.AnsiOn == 1)
        LOCATEPRINT(Visit.PageRows[n] + 3, 14, "\x1b[0;1;35m" + std::string(1, letter));
}

// Call this only after the action has been counted in VisitSlots, since that slot is given back
// here. The width must cover the message already on row 21, which is blanked before the shorter
// text goes out.
void offline(int col, int width, int lead, std::string_view name)
{
    LOCATEPRINT(21, col, ANSICOLOUR("[0;1;47m") + blanks(width));
    LOCATEPRINT(21, col,
                ANSICOLOUR("[0;1;47m") + blanks(lead) + padName(name) + " is offline :-(.");
    --Visit.VisitSlots;
    PRINTLINE("", 1, 0);
    DOORPAUSE(1);
}

// A visit has room for 70 actions; false (with a message) when it is full.
bool roomForAction(int col)
{
    if (Visit.VisitSlots < MaxVisitSlots) return true;
    LOCATEPRINT(21, col,
                ANSICOLOUR("[0;1;47m") + "No more room in this visit: leave and come back.");
    DOORPAUSE(1);
    return false;
}

// A listing name that may not become a path is never picked.
bool plainOrSay(int col, std::string_view name)
{
    if (dos::PLAINNAME(name)) return true;
    LOCATEPRINT(21, col, ANSICOLOUR("[0;1;47m") + "That file name cannot be used here.");
    DOORPAUSE(1);
    return false;
}

// Reads the outcome of the LOCKCHK call just before it and clears both flags, so that one refused
// file does not make the next one look refused. A second call in a row would return false.
bool refused()
{
    if (LockRefused == 0 && KeyRefused == 0) return false;
    LockRefused = 0;
    KeyRefused = 0;
    return true;
}

// Visit.Dir has lost any "@listing" part, so this path always leads into the CD directory itself,
// even when the listing was read from the outtie directory.
std::string sourceOf(const std::string& name)
{
    return SOURCEPATHOF(CHOSENDRIVE(), Visit.Dir, name);
}

void tagAction()
{
    // The tag screen is sent over the prompt's rows; zero makes the next prompt send its "more"
    // screen again.
    Visit.MoreShown = 0;
    LOCATEXY(20, 1);
    ENTERHOME();
    LOCATEXY(20, 1);
    SENDSCREEN("stag");
    const std::string answer = answerAt(21, 19);
    const int n = selection(answer);
    if (n != 0 && roomForAction(21)) {
        const std::string& name = Visit.PageNames[n];
        if (plainOrSay(21, name)) {
            // The slot is counted first because the tagged text shows its number; offline() takes
            // it back when the source cannot be reached.
            ++Visit.VisitSlots;
            markLetter(n, answer[0]);
            LOCATEPRINT(21, 21, ANSICOLOUR("[0;1;47m") + TAGGEDTEXT(name, Visit.VisitSlots));
            LOCKCHK(name);
            if (!refused()) {
                const std::string source = sourceOf(name);
                if (NOACCESS(source) == 0)
                    APPENDTAG({name, SENDPATHOF(name), source});
                else
                    offline(21, 57, 27, name);
            }
        }
    }
    LOCATEXY(20, 1);
}

void viewAction()
{
    Visit.MoreShown = 0;
    LOCATEXY(20, 1);
    SENDSCREEN("ftview");
    LOCATEPRINT(21, 20, ANSICOLOUR("[0;1;40m") + " ");
    LOCATEXY(21, 20);
    // The field takes five characters, but selection() looks at the first one alone: "AB" views
    // file A.
    std::string answer(5, ' ');
    INPUTLINE(answer);
    const int n = selection(answer);
    if (n != 0 && roomForAction(30)) {
        const std::string name = Visit.PageNames[n];
        if (plainOrSay(30, name)) {
            LOCATEPRINT(21, 30,
                        ANSICOLOUR("[0;1;47m") + blanks(12 - static_cast<int>(name.size())) +
                            "Preparing " + name + " for viewing.  Hold on!");
            DOORPAUSE(2);
            ++Visit.VisitSlots;
            // The type is the last three characters, with or without a dot: "README" gives "DME"
            // and is turned down. Shorter names are taken whole, since size() - 3 would wrap
            // around and make substr throw.
            const std::string type = name.size() >= 3 ? name.substr(name.size() - 3) : name;
            if (type != "ZIP" && type != "TXT" && type != "ASC" && type != "DOC") {
                LOCATEPRINT(21, 30, ANSICOLOUR("[0;1;47m") + blanks(48));
                LOCATEPRINT(21, 30, "Viewing this filetype is not supported.");
                DOORPAUSE(1);
            } else {
                LOCKCHK(name);
                if (!refused()) {
                    const std::string source = sourceOf(name);
                    if (NOACCESS(source) == 1) {
                        offline(30, 48, 0, name);
                    } else if (type == "ZIP") {
                        const std::string tempo = SENDPATHOF("tempo.zip");
                        // The node lock is held for the copy alone and is free again before the
                        // caller starts to read.
                        LOCKEDCOPY(source, tempo);
                        VIEWZIP(source, tempo);
                        if (NOACCESS(tempo) == 0) dos::KILL(tempo);
                        REDRAWPAGE();
                    } else {
                        // The text is read from a copy, so no node waits while the caller
                        // reads it; under the node's own working name, so that a file named
                        // like one of the node's files (the zip comment copy) replaces none.
                        const std::string copy = NODEPATH(ViewCopyName);
                        LOCKEDCOPY(source, copy);
                        SHOWTEXTFILE(copy);
                        // REDRAWPAGE clears the screen, so the end of the text has to wait for a
                        // key first.
                        ANYKEY();
                        if (NOACCESS(copy) == 0) dos::KILL(copy);
                        REDRAWPAGE();
                    }
                }
            }
        }
    }
    LOCATEXY(20, 1);
}

void downloadNowAction()
{
    Visit.MoreShown = 0;
    LOCATEXY(20, 1);
    SENDSCREEN("downscr");
    const std::string answer = answerAt(21, 23);
    const int n = selection(answer);
    // An answer that picks no file leaves this true, so DOWNLOAD still runs, with no tag added.
    // Only a picked file that is refused, offline, not a plain name or past the visit's limit
    // stops it.
    bool send = true;
    if (n != 0) {
        const std::string name = Visit.PageNames[n];
        if (!roomForAction(24) || !plainOrSay(24, name)) {
            send = false;
        } else {
            markLetter(n, answer[0]);
            LOCATEPRINT(
                21, 24,
                ANSICOLOUR("[0;1;47m") + blanks(18) + padName(name) + " prepared for download.");
            ++Visit.VisitSlots;
            LOCKCHK(name);
            if (refused()) {
                send = false;
            } else {
                const std::string source = sourceOf(name);
                if (NOACCESS(source) == 0) {
                    bool listed = false;
                    // The name alone decides, as SENDPATHOF gives equal names the same path in the
                    // node directory.
                    for (const TaglistEntry& e : READTAGS()) listed = listed || e.Name == name;
                    if (!listed) APPENDTAG({name, SENDPATHOF(name), source});
                } else {
                    offline(21, 57, 27, name);
                    send = false;
                }
            }
        }
    }
    if (send) {
        DOWNLOAD();
        REDRAWPAGE();
    }
    LOCATEXY(20, 1);
}

// Rows 4-19 are the 16 listing lines; the header above and the prompt from row 20 on stay, which
// is why "more" need not be sent for each page.
void clearPageRows()
{
    for (int row = 4; row <= 19; ++row) {
        LOCATEXY(row, 1);
        CLEAREOL();
    }
}

// The answer's effect; returns 1 next page, 0 leave the listing, -1 ask again (page
// prompt), -2 ask again with the end prompt.
int act(const std::string& answer)
{
    if (answer.empty()) Visit.MoreShown = 1;
    if (answer.empty() || answer == "Y") {
        clearPageRows();
        return Visit.AtListEnd == 1 ? 0 : 1;
    }
    if (answer == "N" || answer == "Q") return 0;
    if (answer == "T")
        tagAction();
    else if (answer == "V")
        viewAction();
    else if (answer == "D")
        downloadNowAction();
    else
        return Visit.AtListEnd == 1 ? -2 : -1;
    // After an action the page prompt asks again, even at the end of the list. AtListEnd is still
    // 1 then, so an empty answer or "Y" leaves the listing instead of asking for another page.
    return -1;
}

int pagePromptOnce()
{
    ENTERHOME();
    LOCATEXY(20, 1);
    if (Visit.MoreShown == 0) {
        SENDSCREEN("more");
        Visit.MoreShown = 1;
    }
    LOCATEXY(21, 49);
    if (Session.AnsiOn == 1) {
        PRINTLINE("\x1b[0;1;40m ", 0, 1);
        LOCATEXY(21, 49);
    }
    std::string answer(1, ' ');
    INPUTLINE(answer);
    return act(answer);
}

int endPromptOnce()
{
    ENTERHOME();
    LOCATEXY(20, 1);
    if (Visit.MoreShown == 0) {
        SENDSCREEN("more");
        Visit.MoreShown = 1;
    }
    LOCATEPRINT(21, 65, ANSICOLOUR("[0;1;47m") + "End of List");
    LOCATEPRINT(21, 49, ANSICOLOUR("[0;37m") + " ");
    LOCATEXY(21, 49);
    std::string answer(1, ' ');
    INPUTLINE(answer);
    STATUSBAR(2);
    // Must be set before act(), which reads it to choose between leaving and the next page. It
    // stays set until LISTDIR starts a new visit.
    Visit.AtListEnd = 1;
    return act(answer);
}

// Runs prompts until the caller asks for the next page (1) or to leave (0).
int promptLoop(int r)
{
    while (r < 0) r = (r == -2) ? endPromptOnce() : pagePromptOnce();
    return r;
}

}  // namespace

// Joins the parts as they are, without trimming: an empty directory gives "E:\\ROOT.TXT" with two
// backslashes.
std::string SOURCEPATHOF(std::string_view drive, std::string_view dir, std::string_view name)
{
    return std::string(drive) + "\\" + std::string(dir) + "\\" + std::string(name);
}

std::string SENDPATHOF(std::string_view name)
{
    std::string p = NODEDIR();
    if (p.empty() || p.back() != '\\') p += '\\';
    return p + std::string(name);
}

std::string TAGGEDTEXT(std::string_view name, int slots)
{
    return blanks(23) + padName(name) + " is now tagged. (" + std::to_string(slots) + ")";
}

bool PAGEPROMPT()
{
    const int r = promptLoop(pagePromptOnce());
    if (r == 1) {
        for (auto& n : Visit.PageNames) n.clear();
        STATUSBAR(2);
        // Goes last because it leaves the cursor on row 4, where the next page's first line is
        // printed. PageFiles is reset by showPages after a true result.
        PAGEHEADERFIELDS();
    }
    return r == 1;
}

// The result is dropped: with AtListEnd set, the loop can end only with 0.
void LISTENDPROMPT() { promptLoop(endPromptOnce()); }
