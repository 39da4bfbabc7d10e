// The end-to-end harness itself: the caller's terminal habits, the BBS stand-in's files, and
// the harness driving a small probe program at both ends (line and sysop console).
#include "tests/e2e/harness/harness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>

namespace {

using e2e::Key;
using e2e::LineKind;
using e2e::Program;
using e2e::Screen;

// ---- the caller's terminal ----

struct TermCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // Split where a test wants a sequence broken between reads; the filter has to carry its state
    // from one Feed to the next.
    std::vector<std::string> chunks;  // fed one after the other
    int row, col;
    // Trailing spaces count: "Y    " also demands that the cells after the Y are blank, so old
    // text left there fails the case.
    const char* text;  // expected at row, col (UTF-8)
    e2e::Pos cursor;   // expected cursor afterwards
};

// One case is one test with its own Screen, so no cursor or filter state passes between cases.
class BbsTerminal : public ::testing::TestWithParam<TermCase> {};

TEST_P(BbsTerminal, ShowsWhatABbsTerminalShows)
{
    const TermCase& c = GetParam();
    Screen s(Screen::Kind::Bbs);
    for (const auto& ch : c.chunks) s.Feed(ch);
    EXPECT_TRUE(s.At(c.row, c.col, c.text)) << s.Dump();
    EXPECT_EQ(s.Cursor(), c.cursor) << s.Dump();
}

// Positions count from 1 on a screen of 25 rows and 80 columns. In CursorMoves, A lands at 5,10
// and leaves the cursor at column 11; two left gives 9, where B goes; one up gives 4,10 for C, and
// the cursor ends at 4,11. In WrapAtTheBottomScrolls, Z is written in row 25, but its wrap scrolls
// it up to row 24. The NUL case gives its length, since a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Habits, BbsTerminal,
    ::testing::Values(
        TermCase{"EraseHomes", {"ABC\x1b[5;5HX\x1b[2JY"}, 1, 1, "Y    ", {1, 2}},
        TermCase{"EraseSplitAcrossReads", {"ABC\x1b[5;5H\x1b", "[2", "JY"}, 1, 1, "Y", {1, 2}},
        TermCase{"EraseToEndDoesNotHome", {"ABC\x1b[1;2H\x1b[JY"}, 1, 1, "AY ", {1, 3}},
        TermCase{"FormFeedClears", {"ABC\r\nDEF\x0cZ"}, 1, 1, "Z  ", {1, 2}},
        TermCase{"NulShowsNothing", {std::string("A\0B", 3)}, 1, 1, "AB", {1, 3}},
        TermCase{"Cp437Box", {"\xC9\xCD\xBB\r\n\xC8\xCD\xBC"}, 2, 1, "╚═╝", {2, 4}},
        TermCase{"Cp437Blocks", {"\xDB\xDC\xDF\xB0\xE1\xF8"}, 1, 1, "█▄▀░ß°", {1, 7}},
        TermCase{"SaveRestore", {"\x1b[3;3H\x1b[s\x1b[10;10HX\x1b[uY"}, 3, 3, "Y", {3, 4}},
        TermCase{"CursorMoves", {"\x1b[5;10HA\x1b[2DB\x1b[AC"}, 4, 10, "C", {4, 11}},
        // A character in column 80 wraps at once: a full row and CR LF take two rows.
        TermCase{"Column80WrapsAtOnce", {std::string(80, '=') + "\r\nX"}, 3, 1, "X", {3, 2}},
        TermCase{"Column80GlyphWrapsAtOnce", {"\x1b[1;80H\xCD"}, 1, 80, "═", {2, 1}},
        TermCase{"Column79DoesNot", {std::string(79, '=') + "\r\nX"}, 2, 1, "X", {2, 2}},
        TermCase{"WrapAtTheBottomScrolls", {"\x1b[25;80HZ"}, 24, 80, "Z", {25, 1}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(BbsTerminalColours, SgrReadsAsAnsiColoursAndPcAttribute)
{
    Screen s(Screen::Kind::Bbs);
    // Each group starts from a reset, by its own 0 or the ESC [0m before the last one, so no
    // attribute leaks into the next letter. The letters stand in columns 1 to 5, in the order of
    // the table below.
    s.Feed("\x1b[0;1;33mY\x1b[0;1;31;44mR\x1b[0;32mg\x1b[0mn\x1b[5;37;41mb");
    struct {
        int col, fg, bg;
        bool bold, blink;
        // Colours above are in ANSI order, this byte in the PC's. Red background 1 becomes 4, so
        // the last row is 0x80 | 4 << 4 | 7 = 0xC7.
        uint8_t attr;
    } want[] = {
        {1, 3, 0, true, false, 0x0E},   // bright yellow on black
        {2, 1, 4, true, false, 0x1C},   // bright red on blue
        {3, 2, 0, false, false, 0x02},  // green
        {4, 7, 0, false, false, 0x07},  // default
        {5, 7, 1, false, true, 0xC7},   // blinking white on red
    };
    for (const auto& w : want) {
        e2e::CellInfo c = s.Cell(1, w.col);
        EXPECT_EQ(c.Fg, w.fg) << "col " << w.col;
        EXPECT_EQ(c.Bg, w.bg) << "col " << w.col;
        EXPECT_EQ(c.Bold, w.bold) << "col " << w.col;
        EXPECT_EQ(c.Blink, w.blink) << "col " << w.col;
        EXPECT_EQ(c.DosAttr(), w.attr) << "col " << w.col;
    }
}

// Covers all 256 bytes, not just the high ones. That no two share a code point is what makes the
// mapping reversible.
TEST(Cp437, EveryHighByteIsOneCharacterAndRoundTrips)
{
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        char32_t cp = e2e::CP437CHAR(static_cast<uint8_t>(b));
        EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " maps to a code point already used";
    }
    EXPECT_EQ(e2e::CP437TOUTF8("\xB3\xC4\xFE"), "│─■");
}

// ---- the BBS stand-in ----

TEST(BbsStandIn, DoorSysHasFiftyTwoLinesAndItsVariants)
{
    e2e::BbsHome home;
    struct {
        int lines;
        // A function rather than a ready record, so each case builds its own inside the loop.
        std::function<e2e::DoorSys()> make;
    } cases[] = {
        {52, [] { return e2e::DoorSys(); }},
        {31, [] { return e2e::DoorSys().Truncate(31); }},
        {35, [] { return e2e::DoorSys().Truncate(35); }},
        {60, [] { return e2e::DoorSys().Extend(60); }},
    };
    for (const auto& c : cases) {
        std::string host = home.WriteDoorSys(c.make());
        auto text = home.ReadFile("bbs/door.sys");  // found without regard to case
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(host, home.Host("BBS/DOOR.SYS"));
        size_t crlf = 0;
        // Steps over both bytes of each CR LF found. The count equals the number of lines only if
        // the last one is ended too, which is checked below.
        for (size_t at = 0; (at = text->find("\r\n", at)) != std::string::npos; at += 2) ++crlf;
        EXPECT_EQ(crlf, static_cast<size_t>(c.lines));
        // rfind from position 0 can match only at the start, so this is a test for the file's
        // first two lines.
        EXPECT_EQ(text->rfind("COM1:\r\n19200\r\n", 0), 0u);
        EXPECT_EQ(text->substr(text->size() - 2), "\r\n");
    }
    e2e::DoorSys d;
    d.Set(e2e::ds::UserName, "CHER").Set(e2e::ds::Graphics, "GR ");
    EXPECT_EQ(d.Get(10), "CHER");
    EXPECT_EQ(d.Get(20), "GR ");
    EXPECT_EQ(e2e::DoorSys::Local().Get(e2e::ds::ComPort), "COM0:");
}

// Checks the whole text at once, so the order of the lines, the untouched defaults and the leading
// space of " 3F8" are all part of the expectation.
TEST(BbsStandIn, SessionConfigurationHoldsElevenLines)
{
    e2e::BbsHome home;
    e2e::SessionCfg c;
    c.Set(e2e::sc::Interface, "DIGIBOARD");
    std::string dos = home.WriteSessionCfg(c);
    // The write returns the DOS path, in the form a program would be given, while ReadFile takes a
    // path relative to the drive.
    EXPECT_EQ(dos, "C:\\BBS\\NODE1.CFG");
    auto text = home.ReadFile("BBS/NODE1.CFG");
    ASSERT_TRUE(text);
    EXPECT_EQ(
        *text,
        "C:\\BBS\r\nHarness Test BBS\r\n0\r\n0\r\nDIGIBOARD\r\nD000\r\n324\r\n0\r\n 3F8\r\n4\r\n"
        "C:\\DOOR\\TARN2DOR.CFG\r\n");
    // A cut record and a path of its own: the first four lines remain, each still ended by CR LF.
    home.WriteSessionCfg(e2e::SessionCfg().Truncate(4), "C:\\BBS\\SHORT.CFG");
    EXPECT_EQ(*home.ReadFile("BBS/SHORT.CFG"), "C:\\BBS\r\nHarness Test BBS\r\n0\r\n0\r\n");
}

// ---- driving the probe at both ends ----

Program startProbe(e2e::BbsHome& home, LineKind line = LineKind::Pty,
                   e2e::ConsoleKind console = e2e::ConsoleKind::Pty,
                   std::vector<std::pair<std::string, std::string>> env = {})
{
    // Shared by the tests that vary only the line, the console or the environment. Tests needing
    // other options fill in their own.
    e2e::Options o;
    o.Path = e2e::TESTBIN("e2eprobe");
    o.Line = line;
    o.Console = console;
    o.Env = std::move(env);
    return Program(home, o);
}

// gtest makes a new object for each test, so each has its own home. As a member it is destroyed
// after the Program declared in the test's body.
class ProbeTest : public ::testing::Test {
protected:
    e2e::BbsHome home;
};

TEST_F(ProbeTest, BothEndsShowTheirScreens)
{
    e2e::Options o;
    o.Path = e2e::TESTBIN("e2eprobe");
    Program p(home, o);
    // Both ends are waited for before any cell is read: the two screens fill independently, and
    // reading early would see blanks.
    ASSERT_TRUE(p.WaitCallerAt(1, 1, "PROBE READY"));
    ASSERT_TRUE(p.WaitConsoleAt(3, 1, "LINE OPEN"));
    EXPECT_TRUE(p.Console().At(1, 1, "E2E PROBE ╔═╗")) << p.Console().Dump();
    EXPECT_EQ(p.Caller().Cell(1, 1).Fg, 2);
    EXPECT_TRUE(p.Caller().Cell(1, 1).Bold);
    EXPECT_EQ(p.Console().Cell(1, 1).DosAttr(), 0x0E) << p.Console().Dump();
    EXPECT_EQ(p.Console().Cell(3, 1).DosAttr(), 0x02);
    // The status row may come after the rows already seen, so its first cell is waited for before
    // its colour is checked. 0x1F is bright white on blue: 7 | 8 | 1 << 4.
    ASSERT_TRUE(p.WaitUntil([&] { return p.Console().Cell(25, 1).Ch == U'S'; }, "status cell"));
    EXPECT_EQ(p.Console().Cell(25, 1).DosAttr(), 0x1F);
}

TEST_F(ProbeTest, CallerKeysReachTheProgramAndItsScreensReachTheCaller)
{
    e2e::Options o;
    o.Path = e2e::TESTBIN("e2eprobe");
    Program p(home, o);
    ASSERT_TRUE(p.WaitCaller("PROBE READY"));
    p.CallerType("a");
    ASSERT_TRUE(p.WaitCaller("KEY a 61"));
    // The same key is checked at both ends, which shows that it went through the program and was
    // not merely echoed by the line.
    ASSERT_TRUE(p.WaitConsole("CALLER KEY: 61"));

    p.CallerType("p");
    ASSERT_TRUE(p.WaitCallerAt(10, 20, "POSITIONED"));
    ASSERT_TRUE(p.WaitCallerAt(10, 30, "RED ON BLUE"));
    e2e::CellInfo red = p.Caller().Cell(10, 30);
    EXPECT_EQ(red.Fg, 1);
    EXPECT_EQ(red.Bg, 4);
    EXPECT_TRUE(red.Bold);

    p.CallerType("c");
    ASSERT_TRUE(p.WaitCallerAt(1, 1, "AFTER CLEAR"));
    EXPECT_FALSE(p.Caller().Contains("POSITIONED"));
    // Draws the text again, since the clear has removed it. Without this the check after the form
    // feed would pass even if nothing was cleared.
    p.CallerType("p");
    ASSERT_TRUE(p.WaitCaller("POSITIONED"));
    p.CallerType("f");
    ASSERT_TRUE(p.WaitCallerAt(1, 1, "AFTER FF"));
    EXPECT_FALSE(p.Caller().Contains("POSITIONED"));

    // Taken before the key is sent, so the search below starts at new output and can't match
    // anything older.
    size_t mark = p.CallerBytes().size();
    p.CallerType("h");
    std::string high;
    for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
    // Compares the bytes as they came over the line, before the terminal translates them. The next
    // check looks at the translated screen, and only at the start of the run, because Contains
    // doesn't look across rows and the 134 characters don't fit in one.
    ASSERT_TRUE(p.WaitCallerBytes("CP437:" + high + "\r\n", mark));
    EXPECT_TRUE(p.Caller().Contains("CP437:ÇüéâäàåçêëèïîìÄÅ")) << p.Caller().Dump();

    p.CallerType("q");
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 7);
    // The caller's screen can still be read after the program has ended.
    EXPECT_TRUE(p.Caller().Contains("BYE"));
}

// A code is the scan code followed by the character, each as two hex digits. Function and cursor
// keys have no character, so F1 is 3B and 00.
TEST_F(ProbeTest, SysopKeysArriveAsBiosKeys)
{
    e2e::Options o;
    o.Path = e2e::TESTBIN("e2eprobe");
    Program p(home, o);
    ASSERT_TRUE(p.WaitConsole("LINE OPEN"));
    struct {
        Key key;
        const char* code;
    } keys[] = {
        {Key::F1, "3B00"},  {Key::F2, "3C00"},   {Key::F3, "3D00"},      {Key::F4, "3E00"},
        {Key::F5, "3F00"},  {Key::F6, "4000"},   {Key::F7, "4100"},      {Key::F8, "4200"},
        {Key::F9, "4300"},  {Key::F10, "4400"},  {Key::CtrlF10, "6700"}, {Key::Home, "4700"},
        {Key::End, "4F00"}, {Key::PgDn, "5100"}, {Key::Up, "4800"},      {Key::Down, "5000"},
    };
    for (const auto& k : keys) {
        // A mark for each key: without it, an answer already received could satisfy the wait for a
        // later one.
        size_t mark = p.CallerBytes().size();
        p.SysopKey(k.key);
        ASSERT_TRUE(p.WaitCallerBytes(std::string("SYSOP ") + k.code, mark)) << "key " << k.code;
        ASSERT_TRUE(p.WaitConsole(std::string("SYSOP KEY: ") + k.code));
    }
    p.SysopType("x");
    // A letter carries both halves: scan code 2D and character 78, the lower-case x.
    ASSERT_TRUE(p.WaitConsole("SYSOP KEY: 2D78"));
    p.SysopKey(Key::Esc);
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 5);
}

TEST_F(ProbeTest, TheLaunchCarriesTheDosViewAndTheClock)
{
    home.AddDrive('D');
    e2e::Options o;
    o.Path = e2e::TESTBIN("e2eprobe");
    // Values that can be recognised in the probe's listing, where they must turn up unchanged as
    // PC_CLOCK_SCALE and PC_CLOCK_START.
    o.ClockScale = 60;
    o.ClockStart = 1800000000;
    Program p(home, o);
    ASSERT_TRUE(p.WaitCaller("PROBE READY"));
    p.CallerType("e");
    // "CWD=" does not occur in "PC_CWD_C=", so this wait is met only by the line with the real
    // working directory.
    ASSERT_TRUE(p.WaitCaller("CWD="));
    const std::string& out = p.CallerBytes();
    EXPECT_NE(out.find("PC_DRIVE_C=" + home.DriveDir('C') + "\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PC_CURDRIVE=C\r\n"), std::string::npos);
    EXPECT_NE(out.find("PC_CWD_C=\\DOOR\r\n"), std::string::npos);
    EXPECT_NE(out.find("PC_CLOCK_SCALE=60\r\n"), std::string::npos);
    EXPECT_NE(out.find("PC_CLOCK_START=1800000000\r\n"), std::string::npos);
    EXPECT_NE(out.find("COMSPEC=" + e2e::BIN("command") + "\r\n"), std::string::npos);
    EXPECT_NE(out.find("TERM=xterm-256color\r\n"), std::string::npos);
    EXPECT_NE(out.find("LANG=C.UTF-8\r\n"), std::string::npos);
    // The host side of PC_CWD_C=\DOOR above: the process must really be started in the directory
    // its DOS view names.
    EXPECT_NE(out.find("CWD=" + home.Host("DOOR") + "\r\n"), std::string::npos);
}

// Every kind of line: the probe answers, and a dropped line ends it as the layer sees it.
class LineKinds : public ::testing::TestWithParam<LineKind> {};

TEST_P(LineKinds, EchoAndDrop)
{
    e2e::BbsHome home;
    // No console here, so what a dropped line does is judged by the exit code and a file, not by a
    // screen.
    Program p = startProbe(home, GetParam(), e2e::ConsoleKind::None);
    ASSERT_TRUE(p.WaitCaller("PROBE READY"));
    p.CallerType("z9", 20);
    // Waits for the second key. Its answer comes after that of the z, which can then be checked
    // without waiting.
    ASSERT_TRUE(p.WaitCaller("KEY 9 39"));
    EXPECT_TRUE(p.Caller().Contains("KEY z 7A"));
    p.DropLine();
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 3) << p.Log();
    // The probe had time to write a file after the drop: it ended by its own path and was not just
    // killed.
    EXPECT_TRUE(home.Exists("DOOR/DROPPED.TXT"));
}

INSTANTIATE_TEST_SUITE_P(All, LineKinds,
                         ::testing::Values(LineKind::Pty, LineKind::Socket, LineKind::Pipes),
                         [](const auto& tp) {
                             // Gives the tests readable names in place of index numbers. Pipes is
                             // the default branch, so a new kind of line needs its own case here
                             // to avoid a duplicate name.
                             switch (tp.param) {
                             case LineKind::Pty: return std::string("Pty");
                             case LineKind::Socket: return std::string("Socket");
                             default: return std::string("Pipes");
                             }
                         });

TEST_F(ProbeTest, DroppedLineWithConsoleShowsOnTheConsole)
{
    Program p = startProbe(home);
    ASSERT_TRUE(p.WaitCaller("PROBE READY"));
    p.DropLine();
    // The message has to be seen on the console before the exit is waited for; the exit code alone
    // wouldn't show that the sysop was told.
    ASSERT_TRUE(p.WaitConsole("LINE DROPPED"));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 3);
}

// ---- receiving files with rz through the relay ----

struct RzCase {
    const char* name;
    // Handed to the probe in PROBE_SZ. It must name the same protocol as rzArgs, or the two ends
    // won't understand each other.
    const char* szOption;
    // XMODEM carries no file name, so its case has to tell rz what to call the file.
    std::vector<std::string> rzArgs;
    bool padded;  // XMODEM pads the last block with ^Z
};

class RzRelay : public ::testing::TestWithParam<RzCase> {};

TEST_P(RzRelay, ReceivesTheFileTheProgramSends)
{
    const RzCase& c = GetParam();
    e2e::BbsHome home;
    // A fixed seed gives the same bytes in each run. Random data holds control characters too,
    // which the line and the relay must pass unchanged.
    std::mt19937 rng(42);
    std::string data;
    for (int i = 0; i < 20000; ++i) data += static_cast<char>(rng() & 0xFF);
    home.WriteFile("DOOR/SEND.TXT", data);
    Program p = startProbe(home, LineKind::Pty, e2e::ConsoleKind::Pty, {{"PROBE_SZ", c.szOption}});
    ASSERT_TRUE(p.WaitCaller("PROBE READY"));
    std::string dir = home.Root() + "/rx";
    // Needed before the call: rz changes to this directory as it starts, and exits with 126 if it
    // can't.
    std::filesystem::create_directories(dir);
    p.CallerType("s");
    // The relay takes over the line in the next call, so the probe's own text is waited for while
    // it still reaches the screen.
    ASSERT_TRUE(p.WaitCaller("SENDING"));
    e2e::RzResult r = e2e::RECEIVEWITHRZ(p, dir, c.rzArgs);
    EXPECT_EQ(r.ExitCode, 0) << r.Log;
    // This line follows the transfer. It shows up only if the relay gives the line back and passes
    // on the bytes that were not rz's.
    ASSERT_TRUE(p.WaitCaller("SENT 0"));
    std::ifstream f(dir + "/SEND.TXT", std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    std::string got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (c.padded) {
        // XMODEM sends whole blocks, and 20000 is not a multiple of 128: with blocks of that size,
        // 157 of them make 20096 bytes, 96 of them padding. The data must come first, with nothing
        // but ^Z after it.
        ASSERT_GE(got.size(), data.size());
        EXPECT_EQ(got.substr(0, data.size()), data);
        EXPECT_EQ(got.find_first_not_of('\x1a', data.size()), std::string::npos);
    } else {
        EXPECT_EQ(got, data);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, RzRelay,
    ::testing::Values(RzCase{"Zmodem", "", {}, false},
                      RzCase{"Ymodem", "--ymodem", {"--ymodem"}, false},
                      RzCase{"Xmodem", "--xmodem", {"--xmodem", "SEND.TXT"}, true}),
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace

namespace {

// The sender is killed once a quarter of the file reached the receiver, however fast the
// line is.
TEST(RzRelayFailure, ASenderThatDiesEndsTheReceiver)
{
    e2e::BbsHome home;
    // 4 MiB, so that the cut at a quarter, 1048576 bytes, falls well inside the transfer.
    std::string data(4 << 20, 'x');
    home.WriteFile("DOOR/SEND.TXT", data);
    Program p = startProbe(home, LineKind::Pty, e2e::ConsoleKind::Pty);
    ASSERT_TRUE(p.WaitCaller("PROBE READY"));
    std::string dir = home.Root() + "/rx";
    std::filesystem::create_directories(dir);
    p.CallerType("s");
    pid_t sz = -1;
    const e2e::RzCut killSz{data.size() / 4,
                            [&] {
                                // The relay calls this from inside its read of the line, once,
                                // when the count is reached. A missing file gives -1, and the test
                                // for sz > 0 matters: kill with -1 would signal every process it
                                // may.
                                sz = std::stoi(home.ReadFile("DOOR/SZ.PID").value_or("-1"));
                                if (sz > 0) kill(sz, SIGKILL);  // there before sz sends
                            },
                            false};
    // With the last member of killSz false, the relay goes on after the kill and has to notice the
    // silence itself. It does so after five seconds, which the 30 second limit leaves ample room
    // for.
    e2e::RzResult r = e2e::RECEIVEWITHRZ(p, dir, {}, e2e::Ms(30000), e2e::Ms(1000), {}, killSz);
    ASSERT_GT(sz, 0) << r.Log;
    // BytesIn counts everything that came over the line, protocol bytes included. Being below the
    // file's size, it proves that the transfer was cut short.
    EXPECT_LT(r.BytesIn, data.size()) << r.Log;
    EXPECT_GT(r.ExitCode, 0) << r.Log;  // ended by the relay, not by the timeout (-1)
    // Only the sender was killed. The probe must still take keys over the same line and end in its
    // usual way.
    p.CallerType("q");
    ASSERT_TRUE(p.WaitCaller("BYE"));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 7);
}

}  // namespace
