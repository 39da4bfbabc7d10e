// DRVPROBE: report.dia for a CD, the screen lines, and its errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/e2e/catalog/tools.h"
#include "tests/e2e/harness/files.h"

namespace {

using cattest::CRLF;
using cattest::RUN;

std::vector<std::string> NOTHING(const std::string& spec, const std::string& pattern) {
    return {"Testing for " + spec + pattern, "No other " + pattern + " detected."};
}

TEST(Drvprobe, ReportOfARootAndOneDirectory) {
    e2e::BbsHome home;
    home.AddDrive('E');
    home.WriteFile("UTILS/DIRX.LST", "x", 'E');
    home.WriteFile("UTILS/UNZIP.EXE", "x", 'E');
    cattest::READONLY(home.DriveDir('E'));
    const std::string before = cattest::SNAPSHOT(home.DriveDir('E'));
    auto r = RUN(home, "drvprobe", {"e:"});
    std::vector<std::string> lines = {"C", "DOOR", "C:\\DOOR", "", "E:\\"};
    for (const char* p : {"dir*", "file*.*", "*.lst", "*.bbs", "sffil*.*"})
        for (const std::string& l : NOTHING("E:\\", p)) lines.push_back(l);
    for (const std::string& l : std::vector<std::string>{
             "", "E:\\UTILS", "Testing for E:\\UTILS\\dir*", "First possible file is: E:\\UTILS\\DIRX.LST"})
        lines.push_back(l);
    for (const std::string& l : NOTHING("E:\\UTILS\\", "file*.*")) lines.push_back(l);
    lines.push_back("Testing for E:\\UTILS\\*.lst");
    lines.push_back("First possible file is: E:\\UTILS\\DIRX.LST");
    for (const char* p : {"*.bbs", "sffil*.*"})
        for (const std::string& l : NOTHING("E:\\UTILS\\", p)) lines.push_back(l);
    lines.push_back("All Done!");
    EXPECT_EQ(home.ReadFile("DOOR/REPORT.DIA"), CRLF(lines)) << r.Out;
    // The screen shows the same, without clearing; what.txt is gone.
    std::string screen;
    for (const std::string& l : lines) screen += l + "\n";
    EXPECT_EQ(r.Out, screen);
    EXPECT_FALSE(home.Exists("DOOR/WHAT.TXT"));
    EXPECT_EQ(cattest::SNAPSHOT(home.DriveDir('E')), before);
}

TEST(Drvprobe, RootMatchesAndLaterMatchesOfAPattern) {
    e2e::BbsHome home;
    home.AddDrive('E');
    home.WriteFile("FILES.BBS", "x", 'E');
    home.WriteFile("FILES.LST", "x", 'E');
    home.CurDir['C'] = "\\";   // started at the root of C:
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
              std::string::npos) << *report;
    EXPECT_NE(r.Out.find("First possible file is: E:\\\\FILES.BBS\nNext possible file is: E:\\\\FILES.LST\n"),
              std::string::npos) << r.Out;
    EXPECT_EQ(report->find("old"), std::string::npos);
    EXPECT_FALSE(home.Exists("WHAT.TXT"));
}

TEST(Drvprobe, Errors) {
    const std::string odd = "Something odd is going on.  Check your entries or your disks.  Thanks!\n";
    {
        e2e::BbsHome home;
        auto r = RUN(home, "drvprobe");
        EXPECT_EQ(r.Out, "This program needs a commandline entry of which Drive to diagnose,\n"
                         ",e.g., C: or D: or something else in the format Drive letter and colon.\n");
        EXPECT_FALSE(home.Exists("DOOR/REPORT.DIA"));
    }
    {
        // A drive the tree lister cannot read: the message, what.txt removed.
        e2e::BbsHome home;
        auto r = RUN(home, "drvprobe", {"Q:"});
        EXPECT_NE(r.Out.find(odd), std::string::npos) << r.Out;
        EXPECT_FALSE(home.Exists("DOOR/WHAT.TXT"));
        EXPECT_EQ(home.ReadFile("DOOR/REPORT.DIA"), CRLF({"C", "DOOR", "C:\\DOOR"}));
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

}  // namespace
