// The session's keys, prompts and limits end to end: the key probe program runs with the
// sysop's console on a pty and, for remote callers, the caller's line on another pty.
#include "tests/e2e/harness/harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using e2e::Key;
using e2e::Ms;
using e2e::Program;
using Clock = std::chrono::steady_clock;

struct Probe {
    e2e::BbsHome Home;
    std::unique_ptr<Program> P;

    // mode: KEYPROBE; local: the caller sits at the console (COM0:).
    Probe(const std::string& mode, bool local, e2e::DoorSys ds, int scale = 0,
          std::vector<std::pair<std::string, std::string>> env = {}, int64_t clockStart = 0)
    {
        Home.WriteDoorSys(ds);
        std::string cfg = Home.WriteSessionCfg();
        e2e::Options o;
        o.Path = e2e::TESTBIN("keyprobe");
        o.Args = {cfg};
        o.Line = local ? e2e::LineKind::None : e2e::LineKind::Pty;
        o.ClockScale = scale;
        o.ClockStart = clockStart;
        o.Env = env;
        o.Env.emplace_back("KEYPROBE", mode);
        P = std::make_unique<Program>(Home, o);
    }
    Program& operator*() { return *P; }
    Program* operator->() { return P.get(); }
};

e2e::DoorSys localCaller() { return e2e::DoorSys::Local(); }

// ---- the sysop's keys ----

TEST(KeysE2E, F8EndsTheSession)
{
    Probe p("keys", true, localCaller());
    ASSERT_TRUE(p->WaitConsole("PROBE keys"));
    p->SysopKey(Key::F8);
    ASSERT_TRUE(p->WaitConsole("Returning You To The BBS"));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

TEST(KeysE2E, StatusPagesSwitchWithHomeEndPgDn)
{
    Probe p("keys", true, localCaller());
    ASSERT_TRUE(p->WaitConsole("PROBE keys"));
    struct {
        Key key;
        int row;
        const char* text;
    } pages[] = {
        {Key::End, 24, "[F5] = Dos Shell"},
        {Key::PgDn, 25, " Pwrd : "},
        {Key::Home, 24, "JOHN SMITH"},
        {Key::End, 25, "[CF10] = Answer Page"},
    };
    for (auto& pg : pages) {
        SCOPED_TRACE(pg.text);
        p->SysopKey(pg.key);
        ASSERT_TRUE(p->WaitUntil(
            [&] { return p->Console().Row(pg.row).find(pg.text) != std::string::npos; }, pg.text));
    }
    EXPECT_TRUE(p->Console().Contains("KEY -2"));
}

TEST(KeysE2E, UpAndDownChangeTheTimeLeft)
{
    Probe p("keys", true, localCaller().Set(e2e::ds::MinutesLeft, "30"));
    ASSERT_TRUE(p->WaitConsole("PROBE keys"));
    p->SysopKey(Key::Up);
    p->SysopKey(Key::Up);
    p->SysopKey(Key::Up);
    p->SysopKey(Key::Down);
    p->SysopType("x");
    ASSERT_TRUE(p->WaitConsole("KEY 88 LEFT 40 ADJ 10")) << p->Console().Dump();
    EXPECT_FALSE(p->Console().Contains("KEY 0")) << "Up and Down give no key";
}

TEST(KeysE2E, F5RunsTheSysopsShellAndComesBack)
{
    // At 60 times the speed the seconds in the shell are minutes, and are credited back.
    Probe p("keys", true, localCaller(), 60, {{"SHELL", "/bin/sh"}, {"PS1", "sysop$ "}});
    ASSERT_TRUE(p->WaitConsole("PROBE keys"));
    p->SysopKey(Key::F5);
    ASSERT_TRUE(p->WaitConsole("sysop$"));
    p->SysopType("echo SHELL$((40+2))\r");
    ASSERT_TRUE(p->WaitConsole("SHELL42"));
    p->Pump(2500);
    p->SysopType("exit\r");
    ASSERT_TRUE(p->WaitConsole("I'm Back!"));
    ASSERT_TRUE(p->WaitConsole("KEY 13"));
    EXPECT_TRUE(p->Console().Row(24).find("JOHN SMITH") != std::string::npos)
        << p->Console().Dump();
    EXPECT_FALSE(p->Console().Contains("SHELL42")) << "the door's screen is back";
    auto at = p->Console().Find("KEY 13 LEFT ");
    ASSERT_TRUE(at);
    int left = 0, adj = 0;
    ASSERT_EQ(std::sscanf(p->Console().Row(at->Row).c_str(), "KEY 13 LEFT %d ADJ %d", &left, &adj),
              2);
    EXPECT_GE(adj, 2) << "the minutes in the shell are credited";
    EXPECT_GE(left, 59) << "and the time left is what it was";
    p->SysopKey(Key::F8);
    ASSERT_TRUE(p->WaitExit());
}

// ---- input fields and prompts at the console ----

TEST(KeysE2E, InputFieldAtTheConsole)
{
    Probe p("field", true, localCaller(), 0, {{"KEYPROBE_WIDTH", "3"}});
    ASSERT_TRUE(p->WaitConsole("FIELD>"));
    p->SysopType("abcd\r");
    ASSERT_TRUE(p->WaitConsole("GOT [ABC]"));
    p->SysopKey(Key::Backspace);
    p->SysopType("x");
    p->SysopKey(Key::Backspace);
    p->SysopType("yz\r");
    ASSERT_TRUE(p->WaitConsole("GOT [YZ]"));
}

TEST(KeysE2E, MorePromptAtTheConsole)
{
    Probe p("more", true, localCaller().Set(e2e::ds::PageLength, "10"));
    ASSERT_TRUE(p->WaitConsole("MORE - [Y]es, [N]o, [C]ontinous"));
    EXPECT_TRUE(p->Console().Contains("LINE 10"));
    EXPECT_FALSE(p->Console().Contains("LINE 11"));
    p->SysopType("y");
    ASSERT_TRUE(p->WaitConsole("LINE 20"));
    p->SysopType("n");
    ASSERT_TRUE(p->WaitConsole("STOPPED"));
    EXPECT_FALSE(p->Console().Contains("LINE 21"));
}

// ---- limits ----

TEST(KeysE2E, IdleLimitEndsTheSessionAfter240Seconds)
{
    constexpr int scale = 100;  // 240 s of the session clock are 2.4 s
    Probe p("field", true, localCaller(), scale);
    ASSERT_TRUE(p->WaitConsole("FIELD>"));
    auto start = Clock::now();
    ASSERT_TRUE(p->WaitConsole("No Response In 4 Minutes!", Ms(30000)));
    double secs = std::chrono::duration<double>(Clock::now() - start).count() * scale;
    EXPECT_GE(secs, 235) << "not before the limit";
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

TEST(KeysE2E, TimeUpEndsTheSession)
{
    // One minute left at 60 times the speed: the rounded minutes reach 0 after 30 s.
    Probe p("field", true, localCaller().Set(e2e::ds::MinutesLeft, "1"), 60);
    ASSERT_TRUE(p->WaitConsole("Your Time Has Expired!", Ms(30000)));
    ASSERT_TRUE(p->WaitConsole("Returning to"));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

TEST(KeysE2E, StatusBarStaysWhileOutputScrolls)
{
    Probe p("more", true, localCaller().Set(e2e::ds::PageLength, "0"), 0,
            {{"KEYPROBE_LINES", "120"}});
    ASSERT_TRUE(p->WaitConsole("FIELD>"));
    e2e::Screen& c = p->Console();
    EXPECT_NE(c.Row(24).find("JOHN SMITH"), std::string::npos) << c.Dump();
    EXPECT_NE(c.Row(25).find("Level ="), std::string::npos) << c.Dump();
    EXPECT_EQ(c.Row(23), "FIELD>") << c.Dump();
    EXPECT_EQ(c.Row(22), "DONE") << c.Dump();
    EXPECT_EQ(c.Row(1), "LINE 100") << c.Dump();
}

// The field's poll sleeps until the next thing due: the bar's clock still moves on every
// minute (here a minute is a second).
TEST(KeysE2E, TheBarClockMovesOnWhileAFieldWaits)
{
    Probe p("field", true, localCaller(), 60, {{"TZ", "UTC"}}, 1767268800);  // 12:00:00 UTC
    ASSERT_TRUE(p->WaitConsole("FIELD>"));
    // A clock minute is a second here: on a busy machine the bar may first show 12:01 or later.
    ASSERT_TRUE(p->WaitConsoleAt(24, 75, "12:")) << p->Console().Dump();
    const std::string first = p->Console().Text(24, 75, 5);
    ASSERT_TRUE(p->WaitUntil([&] { return p->Console().Text(24, 75, 5) > first; },
                             "the bar's clock moves on", Ms(10000)));
    const std::string second = p->Console().Text(24, 75, 5);
    ASSERT_TRUE(p->WaitUntil([&] { return p->Console().Text(24, 75, 5) > second; }, "and again",
                             Ms(10000)));
}

}  // namespace
