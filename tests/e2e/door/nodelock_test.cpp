// The node lock between two processes on one home: the second waits with the wait text
// while the first holds the lock, and takes it once the first lets go or dies.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>

#include "tests/e2e/harness/harness.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* WaitText = "  Please wait while other node is done.";

// A probe that holds the lock while DOOR\<hold> exists.
std::unique_ptr<e2e::Program> probe(e2e::BbsHome& home, const char* hold, const char* mode = "")
{
    home.WriteFile(std::string("DOOR/") + hold, "hold");
    e2e::Options o;
    o.Path = e2e::TESTBIN("lockprobe");
    o.Args = {hold, mode};
    o.Line = e2e::LineKind::None;
    o.ClockScale = 4;  // the 2-second steps take half a second
    return std::make_unique<e2e::Program>(home, o);
}

bool row1(e2e::Program& p, const char* text) { return p.Console().Row(1).find(text) == 0; }

TEST(NodeLock, SecondNodeWaitsWithTheTextUntilTheFirstFrees)
{
    e2e::BbsHome home;
    auto first = probe(home, "hold1.fla");
    ASSERT_TRUE(first->WaitConsole("lockprobe LOCKED"));
    EXPECT_EQ(home.ReadFile("DOOR/w.now"), "Wait\r\n");

    auto second = probe(home, "hold2.fla");
    ASSERT_TRUE(second->WaitConsoleAt(23, 1, WaitText));
    second->Settle(std::chrono::milliseconds(1200));
    EXPECT_TRUE(row1(*second, "lockprobe waiting")) << second->Console().Dump();

    home.Remove("DOOR/hold1.fla");
    ASSERT_TRUE(first->WaitConsole("lockprobe FREED"));
    ASSERT_TRUE(second->WaitConsole("lockprobe LOCKED"));
    // The wait text is erased once the wait is over.
    ASSERT_TRUE(second->WaitUntil(
        [&] { return second->Console().Row(23).find("Please wait") == std::string::npos; },
        "wait text erased"));
    EXPECT_EQ(home.ReadFile("DOOR/w.now"), "Wait\r\n");
    home.Remove("DOOR/hold2.fla");
    ASSERT_TRUE(second->WaitConsole("lockprobe FREED"));
    ASSERT_TRUE(first->WaitExit());
    ASSERT_TRUE(second->WaitExit());
    EXPECT_FALSE(home.Exists("DOOR/w.now"));
    EXPECT_TRUE(home.Exists("DOOR/w.lck"));
}

TEST(NodeLock, KilledHolderIsReplacedWithinTwoSeconds)
{
    e2e::BbsHome home;
    auto first = probe(home, "hold1.fla");
    ASSERT_TRUE(first->WaitConsole("lockprobe LOCKED"));
    auto second = probe(home, "hold2.fla");
    ASSERT_TRUE(second->WaitConsoleAt(23, 1, WaitText));

    auto killed = Clock::now();
    ::kill(first->Pid(), SIGKILL);
    ASSERT_TRUE(first->WaitExit());
    ASSERT_TRUE(second->WaitConsole("lockprobe LOCKED"));
    // The probe polls every 2 seconds of its clock, which runs 4 times fast.
    EXPECT_LT(Clock::now() - killed, std::chrono::seconds(2));
    // The dead holder's marker was replaced by the new holder's.
    EXPECT_EQ(home.ReadFile("DOOR/w.now"), "Wait\r\n");
    home.Remove("DOOR/hold2.fla");
    ASSERT_TRUE(second->WaitExit());
    EXPECT_FALSE(home.Exists("DOOR/w.now"));
}

TEST(NodeLock, NoneSwitchesTheLockOff)
{
    e2e::BbsHome home;
    home.WriteFile("DOOR/w.now", "Wait\r\n");
    auto first = probe(home, "hold1.fla", "NONE");
    auto second = probe(home, "hold2.fla", "NONE");
    ASSERT_TRUE(first->WaitConsole("lockprobe LOCKED"));
    ASSERT_TRUE(second->WaitConsole("lockprobe LOCKED"));
    home.Remove("DOOR/hold1.fla");
    home.Remove("DOOR/hold2.fla");
    ASSERT_TRUE(first->WaitExit());
    ASSERT_TRUE(second->WaitExit());
    EXPECT_EQ(home.ReadFile("DOOR/w.now"), "Wait\r\n");
    EXPECT_FALSE(home.Exists("DOOR/w.lck"));
}

}  // namespace
