// The statistics screen (the main menu's Y) end to end: the session's values at their places
// on the caller's screen (long texts cut at their fields, the allowance below zero, the
// kilobytes of a download made in this visit), a local caller, the key that ends it, the wait
// without the idle limit and with the carrier check, and a missing screen file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/e2e/door/doorhome.h"

namespace fs = std::filesystem;

namespace {

using doortest::DoorHome;
using e2e::Ms;

// 11:00 UTC on 15 January 2027: that date in every time zone from -11 to +12 hours.
constexpr int64_t ClockStart = 1800010800;
const char* const Today = "01-15-2027";

std::unique_ptr<e2e::Program> start(DoorHome& h, int scale = 0)
{
    e2e::Options o;
    o.Path = e2e::BIN("tarn2dor");
    o.Args = {h.Cfg};
    o.Line = h.Remote ? e2e::LineKind::Pty : e2e::LineKind::None;
    o.ClockScale = scale;
    o.ClockStart = ClockStart;
    return std::make_unique<e2e::Program>(h.Home, o);
}

// From the opening screen to the statistics screen, waiting at row 20, column 32.
::testing::AssertionResult showStats(e2e::Program& p, bool remote, bool fromOpening = true)
{
    if (fromOpening) {
        if (auto r = doortest::WAITVIEW(p, remote, "OPENING SCREEN ANSI"); !r) return r;
        doortest::TYPE(p, remote, "\r");
    }
    if (auto r = doortest::WAITVIEW(p, remote, "MAIN MENU ANSI"); !r) return r;
    doortest::TYPE(p, remote, "Y\r");
    if (auto r = doortest::WAITVIEW(p, remote, "STATISTICS ANSI"); !r) return r;
    e2e::Screen& s = doortest::VIEW(p, remote);
    return p.WaitUntil(
        [&] {
            return s.Cursor() == e2e::Pos{20, 32} && s.At(10, 13, remote ? "1" : "0");
        },
        "the cursor at row 20, column 32 after the last value");
}

TEST(UserStat, ValuesAtTheirPlacesCutToTheirFields)
{
    const std::string name = "BARTHOLOMEW MAXIMILIAN ONEILL-SMYTHE";  // 36 characters
    const std::string city = "SOUTH SAN FRANCISCO, CALI";             // 25 characters
    DoorHome h(true);
    h.Drop.Set(e2e::ds::UserName, name)
        .Set(e2e::ds::City, city)
        .Set(e2e::ds::ConnectBaud, "2400")
        .Set(e2e::ds::PortRate, "19200")
        .Set(e2e::ds::KUploaded, "100")
        .Set(e2e::ds::KDownloaded, "500");
    h.WriteDrop();
    // Today's record already holds more than the allowance of security level 20 (1000 K).
    h.Home.WriteFile("DOOR/users.dat", "\"" + name + "\",\"" + Today + "\",1500\r\n");
    auto p = start(h);
    ASSERT_TRUE(showStats(*p, true));
    e2e::Screen& s = p->Caller();
    struct Place {
        int row, col;
        std::string text;
    };
    for (const Place& v :
         {Place{2, 39, "Harness Test BBS"}, Place{11, 50, " 2400"},
          Place{8, 50, name.substr(0, 30)}, Place{9, 54, city.substr(0, 20)},
          Place{10, 51, "217-555-0101"}, Place{12, 62, "100"}, Place{13, 64, "500"},
          Place{14, 61, "60"}, Place{15, 62, "-500"}, Place{16, 57, "1500"},
          Place{11, 20, " 19200"}, Place{8, 15, "Harness Test BBS"}, Place{9, 14, "Sam Sysop"},
          Place{10, 13, "1"}}) {
        EXPECT_TRUE(s.At(v.row, v.col, v.text))
            << "row " << v.row << " column " << v.col << ": " << v.text << "\n"
            << s.Dump();
    }
    // The long texts stop at their fields: nothing after them on their rows, nothing wrapped.
    EXPECT_EQ(s.Text(9, 74, 7), std::string(7, ' ')) << s.Dump();
    EXPECT_EQ(s.Text(8, 80, 1), " ") << s.Dump();
    EXPECT_FALSE(s.Contains("SMYTHE")) << s.Dump();
    EXPECT_FALSE(s.Contains("CALI")) << s.Dump();
    // The values stand in bright white on grey.
    EXPECT_EQ(s.Cell(8, 50).Bg, 7);
    EXPECT_TRUE(s.Cell(8, 50).Bold);
    // The keys page on the sysop's status bar.
    EXPECT_TRUE(p->WaitConsoleAt(24, 13, "[F5] = Dos Shell"));

    const size_t from = p->CallerBytes().size();
    p->CallerType("x");
    ASSERT_TRUE(p->WaitCallerBytes("MAIN MENU ANSI", from));
}

// DOOR.SYS without a usable port rate: the port opens at 2400, and the screen still shows
// the rates as DOOR.SYS gave them.
TEST(UserStat, RatesAsDoorSysGaveThemWhenThePortFallsBack)
{
    struct Row {
        const char *connect, *port, *connectShown, *portShown;
    } rows[] = {{"0", "N", " 0    ", " 0    "}, {"2400", "0", " 2400 ", " 0    "}};
    for (const Row& r : rows) {
        DoorHome h(true);
        h.Drop.Set(e2e::ds::ConnectBaud, r.connect).Set(e2e::ds::PortRate, r.port);
        h.WriteDrop();
        auto p = start(h);
        ASSERT_TRUE(showStats(*p, true)) << r.port << p->Log();
        EXPECT_EQ(p->Caller().Text(11, 50, 6), r.connectShown) << p->Caller().Dump();
        EXPECT_EQ(p->Caller().Text(11, 20, 6), r.portShown) << p->Caller().Dump();
        EXPECT_NE(p->Log().find("the port is opened at 2400"), std::string::npos) << p->Log();
    }
}

TEST(UserStat, LocalCallerSeesPortZero)
{
    DoorHome h(false);
    auto p = start(h);
    ASSERT_TRUE(showStats(*p, false));
    EXPECT_EQ(p->Console().Text(10, 13, 2), "0 ") << p->Console().Dump();
    EXPECT_TRUE(p->Console().At(8, 50, "JOHN SMITH"));
    // The sysop's switch of the status bar page ends the screen too.
    p->SysopKey(e2e::Key::Home);
    ASSERT_TRUE(p->WaitUntil([&] { return !p->Console().Contains("STATISTICS ANSI"); },
                             "the menu drawn again"));
    ASSERT_TRUE(p->WaitConsole("MAIN MENU ANSI"));
}

TEST(UserStat, DownloadOfThisVisitCounts)
{
    // DOOR.SYS says 1000 K downloaded; a file of 2048 bytes sent in this visit adds 2.
    DoorHome h(true);
    for (const auto& f : fs::directory_iterator(e2e::SOURCEPATH("tests/fixtures/download")))
        fs::copy_file(f.path(), h.Home.Host("DOOR") + "/" + f.path().filename().string(),
                      fs::copy_options::overwrite_existing);
    h.Home.AddDrive('D');
    h.Home.MakeDir("UTIL", 'D');
    h.Home.WriteFile("UTIL/DATA.BIN", std::string(2048, 'd'), 'D');
    h.Home.WriteFile("DOOR/1TAGLIST.DAT", "DATA.BIN|C:\\TEMP\\1\\DATA.BIN|D:\\UTIL\\DATA.BIN\r\n");
    h.Home.WriteFile("DOOR/1EXTREQ.FLA", "kept\r\n");
    h.Drop.Set(e2e::ds::KDownloaded, "1000");
    h.WriteDrop();
    auto p = start(h, 10);
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN ANSI"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU ANSI"));
    const std::string rzdir = h.Home.Root() + "/rz";
    e2e::RzResult rz = e2e::ZMODEMFROMMENU(*p, rzdir);
    ASSERT_EQ(rz.ExitCode, 0) << rz.Log;
    ASSERT_EQ(fs::file_size(rzdir + "/DATA.BIN"), 2048u);
    ASSERT_TRUE(showStats(*p, true, false));
    EXPECT_TRUE(p->Caller().At(13, 64, "1002")) << p->Caller().Dump();
    EXPECT_TRUE(p->Caller().At(16, 57, "2 ")) << p->Caller().Dump();
    EXPECT_TRUE(p->Caller().At(15, 62, "998 ")) << p->Caller().Dump();
}

// The wait polls for a key alone: no idle limit (the five-minute warning of a 20-minute
// session comes 14.5 minutes into it, long after an idle limit counted from Y would have
// ended it), while the carrier is still watched.
TEST(UserStat, TheWaitHasNoIdleLimitButWatchesTheCarrier)
{
    DoorHome h(true);
    h.Drop.Set(e2e::ds::MinutesLeft, "20");
    h.WriteDrop();
    auto p = start(h, 100);  // 870 s of the session clock are 8.7 s
    ASSERT_TRUE(showStats(*p, true));
    const size_t from = p->CallerBytes().size();
    ASSERT_TRUE(p->WaitCallerBytes("You Have Less Than 5 Minutes Left!", from, Ms(30000)));
    EXPECT_EQ(p->CallerBytes().find("No Response", from), std::string::npos);
    ASSERT_TRUE(p->Running());
    p->DropLine();
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
    EXPECT_TRUE(p->Console().Contains("Lost Carrier!")) << p->Console().Dump();
}

TEST(UserStat, HangUpAtTheScreenEndsTheSessionWithinASecond)
{
    DoorHome h(true);
    auto p = start(h);
    ASSERT_TRUE(showStats(*p, true));
    auto dropped = std::chrono::steady_clock::now();
    p->DropLine();
    Ms limit = Ms(1000) * e2e::DEFAULTTIMEOUT().count() / 15000;
    ASSERT_TRUE(p->WaitExit(limit + Ms(3000)));
    auto took = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - dropped);
    EXPECT_LE(took.count(), limit.count()) << "ended " << took.count() << " ms after the hang-up";
    EXPECT_EQ(p->ExitCode(), 0);
    EXPECT_TRUE(p->Console().Contains("Lost Carrier!")) << p->Console().Dump();
}

// Y after the clocks went back an hour (New York's rule, 1 November 2026 02:00 EDT becoming
// 01:00 EST, ten seconds into the visit): the screen stays until a key, the caller with it
// (on the stepped clock the screen's first poll would find an hour without a key).
TEST(UserStat, AfterTheClocksGoBackTheScreenStays)
{
    DoorHome h(true);
    e2e::Options o;
    o.Path = e2e::BIN("tarn2dor");
    o.Args = {h.Cfg};
    o.ClockScale = 20;
    o.ClockStart = 1793512800 - 10;
    o.Env = {{"TZ", "EST5EDT,M3.2.0,M11.1.0"}};
    e2e::Program p(h.Home, o);
    ASSERT_TRUE(p.WaitCaller("OPENING SCREEN ANSI"));
    ASSERT_TRUE(p.WaitConsoleAt(24, 75, "01:59"));
    // The status bar's clock, refreshed a minute later, has gone back.
    ASSERT_TRUE(p.WaitConsoleAt(24, 75, "01:00", Ms(30000))) << p.Console().Dump();
    p.CallerType("\r");
    const size_t from = p.CallerBytes().size();
    ASSERT_TRUE(showStats(p, true, false));
    const size_t shown = p.CallerBytes().size();
    p.CallerType("x");
    ASSERT_TRUE(p.WaitCallerBytes("MAIN MENU ANSI", shown));
    EXPECT_EQ(p.CallerBytes().find("No Response", from), std::string::npos);
    p.CallerType("Q\r");
    ASSERT_TRUE(p.WaitExit());
}

// The minutes left as the screen shows them.
int minutesLeft(e2e::Program& p) { return std::stoi(p.Caller().Text(14, 61, 5)); }

// The visit's time counts across the chains to the side doors and back: neither the time
// used before the chain nor the sysop's adjustment comes back with the door's new start.
struct SideTrip {
    const char* Key;
    const char* Shown;  // what the side door shows before it waits for a key; nullptr: none
};
void PrintTo(const SideTrip& t, std::ostream* os) { *os << t.Key; }
class VisitTime : public ::testing::TestWithParam<SideTrip> {};

TEST_P(VisitTime, ASideDoorGivesNoTimeBack)
{
    DoorHome h(true);  // no download log, no help screen, no freqsub.cnf: each goes back soon
    auto p = start(h, 10);
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN ANSI"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU ANSI"));
    p->SysopKey(e2e::Key::Down);
    p->SysopKey(e2e::Key::Down);  // 60 - 10 minutes
    // Until the time used shows too.
    int before = 0;
    ASSERT_TRUE(p->WaitUntil(
        [&] {
            if (!showStats(*p, true, false)) return false;
            before = minutesLeft(*p);
            p->CallerType("x");
            return before <= 49;
        },
        "the minutes left at 49 or fewer", Ms(60000)));
    ASSERT_TRUE(p->WaitCaller("MAIN MENU ANSI"));
    p->CallerType(std::string(GetParam().Key) + "\r");
    if (GetParam().Shown) {
        ASSERT_TRUE(p->WaitCaller(GetParam().Shown));
        ASSERT_TRUE(p->WaitCaller("Press [Any Key]"));
        p->CallerType(" ");
    }
    ASSERT_TRUE(showStats(*p, true));
    const int after = minutesLeft(*p);
    EXPECT_LE(after, before);
    EXPECT_GT(after, 0);
}

INSTANTIATE_TEST_SUITE_P(Doors, VisitTime,
                         ::testing::Values(SideTrip{"E", nullptr}, SideTrip{"H", nullptr},
                                           SideTrip{"R", "Requested files are not allowed"}),
                         [](const ::testing::TestParamInfo<SideTrip>& i) {
                             return std::string(i.param.Key);
                         });

TEST(UserStat, MissingScreenGoesToTheErrorExit)
{
    DoorHome h(true);
    h.Home.Remove("DOOR/bbsstat.ans");
    auto p = start(h);
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN ANSI"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU ANSI"));
    p->CallerType("Y\r");
    ASSERT_TRUE(p->WaitCaller("Returning to Harness Test BBS."));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
    EXPECT_TRUE(h.Home.Exists("DOOR/ERR.LOG"));
}

}  // namespace
