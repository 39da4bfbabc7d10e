// A BBS that writes only DORINFO1.DEF: the converter turns it into door.sys in the directory
// the session configuration names, and the door serves that caller on COM1 (a pty).
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/door/doorhome.h"
#include "tests/e2e/harness/files.h"

namespace {

TEST(DropFile, DoorServesTheCallerOfAConvertedDorinfo)
{
    doortest::DoorHome h(true);
    h.Home.Remove("BBS/DOOR.SYS");
    h.Home.WriteFile("BBS/DORINFO1.DEF",
                     e2e::SLURP(e2e::SourcePath("tests/fixtures/utilities/DORINFO1.DEF")));
    h.Home.CurDir['C'] = "\\BBS";
    {
        e2e::Options o;
        o.Path = e2e::Bin("tarndcn1");
        o.Args = {"-dorinfo1.def -38400 -13"};
        o.Line = e2e::LineKind::None;
        o.Console = e2e::ConsoleKind::None;
        o.Env = {{"TZ", "UTC"}, {"PC_CLOCK_START", "1797889860"}};   // 12-21-2026 21:51
        e2e::Program conv(h.Home, o);
        ASSERT_TRUE(conv.WaitExit());
        ASSERT_EQ(conv.ExitCode(), 0);
    }
    ASSERT_EQ(h.Home.ReadFile("BBS/door.sys").value_or(""),
              e2e::SLURP(e2e::SourcePath("tests/fixtures/utilities/door.sys")));

    // The caller on COM1 (the pty), ANSI screens, node 1, the name, the security level's
    // allowance and the minutes left, as the DORINFO lines give them.
    h.Home.CurDir['C'] = "\\DOOR";
    auto p = h.Start();
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN ANSI"));
    ASSERT_TRUE(p->WaitConsoleAt(24, 1, " 1 ( 2400) JOHN SMITH"));
    ASSERT_TRUE(p->WaitConsoleAt(25, 1, " 12/04/93  TO = 1    Level = 20"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    p->CallerType("V\r");
    ASSERT_TRUE(p->WaitCallerAt(2, 24, "Time left: 45 min."));
    ASSERT_TRUE(p->WaitCaller("1024000 bytes remain available to you today."));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
    EXPECT_NE(h.Home.ReadFile("DOOR/USERS.DAT").value_or("").find("\"JOHN SMITH\""),
              std::string::npos);
}

}  // namespace
