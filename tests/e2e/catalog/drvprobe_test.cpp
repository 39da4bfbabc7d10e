// DRVPROBE: report.dia for a CD, the screen lines, and its errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/e2e/catalog/tools.h"
#include "tests/e2e/harness/files.h"

namespace {

using cattest::CRLF;
using cattest::RUN;

std::vector<std::string> nothing(const std::string& spec, const std::string& pattern)
{
    return {"Testing for " + spec + pattern, "No other " + pattern + " detected."};
}

TEST(Drvprobe, ReportOfARootAndOneDirectory)
{
    e2e::BbsHome home;
    home.AddDrive('E');
    home.WriteFile("UTILS/DIRX.LST", "x", 'E');
    home.WriteFile("UTILS/UNZIP.EXE", "x", 'E');
    cattest::READONLY(home.DriveDir('E'));
    const std::string before = cattest::SNAPSHOT(home.DriveDir('E'));
    auto r = RUN(home, "drvprobe", {"e:"});
    std::vector<std::string> lines = {"C", "DOOR", "C:\\DOOR", "", "E:\\"};
    for (const char* p : {"dir*", "file*.*", "*.lst", "*.bbs", "sffil*.*"})
        for (const std::string& l : nothing("E:\\", p)) lines.push_back(l);
    for (const std::string& l :
         std::vector<std::string>{"", "E:\\UTILS", "Testing for E:\\UTILS\\dir*",
                                  "First possible file is: E:\\UTILS\\DIRX.LST"})
        lines.push_back(l);
    for (const std::string& l : nothing("E:\\UTILS\\", "file*.*")) lines.push_back(l);
    lines.push_back("Testing for E:\\UTILS\\*.lst");
    lines.push_back("First possible file is: E:\\UTILS\\DIRX.LST");
    for (const char* p : {"*.bbs", "sffil*.*"})
        for (const std::string& l : nothing("E:\\UTILS\\", p)) lines.push_back(l);
    lines.push_back("All Done!");
    EXPECT_EQ(home.ReadFile("DOOR/REPORT.DIA"), CRLF(lines)) << r.Out;
    // The screen shows the same, without clearing; what.txt is gone.
    std::string screen;
    for (const std::string& l : lines) screen += l + "\n";
    EXPECT_EQ(r.Out, screen);
    EXPECT_FALSE(home.Exists("DOOR/WHAT.TXT"));
    EXPECT_EQ(cattest::SNAPSHOT(home.DriveDir('E')), before);
}

TEST(Drvprobe, RootMatchesAndLaterMatchesOfAPattern)
{
    e2e::BbsHome home;
    home.AddDrive('E');
    home.WriteFile("FILES.BBS", "x", 'E');
    home.WriteFile("FILES.LST", "x", 'E');
    home.CurDir['C'] = "\\";  // started at the root of C:
    home.WriteFile("REPORT.DIA", "old report");
    home.WriteFile("WHAT.TXT", "old tree");
    auto r = RUN(home, "drvprobe", {"E:"});
    auto report = home.ReadFile("REPORT.DIA");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->substr(0, 17), "C\r\n\r\nC:\\\r\n\r\nE:\\\r\n");
    // A root match carries two backslashes; a file matching two patterns is under both; the
    // screen says Next for a later match of a pattern, the report First every time.
    EXPECT_NE(report->find("Testing for E:\\file*.*\r\nFirst possible file is: E:\\\\FILES.BBS\r\n"
                           "First possible file is: E:\\\\FILES.LST\r\nTesting for E:\\*.lst\r\n"
                           "First possible file is: E:\\\\FILES.LST\r\n"),
              std::string::npos)
        << *report;
    EXPECT_NE(
        r.Out.find(
            "First possible file is: E:\\\\FILES.BBS\nNext possible file is: E:\\\\FILES.LST\n"),
        std::string::npos)
        << r.Out;
    EXPECT_EQ(report->find("old"), std::string::npos);
    EXPECT_FALSE(home.Exists("WHAT.TXT"));
}

TEST(Drvprobe, Errors)
{
    const std::string odd =
        "Something odd is going on.  Check your entries or your disks.  Thanks!\n";
    {
        e2e::BbsHome home;
        auto r = RUN(home, "drvprobe");
        EXPECT_EQ(r.Out,
                  "This program needs a commandline entry of which Drive to diagnose,\n"
                  ",e.g., C: or D: or something else in the format Drive letter and colon.\n");
        EXPECT_FALSE(home.Exists("DOOR/REPORT.DIA"));
    }
    {
        // A drive the tree lister cannot read: the message, what.txt removed, and the last
        // good report stays as it was; without one, none is written.
        e2e::BbsHome home;
        auto r = RUN(home, "drvprobe", {"Q:"});
        EXPECT_NE(r.Out.find(odd), std::string::npos) << r.Out;
        EXPECT_FALSE(home.Exists("DOOR/WHAT.TXT"));
        EXPECT_EQ(home.ListDir("DOOR"), std::vector<std::string>{});
        home.AddDrive('E');
        home.WriteFile("UTILS/DIRX.LST", "x", 'E');
        RUN(home, "drvprobe", {"E:"});
        const auto good = home.ReadFile("DOOR/REPORT.DIA");
        ASSERT_TRUE(good && good->find("All Done!") != std::string::npos);
        r = RUN(home, "drvprobe", {"Q:"});
        EXPECT_NE(r.Out.find(odd), std::string::npos) << r.Out;
        EXPECT_EQ(home.ReadFile("DOOR/REPORT.DIA"), good);
        EXPECT_EQ(home.ListDir("DOOR"), std::vector<std::string>{"report.dia"});
    }
    {
        // A tree lister that lists nothing is an error too.
        e2e::BbsHome home;
        home.AddDrive('E');
        const std::string stub = home.Host("DOOR/dirlimb");
        e2e::SPIT(stub, "#!/bin/sh\nexit 0\n");
        ::chmod(stub.c_str(), 0755);
        auto r = RUN(home, "drvprobe", {"E:"});
        EXPECT_NE(r.Out.find(odd), std::string::npos) << r.Out;
        EXPECT_FALSE(home.Exists("DOOR/WHAT.TXT"));
    }
}

// A directory that cannot be read is reported as empty, without its subdirectories: the
// screen names it. (Root reads every directory: the run is made as nobody, in a user
// namespace of its own, where the modes hold.)
TEST(Drvprobe, AnUnreadableDirectoryIsNamed)
{
    e2e::BbsHome home;
    home.AddDrive('E');
    home.WriteFile("OPEN/DIRX.LST", "x", 'E');
    home.WriteFile("SHUT/INNER/FILES.BBS", "x", 'E');
    home.WriteFile("SHUT/DIRX.LST", "x", 'E');
    ::chmod(home.Host("SHUT", 'E').c_str(), 0);
    std::vector<std::string> args = {"E:"};
    std::string prog = "drvprobe";
    if (::geteuid() == 0) {
        if (std::system("unshare -U true 2>/dev/null") != 0)
            GTEST_SKIP() << "no user namespace for the run";
        // nobody reaches the home and writes the report into C:\DOOR (only the home's own
        // directories are opened up).
        ::chmod(home.Root().c_str(), 0755);
        ::chmod(home.DriveDir('C').c_str(), 0755);
        ::chmod(home.DriveDir('E').c_str(), 0755);
        ::chmod(home.Host("DOOR").c_str(), 0777);
        const std::string wrap = home.Host("DOOR") + "/../probe-as-nobody";
        e2e::SPIT(wrap, "#!/bin/sh\nexec unshare -U " + e2e::BIN("drvprobe") + " \"$@\"\n");
        ::chmod(wrap.c_str(), 0755);
        prog = wrap;
    }
    e2e::Options o;
    o.Path = prog == "drvprobe" ? e2e::BIN(prog) : prog;
    o.Args = args;
    o.Line = e2e::LineKind::None;
    o.Console = e2e::ConsoleKind::None;
    e2e::Program p(home, o);
    ASSERT_TRUE(p.WaitExit());
    const std::string out = p.Log();
    ::chmod(home.Host("SHUT", 'E').c_str(), 0755);
    EXPECT_NE(out.find("E:\\SHUT\nTesting for E:\\SHUT\\dir*\nNo other dir* detected.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("E:\\SHUT cannot be read: reported as empty, without its subdirectories.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(
        out.find("\n1 directory could not be read (reported as empty, without subdirectories):\n"
                 "  E:\\SHUT\n\nAll Done!\n"),
        std::string::npos)
        << out;
    // The readable one is reported as before, and the report is whole.
    const auto report = home.ReadFile("DOOR/REPORT.DIA");
    ASSERT_TRUE(report) << out;
    EXPECT_NE(report->find("First possible file is: E:\\OPEN\\DIRX.LST"), std::string::npos)
        << *report;
    EXPECT_EQ(report->find("INNER"), std::string::npos) << *report;
    EXPECT_EQ(report->substr(report->size() - 11), "All Done!\r\n");
}

}  // namespace
