// The drop-file converter: DORINFOx.DEF in, door.sys out.
#include "utilities/converter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "common/doorconfig.h"
#include "pc/dos/dos.h"
#include "pc/dos/tool.h"
#include "utilities/tail.h"

namespace {

const char* const DoorSysName = "door.sys";
const char* const DefaultPassword = "QUOKKAMX";

// Why a conversion failed (shown on the standard error beside the usage screen).
struct ConversionFailed {
    std::string Why;
};

// Whole numbers below 1e15 are written out in full, such as 3600; others get up to seven
// significant digits, such as 90.5. The size limit keeps huge values from becoming long rows of
// digits.
std::string numberText(double v)
{
    char buf[64];
    if (std::isfinite(v) && std::fabs(v) < 1e15 && std::floor(v) == v)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

// Removes the old door.sys; false when one is there and cannot be removed.
bool removeDoorSys(bool& removed)
{
    // Two answers are needed: no file gives true with removed false, a deleted file gives true
    // with removed true, and a file that resists gives false for both. The usage screen words its
    // last lines by them.
    removed = false;
    if (!dos::EXISTS(DoorSysName)) return true;
    removed = dos::KILL(DoorSysName);
    return removed;
}

// The usage screen of every failure. An old door.sys is removed first, so the door cannot
// start with the previous caller's drop file.
void failed(const std::string& why)
{
    bool removed = false;
    bool gone = removeDoorSys(removed);
    dos::TOOLCLS();
    dos::TOOLBEEP();
    dos::TOOLCOLOR(12);
    dos::TOOLPRINT("You need a commandline argument with this program.");
    dos::TOOLPRINT("");
    dos::TOOLPRINT("You must specify what dorinfoX.def file to read and what your");
    dos::TOOLPRINT("baudrate is for your locked port as well as the number of lines");
    dos::TOOLPRINT("in your dorinfoX.def file.  For example:");
    dos::TOOLPRINT("");
    dos::TOOLCOLOR(10);
    dos::TOOLPRINT("C:>tarndcn1 -dorinfo1.def -38400 -13");
    dos::TOOLPRINT("");
    dos::TOOLCOLOR(14);
    dos::TOOLPRINT("If your port is not locked, then it should be specified to be the");
    dos::TOOLPRINT("same speed as your user's calling baud rate, e.g., for a 12 line");
    dos::TOOLPRINT("dorinfo1.def file, the command line would read as follows:");
    dos::TOOLPRINT("");
    dos::TOOLCOLOR(10);
    dos::TOOLPRINT("C:>tarndcn1 -dorinfo1.def -2400 -12");
    dos::TOOLPRINT("");
    dos::TOOLCOLOR(14);
    dos::TOOLPRINT("if you are running at 2400 baud and your port is not locked.");
    // Skipped when there was no door.sys at all, as there is then nothing to report about it.
    if (removed || !gone) {
        dos::TOOLPRINT("");
        dos::TOOLCOLOR(12);
        dos::TOOLPRINT(
            gone ? "The old door.sys has been removed: the door will not start for the last caller."
                 : "The old door.sys could not be removed: do not start the door now.");
    }
    // The reason goes to the trace only; the screen shows the same usage text for every failure.
    dos::TRACE(why + (removed ? "; old door.sys removed" : "") +
               (gone ? "" : "; old door.sys could not be removed"));
    dos::TOOLPAUSE(10);
    dos::TOOLCOLOR(7);
}

}  // namespace

// The indexing below relies on TAILVALUES returning at least three entries when asked for 3.
ConverterArgs CONVERTERARGS(std::string_view tail)
{
    std::vector<std::string> v = TAILVALUES(tail, '-', 3);
    return ConverterArgs{v[0], v[1], v[2]};
}

std::optional<int> DORINFONODE(std::string_view file)
{
    // The path is cut off first, so that a dot in a directory name is not taken for the one before
    // the extension. A drive letter's colon also ends the path, as in C:DORINFO1.DEF.
    size_t start = file.find_last_of("\\:");
    start = start == std::string_view::npos ? 0 : start + 1;
    std::string_view name = file.substr(start);
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    // DOS cuts the name to 8 characters: the node is that of the file that is read.
    size_t end = std::min<size_t>(dot, 8);
    // A name such as ".DEF" has nothing before the dot, and name[end - 1] below would reach
    // outside the string.
    if (end == 0) return std::nullopt;
    // Nodes 10-35 are named by one letter, as BBS programs name them (DORINFOA.DEF is 10).
    const char last = name[end - 1];
    if (last >= 'A' && last <= 'Z') return 10 + (last - 'A');
    if (last >= 'a' && last <= 'z') return 10 + (last - 'a');
    // Walks back over the digits at the end: for DORINF12 b stops at 6 and "12" is read. DORINFO12
    // has already been cut to DORINFO1 and gives 1. With at most eight digits the number fits an
    // int.
    size_t b = end;
    while (b > 0 && name[b - 1] >= '0' && name[b - 1] <= '9') --b;
    if (b == end) return std::nullopt;
    return std::atoi(std::string(name.substr(b, end - b)).c_str());
}

// Only blanks at the end are removed: two empty parts give an empty name, while blanks at the
// front or in the middle stay.
std::string FULLNAME(std::string_view first, std::string_view last)
{
    std::string name = std::string(first) + " " + std::string(last);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// Walks through the line by a state: 0 is the rate, the blank after it leads to 1, and each comma
// adds one. In "2400 BAUD,N,8,1" the commas lead to 2 before N, 3 before 8 and 4 before the last
// 1, so only 2400 and 8 are kept.
ConnectionParts CONNECTIONPARTS(std::string_view line5)
{
    ConnectionParts p;
    int state = 0;
    for (char c : line5) {
        if (c == ' ')
            state = 1;
        else if (c == ',')
            ++state;
        else if (state == 0)
            p.Rate += c;
        else if (state == 3)
            p.DataBits += c;
    }
    return p;
}

std::string CONVERTERPASSWORD()
{
    const std::string v = dos::ENVIRON("TARNDCN1_PASSWORD").value_or(DefaultPassword);
    std::string out;
    for (char c : v)
        if (static_cast<unsigned char>(c) >= 32) out += c;
    return out;
}

std::vector<std::string> DOORSYSLINES(const ConverterArgs& args, const DorinfoLines& d, int node,
                                      std::string_view password, std::string_view hhmm)
{
    const ConnectionParts conn = CONNECTIONPARTS(d[4]);
    // Any other value, an empty line included, counts as no graphics.
    const std::string graphics = (d[9] == "1" || d[9] == "2" || d[9] == "3") ? "GR" : "NG";
    const std::string time(hhmm);
    return {
        TRIMMED(d[3]) + ":",   // 1 port
        conn.Rate,             // 2
        conn.DataBits,         // 3
        std::to_string(node),  // 4
        args.PortRate,         // 5
        "Y",
        "N",
        "Y",
        "Y",                   // 6-9
        FULLNAME(d[6], d[7]),  // 10 caller
        d[8],                  // 11 location
        "(555)555-0147",
        "(555)555-0147",        // 12, 13
        std::string(password),  // 14
        d[10],                  // 15 security level
        "0001",
        "12/04/93",                         // 16, 17
        numberText(LEADVALUE(d[11]) * 60),  // 18 seconds left
        d[11],                              // 19 minutes left
        graphics,                           // 20
        "24",
        "N",  // 21, 22
        "1,",
        "0",  // 23, 24
        "12/31/99",
        "49",
        "Z",  // 25-27
        "73",
        "577",
        "0",
        "1234",      // 28-31
        "07/04/60",  // 32
        "C:\\tarnhome",
        "C:\\max\\misc",       // 33, 34
        FULLNAME(d[1], d[2]),  // 35 sysop
        "",                    // 36
        "00:00",               // 37
        "N",
        "N",
        "Y",  // 38-40
        "14",
        "0",
        "08/01/93",  // 41-43
        time,
        time,  // 44, 45
        "99",
        "0",
        "123",
        "456",  // 46-49
        "",     // 50
        "0001",
        "0002",  // 51, 52
    };
}

// Checks that the file exists before taking a file number, then reads line by line. Either all the
// requested lines are there or the call throws; a short file never gives a partly filled result.
DorinfoLines READDORINFO(std::string_view file, double count)
{
    DorinfoLines lines;
    if (!dos::EXISTS(file)) throw std::runtime_error("cannot find " + TRIMMED(file));
    int f = dos::FREEFILE();
    dos::OPEN(f, file, dos::OpenMode::Input);
    std::string line;
    for (double i = 1; i <= count; ++i) {
        if (!dos::LINEINPUT(f, line)) {
            // Closed before the throw, since nobody else knows the file number.
            dos::CLOSE(f);
            throw std::runtime_error(TRIMMED(file) + " holds fewer lines than " +
                                     numberText(count));
        }
        if (i <= DorinfoSlots) lines[static_cast<size_t>(i) - 1] = line;
    }
    dos::CLOSE(f);
    return lines;
}

void WRITEDOORSYS(const std::vector<std::string>& lines)
{
    int f = dos::FREEFILE();
    dos::OPEN(f, DoorSysName, dos::OpenMode::Output);
    // A failed write must still close the file before the error goes on to TARNDCN1, whose failure
    // path then tries to remove the partly written door.sys.
    try {
        for (const std::string& l : lines) dos::PRINTTO(f, l);
    } catch (...) {
        dos::CLOSE(f);
        throw;
    }
    dos::CLOSE(f);
}

// Checks the arguments, reads the input, removes the old door.sys and only then writes the new
// one. Each failure caught here ends in failed(), which removes any door.sys left by that point,
// so an unfinished file is not meant to stay behind.
void TARNDCN1(std::string_view tail)
{
    try {
        const ConverterArgs args = CONVERTERARGS(tail);
        if (tail.empty() || args.DorinfoFile.empty() || args.PortRate.empty())
            throw ConversionFailed{"no DORINFOx.DEF file or port rate on the command line"};
        const std::optional<int> node = DORINFONODE(args.DorinfoFile);
        if (!node)
            throw ConversionFailed{"the file name " + TRIMMED(args.DorinfoFile) +
                                   " ends in no node number before its \".\""};
        const double count = LEADVALUE(args.LineCount);
        // Written as a negation so that a NaN is refused too, which count < 1 would let through.
        // 0.5 is also refused, since the reading loop starts at 1 and would read nothing.
        if (!(count >= 1))
            throw ConversionFailed{"the line count \"" + TRIMMED(args.LineCount) +
                                   "\" reads no line of the DORINFOx.DEF file"};
        const DorinfoLines dorinfo = READDORINFO(args.DorinfoFile, count);
        bool removed = false;
        if (!removeDoorSys(removed)) throw ConversionFailed{"cannot remove the old door.sys"};

        // This screen appears before the file is written; if the write fails, failed() clears it
        // and shows the usage text instead.
        dos::TOOLCLS();
        dos::TOOLCOLOR(10);
        dos::TOOLPRINT("TARNDCN1.EXE  A DORINFOX.DEF to DOOR.SYS converter.");
        dos::TOOLCOLOR(12);
        dos::TOOLPRINT("");
        dos::TOOLPRINT("Writing a 52-line door.sys from your specified dorinfoX.def file.");

        const dos::LocalTime t = dos::NOW();
        char hhmm[8];
        // The remainders keep both numbers to two digits, so the text takes five characters and
        // its end mark, within the eight of the buffer. The one reading of the clock serves both
        // time lines of door.sys.
        std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", t.Hour % 100, t.Minute % 100);
        WRITEDOORSYS(DOORSYSLINES(args, dorinfo, *node, CONVERTERPASSWORD(), hhmm));
        dos::TOOLCOLOR(7);
    } catch (const ConversionFailed& f) {
        failed(f.Why);
    } catch (const std::exception& e) {
        failed(e.what());
    }
}
