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

// RUN sets this before its first REPORT, which needs it to find the report's drive.
char StartDrive = 0;
std::string WhatTxt;   // start path + "\what.txt" once known: removed on every way out

// Appends lines to report.dia in the start directory: the start drive is made current for
// the write, and the drive that was current is made current again.
void REPORT(const std::vector<std::string>& lines) {
    const char current = dosdir::GETDRIVE();
    // report.dia is a bare name and lands in the current directory of the current drive, hence the
    // switch. Opening and closing the file on each call keeps the lines so far on disk when a
    // later step fails.
    dosdir::SETDRIVE(std::string(1, StartDrive));
    const int f = dos::FREEFILE();
    dos::OPEN(f, "report.dia", dos::OpenMode::Append);
    for (const std::string& l : lines) dos::PRINTTO(f, l);
    dos::CLOSE(f);
    dosdir::SETDRIVE(std::string(1, current));
}

void SAY(const std::string& line) {
    dos::TOOLPRINT(line);
    REPORT({line});
}

// Clears old output, has the tree lister write what.txt, reads it whole, then tries every pattern
// in every directory listed. Failures leave by exception and are handled in DRVPROBE.
void RUN() {
    const std::string& arg = dos::COMMANDTAIL();
    if (arg.empty()) {
        dos::TOOLBEEP();
        dos::TOOLPRINT("This program needs a commandline entry of which Drive to diagnose,");
        dos::TOOLPRINT(",e.g., C: or D: or something else in the format Drive letter and colon.");
        dos::TOOLPAUSE(5);
        return;
    }
    const std::string drive = PROBEDRIVE(arg);

    // REPORT only appends, so an older report has to go first.
    if (dosdir::FILEEXISTS("report.dia")) {
        dos::TOOLBEEP();
        if (!dos::KILL("report.dia")) FAIL("cannot delete report.dia");
    }
    StartDrive = dosdir::GETDRIVE();
    const std::string startDir = dosdir::GETDIR();
    const std::string startPath = dosdir::STARTPATH(StartDrive, startDir);
    const std::string letter(1, StartDrive);
    dos::TOOLPRINT(letter);
    dos::TOOLPRINT(startDir);
    dos::TOOLPRINT(startPath);
    REPORT({letter, startDir, startPath});

    // A list left by an earlier run must not be taken for the one the lister is about to write.
    if (dosdir::FILEEXISTS("what.txt")) {
        dos::TOOLBEEP();
        if (!dos::KILL("what.txt")) FAIL("cannot delete what.txt");
    }
    // Set before the lister runs, so that a failure from here on still gets the file deleted. The
    // full path keeps it valid after the drive changes.
    WhatTxt = JOINPATH(startPath, "what.txt");
    const int level = dos::SHELL("Dirlimb " + drive + " > " + startPath + "\\what.txt");
    if (level != 0) FAIL("the tree lister failed (error level " + std::to_string(level) + ")");
    std::vector<std::string> tree;
    {
        const int f = dos::FREEFILE();
        dos::OPEN(f, WhatTxt, dos::OpenMode::Input);
        std::string line;
        while (dos::LINEINPUT(f, line)) tree.push_back(line);
        dos::CLOSE(f);
    }
    // The first line also names the drive to select below, and SETDRIVE throws on an empty text.
    if (tree.empty() || tree[0].empty()) FAIL("the tree lister listed no directory");

    dosdir::SETDRIVE(tree[0]);
    for (const std::string& dir : tree) {
        dos::TOOLPRINT("");
        dos::TOOLPRINT(dir);
        REPORT({"", dir});
        const bool root = dir.size() <= 3;
        for (const char* pattern : Patterns) {
            const std::string spec = root ? dir + pattern : dir + "\\" + pattern;
            SAY("Testing for " + spec);
            bool first = true;
            // REPORT may run inside this walk because it makes no FILEEXISTS or FINDFIRST call,
            // either of which would replace the search state.
            for (std::string n = dosdir::FINDFIRST(spec); !n.empty(); n = dosdir::FINDNEXT()) {
                const std::string file = dir + "\\" + n;
                REPORT({"First possible file is: " + file});
                dos::TOOLPRINT((first ? "First possible file is: " : "Next possible file is: ") + file);
                first = false;
            }
            if (first) SAY("No other " + std::string(pattern) + " detected.");
        }
    }

    dosdir::SETDRIVE(std::string(1, StartDrive));
    if (!dos::CHDIR(startPath)) FAIL("cannot change to " + startPath);
    dos::KILL(WhatTxt);
    // Cleared so that a failure in the last SAY does not make DRVPROBE delete the file again.
    WhatTxt.clear();
    SAY("All Done!");
}

}  // namespace

std::string PROBEDRIVE(std::string_view arg) {
    std::string d(arg.substr(0, 3));
    if (d.empty() || d.back() != '\\') {
        d = catalog::TRIM(d) + "\\";
        d = d.substr(0, 3);
    }
    return d;
}

// Any std::exception from RUN ends here with a message, and the function returns normally. The
// report keeps what was written before the failure.
void DRVPROBE() {
    dos::TOOLSTART();
    try {
        RUN();
    } catch (const std::exception& e) {
        // An empty WhatTxt means that the run failed before the list was named or after it was
        // deleted.
        if (!WhatTxt.empty()) dos::KILL(WhatTxt);
        for (int i = 0; i < 3; ++i) dos::TOOLBEEP();
        dos::TOOLPRINT("Something odd is going on.  Check your entries or your disks.  Thanks!");
        dos::TRACE(e.what());
        dos::CLOSEALL();
        dos::TOOLPAUSE(5);
    }
}
