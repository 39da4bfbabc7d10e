// Reading lines 1-8 of the session configuration, and the session clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "session/session.h"
#include "tests/session/fixture.h"

using sessiontest::DUMPSCREENATEXIT;
using sessiontest::FRESHHOME;
using sessiontest::WRITELINES;

namespace {

// Writes small configuration files into a fresh home, has READDOORCFG read them, and checks the
// Session fields and UART globals it fills. The file is written by its host path and read by its
// DOS path, both naming the same directory. Input that ends the program runs in a child process,
// whose exit code and screen text are compared. The remaining tests cover NOACCESS and the seconds
// that CLOCKSECONDS returns for a date and time.
struct CfgCase {
    const char* Name;
    std::vector<std::string> Lines;
    int16_t Interface, Irq, Base, MemSeg, IoPort, Channel;
};

class DoorCfgTest : public ::testing::TestWithParam<CfgCase> {};

TEST_P(DoorCfgTest, ReadsLinesOneToEight)
{
    const CfgCase& c = GetParam();
    auto home = FRESHHOME();
    std::vector<std::string> lines = c.Lines;
    lines.push_back("LINE NINE");
    WRITELINES(home.HostDir + "/NODE1.CFG", lines);
    READDOORCFG(home.DosDir + "\\NODE1.CFG");
    EXPECT_EQ(Session.DoorSysDir, c.Lines[0]);
    EXPECT_EQ(Session.BbsName, c.Lines[1]);
    EXPECT_EQ(Session.LocalMode, 1);
    EXPECT_EQ(Session.CrLf, "\r\n");
    EXPECT_EQ(Session.ComInterface, c.Interface);
    EXPECT_EQ(UartIrq, c.Irq);
    EXPECT_EQ(UartBase, c.Base);
    EXPECT_EQ(Session.DigiMemSeg, c.MemSeg);
    EXPECT_EQ(Session.DigiIoPort, c.IoPort);
    EXPECT_EQ(Session.DigiChannel, c.Channel);
    // The file stays open for the program, at line 9.
    ASSERT_GT(SessionCfgFile, 0);
    std::string next;
    ASSERT_TRUE(dos::LINEINPUT(SessionCfgFile, next));
    EXPECT_EQ(next, "LINE NINE");
}

const CfgCase CfgCases[] = {
    {"Standard", {"C:\\BBS", "Test BBS", "0", "0", "STANDARD", "0", "0", "1"}, 0, 0, 0, 0, 0, 1},
    {"DigiboardLowerCase",
     {"C:\\BBS", "B", "5", "3E8", "digiboard", "D000", "324", "7"},
     1,
     5,
     0x3E8,
     static_cast<int16_t>(0xD000),
     0x324,
     7},
    {"Int14",
     {"C:\\BBS", "B", "4, com3", "2e8", "Int14/Ebios", "0", "0", "2"},
     2,
     4,
     0x2E8,
     0,
     0,
     2},
    {"SOnly", {"X", "Y", " 3", "", "s", "", "", ""}, 0, 3, 0, 0, 0, 0},
    {"GarbageNumbers", {"X", "Y", "irq", "zz", "S", "nope", "-", "many"}, 0, 0, 0, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Interfaces, DoorCfgTest, ::testing::ValuesIn(CfgCases),
                         [](const auto& p) { return std::string(p.param.Name); });

struct CfgErrorCase {
    const char* Name;
    std::vector<std::string> Lines;
    const char* Message;  // regular expression of what the local screen shows
};

class DoorCfgErrorTest : public ::testing::TestWithParam<CfgErrorCase> {};

TEST_P(DoorCfgErrorTest, EndsWithTheLinesMessageAndExitCodeZero)
{
    const CfgErrorCase& c = GetParam();
    auto home = FRESHHOME();
    WRITELINES(home.HostDir + "/NODE1.CFG", c.Lines);
    std::string path = home.DosDir + "\\NODE1.CFG";
    // READDOORCFG ends the process on bad input, so it runs in a child, and returning normally
    // would fail the test. The pattern is searched in the child's error output, so the screen dump
    // must be set up before the call.
    EXPECT_EXIT(
        {
            DUMPSCREENATEXIT();
            READDOORCFG(path);
        },
        ::testing::ExitedWithCode(0), c.Message);
}

const CfgErrorCase CfgErrorCases[] = {
    {"Empty", {}, "Line 5 of Configuration File is Invalid. Need COM Interface\\."},
    {"OnlyTwoLines", {"C:\\BBS", "B"}, "Need COM Interface\\."},
    {"OnlyFourLines", {"C:\\BBS", "B", "0", "0"}, "Need COM Interface\\."},
    {"BadInterface",
     {"C:\\BBS", "B", "0", "0", "X25", "0", "0", "1"},
     "Need Interface\\. *\nMust Be : STANDARD, DIGIBOARD, or INT14/EBIOS"},
    {"EmptyInterface", {"C:\\BBS", "B", "0", "0", "", "0", "0", "1"}, "Need Interface\\."},
    {"NoLine6",
     {"C:\\BBS", "B", "0", "0", "S"},
     "Line 6 of Configuration File is Invalid\\. Need DigiBoard Memory Address\\."},
    {"NoLine7",
     {"C:\\BBS", "B", "0", "0", "S", "0"},
     "Line 7 of Configuration File is Invalid\\. Need DigiBoard I/O Port\\."},
    {"NoLine8",
     {"C:\\BBS", "B", "0", "0", "S", "0", "0"},
     "Line 8 of Configuration File is Invalid\\. Need DigiBoard Channel #\\."},
};

INSTANTIATE_TEST_SUITE_P(Errors, DoorCfgErrorTest, ::testing::ValuesIn(CfgErrorCases),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(DoorCfg, MissingFileSaysCouldNotRead)
{
    auto home = FRESHHOME();
    std::string path = home.DosDir + "\\NOPE.CFG";
    EXPECT_EXIT(
        {
            DUMPSCREENATEXIT();
            READDOORCFG(path);
        },
        ::testing::ExitedWithCode(0), "Could Not Read C:\\\\T[0-9]+\\\\NOPE\\.CFG");
}

TEST(DoorCfg, FileTestCountsOnlyReadableFiles)
{
    auto home = FRESHHOME();
    WRITELINES(home.HostDir + "/HERE.TXT", {"x"});
    // The sense is inverted: 0 means the file can be read, while a missing file, an unreachable
    // path and an empty name all give 1.
    EXPECT_EQ(NOACCESS(home.DosDir + "\\HERE.TXT"), 0);
    EXPECT_EQ(NOACCESS(home.DosDir + "\\GONE.TXT"), 1);
    EXPECT_EQ(NOACCESS("Q:\\X.TXT"), 1);
    EXPECT_EQ(NOACCESS(""), 1);
}

struct ClockCase {
    int Y1, M1, D1, h1, m1, s1;
    int Y2, M2, D2, h2, m2, s2;
    int64_t Difference;
};

TEST(SessionClock, CountsAcrossDaysMonthsAndYears)
{
    // 2028 is a leap year and 2027 is not, so February 28 to March 1 is two days in one and one
    // day in the other.
    const ClockCase cases[] = {
        {2026, 12, 31, 23, 59, 59, 2027, 1, 1, 0, 0, 0, 1},
        {2028, 2, 28, 12, 0, 0, 2028, 2, 29, 12, 0, 0, 86400},
        {2028, 2, 29, 12, 0, 0, 2028, 3, 1, 12, 0, 0, 86400},
        {2027, 2, 28, 12, 0, 0, 2027, 3, 1, 12, 0, 0, 86400},
        {2026, 12, 21, 23, 59, 59, 2026, 12, 22, 0, 0, 0, 1},
        {2038, 1, 19, 3, 14, 7, 2038, 1, 19, 3, 14, 8, 1},
        {2099, 12, 31, 23, 59, 59, 2100, 1, 1, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        int64_t a = CLOCKSECONDS(c.Y1, c.M1, c.D1, c.h1, c.m1, c.s1);
        int64_t b = CLOCKSECONDS(c.Y2, c.M2, c.D2, c.h2, c.m2, c.s2);
        EXPECT_EQ(b - a, c.Difference) << c.Y1 << "-" << c.M1 << "-" << c.D1;
    }
    // The count is seconds since 1970 of the local time read as universal time.
    EXPECT_EQ(CLOCKSECONDS(1980, 1, 1, 0, 0, 0), 315532800);
    // 20808 days since 1970-01-01, times 86400, plus 37800 seconds for 10:30.
    EXPECT_EQ(CLOCKSECONDS(2026, 12, 21, 10, 30, 0), 1797849000);
    // One past the largest signed 32-bit value, so the count has to be wider than that.
    EXPECT_EQ(CLOCKSECONDS(2038, 1, 19, 3, 14, 8), int64_t{1} << 31);
}

}  // namespace
