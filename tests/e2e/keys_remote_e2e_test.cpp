// The session's keys, prompts and limits with a remote caller on the line (a pty), the
// sysop's console on another pty.
#include "tests/e2e/harness/harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using e2e::Key;
using e2e::Ms;
using e2e::Program;
using Clock = std::chrono::steady_clock;

std::unique_ptr<Program> start(e2e::BbsHome& home, const std::string& mode, e2e::DoorSys ds,
                               int scale = 0,
                               std::vector<std::pair<std::string, std::string>> env = {},
                               int64_t clockStart = 0)
{
    home.WriteDoorSys(ds);
    e2e::Options o;
    o.Path = e2e::TESTBIN("keyprobe");
    o.Args = {home.WriteSessionCfg()};
    o.ClockScale = scale;
    o.ClockStart = clockStart;
    o.Env = std::move(env);
    o.Env.emplace_back("KEYPROBE", mode);
    return std::make_unique<Program>(home, o);
}

TEST(KeysRemoteE2E, CallerKeyCodes)
{
    e2e::BbsHome home;
    auto p = start(home, "keys", e2e::DoorSys());
    ASSERT_TRUE(p->WaitCaller("PROBE keys"));
    struct {
        std::string bytes;
        const char* shown;
    } cases[] = {
        {"q", "KEY 81 "},  // letters arrive upper-cased
        {"7", "KEY 55 "},     {"\x1b", "KEY 27 "},
        {"\r", "KEY 13 "},    {std::string("\0z", 2), "KEY 90 "},  // a NUL is dropped
        {"\xC8", "KEY 200 "}, {"\xFF", "KEY 255 "},
        {"\x0B", "KEY 11 "},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.shown);
        p->CallerType(c.bytes);
        ASSERT_TRUE(p->WaitCaller(c.shown)) << p->Caller().Dump();
    }
    EXPECT_FALSE(p->Caller().Contains("KEY 0 ")) << p->Caller().Dump();
}

TEST(KeysRemoteE2E, CallerByteBeforeLocalKey)
{
    e2e::BbsHome home;
    // The probe takes nothing until both wait: the sysop's key comes first.
    auto p = start(home, "keys", e2e::DoorSys(), 0, {{"KEYPROBE_BOTH", "1"}});
    ASSERT_TRUE(p->WaitCaller("PAUSING"));
    p->SysopType("b");
    p->CallerType("a");
    ASSERT_TRUE(p->WaitCaller("KEY 66 ")) << p->Caller().Dump();
    auto a = p->Caller().Find("KEY 65 ");
    auto b = p->Caller().Find("KEY 66 ");
    ASSERT_TRUE(a && b) << p->Caller().Dump();
    EXPECT_LT(a->Row, b->Row) << "the caller's byte came first\n" << p->Caller().Dump();
}

TEST(KeysRemoteE2E, CallerInputField)
{
    e2e::BbsHome home;
    auto p = start(home, "field", e2e::DoorSys(), 0, {{"KEYPROBE_WIDTH", "3"}});
    ASSERT_TRUE(p->WaitCaller("FIELD>"));
    p->CallerType("abcd\r");
    ASSERT_TRUE(p->WaitCaller("GOT [ABC]"));
    EXPECT_TRUE(p->Caller().Contains("FIELD>ABC")) << "the field echoes what it keeps";
    p->CallerType("\bx\by\x7fz\x01\r");
    ASSERT_TRUE(p->WaitCaller("GOT [Z]")) << p->Caller().Dump();
    // The field is drawn in bright white.
    EXPECT_NE(p->CallerBytes().find("\x1b[0;1;37m"), std::string::npos);
}

TEST(KeysRemoteE2E, MorePromptAnswersFromTheCaller)
{
    struct {
        const char* style;
        const char* answer;
        const char* after;
        bool last;
    } cases[] = {
        {"0", "n", "STOPPED", true},   {"0", "c", "FIELD>", true},     {"0", " ", "LINE 20", false},
        {"0", "\r", "LINE 20", false}, {"1", "r", "REDISPLAY", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.after);
        e2e::BbsHome home;
        auto p = start(home, "more", e2e::DoorSys().Set(e2e::ds::PageLength, "10"), 0,
                       {{"KEYPROBE_STYLE", c.style}, {"KEYPROBE_LINES", "60"}});
        ASSERT_TRUE(p->WaitCaller("MORE - [Y]es, [N]o, [C]ontinous"));
        p->CallerType("x");  // not an answer
        p->CallerType(c.answer);
        ASSERT_TRUE(p->WaitCaller(c.after)) << p->Caller().Dump();
        if (c.last) {
            ASSERT_TRUE(p->WaitCaller("FIELD>"));
            EXPECT_FALSE(p->Caller().Contains("MORE -")) << "the prompt was erased";
            EXPECT_EQ(p->Caller().Contains("LINE 60"), std::string(c.answer) == "c");
        }
    }
}

TEST(KeysRemoteE2E, FiveMinuteWarningThenTimeUp)
{
    e2e::BbsHome home;
    // Six minutes at 120 times the speed: the warning after about 30 s, the end at 330 s.
    // The door's own key loop: no idle limit, which would come first at a prompt.
    auto p = start(home, "keys", e2e::DoorSys().Set(e2e::ds::MinutesLeft, "6"), 120);
    ASSERT_TRUE(p->WaitCaller("You Have Less Than 5 Minutes Left!", Ms(30000)));
    ASSERT_TRUE(p->WaitCaller("Your Time Has Expired!", Ms(30000)));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
    const std::string& got = p->CallerBytes();
    size_t first = got.find("You Have Less Than 5 Minutes Left!");
    EXPECT_EQ(got.find("You Have Less Than 5 Minutes Left!", first + 1), std::string::npos);
    EXPECT_NE(got.find("Returning to Harness Test BBS."), std::string::npos);
}

TEST(KeysRemoteE2E, IdleLimitAtACallersPrompt)
{
    e2e::BbsHome home;
    auto p = start(home, "anykey", e2e::DoorSys(), 100);
    ASSERT_TRUE(p->WaitCaller("Press [Any Key] To Continue"));
    p->CallerType("k");
    ASSERT_TRUE(p->WaitCaller("ANY DONE"));
    ASSERT_TRUE(p->WaitCaller("No Response In 4 Minutes!", Ms(30000)));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

TEST(KeysRemoteE2E, HangUpAtAPromptEndsTheSessionWithinASecond)
{
    e2e::BbsHome home;
    auto p = start(home, "field", e2e::DoorSys());
    ASSERT_TRUE(p->WaitCaller("FIELD>"));
    p->Settle(Ms(200), Ms(1000));
    auto dropped = Clock::now();
    p->DropLine();
    // On a loaded machine the harness's own waits stretch by E2E_TIMEOUT_SCALE.
    Ms limit = Ms(1000) * e2e::DEFAULTTIMEOUT().count() / 15000;
    ASSERT_TRUE(p->WaitExit(limit + Ms(2000)));
    auto took = std::chrono::duration_cast<Ms>(Clock::now() - dropped);
    EXPECT_LE(took.count(), limit.count()) << "ended " << took.count() << " ms after the hang-up";
    EXPECT_EQ(p->ExitCode(), 0);
    EXPECT_TRUE(p->Console().Contains("Lost Carrier!")) << p->Console().Dump();
}

// Times the program went to sleep so far (each ends in a wake).
long sleeps(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

TEST(KeysRemoteE2E, AnIdlePromptSleepsAndAnswersAKeyAtOnce)
{
    e2e::BbsHome home;
    auto p = start(home, "field", e2e::DoorSys());
    ASSERT_TRUE(p->WaitCaller("FIELD>"));
    p->Settle(Ms(300), Ms(2000));
    // Nothing is due for minutes: the field's poll sleeps instead of waking every few ms.
    long before = sleeps(p->Pid());
    ASSERT_GE(before, 0);
    p->Pump(2000);
    long woke = sleeps(p->Pid()) - before;
    EXPECT_LE(woke, 10) << "wakes in two seconds at an idle prompt";
    // A key from either end ends the sleep at once.
    Ms limit = Ms(500) * e2e::DEFAULTTIMEOUT().count() / 15000;
    p->CallerType("a");
    ASSERT_TRUE(p->WaitCaller("FIELD>A", limit)) << "the caller's key";
    p->Pump(1500);
    p->SysopType("b");
    ASSERT_TRUE(p->WaitCaller("FIELD>AB", limit)) << "the sysop's key";
}

// A pause runs on the limits' clock: when the local clock steps by an hour meanwhile (about
// 10 s into a 30 s pause, at five times the speed) it still lasts its 30 seconds.
TEST(KeysRemoteE2E, APauseAcrossADaylightSavingChangeLastsItsSeconds)
{
    if (access("/usr/share/zoneinfo/America/New_York", R_OK) != 0)
        GTEST_SKIP() << "no time zone data";
    struct {
        const char* what;
        int64_t change;
    } cases[] = {
        {"clocks go forward", 1772953200},  // 8 March 2026, 02:00 EST becomes 03:00 EDT
        {"clocks go back", 1793512800},     // 1 November 2026, 02:00 EDT becomes 01:00 EST
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::BbsHome home;
        auto p = start(home, "pause", e2e::DoorSys(), 5,
                       {{"TZ", "America/New_York"}, {"KEYPROBE_SECS", "30"}}, c.change - 10);
        ASSERT_TRUE(p->WaitCaller("PROBE pause"));
        // On the local clock the pause would end early (forward) or last an hour (back).
        ASSERT_TRUE(p->WaitCaller("PAUSED ", Ms(20000))) << p->Caller().Dump();
        auto at = p->Caller().Find("PAUSED ");
        ASSERT_TRUE(at);
        int secs = std::stoi(p->Caller().Text(at->Row, at->Col + 7, 5));
        EXPECT_GE(secs, 29);
        EXPECT_LE(secs, 31);
    }
}

}  // namespace
