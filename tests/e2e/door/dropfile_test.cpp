// A BBS that writes only DORINFO1.DEF: the converter turns it into door.sys in the directory
// the session configuration names, and the door serves that caller on COM1 (a pty); a caller
// of a BBS in alias mode (no last name) may choose the CD whose user list names him.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/door/cdhome.h"
#include "tests/e2e/door/doorhome.h"
#include "tests/e2e/harness/files.h"

namespace {

const std::string Dorinfo = e2e::SLURP(e2e::SOURCEPATH("tests/fixtures/utilities/DORINFO1.DEF"));

// Writes dorinfo as C:\BBS\DORINFO1.DEF, runs the converter there on it and leaves C:\DOOR
// current for the door.
void convert(doortest::DoorHome& h, const std::string& dorinfo)
{
    h.Home.Remove("BBS/DOOR.SYS");
    h.Home.WriteFile("BBS/DORINFO1.DEF", dorinfo);
    h.Home.CurDir['C'] = "\\BBS";
    e2e::Options o;
    o.Path = e2e::BIN("tarndcn1");
    o.Args = {"-dorinfo1.def -38400 -13"};
    o.Line = e2e::LineKind::None;
    o.Console = e2e::ConsoleKind::None;
    o.Env = {{"TZ", "UTC"}, {"PC_CLOCK_START", "1797889860"}};  // 12-21-2026 21:51
    e2e::Program conv(h.Home, o);
    ASSERT_TRUE(conv.WaitExit());
    ASSERT_EQ(conv.ExitCode(), 0);
    h.Home.CurDir['C'] = "\\DOOR";
}

TEST(DropFile, DoorServesTheCallerOfAConvertedDorinfo)
{
    doortest::DoorHome h(true);
    convert(h, Dorinfo);
    ASSERT_EQ(h.Home.ReadFile("BBS/door.sys").value_or(""),
              e2e::SLURP(e2e::SOURCEPATH("tests/fixtures/utilities/door.sys")));

    // The caller on COM1 (the pty), ANSI screens, node 1, the name, the security level's
    // allowance and the minutes left, as the DORINFO lines give them.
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

TEST(DropFile, AliasCallerIsTheNameTheUserListGives)
{
    // The BBS writes the alias as the first name and leaves the last name empty.
    std::vector<std::string> lines = e2e::CRLFLINES(Dorinfo);
    lines[6] = "THE DUDE";
    lines[7] = "";
    std::string dorinfo;
    for (const std::string& l : lines) dorinfo += l + "\r\n";
    cdtest::CdHome h;
    convert(h, dorinfo);
    h.Catalogue({"Dude's CD,10,DUDE.LST,OK,E:,DUDE.USR"});
    h.HomeFile("DUDE.USR", "SYSOP\r\nTHE DUDE\r\n");
    const std::string list = "Dude's CD:dirx.lst:IN\r\nGAMES:Games\r\n";
    h.HomeFile("DUDE.LST", list);

    auto p = h.Start();
    ASSERT_TRUE(cdtest::TOMENU(*p));
    ASSERT_TRUE(cdtest::TOSELECTION(*p));
    EXPECT_TRUE(p->Caller().At(4, 37, "OK")) << p->Caller().Dump();
    ASSERT_TRUE(cdtest::CHOOSE(*p, "1", 2));
    EXPECT_EQ(h.NodeCd(), list);
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitExit());
    // The day record carries the name as the user list has it, with nothing after it.
    EXPECT_EQ(h.Home.ReadFile("DOOR/USERS.DAT").value_or("").rfind("\"THE DUDE\",", 0), 0u)
        << h.Home.ReadFile("DOOR/USERS.DAT").value_or("");
}

}  // namespace
