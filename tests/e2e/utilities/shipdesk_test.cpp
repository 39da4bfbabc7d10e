// SHIPDESK end to end (headless, its text on standard output): the wildcard copy of the
// example, the destination's forms, a missing destination, a source that is the destination
// under another name, and a copy that fails half-way.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/utilities/tools.h"

namespace {

using tooltest::ToolOutput;
using tooltest::ToolRun;

std::string bytes(size_t n, int seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 13 + static_cast<size_t>(seed) * 7) & 0xFF);
    return s;
}

// C:\TARNHOME\ICONS with JF1.ICO (4096 bytes: one piece), JF2.ICO (4097: two) and OTHER.ICO;
// drive B: with B:\TINY.
struct ShipHome {
    e2e::BbsHome Home;
    const std::string Jf1 = bytes(4096, 1), Jf2 = bytes(4097, 2), Other = bytes(10, 3);
    ShipHome()
    {
        Home.WriteFile("TARNHOME/ICONS/JF1.ICO", Jf1);
        Home.WriteFile("TARNHOME/ICONS/JF2.ICO", Jf2);
        Home.WriteFile("TARNHOME/ICONS/OTHER.ICO", Other);
        Home.AddDrive('B');
        Home.MakeDir("TINY", 'B');
    }
    ToolOutput Run(const std::string& tail)
    {
        ToolRun r = tooltest::TOOL("shipdesk", tail);
        r.Stdin = "";
        ToolOutput out;
        EXPECT_TRUE(tooltest::RUNTOEND(Home, r, &out));
        return out;
    }
};

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

const std::vector<std::string> ExampleLines = {
    "Origination: C:\\TARNHOME\\ICONS\\JF*.*", "",
    "Source: C:\\TARNHOME\\ICONS\\JF1.ICO",    "Destination: B:\\TINY\\JF1.ICO",
    "Source: C:\\TARNHOME\\ICONS\\JF2.ICO",    "Destination: B:\\TINY\\JF2.ICO",
};

TEST(ShipDesk, CopiesEveryMatchShowingEach)
{
    ShipHome h;
    ToolOutput out = h.Run("/C:\\TARNHOME\\ICONS\\JF*.* /B:\\TINY\\");
    EXPECT_EQ(lines(out.Log), ExampleLines) << out.Log;
    EXPECT_EQ(h.Home.ReadFile("TINY/JF1.ICO", 'B').value_or(""), h.Jf1);
    EXPECT_EQ(h.Home.ReadFile("TINY/JF2.ICO", 'B').value_or(""), h.Jf2);
    EXPECT_EQ(h.Home.ListDir("TINY", 'B'), (std::vector<std::string>{"JF1.ICO", "JF2.ICO"}));
}

TEST(ShipDesk, WhatFollowsTheDestinationsLastBackslashIsIgnored)
{
    ShipHome h;
    h.Run("/C:\\TARNHOME\\ICONS\\JF1.ICO /B:\\TINY\\*.*");
    EXPECT_EQ(h.Home.ReadFile("TINY/JF1.ICO", 'B').value_or(""), h.Jf1);
    // Without a closing backslash, TINY is the part that is ignored, although it is a directory,
    // so the file goes to the root of B:.
    h.Run("/C:\\TARNHOME\\ICONS\\JF2.ICO /B:\\TINY");
    EXPECT_EQ(h.Home.ReadFile("JF2.ICO", 'B').value_or(""), h.Jf2);
    EXPECT_FALSE(h.Home.Exists("TINY/JF2.ICO", 'B'));
}

TEST(ShipDesk, NothingToCopyIsNoMatches)
{
    ShipHome h;
    for (const char* tail :
         {"", "/C:\\TARNHOME\\ICONS\\X*.* /B:\\TINY\\", "/C:\\NOWHERE\\*.* /B:\\TINY\\"}) {
        ToolOutput out = h.Run(tail);
        EXPECT_NE(out.Log.find("No Matches"), std::string::npos) << tail << "\n" << out.Log;
    }
    EXPECT_EQ(h.Home.ListDir("TINY", 'B'), std::vector<std::string>{});
}

TEST(ShipDesk, MissingDestinationIsACopyingError)
{
    ShipHome h;
    ToolOutput out = h.Run("/C:\\TARNHOME\\ICONS\\JF*.* /B:\\NOWHERE\\");
    EXPECT_NE(out.Log.find("Copying Error!"), std::string::npos) << out.Log;
    EXPECT_NE(out.Log.find("Example: /C:\\tarnhome\\icons\\jf*.* /b:\\tiny\\"), std::string::npos);
    // The root still holds just TINY: the missing directory is not created.
    EXPECT_EQ(h.Home.ListDir("", 'B'), std::vector<std::string>{"TINY"});
}

TEST(ShipDesk, SourceThatIsTheDestinationStaysUnchanged)
{
    // The same directory under another drive letter and by a detour through "..".
    ShipHome h;
    // D: is mounted on the host directory behind C:\TARNHOME, so D:\ICONS and C:\TARNHOME\ICONS
    // are one directory with two names. Opening such a destination for a fresh write would empty
    // the source before it was read, and comparing path texts would not reveal it.
    h.Home.MountDrive('D', h.Home.Host("TARNHOME"));
    for (const char* tail : {"/C:\\TARNHOME\\ICONS\\JF*.* /D:\\ICONS\\",
                             "/C:\\TARNHOME\\ICONS\\JF*.* /C:\\TARNHOME\\..\\TARNHOME\\ICONS\\",
                             "/C:\\TARNHOME\\ICONS\\JF*.* /C:\\TARNHOME\\ICONS\\"}) {
        ToolOutput out = h.Run(tail);
        EXPECT_EQ(out.Log.find("Copying Error!"), std::string::npos) << tail << "\n" << out.Log;
        EXPECT_EQ(h.Home.ReadFile("TARNHOME/ICONS/JF1.ICO").value_or(""), h.Jf1) << tail;
        EXPECT_EQ(h.Home.ReadFile("TARNHOME/ICONS/JF2.ICO").value_or(""), h.Jf2) << tail;
    }
    EXPECT_EQ(h.Home.ListDir("TARNHOME/ICONS"),
              (std::vector<std::string>{"JF1.ICO", "JF2.ICO", "OTHER.ICO"}));
}

// A CD drive that is a directory bind-mounted read-only on the home's own file system: its
// files copy to C:, which that mount does not make read-only (nor the CD writable).
TEST(ShipDesk, CopiesFromAReadOnlyBindMountOnTheHomesFileSystem)
{
    ShipHome h;
    const std::string disc = h.Home.Root() + "/disc";
    e2e::SPIT(disc + "/ICONS/JF1.ICO", h.Jf1);
    e2e::SPIT(disc + "/ICONS/JF2.ICO", h.Jf2);
    h.Home.MakeDir("COPIES");
    e2e::ReadOnlyBind cd(disc, h.Home.Root() + "/e");
    if (!cd.Made()) GTEST_SKIP() << cd.Why;
    h.Home.MountDrive('E', h.Home.Root() + "/e");
    ToolOutput out = h.Run("/E:\\ICONS\\JF*.* /C:\\COPIES\\");
    EXPECT_EQ(out.Log.find("Copying Error!"), std::string::npos) << out.Log;
    EXPECT_TRUE(h.Home.ReadFile("COPIES/JF1.ICO") == h.Jf1) << out.Log;
    EXPECT_TRUE(h.Home.ReadFile("COPIES/JF2.ICO") == h.Jf2) << out.Log;
    // The other way the CD stays read-only.
    out = h.Run("/C:\\COPIES\\JF1.ICO /E:\\");
    EXPECT_NE(out.Log.find("Copying Error!"), std::string::npos) << out.Log;
    EXPECT_FALSE(h.Home.Exists("JF1.ICO", 'E'));
}

TEST(ShipDesk, CopyThatFailsHalfWayLeavesNoPartialFile)
{
    // The tool may write files of at most 6000 bytes: JF3.ICO (10000) fails in its second
    // piece, after JF1 and JF2 went through.
    ShipHome h;
    h.Home.WriteFile("TARNHOME/ICONS/JF3.ICO", bytes(10000, 4));
    ToolRun r = tooltest::TOOL("shipdesk", "/C:\\TARNHOME\\ICONS\\JF*.* /B:\\TINY\\");
    r.Stdin = "";
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldSig = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 6000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto p = tooltest::RUNTOOL(h.Home, r);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSig);
    ASSERT_TRUE(p->WaitExit());
    EXPECT_NE(p->Log().find("Copying Error!"), std::string::npos) << p->Log();
    EXPECT_EQ(h.Home.ListDir("TINY", 'B'), (std::vector<std::string>{"JF1.ICO", "JF2.ICO"}));
    EXPECT_EQ(h.Home.ReadFile("TINY/JF2.ICO", 'B').value_or(""), h.Jf2);
}

}  // namespace
