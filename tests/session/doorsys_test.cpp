// Reading DOOR.SYS into the session record.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "session/session.h"
#include "tests/session/fixture.h"

using sessiontest::FRESHHOME;
using sessiontest::WRITELINES;

namespace {

std::vector<std::string> baseDoorSys()
{
    return {"COM1:",       "2400",
            "8",           "3",
            "N",           "Y",
            "N",           "Y",
            "N",           "JOHN SMITH",
            "Springfield", "555-1111",
            "555-2222",    "SECRET",
            "100",         "42",
            "12-01-26",    "3600",
            "60",          "GR",
            "24",          "N",
            "1,2",         "1",
            "12-31-27",    "7",
            "Z",           "5",
            "9",           "120",
            "2048",        "01-01-70",
            "C:\\BBS\\",   "C:\\BBS\\GEN\\",
            "Fred Jones",  "Johnny",
            "02:00",       "Y",
            "N",           "Y",
            "7",           "15",
            "12-20-26",    "10:00",
            "09:00",       "20",
            "2",           "300",
            "4000",        "comment",
            "12",          "3"};
}

struct DoorSysCase {
    const char* Name;
    int Lines;                            // lines of the base file kept (more: padding)
    std::map<int, std::string> Override;  // line number -> text
    int16_t Result;
    std::function<void(const DoorSession&)> Check;
};

// FRESHHOME resets the global Session for each case, so a field that the reader leaves alone shows
// its default and not the value of the case before.
class DoorSysTest : public ::testing::TestWithParam<DoorSysCase> {};

TEST_P(DoorSysTest, ReadsByTheLineTable)
{
    const DoorSysCase& c = GetParam();
    auto home = FRESHHOME();
    std::vector<std::string> lines = baseDoorSys();
    while (static_cast<int>(lines.size()) < c.Lines) lines.push_back("extra line");
    lines.resize(c.Lines);
    for (const auto& [n, text] : c.Override) lines.at(n - 1) = text;
    WRITELINES(home.HostDir + "/DOOR.SYS", lines);
    Session.DoorSysDir = home.DosDir;
    ASSERT_EQ(READDOORSYS(), c.Result);
    if (c.Check) c.Check(Session);
}

const DoorSysCase Cases[] = {
    {"Full52",
     52,
     {},
     0,
     [](const DoorSession& s) {
         EXPECT_EQ(s.ComPort, 1);
         EXPECT_EQ(s.LocalMode, 0);
         EXPECT_EQ(s.ConnectBaud, 2400);
         EXPECT_EQ(s.PortRate, 2400);
         EXPECT_EQ(s.NodeNumber, 3);
         EXPECT_EQ(s.ScreenOn, 1);
         EXPECT_EQ(s.PrinterOn, 0);
         EXPECT_EQ(s.PageBell, 1);
         EXPECT_EQ(s.CallerAlarm, 0);
         EXPECT_EQ(s.UserName, "JOHN SMITH");
         // The name is stored twice: UserName keeps the capitals of the file, while the first and
         // last names are split from it and recased.
         EXPECT_EQ(s.FirstName, "John");
         EXPECT_EQ(s.LastName, "Smith");
         EXPECT_EQ(s.City, "Springfield");
         EXPECT_EQ(s.HomePhone, "555-1111");
         EXPECT_EQ(s.DataPhone, "555-2222");
         EXPECT_EQ(s.Password, "SECRET");
         EXPECT_EQ(s.SecurityLevel, 100);
         EXPECT_EQ(s.TimesOn, 42);
         EXPECT_EQ(s.LastCallDate, "12-01-26");
         EXPECT_EQ(s.MinutesAtEntry, 60);
         EXPECT_EQ(s.AnsiOn, 1);
         EXPECT_EQ(s.PageLength, 24);
         EXPECT_EQ(s.ExpertMode, 0);
         EXPECT_EQ(s.ExpireDate, "12-31-27");
         EXPECT_EQ(s.Uploads, 5);
         EXPECT_EQ(s.Downloads, 9);
         EXPECT_EQ(s.KToday, 120);
         EXPECT_EQ(s.KDailyLimit, 2048);
         EXPECT_EQ(s.BirthDate, "01-01-70");
         EXPECT_EQ(s.MainPath, "C:\\BBS\\");
         EXPECT_EQ(s.GenPath, "C:\\BBS\\GEN\\");
         EXPECT_EQ(s.SysopName, "Fred Jones");
         EXPECT_EQ(s.AliasName, "Johnny");
         EXPECT_EQ(s.EventTime, "02:00");
         EXPECT_EQ(s.TimeCredits, 15);
         EXPECT_EQ(s.LastScanDate, "12-20-26");
         EXPECT_EQ(s.MaxDailyFiles, 20);
         EXPECT_EQ(s.FilesToday, 2);
         EXPECT_EQ(s.KUploaded, 300);
         EXPECT_EQ(s.KDownloaded, 4000);
         EXPECT_EQ(s.DoorsOpened, 12);
         EXPECT_EQ(s.MessagesLeft, 3);
     }},
    {"ThirtyFiveLinesIsEnough",
     35,
     {},
     0,
     [](const DoorSession& s) {
         EXPECT_EQ(s.SysopName, "Fred Jones");
         EXPECT_EQ(s.AliasName, "");
         EXPECT_EQ(s.MessagesLeft, 0);
         EXPECT_EQ(s.NodeNumber, 3);
     }},
    {"ThirtyOneLinesIsTooFew", 31, {}, 1, nullptr},
    {"ThirtyFourLinesIsTooFew", 34, {}, 1, nullptr},
    {"SixtyLinesReadsFiftyTwo",
     60,
     {{53, "999"}},
     0,
     [](const DoorSession& s) { EXPECT_EQ(s.MessagesLeft, 3); }},
    {"Com0IsLocal",
     52,
     {{1, "COM0:"}},
     0,
     [](const DoorSession& s) {
         EXPECT_EQ(s.ComPort, 0);
         EXPECT_EQ(s.LocalMode, 1);
     }},
    {"ShortFirstLineGivesPortZero",
     52,
     {{1, "CO"}},
     0,
     [](const DoorSession& s) {
         EXPECT_EQ(s.ComPort, 0);
         EXPECT_EQ(s.LocalMode, 1);
     }},
    {"RateYIs19200", 52, {{5, "Y"}}, 0, [](const DoorSession& s) { EXPECT_EQ(s.PortRate, 19200); }},
    {"RateNumber",
     52,
     {{5, "38400"}},
     0,
     [](const DoorSession& s) { EXPECT_EQ(s.PortRate, 38400); }},
    {"RateLowerYIsANumber",
     52,
     {{5, "y"}},
     0,
     [](const DoorSession& s) { EXPECT_EQ(s.PortRate, 0); }},
    {"LowerCaseYFlagIsOff",
     52,
     {{6, "y"}, {8, "yes"}},
     0,
     [](const DoorSession& s) {
         EXPECT_EQ(s.ScreenOn, 0);
         EXPECT_EQ(s.PageBell, 0);
     }},
    {"YesFlags",
     52,
     {{6, "Yes"}, {22, "Yes"}},
     0,
     [](const DoorSession& s) {
         EXPECT_EQ(s.ScreenOn, 1);
         EXPECT_EQ(s.ExpertMode, 0);
     }},
    {"ExpertExactlyY",
     52,
     {{22, "Y"}},
     0,
     [](const DoorSession& s) { EXPECT_EQ(s.ExpertMode, 1); }},
    {"GrWithBlankIsPlain",
     52,
     {{20, "GR "}},
     0,
     [](const DoorSession& s) { EXPECT_EQ(s.AnsiOn, 0); }},
    {"OneWordName",
     52,
     {{10, "CHER"}},
     0,
     [](const DoorSession& s) {
         EXPECT_EQ(s.FirstName, "Cher");
         EXPECT_EQ(s.LastName, "");
     }},
    {"ThreeWordName",
     52,
     {{10, "MARY ANN SMITH"}},
     0,
     [](const DoorSession& s) {
         EXPECT_EQ(s.FirstName, "Mary");
         EXPECT_EQ(s.LastName, "Ann smith");
         EXPECT_EQ(s.UserName, "MARY ANN SMITH");
     }},
    {"SysopTakesSysopName",
     52,
     {{10, "SYSOP"}, {35, "Fred Jones  "}},
     0,
     [](const DoorSession& s) { EXPECT_EQ(s.FirstName, "Fred jones"); }},
    {"NodeZeroWithoutRecordLocking",
     52,
     {{40, "N"}},
     0,
     [](const DoorSession& s) { EXPECT_EQ(s.NodeNumber, 0); }},
    {"PasswordTrimmed",
     52,
     {{14, std::string("PW  \0", 5)}},
     0,
     [](const DoorSession& s) { EXPECT_EQ(s.Password, "PW"); }},
    {"GarbageNumbersReadAsZeroOrLeadingNumber",
     52,
     {{2, "fast"},
      {4, "  7 nodes"},
      {15, "-5x"},
      {16, "12.5"},
      {19, "13.5"},
      {21, ""},
      {30, "99999999999999"},
      {42, "40000"},
      {46, "--3"}},
     0,
     [](const DoorSession& s) {
         EXPECT_EQ(s.ConnectBaud, 0);
         EXPECT_EQ(s.PortRate, 0);
         EXPECT_EQ(s.NodeNumber, 7);
         EXPECT_EQ(s.SecurityLevel, -5);
         EXPECT_EQ(s.TimesOn, 12);         // half to even
         EXPECT_EQ(s.MinutesAtEntry, 14);  // half to even
         EXPECT_EQ(s.PageLength, 0);
         EXPECT_EQ(s.KToday, INT32_MAX);  // clamped to the field
         EXPECT_EQ(s.TimeCredits, INT16_MAX);
         EXPECT_EQ(s.MaxDailyFiles, 0);
     }},
    {"EmptyLinesEverywhere",
     52,
     {{1, ""}, {2, ""}, {5, ""}, {10, ""}, {14, ""}, {20, ""}, {35, ""}, {40, ""}},
     0,
     [](const DoorSession& s) {
         EXPECT_EQ(s.ComPort, 0);
         EXPECT_EQ(s.FirstName, "");
         EXPECT_EQ(s.LastName, "");
         EXPECT_EQ(s.Password, "");
         EXPECT_EQ(s.NodeNumber, 3);
     }},
    {"LongLinesAndControlBytes",
     52,
     {{10, std::string(5000, 'A') + " " + std::string(3000, 'b')},
      {11, std::string("\x01\x1b[2J\xff", 6)}},
     0,
     [](const DoorSession& s) {
         EXPECT_EQ(s.FirstName.size(), 5000u);
         EXPECT_EQ(s.LastName.size(), 3000u);
         EXPECT_EQ(s.LastName[0], 'B');
     }},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Variants, DoorSysTest, ::testing::ValuesIn(Cases),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(DoorSys, MissingFileGivesOne)
{
    auto home = FRESHHOME();
    Session.DoorSysDir = home.DosDir;
    EXPECT_EQ(READDOORSYS(), 1);
}

TEST(DoorSys, FoundWithoutRegardToCase)
{
    auto home = FRESHHOME();
    WRITELINES(home.HostDir + "/door.sys", baseDoorSys());
    Session.DoorSysDir = home.DosDir;
    EXPECT_EQ(READDOORSYS(), 0);
    EXPECT_EQ(Session.NodeNumber, 3);
}

}  // namespace
