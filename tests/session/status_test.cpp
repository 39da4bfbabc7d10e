// The sysop's status bar and the fixed pause.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <regex>
#include <string>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/session.h"
#include "tests/session/fixture.h"

using sessiontest::FRESHHOME;
using sessiontest::ROWTEXT;

namespace {

// Fills the record with values that each show up somewhere on the bar. It must run after
// FRESHHOME, which resets the record, and before a case's Setup, which changes single fields.
// LocalMode 0 makes the user page show the speed instead of "Local".
void caller()
{
    Session.NodeNumber = 3;
    Session.ConnectBaud = 2400;
    Session.LocalMode = 0;
    Session.UserName = "JOHN SMITH";
    Session.LastCallDate = "12-01-26";
    Session.TimesOn = 42;
    Session.SecurityLevel = 100;
    Session.Uploads = 5;
    Session.Downloads = 9;
    Session.City = "Springfield";
    Session.HomePhone = "555-1111";
    Session.DataPhone = "555-2222";
    Session.Password = "SECRET";
    Session.ExpireDate = "12-31-27";
    Session.PageLength = 24;
    LoginTime = "10:05";
}

// resize cuts as well as fills, so an expected text longer than 80 characters would be shortened
// silently.
std::string pad(std::string s)
{
    s.resize(80, ' ');
    return s;
}
std::string pad67(std::string s)
{
    s.resize(67, ' ');
    return s;
}
std::string blanks(size_t n) { return std::string(n, ' '); }

// One page of the bar and what it must show. An empty Setup leaves the record as caller() filled
// it.
struct BarCase {
    const char* Name;
    std::function<void()> Setup;
    int Page;
    // For pages 0 and 1 this must be exactly 67 characters, since it is compared with a substring
    // of that length; for the other pages it is padded to the full row by the test.
    std::string Row24;  // the row's first 67 characters (the times follow at 68 and 75)
    std::string Row25;  // the whole row, blanks after it to column 80
};

class StatusBarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(StatusBarTest, DrawsThePage)
{
    const BarCase& c = GetParam();
    FRESHHOME();
    caller();
    if (c.Setup) c.Setup();
    // An arbitrary zero-based position away from the bar, checked again at the end: STATUSBAR has
    // to put the cursor back where it found it.
    bios::SETCURSORPOS(7, 9);
    STATUSBAR(c.Page);
    std::string r24 = ROWTEXT(24), r25 = ROWTEXT(25);
    if (c.Page <= 1) {
        EXPECT_EQ(r24.substr(0, 67), c.Row24);
        EXPECT_EQ(r24.substr(67, 7), "10:05  ");
        // The current time cannot be known beforehand, so only its form is matched; the login time
        // before it is fixed by caller().
        EXPECT_TRUE(std::regex_match(r24.substr(74, 5), std::regex("[0-9][0-9]:[0-9][0-9]")))
            << r24;
        EXPECT_EQ(r24[79], ' ');
    } else {
        EXPECT_EQ(r24, pad(c.Row24));
    }
    EXPECT_EQ(r25, pad(c.Row25));
    // Blank cells count too, so the whole of both rows must be black on light grey, not just the
    // cells with text.
    for (int row = 23; row < 25; ++row)
        for (int col = 0; col < 80; ++col)
            ASSERT_EQ(bios::READCELL(row, col).Attr, 0x70) << row << "," << col;
    int r = 0, col = 0;
    bios::GETCURSORPOS(r, col);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(col, 9);
    // Only the pages that show the times, 0 and 1, mark the clock as shown.
    EXPECT_EQ(ClockShown, c.Page <= 1 ? 1 : 0);
}

// Must stay above BarCases: both are set up at run time in the order they are defined, and the
// table copies this string.
const std::string UserLine25 =
    " 12-01-26  TO = 42    Level = 100    U = 5    D = 9      [End]=Keys";

// The expected rows pin down the field widths. A number keeps a place for its sign, so 42 shows as
// "= 42" and -1 as "=-1". Numbers too wide for their field are not cut but push the rest right:
// the name starts in column 12 after " 3 ( 2400) " and in column 14 after "123 (115200) ". Names,
// cities and whole rows are cut: 35 letters of a name become 30.
const BarCase BarCases[] = {
    {"UserPage", nullptr, 0, pad67(" 3 ( 2400) JOHN SMITH"), UserLine25},
    {"Local", [] { Session.LocalMode = 1; }, 0, pad67(" 3 (Local) JOHN SMITH"), UserLine25},
    {"Fast115200", [] { Session.ConnectBaud = 115200; }, 0, pad67(" 3 (115200) JOHN SMITH"),
     UserLine25},
    {"WideNodeAndSpeed",
     [] {
         Session.ConnectBaud = 115200;
         Session.NodeNumber = 123;
     },
     1, pad67("123 (115200) JOHN SMITH"), UserLine25},
    {"LongNameCut", [] { Session.UserName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789"; }, 0,
     pad67(" 3 ( 2400) ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"), UserLine25},
    {"NegativeNumbers",
     [] {
         Session.TimesOn = -1;
         Session.SecurityLevel = -20;
     },
     0, pad67(" 3 ( 2400) JOHN SMITH"),
     " 12-01-26  TO =-1    Level =-20    U = 5    D = 9      [End]=Keys"},
    {"KeysPage", nullptr, 2,
     "            [F5] = Dos Shell        [F8] = Twit            [F10] = Chat",
     "          [Home] = User Info      [CF10] = Answer Page      [\x18\x19] = Time"},
    {"DetailsPage", nullptr, 4, " Springfield" + blanks(18) + "   Home : 555-1111   Bus : 555-2222",
     " Pwrd : ******" + blanks(6) + "     Subscription : 12-31-27       Page : 24"},
    {"DetailsLongPasswordAndCity",
     [] {
         // 15 characters show as 12 asterisks, the width of the field; the six of SECRET are
         // followed by six blanks so that the next field stays in its column. The city is cut to
         // 29 characters.
         Session.Password = "ABCDEFGHIJKLMNO";
         Session.City = "Llanfairpwllgwyngyllgogerychwyrndrobwll";
     },
     4, " Llanfairpwllgwyngyllgogerychw   Home : 555-1111   Bus : 555-2222",
     " Pwrd : ************"
     "     Subscription : 12-31-27       Page : 24"},
    {"LongLinesCutAtColumn80", [] { Session.LastCallDate = std::string(100, 'x'); }, 0,
     pad67(" 3 ( 2400) JOHN SMITH"), " " + std::string(79, 'x')},
};

// The names become part of the test names, so each must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Pages, StatusBarTest, ::testing::ValuesIn(BarCases),
                         [](const auto& p) { return std::string(p.param.Name); });

// The two arrow codes in the second line count as one character each.
TEST(StatusBar, KeysLinesAre71Characters)
{
    std::string a, b;
    STATUSLINES(2, a, b);
    EXPECT_EQ(a.size(), 71u);
    EXPECT_EQ(b.size(), 71u);
}

TEST(StatusBar, PasswordNeverShown)
{
    FRESHHOME();
    caller();
    Session.Password = "HUNTER2";
    STATUSBAR(4);
    std::string bar = ROWTEXT(24) + ROWTEXT(25);
    EXPECT_EQ(bar.find("HUNTER2"), std::string::npos);
    // Seven asterisks for seven letters: the length of the password does show, its text does not.
    EXPECT_NE(bar.find(" Pwrd : *******     "), std::string::npos);
}

TEST(StatusBar, PageOneRedrawsWithoutClearingOnlyOverTheUserPage)
{
    FRESHHOME();
    caller();
    STATUSBAR(0);
    // Row 25, column 80 lies past the end of the user line, so the mark survives a redraw that
    // only overwrites the text and goes when the rows are cleared first. Coming from page 0 it
    // must stay, coming from page 2 it must go.
    bios::SETCURSORPOS(24, 79);
    bios::WRITECHAR('#', 1);  // a mark where the user page writes nothing
    STATUSBAR(1);
    EXPECT_EQ(ROWTEXT(25)[79], '#');
    STATUSBAR(2);
    STATUSBAR(1);
    EXPECT_EQ(ROWTEXT(25)[79], ' ');
    EXPECT_EQ(ROWTEXT(25), pad(UserLine25));
}

TEST(StatusBar, OtherPagesChangeNothing)
{
    FRESHHOME();
    caller();
    STATUSBAR(2);
    std::string before = ROWTEXT(24) + ROWTEXT(25);
    bios::SETCURSORPOS(3, 4);
    STATUSBAR(3);
    // A negative page is ignored like page 3, although it is also less than 1; ClockShown stays 0
    // as page 2 left it.
    STATUSBAR(-1);
    EXPECT_EQ(ROWTEXT(24) + ROWTEXT(25), before);
    int r = 0, c = 0;
    bios::GETCURSORPOS(r, c);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(c, 4);
    EXPECT_EQ(ClockShown, 0);
}

// The bounds are in seconds of the session clock, so the five-second wait takes about a tenth of a
// real second.
TEST(Waits, WaitsWholeSecondsOfTheSessionClockAndSleeps)
{
    FRESHHOME();  // the clock runs 50 times faster in these tests
    for (int secs : {1, 2, 5}) {
        int64_t before = NOWSECONDS64();
        std::clock_t cpu0 = std::clock();
        auto wall0 = std::chrono::steady_clock::now();
        WAITSECS(secs);
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
        int64_t after = NOWSECONDS64();
        EXPECT_GE(after - before, secs);
        // The clock is read in whole seconds, so a wait begun just before a tick may count one
        // more than asked for.
        EXPECT_LE(after - before, secs + 1);
        // Processor time is set against real time: a sleeping wait uses next to none, a polling
        // loop about as much as passes. The 0.05 allows for overhead in the very short waits.
        EXPECT_LT(cpu, 0.5 * wall + 0.05) << "the wait must sleep, not spin";
    }
}

TEST(Waits, ZeroOrLessReturnsAtOnce)
{
    FRESHHOME();
    int64_t before = NOWSECONDS64();
    WAITSECS(0);
    WAITSECS(-3);
    // Even with no wait, a tick may fall between the two readings.
    EXPECT_LE(NOWSECONDS64() - before, 1);
}

}  // namespace
