// DRVPROBE, the drive report.
#include "catalog/drvprobe.h"

#include <vector>

#include "catalog/dosdir.h"
#include "catalog/toolbits.h"
#include "pc/dos/dos.h"
#include "pc/dos/tool.h"

using catalog::FAIL;
using catalog::JOINPATH;

namespace {

// Each pattern is a walk of its own, so a file that fits two is reported twice: FILES.LST matches
// both file*.* and *.lst.
const char* const Patterns[] = {"dir*", "file*.*", "*.lst", "*.bbs", "sffil*.*"};

std::string WhatTxt;              // start path + "\what.txt" once known: removed on every way out
std::string ReportTemp;           // the new report while it is written: removed on every way out
std::vector<std::string> Report;  // the new report.dia, put in place only when it is whole

void say(const std::string& line)
{
    dos::TOOLPRINT(line);
    Report.push_back(line);
}

// DOS reads the directory: below the root every directory holds "." at least, unless its
// entries cannot be reached (then its files and subdirectories cannot be seen either). A
// root that cannot be read has already failed the tree lister.
bool readable(const std::string& dir)
{
    if (dir.size() <= 3) return true;
    dos::FindRecord rec{};
    return dos::FINDFIRST(dir + "\\*.*", dos::AttrDirectory, rec) == 0;
}

// The start drive, directory and path: on the screen and the report's first three lines.
std::string startReport(char startDrive)
{
    const std::string startDir = dosdir::GETDIR();
    const std::string startPath = dosdir::STARTPATH(startDrive, startDir);
    const std::string letter(1, startDrive);
    dos::TOOLPRINT(letter);
    dos::TOOLPRINT(startDir);
    dos::TOOLPRINT(startPath);
    Report = {letter, startDir, startPath};
    return startPath;
}

// The drive's directories, one a line, as the tree lister writes them to what.txt beside
// the start directory (an old what.txt is deleted first).
std::vector<std::string> listTree(const std::string& drive, const std::string& startPath)
{
    if (dosdir::FILEEXISTS("what.txt")) {
        dos::TOOLBEEP();
        if (!dos::KILL("what.txt")) FAIL("cannot delete what.txt");
    }
    WhatTxt = JOINPATH(startPath, "what.txt");
    const int level = dos::SHELL("Dirlimb " + drive + " > " + startPath + "\\what.txt");
    if (level != 0) FAIL("the tree lister failed (error level " + std::to_string(level) + ")");
    std::vector<std::string> tree = catalog::READLINES(WhatTxt);
    if (tree.empty() || tree[0].empty()) FAIL("the tree lister listed no directory");
    return tree;
}

// One directory's block: the files each pattern finds in it. False when the directory
// cannot be read (its block is then empty).
bool probeDir(const std::string& dir)
{
    dos::TOOLPRINT("");
    dos::TOOLPRINT(dir);
    Report.insert(Report.end(), {"", dir});
    const bool root = dir.size() <= 3;
    for (const char* pattern : Patterns) {
        const std::string spec = root ? dir + pattern : dir + "\\" + pattern;
        say("Testing for " + spec);
        bool first = true;
        for (std::string n = dosdir::FINDFIRST(spec); !n.empty(); n = dosdir::FINDNEXT()) {
            const std::string file = dir + "\\" + n;
            Report.push_back("First possible file is: " + file);
            dos::TOOLPRINT((first ? "First possible file is: " : "Next possible file is: ") + file);
            first = false;
        }
        if (first) say("No other " + std::string(pattern) + " detected.");
    }
    if (readable(dir)) return true;
    dos::TOOLPRINT(dir + " cannot be read: reported as empty, without its subdirectories.");
    return false;
}

// The whole report under a temporary name, then in place of the old one in one step.
void writeReport(const std::string& startPath)
{
    ReportTemp = JOINPATH(startPath, "report.tmp");
    const int f = dos::FREEFILE();
    dos::OPEN(f, ReportTemp, dos::OpenMode::Output);
    for (const std::string& l : Report) dos::PRINTTO(f, l);
    dos::CLOSE(f);
    dos::REPLACEFILE(ReportTemp, JOINPATH(startPath, "report.dia"));
    ReportTemp.clear();
}

// The unreadable directories again at the end: the blocks have scrolled them away.
void showUnreadable(const std::vector<std::string>& unreadable)
{
    if (unreadable.empty()) return;
    dos::TOOLPRINT("");
    dos::TOOLPRINT(std::to_string(unreadable.size()) +
                   (unreadable.size() == 1 ? " directory" : " directories") +
                   " could not be read (reported as empty, without subdirectories):");
    for (const std::string& d : unreadable) dos::TOOLPRINT("  " + d);
    dos::TOOLPRINT("");
}

void run()
{
    const std::string& arg = dos::COMMANDTAIL();
    if (arg.empty()) {
        dos::TOOLBEEP();
        dos::TOOLPRINT("This program needs a commandline entry of which Drive to diagnose,");
        dos::TOOLPRINT(",e.g., C: or D: or something else in the format Drive letter and colon.");
        dos::TOOLPAUSE(5);
        return;
    }
    const std::string drive = PROBEDRIVE(arg);

    // An old report is replaced once the new one is whole; a failed run leaves it as it was.
    if (dosdir::FILEEXISTS("report.dia")) dos::TOOLBEEP();
    const char startDrive = dosdir::GETDRIVE();
    const std::string startPath = startReport(startDrive);
    const std::vector<std::string> tree = listTree(drive, startPath);

    dosdir::SETDRIVE(tree[0]);
    std::vector<std::string> unreadable;
    for (const std::string& dir : tree)
        if (!probeDir(dir)) unreadable.push_back(dir);

    dosdir::SETDRIVE(std::string(1, startDrive));
    if (!dos::CHDIR(startPath)) FAIL("cannot change to " + startPath);
    dos::KILL(WhatTxt);
    WhatTxt.clear();
    Report.push_back("All Done!");
    writeReport(startPath);
    showUnreadable(unreadable);
    dos::TOOLPRINT("All Done!");
}

}  // namespace

std::string PROBEDRIVE(std::string_view arg)
{
    std::string d(arg.substr(0, 3));
    if (d.empty() || d.back() != '\\') {
        d = catalog::TRIM(d) + "\\";
        d = d.substr(0, 3);
    }
    return d;
}

void DRVPROBE()
{
    dos::TOOLSTART();
    try {
        run();
    } catch (const std::exception& e) {
        dos::CLOSEALL();
        if (!WhatTxt.empty()) dos::KILL(WhatTxt);
        if (!ReportTemp.empty()) dos::KILL(ReportTemp);
        for (int i = 0; i < 3; ++i) dos::TOOLBEEP();
        dos::TOOLPRINT("Something odd is going on.  Check your entries or your disks.  Thanks!");
        dos::TRACE(e.what());
        dos::TOOLPAUSE(5);
    }
}
