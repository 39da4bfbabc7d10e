// The side doors end to end with a caller on a pty: the recent downloads table from logs of
// every size that matters, the help menu and its topics, the way back to the door (same
// tail and directory), the idle limit at the help prompt and none at the wait after a topic,
// and a door that cannot be found.
#include <gtest/gtest.h>

#include <termios.h>

#include <cstdio>
#include <filesystem>

#include "tests/e2e/door/doorhome.h"
#include "tests/e2e/harness/files.h"

namespace fs = std::filesystem;

namespace {

using doortest::DoorHome;

// The door's download log line for the n-th download of the fixture log.
std::string logLine(int n, const std::string& user = "JOHN SMITH")
{
    char time[16], date[16];
    std::snprintf(time, sizeof time, "10:%02d:%02d", n / 60 % 60, n % 60);
    std::snprintf(date, sizeof date, "12-%02d-2026", 1 + n % 28);
    return user + " " + time + " " + date + " E:\\UTIL\\F" + std::to_string(n) + ".ZIP Z OK";
}

std::string downloadLog(int lines, bool lastEnd = true)
{
    std::string text;
    for (int i = 1; i <= lines; ++i) text += logLine(i) + (i < lines || lastEnd ? "\r\n" : "");
    return text;
}

// A home whose C:\DOOR holds the side door stand-in as "tarn2dor", so the way back from a
// side door reports its tail and directory.
struct SideHome : DoorHome {
    explicit SideHome(bool ansi = true) : DoorHome(true)
    {
        if (!ansi) {
            Drop.Set(e2e::ds::Graphics, "NG");
            WriteDrop();
        }
    }
    void StubDoor() { InstallSideStub("tarn2dor"); }
    std::unique_ptr<e2e::Program> Side(const char* prog, int clockScale = 0)
    {
        return Start(e2e::BIN(prog), clockScale);
    }
    // The stand-in door ran with the side door's tail in the home directory.
    ::testing::AssertionResult BackInTheDoor(e2e::Program& p)
    {
        if (auto r = p.WaitExit(); !r) return r;
        auto rep = SideReport();
        if (rep.size() < 3 || rep[0] != "tarn2dor" || rep[1] != "C:\\BBS\\NODE1.CFG" ||
            rep[2] != "C:\\DOOR")
            return ::testing::AssertionFailure() << "the door was not started back: " << p.Log();
        return ::testing::AssertionSuccess();
    }
};

const char* const Apology =
    "  Ooops....  either an error or less than 16 files dl'ed so far!  Bye!";

TEST(RecentDownloads, ShowsTheLast16OldestFirstInTheirColumns)
{
    for (bool ansi : {true, false}) {
        for (int lines : {16, 17}) {
            SCOPED_TRACE(std::string(ansi ? "ANSI " : "plain ") + std::to_string(lines));
            SideHome h(ansi);
            h.StubDoor();
            h.Home.WriteFile("DOOR/DL.LOG", downloadLog(lines));
            auto p = h.Side("tarn2fdl");
            ASSERT_TRUE(p->WaitCaller("Press [Any Key] To Continue"));
            e2e::Screen& s = p->Caller();
            EXPECT_TRUE(s.At(1, 34, "LAST 16 FILES"));
            EXPECT_TRUE(s.At(3, 4, "FILENAME"));
            EXPECT_TRUE(s.At(3, 32, "LAST DOWNLOADER"));
            EXPECT_TRUE(s.At(3, 56, "LAST TIME"));
            EXPECT_TRUE(s.At(3, 68, "LAST DATE"));
            EXPECT_FALSE(s.Contains("Please wait while I get your list"));
            const int first = lines - 15;
            for (int row = 5; row <= 20; ++row) {
                const int n = first + row - 5;
                SCOPED_TRACE(row);
                EXPECT_TRUE(s.At(row, 4, "F" + std::to_string(n) + ".ZIP"));
                EXPECT_TRUE(s.At(row, 32, "JOHN SMITH"));
                EXPECT_TRUE(s.At(row, 56, logLine(n).substr(11, 8)));
                EXPECT_TRUE(s.At(row, 68, logLine(n).substr(20, 10)));
            }
            // A plain caller gets no colours (cursor moves are the session layer's own).
            EXPECT_EQ(p->CallerBytes().find("\x1b[0;") == std::string::npos, !ansi);
            p->CallerType("x");
            EXPECT_TRUE(h.BackInTheDoor(*p));
        }
    }
}

TEST(RecentDownloads, NamesOfAnyShapeKeepTheirColumnsAndBadLinesAreLeftOut)
{
    SideHome h;
    h.StubDoor();
    std::string log = downloadLog(12);
    log += logLine(13, "CHER") + "\r\n";
    log += logLine(14, "MARY ANN JONES") + "\r\n";
    log += logLine(15, "A NAME MUCH LONGER THAN ITS COLUMN") + "\r\n";
    log += "this line has no form\r\n";
    log += logLine(16);  // the last line without its line end
    h.Home.WriteFile("DOOR/DL.LOG", log);
    auto p = h.Side("tarn2fdl");
    ASSERT_TRUE(p->WaitCaller("Press [Any Key] To Continue"));
    e2e::Screen& s = p->Caller();
    // Lines 2 to 16 of the log's last 16 (line 1 of them, F1, fell off the top).
    EXPECT_TRUE(s.At(5, 4, "F2.ZIP"));
    EXPECT_TRUE(s.At(16, 4, "F13.ZIP"));
    EXPECT_TRUE(s.At(16, 32, "CHER "));
    EXPECT_TRUE(s.At(16, 56, logLine(13).substr(11, 8)));
    EXPECT_TRUE(s.At(17, 32, "MARY ANN JONES"));
    EXPECT_TRUE(s.At(17, 56, logLine(14).substr(11, 8)));
    EXPECT_TRUE(s.At(18, 32, "A NAME MUCH LONGER THAN "));
    EXPECT_TRUE(s.At(18, 56, logLine(15).substr(11, 8)));
    EXPECT_TRUE(s.At(19, 4, "F16.ZIP"));  // the bad line shows no row
    EXPECT_FALSE(s.Contains("no form"));
    EXPECT_FALSE(s.Contains("Ooops"));
    p->CallerType("\r");
    EXPECT_TRUE(h.BackInTheDoor(*p));
}

TEST(RecentDownloads, TooShortMissingOrUnconfiguredLogApologises)
{
    struct Case {
        const char* what;
        int lines;    // -1: no log file
        bool noSlot;  // slot 14 empty
    };
    for (const Case& c : {Case{"empty", 0, false}, Case{"15 lines", 15, false},
                          Case{"missing", -1, false}, Case{"no slot 14", 16, true}}) {
        SCOPED_TRACE(c.what);
        SideHome h;
        h.StubDoor();
        if (c.lines >= 0) h.Home.WriteFile("DOOR/DL.LOG", downloadLog(c.lines));
        if (c.noSlot) {
            auto cfg = h.Home.ReadFile("DOOR/tarn2dor.cfg");
            ASSERT_TRUE(cfg.has_value());
            const size_t at = cfg->find("C:\\DOOR\\DL.LOG");
            ASSERT_NE(at, std::string::npos);
            cfg->erase(at, std::string("C:\\DOOR\\DL.LOG").size());
            h.Home.WriteFile("DOOR/tarn2dor.cfg", *cfg);
        }
        auto p = h.Side("tarn2fdl");
        ASSERT_TRUE(p->WaitCaller(Apology));
        EXPECT_FALSE(p->Caller().Contains("LAST 16 FILES"));
        EXPECT_TRUE(h.BackInTheDoor(*p));
    }
}

TEST(RecentDownloads, FromTheDoorsMenuAndBackToItWithAnEmptyTagList)
{
    DoorHome h(true);
    h.Home.WriteFile("DOOR/DL.LOG", downloadLog(20));
    auto p = h.Start();
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN ANSI"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU ANSI"));
    // A tag made during the visit.
    h.Home.WriteFile("DOOR/1TAGLIST.DAT", "F1.ZIP|C:\\TEMP\\1\\F1.ZIP|E:\\F1.ZIP\r\n");
    p->CallerType("E\r");
    ASSERT_TRUE(p->WaitCaller("F20.ZIP"));
    p->CallerType(" ");
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN ANSI"));
    EXPECT_FALSE(h.Home.Exists("DOOR/1TAGLIST.DAT"));
    p->CallerType("q\r");
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
    EXPECT_FALSE(h.Home.Exists("DOOR/ERR.LOG"));
}

// A terminal's modes as the flags that matter to the sysop (echo, canonical input, output
// line ends, ...), for comparing and for a readable failure.
std::string modes(const termios& t)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "iflag %x oflag %x cflag %x lflag %x", unsigned(t.c_iflag),
                  unsigned(t.c_oflag), unsigned(t.c_cflag), unsigned(t.c_lflag));
    return buf;
}

// The same from stty -g's saved form ("iflag:oflag:cflag:lflag:cc...", hexadecimal).
std::string modes(const std::string& saved)
{
    unsigned i = 0, o = 0, c = 0, l = 0;
    if (std::sscanf(saved.c_str(), "%x:%x:%x:%x", &i, &o, &c, &l) != 4)
        return "unreadable " + saved;
    termios t{};
    t.c_iflag = i, t.c_oflag = o, t.c_cflag = c, t.c_lflag = l;
    return modes(t);
}

// The door hands the session to a side door and back (two programs in its place on the
// sysop's terminal): the F5 shell starts in the terminal's own modes, and after Q the
// terminal has them back, as before the first program started.
TEST(RecentDownloads, TheSysopsTerminalKeepsItsModesAcrossTheChainAndInTheShell)
{
    DoorHome h(true);
    h.Home.WriteFile("DOOR/DL.LOG", downloadLog(20));
    const std::string seen = h.Home.Root() + "/shell-modes";
    const std::string shell = h.Home.Root() + "/shell";
    e2e::SPIT(shell,
              "#!/bin/sh\nstty -g > '" + seen + ".tmp' && mv '" + seen + ".tmp' '" + seen + "'\n");
    fs::permissions(shell, fs::perms::owner_all);
    e2e::Options o;
    o.Path = e2e::BIN("tarn2dor");
    o.Args = {h.Cfg};
    o.Env = {{"SHELL", shell}};
    e2e::Program p(h.Home, o);
    const std::string before = modes(p.ConsoleModesAtStart());
    ASSERT_TRUE(p.WaitCaller("OPENING SCREEN ANSI"));
    p.CallerType("\r");
    ASSERT_TRUE(p.WaitCaller("MAIN MENU ANSI"));
    p.CallerType("E\r");
    ASSERT_TRUE(p.WaitCaller("F20.ZIP"));
    p.CallerType(" ");
    ASSERT_TRUE(p.WaitCaller("OPENING SCREEN ANSI"));
    p.CallerType("\r");
    ASSERT_TRUE(p.WaitCaller("MAIN MENU ANSI"));
    p.SysopKey(e2e::Key::F5);
    ASSERT_TRUE(p.WaitUntil([&] { return fs::exists(seen); }, "the shell's stty -g"));
    EXPECT_EQ(modes(e2e::SLURP(seen)), before);
    p.CallerType("Q\r");
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
    auto after = p.ConsoleModes();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(modes(*after), before);
}

TEST(RecentDownloads, AMissingDoorEndsTheSessionCleanly)
{
    // The side door alone in a directory: no tarn2dor beside it nor in the home.
    SideHome h;
    h.Home.WriteFile("DOOR/DL.LOG", downloadLog(3));
    const std::string bin = h.Home.Root() + "/alone";
    fs::create_directories(bin);
    fs::copy_file(e2e::BIN("tarn2fdl"), bin + "/tarn2fdl");
    auto p = h.Start(bin + "/tarn2fdl");
    ASSERT_TRUE(p->WaitCaller(Apology));
    ASSERT_TRUE(p->WaitConsole("Could Not Start tarn2dor"));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

// The help door's screen and topics in the fixture home.
struct HelpHome : SideHome {
    explicit HelpHome(bool ansi = true) : SideHome(ansi)
    {
        Home.WriteFile("DOOR/helpscr.ans", "\x1b[0;1;37mHELP MENU ANSI\r\n");
        Home.WriteFile("DOOR/helpscr.asc", "HELP MENU PLAIN\r\n");
        for (char k : std::string("ACSYDHTPER"))  // V has no topic file
            Home.WriteFile("DOOR/" + std::string(1, static_cast<char>(k + 32)) + "help.txt",
                           std::string("TOPIC ") + k + " LINE 1\r\nTOPIC " + k + " LINE 2\r\n");
        std::string seven;
        for (int i = 1; i <= 7; ++i) seven += "SEARCH LINE " + std::to_string(i) + "\r\n";
        Home.WriteFile("DOOR/shelp.txt", seven);
    }
};

TEST(HelpDoor, MenuTopicsInEitherCaseRedrawAndQBack)
{
    for (bool ansi : {true, false}) {
        SCOPED_TRACE(ansi ? "ANSI" : "plain");
        HelpHome h(ansi);
        h.StubDoor();
        auto p = h.Side("tarn2olh");
        ASSERT_TRUE(p->WaitCaller(ansi ? "HELP MENU ANSI" : "HELP MENU PLAIN"));
        ASSERT_TRUE(p->WaitUntil([&] { return p->Caller().At(2, 39, "Harness Test BBS"); },
                                 "the BBS name at row 2, column 39"));
        p->CallerType("a\r");
        ASSERT_TRUE(p->WaitUntil([&] { return p->Caller().At(16, 5, "TOPIC A LINE 2"); },
                                 "topic A at rows 15-16"));
        EXPECT_TRUE(p->Caller().At(15, 5, "TOPIC A LINE 1"));
        EXPECT_TRUE(p->Caller().At(20, 5, "Press ANY KEY to continue"));
        p->CallerType("z");
        // The rows are cleared for the prompt, then C (upper case) shows its topic.
        ASSERT_TRUE(
            p->WaitUntil([&] { return !p->Caller().Contains("TOPIC A"); }, "topic rows cleared"));
        p->CallerType("C\r");
        ASSERT_TRUE(
            p->WaitUntil([&] { return p->Caller().At(15, 5, "TOPIC C LINE 1"); }, "topic C"));
        p->CallerType(" ");
        ASSERT_TRUE(
            p->WaitUntil([&] { return !p->Caller().Contains("TOPIC C"); }, "topic rows cleared"));
        // Enter alone and a key without a topic ask again.
        p->CallerType("\r");
        p->CallerType("X\r");
        p->CallerType("S\r");
        // A topic longer than the room shows only the lines above the prompt text.
        ASSERT_TRUE(p->WaitUntil([&] { return p->Caller().At(19, 5, "SEARCH LINE 5"); },
                                 "five lines of the long topic"));
        EXPECT_TRUE(p->Caller().At(20, 5, "Press ANY KEY to continue"));
        EXPECT_EQ(p->CallerBytes().find("SEARCH LINE 6"), std::string::npos);
        EXPECT_EQ(p->CallerBytes().find("\x1b[0;1;36m") == std::string::npos, !ansi);
        p->CallerType(" ");
        ASSERT_TRUE(p->WaitUntil([&] { return !p->Caller().Contains("SEARCH LINE"); },
                                 "topic rows cleared"));
        p->CallerType("q\r");
        EXPECT_TRUE(h.BackInTheDoor(*p));
    }
}

TEST(HelpDoor, AMissingTopicGoesBackToTheDoor)
{
    HelpHome h;
    h.StubDoor();
    auto p = h.Side("tarn2olh");
    ASSERT_TRUE(p->WaitCaller("HELP MENU ANSI"));
    p->CallerType("V\r");
    EXPECT_TRUE(h.BackInTheDoor(*p));
}

TEST(HelpDoor, FromTheDoorsMenuAndBack)
{
    HelpHome h;
    auto p = h.Start();
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN ANSI"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU ANSI"));
    p->CallerType("h\r");
    ASSERT_TRUE(p->WaitCaller("HELP MENU ANSI"));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN ANSI"));
    p->CallerType("q\r");
    ASSERT_TRUE(p->WaitExit());
    EXPECT_FALSE(h.Home.Exists("DOOR/ERR.LOG"));
}

TEST(HelpDoor, IdleLimitEndsAtTheBbsFromThePrompt)
{
    HelpHome h;
    h.StubDoor();
    auto p = h.Side("tarn2olh", 60);
    ASSERT_TRUE(p->WaitCaller("HELP MENU ANSI"));
    ASSERT_TRUE(p->WaitCaller("No Response In 4 Minutes!"));
    ASSERT_TRUE(p->WaitCaller("Returning to Harness Test BBS."));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
    EXPECT_TRUE(h.SideReport().empty());  // ended at the BBS, not back in the door
}

// The wait after a topic polls for a key alone: no idle limit (the five-minute warning of a
// 20-minute session comes 14.5 minutes into it, long after an idle limit counted from the
// topic key would have ended it), while the carrier is watched.
TEST(HelpDoor, TheTopicWaitHasNoIdleLimitButWatchesTheCarrier)
{
    HelpHome h;
    h.Drop.Set(e2e::ds::MinutesLeft, "20");
    h.WriteDrop();
    h.StubDoor();
    auto p = h.Side("tarn2olh", 100);
    ASSERT_TRUE(p->WaitCaller("HELP MENU ANSI"));
    p->CallerType("a\r");
    ASSERT_TRUE(p->WaitCaller("Press ANY KEY to continue"));
    const size_t from = p->CallerBytes().size();
    ASSERT_TRUE(p->WaitCallerBytes("You Have Less Than 5 Minutes Left!", from, e2e::Ms(30000)));
    EXPECT_EQ(p->CallerBytes().find("No Response", from), std::string::npos);
    ASSERT_TRUE(p->Running());
    p->DropLine();
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
    EXPECT_TRUE(h.SideReport().empty());  // ended at the BBS, not back in the door
}

}  // namespace
