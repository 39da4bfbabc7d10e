// SHELFGEN, the CD list generator.
#include "catalog/shelfgen.h"

#include <cmath>
#include <vector>

#include "catalog/dosdir.h"
#include "catalog/toolbits.h"
#include "pc/dos/dos.h"
#include "pc/dos/tool.h"

using catalog::FAIL;
using catalog::TRIM;
using catalog::UPCASE;

namespace {

constexpr int White = 15, Yellow = 14, Green = 10, Red = 12, Grey = 7;
constexpr size_t MenuDirs = 230;  // the directory lines of a list file that the door offers

const char* const Usage[] = {
    "This program needs commandline startup parameters of this format:",
    "",
    "shelfgen /cdname /display-file-type /in or out /yes or no /where ",
    "",
    "Examples:",
    "",
    "shelfgen /nightowl 10 /dirx.lst /out /yes /night\\text",
    "                         or",
    "shelfgen /powerpak /files.bbs /in /yes",
    "                         or",
    "shelfgen /gameware /files.bbs /in /no",
    "",
    "where /cdname = your CD's name as you decide to call it.",
    "where /display-file-type = files.bbs or whatever it is",
    "where /in or out = an INNIE or and OUTTIE",
    "where /yes or no = is it a standard name throughout the CD or not",
    "where /where = subdirectory location of OUTTIE (if you have an outtie)",
    "Please see docs for more information.",
};

const char* const DoneText[] = {
    "Your temp.lst for this CD is done.  Try it out and see if it works and",
    "if it does, then edit your temp.lst with a text editor to supply needed",
    "information and rename temp.lst to a name of your choice.  Running this",
    "program again will over-write your just made temp.lst file.",
};

const char* const NearlyDoneText[] = {
    "Your temp.lst for this CD is nearly done.  You will have to edit the file",
    "names, e.g., your DIR files to have the appropriate name/number with the ",
    "appropriate subdirectory on your CD.  Do this first with a text editor. ",
    "Then try your list out.  If it works, then rename your temp.lst to a name",
    "of your choice.  Running this program again will over-write your just-made",
    "temp.lst file.",
};

void append(const std::vector<std::string>& lines)
{
    const int f = dos::FREEFILE();
    dos::OPEN(f, "temp.lst", dos::OpenMode::Append);
    for (const std::string& l : lines) dos::PRINTTO(f, l);
    dos::CLOSE(f);
}

void removeTemp()
{
    if (dosdir::FILEEXISTS("temp.lst")) {
        dos::TOOLBEEP();
        if (!dos::KILL("temp.lst")) FAIL("cannot delete temp.lst");
    }
}

struct Run {
    std::string Cd, Display, InOut, YesNo, Where;
    std::vector<std::string> Dirs;   // block directories in report order (1 = header block)
    bool InnieHeader = false;        // the innie header line is written
    std::vector<std::string> Lines;  // temp.lst, line by line
    size_t OuttieCount = 0;

    void Block(const std::vector<std::string>& block)
    {
        const std::string& first = block[0];
        Dirs.push_back(first.size() > 3 ? first.substr(3) : "");
        for (const std::string& line : block) {
            const std::string up = UPCASE(line);
            const size_t is = up.find("IS:");
            if (is == std::string::npos ||
                (up.size() >= 3 && up.compare(up.size() - 3, 3, "ZIP") == 0))
                continue;
            const std::string file = is + 4 <= line.size() ? line.substr(is + 4) : "";
            // The name starts one character after the block's directory path in the file
            // path (the report's doubled backslash makes this so for the root as well).
            const size_t at = file.find(first);
            const size_t from = (at == std::string::npos ? 0 : at + 1) + first.size();
            const std::string match = from < file.size() ? file.substr(from) : "";
            if (InOut == "IN") {
                if (TRIM(match) != TRIM(Display)) continue;
                const std::string& dir = Dirs.back();
                if (!InnieHeader) Lines.push_back(Cd + ":" + match + ":IN");
                InnieHeader = true;
                if (!YesNo.empty() && YesNo[0] == 'Y')
                    Lines.push_back(dir + ":Dir " + dir + " User Desc$ here");
                else
                    Lines.push_back(dir + "@" + match + ":Dir " + dir + " User Desc$ here");
                return;  // the block is done
            }
            if (InOut == "OUT") {
                if (match.substr(0, 3) == Display.substr(0, 3)) ++OuttieCount;
                if (match == Display) return;
            }
        }
    }

    // The outtie lines: one per counted candidate, naming the directories after the root in
    // report order, as far as there are directories.
    void Outtie()
    {
        std::vector<std::string>& out = Lines;
        for (size_t k = 1; k <= OuttieCount && k + 2 <= Dirs.size(); ++k) {
            const std::string& dir = Dirs[k + 1];  // directory number k + 2, counted from 1
            std::string listing = Display.substr(0, 3);
            if (!YesNo.empty() && YesNo[0] == 'Y' && Cd.compare(0, 2, "NI") == 0) {
                const std::string lead = dir.substr(0, 3);
                const bool digit = !lead.empty() && lead[0] >= '0' && lead[0] <= '9';
                listing += std::to_string(digit ? static_cast<long>(catalog::VAL(lead)) : 0L);
            } else {
                listing += "XX";
            }
            if (out.empty()) out.push_back(Cd + ":dirx.lst:OUT:" + Where);
            out.push_back(listing + ":" + dir + ":Dir " + dir + " User Desc$ here");
        }
    }
};

void red(const char* const* lines, size_t n)
{
    dos::TOOLCLS();
    dos::TOOLBEEP();
    dos::TOOLCOLOR(Red);
    for (size_t i = 0; i < n; ++i) dos::TOOLPRINT(lines[i]);
}

void showBanner(const std::string& startPath)
{
    dos::TOOLCLS();
    dos::TOOLCOLOR(White);
    dos::TOOLPRINT("Shelfgen   A utility to assist in rapid creation of CD.LST files for");
    dos::TOOLPRINT("           TARN2DOR.");
    dos::TOOLPAUSE(2);
    dos::TOOLPRINT("");
    dos::TOOLCOLOR(Yellow);
    dos::TOOLPRINT("Starting operations on " + startPath);
    dos::TOOLPRINT("Please stand by...");
    dos::TOOLPRINT("");
}

// What the draft of `written` lines holds and what the sysop does with it next; a warning
// first when it names more directories than the door's menu offers.
void showOutcome(const Run& run, size_t written)
{
    if (written > MenuDirs + 1) {
        dos::TOOLCOLOR(Red);
        dos::TOOLPRINT("temp.lst names " + std::to_string(written - 1) +
                       " directories; the door offers the first " + std::to_string(MenuDirs) +
                       " of a list file.");
        dos::TOOLPRINT("");
    }
    dos::TOOLCOLOR(Green);
    if (written == 0) {
        dos::TOOLPRINT("No block of report.dia names " + run.Display +
                       " for this layout: no temp.lst");
        dos::TOOLPRINT("was written.  Check the display file name and the in or out value.");
    } else if (!run.InOut.empty() && run.InOut[0] == 'I') {
        for (const char* l : DoneText) dos::TOOLPRINT(l);
    } else {
        for (const char* l : NearlyDoneText) dos::TOOLPRINT(l);
    }
    dos::TOOLPRINT("");
    dos::TOOLPRINT("Thanks!");
    dos::TOOLCOLOR(Grey);
}

void run()
{
    const auto values = SHELFARGS(dos::COMMANDTAIL());
    const Run run{values[0], values[1], values[2], values[3], values[4], {}, false, {}, 0};
    if (run.Cd.empty()) {
        red(Usage, std::size(Usage));
        dos::TOOLBEEP();
        dos::TOOLCOLOR(Grey);
        return;
    }
    const char drive = dosdir::GETDRIVE();
    const std::string startPath = dosdir::STARTPATH(drive, dosdir::GETDIR());

    showBanner(startPath);

    removeTemp();
    if (!dosdir::FILEEXISTS("report.dia")) {
        static const char* const missing[] = {
            "Oops...  you must have a report.dia file prior to running this file.  Thanks.",
            "Please use DRVPROBE.EXE prior to using SHELFGEN.EXE.  Thanks!",
            "",
        };
        red(missing, std::size(missing));
        dos::TOOLCOLOR(Grey);
        return;
    }

    const std::vector<std::string> lines = CDLISTDRAFT(catalog::READLINES("report.dia"), values);
    if (!lines.empty()) append(lines);
    showOutcome(run, lines.size());
}

}  // namespace

std::vector<std::string> CDLISTDRAFT(const std::vector<std::string>& report,
                                     const std::array<std::string, 5>& values)
{
    Run run{values[0], values[1], values[2], values[3], values[4], {}, false, {}, 0};
    std::vector<std::string> block;
    for (const std::string& line : report) {
        block.push_back(line);
        if (line.empty() || line == "All Done!") {
            run.Block(block);
            block.clear();
        }
    }
    if (!run.InOut.empty() && run.InOut[0] == 'O') run.Outtie();
    return run.Lines;
}

std::array<std::string, 5> SHELFARGS(std::string_view tail)
{
    std::array<std::string, 5> v;
    int n = -1;  // text before the first separator is ignored
    for (char c : tail) {
        if (c == '/' || c == '-') {
            ++n;
            continue;
        }
        if (n >= 0 && n < 5) v[static_cast<size_t>(n)] += c;
    }
    for (std::string& s : v) s = TRIM(s);
    return v;
}

void SHELFGEN()
{
    dos::TOOLSTART();
    try {
        run();
    } catch (const std::exception& e) {
        static const char* const oops[] = {
            "Oops...  something has gone wrong...  Did you make your command line",
            "entry correctly?  Is your REPORT.DIA corrupted?  Check your system",
            "and try again.",
            "",
        };
        dos::CLOSEALL();
        red(oops, std::size(oops));
        dos::TOOLCOLOR(Grey);
        dos::TRACE(e.what());
    }
}
