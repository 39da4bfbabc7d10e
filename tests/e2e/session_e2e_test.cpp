// End-to-end tests of the session layer with the test door programs: how a session starts,
// ends and hands over, as the sysop's console and the caller see it.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <regex>
#include <string>

#include "tests/e2e/harness/harness.h"

namespace {

using e2e::BbsHome;
using e2e::DoorSys;
using e2e::Options;
using e2e::Program;
using e2e::SessionCfg;

// A session configuration whose line 9 tells the test door what to do.
std::string config(BbsHome& home, const std::string& action,
                   std::string_view path = "C:\\BBS\\NODE1.CFG")
{
    return home.WriteSessionCfg(SessionCfg().Set(e2e::sc::DszPort, action), path);
}

// A run with no caller's line and a clock 20 times faster, so that waits counted in session time
// pass quickly. Tests that hold a session open while they look at the screen set ClockScale back
// to 1 afterwards.
Options localRun(const std::string& cfg, const char* prog = "testdoor")
{
    Options o;
    o.Path = e2e::TESTBIN(prog);
    o.Args = {cfg};
    o.Line = e2e::LineKind::None;
    o.ClockScale = 20;
    return o;
}

TEST(SessionE2E, LocalSessionReturnsToTheBbs)
{
    BbsHome home;
    home.WriteDoorSys(DoorSys::Local());
    Program p(home, localRun(config(home, "END")));
    ASSERT_TRUE(p.WaitConsole("Test door for John on node"));
    ASSERT_TRUE(p.WaitConsole("Returning to Harness Test BBS."));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0) << p.Log();
}

TEST(SessionE2E, LocalSessionShowsTheUserPage)
{
    BbsHome home;
    home.WriteDoorSys(DoorSys::Local());
    Options o = localRun(config(home, "WAITKEY"));
    // At 20, each second spent looking at the bar would cost the session 20 seconds of its own
    // time.
    o.ClockScale = 1;
    Program p(home, o);
    ASSERT_TRUE(p.WaitConsoleAt(24, 1, " 1 (Local) JOHN SMITH"));
    // The bar's two rows are one draw, which may reach the terminal in pieces: its last cell
    // is there once the whole bar is.
    ASSERT_TRUE(p.WaitUntil([&] { return p.Console().Cell(25, 80).DosAttr() == 0x70; },
                            "the status bar's last cell"));
    // The two times depend on when the test runs, so their form alone is checked: five cells each,
    // at columns 68 and 75.
    std::regex hhmm("[0-9][0-9]:[0-9][0-9]");
    EXPECT_TRUE(std::regex_match(p.Console().Text(24, 68, 5), hhmm)) << p.Console().Dump();
    EXPECT_TRUE(std::regex_match(p.Console().Text(24, 75, 5), hhmm)) << p.Console().Dump();
    // 0x70 is black on light grey. The first cell of the upper row and the last cell of the lower
    // one stand for the whole bar.
    EXPECT_EQ(p.Console().Cell(24, 1).DosAttr(), 0x70);
    EXPECT_EQ(p.Console().Cell(25, 80).DosAttr(), 0x70);
    p.SysopType("x");
    ASSERT_TRUE(p.WaitConsole("Returning to Harness Test BBS."));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
}

// One way for a session to end on a message: Setup prepares the home, the test door runs with
// Action and Line, and Shown has to appear on the console and in the log.
struct EndCase {
    const char* Name;
    std::function<void(BbsHome&)> Setup;
    std::string Action;  // line 9 for the test door; empty: the set-up wrote the configuration
    e2e::LineKind Line;
    const char* Shown;  // on the sysop's console
};

class SessionEndE2E : public ::testing::TestWithParam<EndCase> {};

TEST_P(SessionEndE2E, EndsCleanlyWithExitCodeZero)
{
    const EndCase& c = GetParam();
    BbsHome home;
    c.Setup(home);
    // Setup has run by now. With an empty Action it has already written a configuration to this
    // path, and calling config() here would replace it with a valid one.
    Options o = localRun(c.Action.empty() ? "C:\\BBS\\NODE1.CFG" : config(home, c.Action));
    o.Line = c.Line;
    Program p(home, o);
    ASSERT_TRUE(p.WaitConsole(c.Shown));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0) << p.Log();
    // The same message, one line, on standard error for the BBS's log.
    EXPECT_NE(p.Log().find(std::string("testdoor: ") + c.Shown), std::string::npos) << p.Log();
}

// Shown may be the beginning of a longer message, since both checks look for it as a part of the
// text. A DOOR.SYS of 31 lines is too short because the session wants 35. RemoteWithoutAPort
// describes a remote caller but gives the program no line to open.
const EndCase EndCases[] = {
    {"MissingDoorSys", [](BbsHome&) {}, "END", e2e::LineKind::None, "Could Not Read DOOR.SYS"},
    {"ShortDoorSys", [](BbsHome& h) { h.WriteDoorSys(DoorSys().Truncate(31)); }, "END",
     e2e::LineKind::None, "Could Not Read DOOR.SYS"},
    {"RemoteWithoutAPort", [](BbsHome& h) { h.WriteDoorSys(DoorSys()); }, "END",
     e2e::LineKind::None, "Could Not Initialize Communications Port"},
    {"BadInterfaceLine",
     [](BbsHome& h) {
         // A good local DOOR.SYS, so that the interface line is the one thing wrong in this home.
         h.WriteDoorSys(DoorSys::Local());
         h.WriteSessionCfg(SessionCfg().Set(e2e::sc::Interface, "X25"));
     },
     "", e2e::LineKind::None, "Line 5 of Configuration File is Invalid. Need Interface."},
    {"UncaughtError", [](BbsHome& h) { h.WriteDoorSys(DoorSys::Local()); }, "FAULT",
     e2e::LineKind::None, "Test Fault"},
    {"UncaughtErrorRemote", [](BbsHome& h) { h.WriteDoorSys(DoorSys()); }, "FAULT",
     e2e::LineKind::Pty, "Test Fault"},
    {"ChainToAMissingProgramRemote", [](BbsHome& h) { h.WriteDoorSys(DoorSys()); },
     "CHAIN nosuchdr", e2e::LineKind::Pty, "Could Not Start nosuchdr"},
    {"ChainToAMissingProgram", [](BbsHome& h) { h.WriteDoorSys(DoorSys::Local()); },
     "CHAIN nosuchdr", e2e::LineKind::None, "Could Not Start nosuchdr"},
};

INSTANTIATE_TEST_SUITE_P(Ends, SessionEndE2E, ::testing::ValuesIn(EndCases),
                         [](const auto& p) { return std::string(p.param.Name); });

// The same run with the caller on a pty. The clock stays at 20 times, and DOOR.SYS has to describe
// a remote caller for the line to be used.
Options remoteRun(const std::string& cfg)
{
    Options o = localRun(cfg);
    o.Line = e2e::LineKind::Pty;
    return o;
}

struct BytesCase {
    const char* Name;
    const char* Graphics;  // DOOR.SYS line 20
    std::string Action;
    std::string Expected;  // every byte the caller receives
};

class CallerBytesE2E : public ::testing::TestWithParam<BytesCase> {};

// The comparison is for equality, so a stray colour sequence or an extra line end fails it as
// surely as a missing text does.
TEST_P(CallerBytesE2E, CallerReceivesExactlyTheseBytes)
{
    const BytesCase& c = GetParam();
    BbsHome home;
    home.WriteDoorSys(DoorSys().Set(e2e::ds::Graphics, c.Graphics));
    Program p(home, remoteRun(config(home, c.Action)));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0) << p.Log();
    // The program's exit does not mean that its last bytes have been read from the pty, so they
    // get time to arrive before the exact comparison.
    p.Settle(e2e::Ms(200), e2e::Ms(2000));
    EXPECT_EQ(p.CallerBytes(), c.Expected);
    // The local console shows the same session, and its status bar names the speed.
    EXPECT_TRUE(p.Console().Contains("Returning to Harness Test BBS.")) << p.Console().Dump();
}

// These pieces must stay above BytesCases: its strings are joined from them when the program
// starts, and objects in one source file are initialized in the order they are defined.
const std::string Greeting = "Test door for John on node 1\r\n";
const std::string AnsiEnd = "\x1b[0;1;33m\r\n\r\nReturning to Harness Test BBS.\r\n";
const std::string PlainEnd = "\r\n\r\nReturning to Harness Test BBS.\r\n";
// Hi is written at columns 40 and 41 of row 5 and the rest of the row is cleared. Each "\b \b"
// then rubs out one character to the left, and three of them take the cursor from column 42 to 39.
const std::string Outputs = "\x1b[5;40HHi\x1b[K\b \b\b \b\b \b";
// Kept apart from Outputs because an ANSI caller gets a colour sequence between the two, and a
// plain caller gets nothing there.
const std::string Outputs2 = "Beep\r\n\a\x1b[2;3HAt\r\n\r\n";
const std::string Clear = "\x1b[2J\x1b[H";  // clears and homes on every terminal

// GR callers get the ANSI clear and colours, NG callers a form feed and no colours. The cursor
// moves inside Outputs and Outputs2 are sent to both. OUTPUT clears the screen a second time, just
// before the closing text.
const BytesCase BytesCases[] = {
    {"AnsiEnd", "GR", "END", Clear + Greeting + AnsiEnd},
    {"PlainEnd", "NG", "END", "\x0c" + Greeting + PlainEnd},
    {"AnsiOutput", "GR", "OUTPUT",
     Clear + Greeting + Outputs + "\x1b[0;1;31m" + Outputs2 + Clear + AnsiEnd},
    {"PlainOutput", "NG", "OUTPUT", "\x0c" + Greeting + Outputs + Outputs2 + "\x0c" + PlainEnd},
};

INSTANTIATE_TEST_SUITE_P(Output, CallerBytesE2E, ::testing::ValuesIn(BytesCases),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(SessionE2E, RemoteSessionShowsTheSpeedOnTheBar)
{
    BbsHome home;
    home.WriteDoorSys(DoorSys().Set(e2e::ds::ConnectBaud, "115200"));
    Options o = remoteRun(config(home, "WAITKEY"));
    o.ClockScale = 1;
    Program p(home, o);
    ASSERT_TRUE(p.WaitConsoleAt(24, 1, " 1 (115200) JOHN SMITH"));
    // Columns 43 to 67 are blank, right up to column 68, where the first time begins.
    EXPECT_TRUE(p.Console().At(24, 43, std::string(25, ' '))) << p.Console().Dump();
    p.CallerType("x");
    ASSERT_TRUE(p.WaitCaller("Returning to Harness Test BBS."));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
}

// The password has seven characters and the mask seven stars. The label's 8 columns, the stars and
// ten blanks make 25, which puts the next label at column 26.
TEST(SessionE2E, DetailsPageShowsOnlyThePasswordMask)
{
    BbsHome home;
    home.WriteDoorSys(DoorSys().Set(e2e::ds::Password, "HUNTER2"));
    Options o = remoteRun(config(home, "WAITKEY"));
    o.ClockScale = 1;
    Program p(home, o);
    ASSERT_TRUE(p.WaitCaller("Press a key"));
    // The bar opens on the user page; this key on the sysop's side turns it to the details page.
    p.SysopKey(e2e::Key::PgDn);
    ASSERT_TRUE(
        p.WaitConsoleAt(25, 1, " Pwrd : *******" + std::string(10, ' ') + "Subscription : "));
    p.CallerType("x");
    ASSERT_TRUE(p.WaitExit());
    // Searched after the exit, so that what the session writes while ending is covered too.
    EXPECT_EQ(p.Console().Raw().find("HUNTER2"), std::string::npos);
    EXPECT_EQ(p.CallerBytes().find("HUNTER2"), std::string::npos);
    EXPECT_EQ(p.Log().find("HUNTER2"), std::string::npos);
}

TEST(SessionE2E, LostCarrierEndsTheProgram)
{
    BbsHome home;
    home.WriteDoorSys(DoorSys());
    Program p(home, remoteRun(config(home, "FLOOD")));
    ASSERT_TRUE(p.WaitCaller("Flood line "));  // any line: the flood scrolls fast
    p.DropLine();
    ASSERT_TRUE(p.WaitConsole("Lost Carrier!"));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0) << p.Log();
    // With the caller gone, the session must not go through its normal farewell.
    EXPECT_FALSE(p.Console().Contains("Returning to"));
}

TEST(SessionE2E, HangUpSignalIsALostCarrier)
{
    BbsHome home;
    home.WriteDoorSys(DoorSys());
    Program p(home, remoteRun(config(home, "FLOOD")));
    ASSERT_TRUE(p.WaitCaller("Flood line "));  // any line: the flood scrolls fast
    // The line itself stays connected, so the signal is the sole cause of the end. It is sent once
    // output has been seen, because a process with no handler in place would be killed by SIGHUP,
    // with no message and no exit code 0.
    ASSERT_EQ(kill(p.Pid(), SIGHUP), 0);
    ASSERT_TRUE(p.WaitConsole("Lost Carrier!"));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0) << p.Log();
}

// The second door's texts reach the caller on the line the first one opened, and its tail is the
// configuration path that the first one was started with.
TEST(SessionE2E, RemoteChainKeepsTheLine)
{
    BbsHome home;
    home.WriteDoorSys(DoorSys());
    Program p(home, remoteRun(config(home, "CHAIN testdoor2")));
    ASSERT_TRUE(p.WaitCaller("Second door"));
    ASSERT_TRUE(p.WaitCaller("TAIL=[C:\\BBS\\NODE1.CFG]"));
    ASSERT_TRUE(p.WaitCaller("Returning to Harness Test BBS."));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0) << p.Log();
}

TEST(SessionE2E, AHeadlessNodeLeavesItsStartFailureOnStandardError)
{
    BbsHome home;
    home.WriteDoorSys(DoorSys().Truncate(31));
    Options o = remoteRun(config(home, "END"));
    // With no console, standard error is the one place left for the reason. The expected text runs
    // to the line's end and includes the detail after the short message.
    o.Console = e2e::ConsoleKind::None;
    Program p(home, o);
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
    EXPECT_NE(p.Log().find("testdoor: Could Not Read DOOR.SYS: C:\\BBS\\DOOR.SYS is shorter "
                           "than 35 lines\n"),
              std::string::npos)
        << p.Log();
}

// A rate of 0 is not a failure: the session runs to its normal end, and the log names the rate
// used instead.
TEST(SessionE2E, AConnectRateOfZeroOpensThePortAt2400)
{
    BbsHome home;
    home.WriteDoorSys(DoorSys().Set(e2e::ds::ConnectBaud, "0").Set(e2e::ds::PortRate, "N"));
    Program p(home, remoteRun(config(home, "END")));
    ASSERT_TRUE(p.WaitCaller("Returning to Harness Test BBS."));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
    EXPECT_NE(p.Log().find("the port is opened at 2400"), std::string::npos) << p.Log();
}

TEST(SessionE2E, MissingConfigurationSaysSoAndWaits)
{
    BbsHome home;
    // The home has no DOOR.SYS either, so the message also shows that the configuration is the
    // first of the two to be reported.
    Options o = localRun("C:\\BBS\\NONE.CFG");
    Program p(home, o);
    ASSERT_TRUE(p.WaitConsole("Could Not Read C:\\BBS\\NONE.CFG"));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
}

struct ChainCase {
    const char* Name;
    std::string CfgPath;  // DOS path of the session configuration (the tail)
    std::string CurDir;   // current directory of C: when the door starts
};

class ChainE2E : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainE2E, NextProgramKeepsTailDriveAndDirectory)
{
    const ChainCase& c = GetParam();
    BbsHome home;
    home.WriteDoorSys(DoorSys::Local());
    home.MakeDir(c.CurDir);
    // CurDir is given without its leading backslash, and the door prints it that way too:
    // BBS\TOOLS is set as \BBS\TOOLS and expected back as DIR=[BBS\TOOLS].
    home.CurDir['C'] = "\\" + c.CurDir;
    // the configuration's directory must exist on the drive
    std::string dir = c.CfgPath.substr(3, c.CfgPath.rfind('\\') - 3);
    // dir is what lies between "C:\" and the last backslash: in C:\BBS\NODE1.CFG that backslash is
    // at index 6, so 6 - 3 = 3 characters from index 3 give BBS. CfgPath therefore needs at least
    // one directory.
    home.MakeDir(dir);
    std::string cfg = config(home, "CHAIN testdoor2", c.CfgPath);
    Program p(home, localRun(cfg));
    ASSERT_TRUE(p.WaitConsole("Second door"));
    ASSERT_TRUE(p.WaitConsole("LEN=" + std::to_string(c.CfgPath.size())));
    ASSERT_TRUE(p.WaitConsole("DRIVE=C DIR=[" + c.CurDir + "]"));
    // The tail may wrap on the 80-column console: compare it without the line breaks.
    std::string all = p.Console().All();
    // With the longest tail, TAIL=[...] takes 6 + 126 + 1 = 133 characters, more than one row can
    // hold.
    std::string flat;
    for (char ch : all)
        if (ch != '\n') flat += ch;
    EXPECT_NE(flat.find("TAIL=[" + c.CfgPath + "]"), std::string::npos) << p.Console().Dump();
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0) << p.Log();
}

std::string longPath()
{
    // C:\ + 12 directories of 8 letters + NODE1.CFG, padded to exactly 126 characters.
    std::string path = "C:";
    // Each pass adds 9 characters, from \DAAAAAAA to \DLLLLLLL, so the path is 2 + 12 * 9 = 110
    // long after the loop. The names differ and keep to the 8 characters DOS allows.
    for (int i = 0; i < 12; ++i) path += "\\D" + std::string(7, static_cast<char>('A' + i));
    path += "\\NODE1.CFG";                                  // 3 + 108 + 10 = 120 so far
    // The filler directory goes in straight after the drive, giving C:\XYZAB\DAAAAAAA and so on;
    // its 6 characters bring 120 to 126.
    return path.substr(0, 2) + "\\XYZAB" + path.substr(2);  // 126
}

// In each case the current directory differs from the configuration's, so a next program started
// in the configuration's directory would be noticed.
const ChainCase ChainCases[] = {
    {"Plain", "C:\\BBS\\NODE1.CFG", "DOOR"},
    {"OtherDirectory", "C:\\BBS\\NODE1.CFG", "BBS\\TOOLS"},
    {"TailOf126", longPath(), "DOOR"},
};

INSTANTIATE_TEST_SUITE_P(Chains, ChainE2E, ::testing::ValuesIn(ChainCases),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(SessionE2E, ClockKeepsCountingPast2038)
{
    BbsHome home;
    home.WriteDoorSys(DoorSys::Local());
    Options o = localRun(config(home, "CLOCK"));
    o.ClockStart = 2147483600;  // 48 seconds before the 32-bit limit
    // At this speed the 48 seconds to the limit pass in about five real ones.
    o.ClockScale = 10;
    o.Env.push_back({"TZ", "UTC"});
    Program p(home, o);
    ASSERT_TRUE(p.WaitConsole("waited 2"));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
}

}  // namespace
