// The sysop chat end to end: the key probe program polls GETKEY as every door program's key
// waits do; the sysop opens the chat with F10 on the console (a pty) and the caller types on
// the line (another pty). Both screens show one text stream: the sysop's in green, the
// caller's in white, wrapped at column 76.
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

const char* const Greeting = "Hi, This is Sam Sysop";

std::unique_ptr<Program> start(e2e::BbsHome& home, int scale = 0,
                               std::vector<std::pair<std::string, std::string>> env = {})
{
    home.WriteDoorSys(e2e::DoorSys());
    e2e::Options o;
    o.Path = e2e::TESTBIN("keyprobe");
    o.Args = {home.WriteSessionCfg()};
    o.ClockScale = scale;
    o.Env = std::move(env);
    o.Env.emplace_back("KEYPROBE", "keys");
    return std::make_unique<Program>(home, o);
}

// Starts the probe and opens a chat with F10: the greeting on both screens.
std::unique_ptr<Program> chat(e2e::BbsHome& home, int scale = 0,
                              std::vector<std::pair<std::string, std::string>> env = {})
{
    auto p = start(home, scale, std::move(env));
    EXPECT_TRUE(p->WaitCaller("PROBE keys"));
    p->SysopKey(Key::F10);
    EXPECT_TRUE(p->WaitCaller(Greeting));
    EXPECT_TRUE(p->WaitConsole(Greeting));
    return p;
}

// Lets time pass (real time) while both ends are read.
void pause(Program& p, Ms ms)
{
    auto until = Clock::now() + ms;
    while (Clock::now() < until) p.Pump(20);
}

// The row on which text stands, 0 when it is nowhere.
int rowOf(const e2e::Screen& s, const std::string& text)
{
    auto at = s.Find(text);
    return at ? at->Row : 0;
}

// Waits until both screens show text.
::testing::AssertionResult both(Program& p, const std::string& text)
{
    auto r = p.WaitCaller(text);
    if (!r) return r;
    return p.WaitConsole(text);
}

// "KEY 13 LEFT <minutes> ADJ <adjust>" after the chat: the minutes left and the adjustment.
bool afterChat(Program& p, int& left, int& adj)
{
    auto at = p.Caller().Find("KEY 13 LEFT ");
    if (!at) return false;
    return std::sscanf(p.Caller().Row(at->Row).c_str() + at->Col - 1, "KEY 13 LEFT %d ADJ %d",
                       &left, &adj) == 2;
}

TEST(ChatE2E, OneStreamOnBothScreensInTwoColours)
{
    e2e::BbsHome home;
    auto p = chat(home);
    // The greeting is cyan, and the caller hears a bell with it.
    auto g = p->Caller().Find(Greeting);
    ASSERT_TRUE(g);
    EXPECT_EQ(p->Caller().Cell(g->Row, g->Col).Fg, 6);
    EXPECT_NE(p->CallerBytes().find(std::string(Greeting) + "\r\n\r\n\x07"), std::string::npos);

    p->SysopType("Hello ");
    ASSERT_TRUE(both(*p, "Hello"));
    p->CallerType("world");
    ASSERT_TRUE(both(*p, "Hello world"));
    for (e2e::Screen* s : {&p->Caller(), &p->Console()}) {
        auto at = s->Find("Hello world");
        ASSERT_TRUE(at);
        e2e::CellInfo sysop = s->Cell(at->Row, at->Col);
        e2e::CellInfo caller = s->Cell(at->Row, at->Col + 6);
        EXPECT_EQ(sysop.Fg, 2) << "the sysop's text is green\n" << s->Dump();
        EXPECT_TRUE(sysop.Bold);
        EXPECT_EQ(caller.Fg, 7) << "the caller's text is white\n" << s->Dump();
        EXPECT_TRUE(caller.Bold);
    }
    // Letters keep their case in a chat; backspace from either side (the caller's DEL too).
    p->SysopKey(Key::Backspace);
    ASSERT_TRUE(both(*p, "Hello worl"));
    p->CallerType("\x7f");
    ASSERT_TRUE(both(*p, "Hello wor "));
    p->CallerType("\b");
    ASSERT_TRUE(both(*p, "Hello wo "));
    p->SysopType("rm");
    ASSERT_TRUE(both(*p, "Hello worm"));
    EXPECT_FALSE(p->Caller().Contains("Hello world"));
    EXPECT_FALSE(p->Caller().Contains("KEY ")) << "nothing reached the program's own key wait";

    // Escape ends the chat unseen; GETKEY gives 13, and the caller's case is GETKEY's again.
    p->SysopKey(Key::Esc);
    ASSERT_TRUE(both(*p, "KEY 13 "));
    p->CallerType("q");
    ASSERT_TRUE(p->WaitCaller("KEY 81 "));
}

TEST(ChatE2E, WordsWrapAtColumn76)
{
    e2e::BbsHome home;
    auto p = chat(home);
    // 72 characters, a blank and "quick": "c" would stand at column 77, so "quic" moves on.
    const std::string line72(72, 'x');
    p->CallerType(line72 + " quick");
    ASSERT_TRUE(both(*p, "quick"));
    for (e2e::Screen* s : {&p->Caller(), &p->Console()}) {
        int r = rowOf(*s, "quick");
        ASSERT_GT(r, 1) << s->Dump();
        EXPECT_EQ(s->Row(r), "quick") << s->Dump();
        EXPECT_EQ(s->Row(r - 1), line72) << "\"qui\" was erased from the line\n" << s->Dump();
    }
    // A word longer than the line (from the sysop this time) breaks at column 76; the 77th
    // character starts the next line alone and the rest follow it.
    p->SysopType("\r");
    std::string word;
    for (int i = 0; i < 100; ++i) word += static_cast<char>('a' + i % 26);
    p->SysopType(word);
    ASSERT_TRUE(both(*p, word.substr(76)));
    for (e2e::Screen* s : {&p->Caller(), &p->Console()}) {
        int r = rowOf(*s, word.substr(0, 76));
        ASSERT_GT(r, 0) << s->Dump();
        EXPECT_EQ(s->Row(r), word.substr(0, 76)) << s->Dump();
        EXPECT_EQ(s->Row(r + 1), word.substr(76)) << s->Dump();
    }
    // Enter at column 76 gives one line end, not two; so does a blank there.
    p->CallerType("\r" + std::string(76, 'e') + "\rnext");
    ASSERT_TRUE(both(*p, "next"));
    p->CallerType("\r" + std::string(76, 'b') + " after");
    ASSERT_TRUE(both(*p, "after"));
    for (e2e::Screen* s : {&p->Caller(), &p->Console()}) {
        int e = rowOf(*s, std::string(76, 'e'));
        int b = rowOf(*s, std::string(76, 'b'));
        ASSERT_GT(e, 0) << s->Dump();
        EXPECT_EQ(s->Row(e + 1), "next") << s->Dump();
        ASSERT_GT(b, 0) << s->Dump();
        EXPECT_EQ(s->Row(b + 1), "after") << s->Dump();
    }
    // A backspace inside a word shortens what a later wrap carries over.
    p->CallerType("\r" + std::string(70, 'y') + " abcd\befg");
    ASSERT_TRUE(both(*p, "abcefg"));
    int r = rowOf(p->Caller(), "abcefg");
    EXPECT_EQ(p->Caller().Row(r), "abcefg") << p->Caller().Dump();
    EXPECT_EQ(p->Caller().Row(r - 1), std::string(70, 'y')) << p->Caller().Dump();
}

TEST(ChatE2E, EscapeOrCtrlXFromEitherSideEndsIt)
{
    e2e::BbsHome home;
    auto p = start(home);
    ASSERT_TRUE(p->WaitCaller("PROBE keys"));
    struct End {
        const char* what;
        bool sysop;
        std::string key;
    };
    int chats = 0;
    for (const End& e :
         {End{"sysop Escape", true, "esc"}, End{"sysop Ctrl-X", true, "x"},
          End{"caller Escape", false, "\x1b"}, End{"caller Ctrl-X", false, "\x18"}}) {
        SCOPED_TRACE(e.what);
        ++chats;
        size_t from = p->CallerBytes().size();
        p->SysopKey(Key::F10);
        ASSERT_TRUE(p->WaitCallerBytes(Greeting, from));
        const std::string said = "bye" + std::to_string(chats);
        p->CallerType(said);
        ASSERT_TRUE(both(*p, said));
        if (e.sysop && e.key == "esc")
            p->SysopKey(Key::Esc);
        else if (e.sysop)
            p->SysopCtrl('x');
        else
            p->CallerType(e.key);
        ASSERT_TRUE(p->WaitUntil(
            [&] {
                size_t n = 0;
                for (size_t at = 0;
                     (at = p->CallerBytes().find("KEY 13 ", at)) != std::string::npos; ++at)
                    ++n;
                return n == static_cast<size_t>(chats);
            },
            "the chat's end"));
        // F10 once more opens the next chat; the ending key itself was not shown.
        EXPECT_EQ(p->CallerBytes().find('\x18', from), std::string::npos);
    }
}

TEST(ChatE2E, SysopEndsTheChatWhileTheCallerKeepsSending)
{
    e2e::BbsHome home;
    auto p = chat(home);
    p->CallerType("a");
    ASSERT_TRUE(both(*p, "a"));
    // The caller sends as fast as the line takes it, so bytes always wait; the sysop's Escape
    // still ends the chat, and the caller's bytes after it go to the program's key wait.
    const std::string burst(512, 'a');
    bool escaped = false, ended = false;
    size_t seen = 0;
    auto start = Clock::now();
    while (Clock::now() - start < Ms(8000)) {
        p->WriteLine(burst);
        p->Pump(0);
        if (!escaped && Clock::now() - start > Ms(300)) {
            p->SysopKey(Key::Esc);
            escaped = true;
        }
        const std::string& got = p->CallerBytes();
        if (got.find("KEY 13 ", seen) != std::string::npos) {
            ended = true;
            break;
        }
        seen = got.size() > 8 ? got.size() - 8 : 0;
    }
    EXPECT_TRUE(ended) << "the chat went on while the caller kept sending";
    ASSERT_TRUE(p->WaitCaller("KEY 65 "));
}

TEST(ChatE2E, TheChatsMinutesAreGivenBack)
{
    // At 60 times the speed a second is a minute: a chat of some minutes leaves the time left
    // as it was, and an F5 shell inside the chat is credited once with it.
    e2e::BbsHome home;
    auto p = chat(home, 60, {{"SHELL", "/bin/sh"}, {"PS1", "sysop$ "}});
    auto start = Clock::now();
    pause(*p, Ms(2000));
    p->SysopKey(Key::F5);
    ASSERT_TRUE(p->WaitConsole("sysop$"));
    pause(*p, Ms(2000));
    p->SysopType("exit\r");
    ASSERT_TRUE(p->WaitCaller("I'm Back!"));
    pause(*p, Ms(1000));
    p->SysopKey(Key::Esc);
    ASSERT_TRUE(p->WaitCaller("KEY 13 LEFT "));
    double minutes = std::chrono::duration<double>(Clock::now() - start).count();
    int left = 0, adj = 0;
    ASSERT_TRUE(afterChat(*p, left, adj)) << p->Caller().Dump();
    EXPECT_GE(adj, 4) << "the chat's minutes are credited";
    EXPECT_LE(adj, minutes + 1) << "and only once";
    EXPECT_GE(left, 59);
    EXPECT_LE(left, 61);
}

TEST(ChatE2E, HangUpInAChatEndsTheSessionWithinASecond)
{
    e2e::BbsHome home;
    auto p = chat(home);
    p->Settle(Ms(200), Ms(1000));
    auto dropped = Clock::now();
    p->DropLine();
    Ms limit = Ms(1000) * e2e::DEFAULTTIMEOUT().count() / 15000;
    ASSERT_TRUE(p->WaitExit(limit + Ms(2000)));
    auto took = std::chrono::duration_cast<Ms>(Clock::now() - dropped);
    EXPECT_LE(took.count(), limit.count()) << "ended " << took.count() << " ms after the hang-up";
    EXPECT_EQ(p->ExitCode(), 0);
    EXPECT_TRUE(p->Console().Contains("Lost Carrier!")) << p->Console().Dump();
}

}  // namespace
