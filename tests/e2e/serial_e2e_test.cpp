// End-to-end tests of the caller's line: a door program on the standard UART back end,
// with the caller on a pty, a socket or a pipe pair.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/harness/backends.h"
#include "tests/e2e/harness/harness.h"

namespace {

using e2e::BbsHome;
using e2e::DoorSys;
using e2e::LineKind;
using e2e::Options;
using e2e::Program;
using e2e::SessionCfg;

Options probe(BbsHome& home, const std::string& action, LineKind line,
              e2e::ConsoleKind console = e2e::ConsoleKind::Pty)
{
    home.WriteDoorSys(DoorSys());
    Options o;
    o.Path = e2e::TESTBIN("lineprobe");
    o.Args = {home.WriteSessionCfg(SessionCfg().Set(e2e::sc::DszPort, action))};
    o.Line = line;
    o.Console = console;
    return o;
}

std::string name(const ::testing::TestParamInfo<LineKind>& tp)
{
    switch (tp.param) {
    case LineKind::Pty: return "Pty";
    case LineKind::Socket: return "Socket";
    default: return "Pipes";
    }
}

class CallerLine : public ::testing::TestWithParam<LineKind> {};

// Text sent reaches the caller, keys typed reach the program, and a caller who hangs up
// ends the program with "Lost Carrier!" on the local screen, exit code 0, within a second.
TEST_P(CallerLine, TextKeysAndHangUp)
{
    BbsHome home;
    Program p(home, probe(home, "ECHO", GetParam()));
    ASSERT_TRUE(p.WaitCaller("Line probe ready"));
    ASSERT_TRUE(p.WaitConsole("Line probe ready"));
    p.CallerType("a7\x1b");
    ASSERT_TRUE(p.WaitCaller("Key 27"));
    EXPECT_TRUE(p.Caller().Contains("Key 65"));  // letters come upper-cased
    EXPECT_TRUE(p.Caller().Contains("Key 55"));
    EXPECT_TRUE(e2e::HANGUPENDS(p));
}

// 3000 bytes sent while the program takes none: the ring keeps the first 2399 in order,
// the rest is dropped.
TEST_P(CallerLine, BytesSentWhileNotReadingArriveLater)
{
    BbsHome home;
    Program p(home, probe(home, "SLEEP", GetParam(), e2e::ConsoleKind::None));
    ASSERT_TRUE(p.WaitCaller("Sleeping"));
    std::string sent;
    for (int i = 0; i < 3000; i++) sent.push_back(char(' ' + (i * 7) % 95));
    p.WriteLine(sent);
    uint32_t hash = 2166136261u;
    for (int i = 0; i < 2399; i++) hash = (hash ^ uint8_t(sent[size_t(i)])) * 16777619u;
    char want[32];
    std::snprintf(want, sizeof want, "Got 2399 %08x", hash);
    ASSERT_TRUE(p.WaitCaller(want)) << p.Caller().Dump();
    p.CallerType("q");
    ASSERT_TRUE(p.WaitCaller("Returning to Harness Test BBS."));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
}

// A chain keeps the line: the next program talks on it and gets the caller's keys.
TEST_P(CallerLine, ChainKeepsTheLineOpen)
{
    BbsHome home;
    Program p(home, probe(home, "CHAIN", GetParam(), e2e::ConsoleKind::None));
    // In the bytes: the next program's opening clears the screen, maybe before a look at it.
    ASSERT_TRUE(p.WaitCallerBytes("First run"));
    ASSERT_TRUE(p.WaitCaller("Second run"));
    p.CallerType("x");
    ASSERT_TRUE(p.WaitCaller("Key 88"));
    p.CallerType("q");
    ASSERT_TRUE(p.WaitCaller("Returning to Harness Test BBS."));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0) << p.Log();
}

INSTANTIATE_TEST_SUITE_P(All, CallerLine,
                         ::testing::Values(LineKind::Pty, LineKind::Socket, LineKind::Pipes), name);

// COM3 on the base and IRQ that session configuration lines 3 and 4 give.
TEST(CallerLineE2E, Com3AtItsConfiguredPlace)
{
    BbsHome home;
    home.WriteDoorSys(DoorSys().Set(e2e::ds::ComPort, "COM3:"));
    Options o;
    o.Path = e2e::TESTBIN("lineprobe");
    o.Args = {home.WriteSessionCfg(SessionCfg()
                                       .Set(e2e::sc::UartIrq, "5")
                                       .Set(e2e::sc::UartBase, "2E8")
                                       .Set(e2e::sc::DszPort, "ECHO"))};
    o.LineVar = "PC_COM3";
    o.LineSuffix = ",base=2E8,irq=5";
    o.Console = e2e::ConsoleKind::None;
    Program p(home, o);
    ASSERT_TRUE(p.WaitCaller("Line probe ready"));
    p.CallerType("q");
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
}

// Where no UART answers (a different base configured), the port cannot be opened.
TEST(CallerLineE2E, NoUartAtTheBase)
{
    BbsHome home;
    home.WriteDoorSys(DoorSys().Set(e2e::ds::ComPort, "COM3:"));
    Options o;
    o.Path = e2e::TESTBIN("lineprobe");
    o.Args = {home.WriteSessionCfg(SessionCfg()
                                       .Set(e2e::sc::UartIrq, "4")
                                       .Set(e2e::sc::UartBase, "3E8")
                                       .Set(e2e::sc::DszPort, "ECHO"))};
    o.LineVar = "PC_COM3";
    o.LineSuffix = ",base=2E8";
    Program p(home, o);
    ASSERT_TRUE(p.WaitConsole("Could Not Initialize Communications Port"));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
    EXPECT_EQ(p.CallerBytes(), "");
}

// A caller who stays connected but reads nothing, on each back end: once the line's queues
// are full the program's send waits, and after 60 seconds of session time the session ends
// as a lost carrier with a line on standard error, on the DigiBoard and INT 14h as on the
// UART. The clock runs 60 times faster: the minute is a second.
class StalledCaller : public ::testing::TestWithParam<e2e::Backend> {};

TEST_P(StalledCaller, EndsAsALostCarrierAfterAMinute)
{
    const e2e::Backend& b = GetParam();
    BbsHome home;
    home.WriteDoorSys(DoorSys());
    Options o;
    o.Path = e2e::TESTBIN("lineprobe");
    o.Args = {home.WriteSessionCfg(SessionCfg()
                                       .Set(e2e::sc::Interface, b.Interface)
                                       .Set(e2e::sc::DigiChannel, b.Channel)
                                       .Set(e2e::sc::DszPort, "FLOOD"))};
    o.LineVar = b.LineVar;
    o.Console = e2e::ConsoleKind::None;
    o.ClockScale = 60;
    Program p(home, o);
    // The flood's beginning, kept off the caller's screen (it would only scroll).
    std::string head;
    p.DivertLine([&](std::string_view bytes) {
        if (head.size() < 4096) head.append(bytes);
    });
    ASSERT_TRUE(
        p.WaitUntil([&] { return head.find("Flooding") != std::string::npos; }, "the flood"));
    p.HoldLine(true);
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
    EXPECT_NE(p.Log().find("lineprobe: The caller has taken no output for 60 seconds; the "
                           "session ends as a lost carrier\n"),
              std::string::npos)
        << p.Log();
}

INSTANTIATE_TEST_SUITE_P(All, StalledCaller, ::testing::ValuesIn(e2e::Backends), e2e::BACKENDNAME);

}  // namespace
