// The archive viewer.
#include "door/zipview.h"

#include <cmath>
#include <string>

#include "door/cdselect.h"
#include "door/config.h"
#include "door/screens.h"
#include "door/services.h"
#include "door/workfiles.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/session.h"
#include "session/values.h"
#include "session/viewer.h"

namespace {

// Lists an archive by running pkzip into a text file in the node directory, numbers the member
// lines and shows the one the caller picks. VIEWZIP repeats viewOnce until it answers End; each
// pass draws the header, makes the listing afresh and hands the names it collected to
// memberPrompt. A name read from the listing has to pass ZIPVIEWABLE before it reaches the pkunzip
// command line. The passes leave the node directory current, so VIEWZIP returns to the home
// directory at the end.
constexpr int MaxMembers = 16;

std::string nodePath(std::string_view name)
{
    std::string p = NODEDIR();
    if (p.empty() || p.back() != '\\') p += '\\';
    return p + std::string(name);
}

// The node directory becomes current (its drive first).
void enterNodeDir()
{
    SETDRIVE(NODEDIR());
    dos::CHDIR(NODEDIR());
}

void killIfThere(const std::string& path)
{
    if (NOACCESS(path) == 0) dos::KILL(path);
}

void header(std::string_view source)
{
    GOHOME();
    CLEARSCREEN();
    const std::string shown = ZIPSHOWNAME(source, CHOSENDRIVE(), DoorConfig.HomeDrive);
    if (Session.AnsiOn == 1) {
        LOCATEXY(2, 1);
        SENDFILE(HOMEPATH("Fin.ans"));
        LOCATEPRINT(2, 15, "\x1b[0;1;47m" + shown);
        LOCATEXY(4, 1);
        PRINTLINE("\x1b[0;1;31m   Please wait...", 0, 1);
        ANSIPRINT("\x1b[0;1;35m");
    } else {
        LOCATEXY(1, 1);
        PRINTLINE("  \xDB" + std::string(74, '\xDF') + "\xDC", 0, 1);
        PRINTLINE("  \xDB  Files in" + std::string(64, ' ') + "\xDB", 0, 1);
        PRINTLINE("  \xDF" + std::string(74, '\xDC') + "\xDB", 0, 1);
        LOCATEPRINT(2, 15, shown);
        LOCATEXY(4, 1);
        PRINTLINE("   Please wait...", 0, 1);
    }
    STATUSBAR(2);
}

enum class After { End, StartOver };

// Clears the screen back to the keys page, as every way out of the prompt does.
void settle(int page)
{
    CLEARSCREEN();
    CLOCKTICK();
    STATUSBAR(page);
}

// A question with its answers in brackets, first one of them and then N: "Extract
// textfile? [#/N]: ".
void askAnswers(std::string_view question, std::string_view first)
{
    PRINTLINE(ANSICOLOUR("[0;1;32m") + std::string(question) + " " + ANSICOLOUR("[0;1;37m") + "[" +
                  ANSICOLOUR("[0;1;31m") + std::string(first) + ANSICOLOUR("[0;37m") + "/" +
                  ANSICOLOUR("[0;1;31m") + "N" + ANSICOLOUR("[0;1;37m") + "]: ",
              1, 0);
}

// A member that is not shown: the reason, a key, and the archive's listing again.
After sorry(std::string_view why)
{
    PRINTLINE(ANSICOLOUR("[0;1;31m") + std::string(why), 0, 1);
    ANYKEY();
    settle(2);
    return After::StartOver;
}

// The member out of the node's copy of the archive, as temp. It is extracted into the
// node's own working directory, so that a member named like one of the node's files (the
// zip comment copy, the archive copy) replaces none.
bool extractMember(std::string_view copy, const std::string& member, const std::string& temp)
{
    killIfThere(temp);  // a leftover of an earlier view
    const std::string unzip = nodePath(UnzipDirName);
    if (!dos::ISDIR(unzip)) dos::MKDIR(unzip);
    dos::SHELL("pkunzip " + std::string(copy) + " -e " + member + " " + unzip);
    const std::string extracted = unzip + "\\" + member;
    const bool ok = NOACCESS(extracted) == 0 && dos::RENAME(extracted, temp);
    REMOVEWORKDIR(unzip);
    return ok;
}

After memberPrompt(std::string_view copy, const std::string members[], int count)
{
    NEWLINES(1);
    askAnswers("Extract textfile?", "#");
    std::string answer(3, ' ');
    INPUTLINE(answer);
    const double v = LEADVALUE(answer);
    if (v < 1 || v > MaxMembers) {
        settle(2);
        return After::End;
    }
    // A number that is not whole names no member.
    const int n = static_cast<int>(v);
    const std::string member = (n == v && n <= count) ? members[n] : std::string();
    PRINTLINE(member, 0, 1);

    if (!ZIPVIEWABLE(member)) return sorry("Sorry, viewing filetype not supported.");
    const std::string temp = nodePath("temp.txt");
    if (!extractMember(copy, member, temp))
        return sorry("Sorry, that file could not be extracted.");
    settle(1);
    SHOWTEXTFILE(temp);
    ANYKEY();
    CLOCKTICK();
    STATUSBAR(1);
    killIfThere(temp);

    LOCATEXY(23, 1);
    askAnswers("View another textfile?", "y");
    std::string again(1, ' ');
    INPUTLINE(again);
    settle(2);
    return UPPERCASE(again) == "Y" ? After::StartOver : After::End;
}

// One pass: header, listing, prompt.
After viewOnce(std::string_view source, std::string_view copy)
{
    header(source);
    const std::string listing = nodePath("tmp.txt");
    killIfThere(listing);
    dos::SHELL("pkzip -v " + std::string(copy) + " > " + listing);
    enterNodeDir();
    LOCATEXY(4, 1);

    int lines = 0;
    std::string line;
    int f = dos::FREEFILE();
    if (dos::TRYOPEN(f, listing, dos::OpenMode::Input)) {
        while (dos::LINEINPUT(f, line)) ++lines;
        dos::CLOSE(f);
    }
    const int indent = 2 + static_cast<int>(std::to_string(lines).size()) + 1;

    std::string members[MaxMembers + 1];  // entries 1-16
    int count = 0;
    int marker = 0;
    bool inList = false;
    f = dos::FREEFILE();
    if (dos::TRYOPEN(f, listing, dos::OpenMode::Input)) {
        while (count < MaxMembers && dos::LINEINPUT(f, line)) {
            if (!inList) {
                if (line.rfind(" Length", 0) != 0) continue;
                inList = true;
            }
            if (line.find("--w-") != std::string::npos) ++marker;
            const bool hasSlash = line.find('/') != std::string::npos;
            if (line.find(" ------") != std::string::npos || hasSlash) marker = 0;
            if (marker > 0) {
                ++count;
                const std::string digits = (count < 10 ? "0" : "") + std::to_string(count);
                PRINTLINE(ANSICOLOUR("[0;1;37m") + "[" + ANSICOLOUR("[0;1;31m") + digits +
                              ANSICOLOUR("[0;1;37m") + "]" + ANSICOLOUR("[0;1;35m") + line,
                          0, 1);
                members[count] = ZIPMEMBERNAME(line);
            } else if (!hasSlash) {
                PRINTLINE(
                    std::string(static_cast<size_t>(indent), ' ') + ANSICOLOUR("[0;1;35m") + line,
                    0, 1);
            }
        }
        dos::CLOSE(f);
    }
    return memberPrompt(copy, members, count);
}

}  // namespace

std::string ZIPSHOWNAME(std::string_view source, std::string_view cdDrive,
                        std::string_view homeDrive)
{
    const std::string s(source);
    const std::string cd = UPPERCASE(cdDrive.substr(0, 1));
    const std::string home = UPPERCASE(homeDrive.substr(0, 1));
    if (!cd.empty() && cd == home) {
        const std::string last = s.size() > 12 ? s.substr(s.size() - 12) : s;
        const size_t slash = last.find('\\');
        return slash == std::string::npos ? last : last.substr(slash + 1);
    }
    const size_t slash = s.size() > 3 ? s.find('\\', 3) : std::string::npos;
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

std::string ZIPMEMBERNAME(std::string_view line)
{
    const size_t p = line.find("--w-");
    const size_t from = p == std::string_view::npos ? 5 : p + 6;
    return from < line.size() ? std::string(line.substr(from)) : std::string();
}

bool ZIPVIEWABLE(std::string_view member)
{
    static const char* const Viewable[] = {"INF", "DOC", "TXT", "PRN", "ASC", "BAT",
                                           "LST", "DIZ", "1ST", "ME",  "MEC", "BBS"};
    const size_t dot = member.find('.');
    const std::string_view ext = dot == std::string_view::npos ? member : member.substr(dot + 1);
    bool known = false;
    for (const char* e : Viewable) known = known || ext == e;
    // Nothing the command interpreter would read as redirection, a pipe or a variable, no
    // control character, and no path: the name goes into the extraction command line and
    // becomes a path in the node directory.
    for (char c : member)
        if (c == '<' || c == '>' || c == '|' || c == '%' || static_cast<unsigned char>(c) < 32)
            return false;
    return known && dos::PLAINNAME(member);
}

void VIEWZIP(std::string_view source, std::string_view copy)
{
    while (viewOnce(source, copy) == After::StartOver) {}
    killIfThere(nodePath("tmp.txt"));
    GOHOME();
}
