// The sysop page from TARN2DOR's main menu (P) end to end: the turns with their dots and
// bells, the two-tone call on the sysop's terminal, Ctrl-K from either side, the sysop's
// Ctrl-F10 into the chat, the end when nobody answers, and a caller who hangs up meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/e2e/door/doorhome.h"

namespace {

using doortest::DoorHome;
using e2e::Ms;
using Clock = std::chrono::steady_clock;

const char* const Paging = "Paging Sysop .";
const char* const NotIn = "Sam Sysop is not in at the moment.";

size_t count(const std::string& text, const std::string& what, size_t from = 0)
{
    size_t n = 0;
    for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// From the opening screen through the menu's P to the first line of the page.
void startPage(e2e::Program& p)
{
    ASSERT_TRUE(p.WaitCaller("OPENING SCREEN ANSI"));
    p.CallerType("\r");
    ASSERT_TRUE(p.WaitCaller("MAIN MENU ANSI"));
    p.CallerType("P\r");
    ASSERT_TRUE(p.WaitCaller(Paging));
}

// Waits until the caller has heard n dots with their bells.
::testing::AssertionResult waitDots(e2e::Program& p, size_t n)
{
    return p.WaitUntil([&] { return count(p.CallerBytes(), ".\x07") >= n; },
                       std::to_string(n) + " dots");
}

class PageRunsOut : public ::testing::TestWithParam<bool> {};

TEST_P(PageRunsOut, ThirtyTurnsThenNotIn)
{
    const bool expert = GetParam();
    DoorHome h(true);
    h.Drop.Set(e2e::ds::ExpertMode, expert ? "Y" : "N");
    h.WriteDrop();
    constexpr int scale = 20;
    auto p = h.Start("", scale);
    // Counted from before P: the page's first tones may come before its text is seen.
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN ANSI"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU ANSI"));
    auto start = Clock::now();
    const size_t consoleFrom = p->Console().Raw().size();
    p->CallerType("P\r");
    ASSERT_TRUE(p->WaitCaller(Paging));
    EXPECT_TRUE(p->WaitConsole("Sam Sysop, Press [Ctrl F10] To Answer Page"));
    EXPECT_TRUE(p->WaitCaller("Page Ends In 30 Seconds.  [CTRL K] To Abort"));
    EXPECT_EQ(p->CallerBytes().find("To Answer Page"), std::string::npos)
        << "the sysop's line is for the console alone";

    ASSERT_TRUE(p->WaitCallerBytes(std::string(NotIn) + "\r\n", 0, Ms(60000)));
    double programSecs = std::chrono::duration<double>(Clock::now() - start).count() * scale;
    const std::string& got = p->CallerBytes();
    const size_t end = got.find(NotIn);
    // One dot and one bell per turn after "Paging Sysop .", then two line ends and the text
    // in green.
    std::string turns;
    for (int i = 0; i < 30; ++i) turns += ".\x07";
    EXPECT_NE(got.find(std::string(Paging) + turns + "\r\n\r\n\x1b[0;1;32m" + NotIn + "\r\n"),
              std::string::npos)
        << e2e::CP437TOUTF8(got.substr(got.find(Paging)));
    EXPECT_EQ(count(got, ".\x07"), 30u);
    // The two-tone call of the 15 even turns: 30 tones of a timer tick each, a bell each on
    // the sysop's terminal; with the other turns' pauses the page lasts more than 25 seconds.
    // (The sysop's terminal is drawn when the program next waits: its last bells may come
    // after the caller's text.)
    EXPECT_TRUE(
        p->WaitUntil([&] { return count(p->Console().Raw(), "\x07", consoleFrom) >= 15u * 30u; },
                     "the tones' bells"));
    EXPECT_EQ(count(p->Console().Raw(), "\x07", consoleFrom), 15u * 30u);
    EXPECT_GE(programSecs, 25.0);

    if (expert) {
        ASSERT_TRUE(p->WaitCallerBytes("MAIN MENU ANSI", end));
        EXPECT_EQ(p->CallerBytes().find("Press [Any Key]", end), std::string::npos);
    } else {
        ASSERT_TRUE(p->WaitCallerBytes("Press [", end));
        EXPECT_EQ(p->CallerBytes().find("MAIN MENU ANSI", end), std::string::npos);
        // The sysop saw the same dots.
        EXPECT_TRUE(p->WaitConsole(std::string(Paging) + std::string(30, '.')));
        p->CallerType(" ");
        ASSERT_TRUE(p->WaitCallerBytes("MAIN MENU ANSI", end));
    }
}

INSTANTIATE_TEST_SUITE_P(Door, PageRunsOut, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? "ExpertMode" : "AnyKeyPrompt";
                         });

TEST(Page, CtrlKFromEitherSideEndsIt)
{
    for (bool sysop : {false, true}) {
        SCOPED_TRACE(sysop ? "the sysop's Ctrl-K" : "the caller's Ctrl-K");
        DoorHome h(true);
        auto p = h.Start("", 4);
        startPage(*p);
        ASSERT_TRUE(waitDots(*p, 4));
        if (sysop)
            p->SysopCtrl('k');
        else
            p->CallerType("\x0b");
        ASSERT_TRUE(p->WaitCallerBytes("MAIN MENU ANSI", p->CallerBytes().rfind(Paging)));
        const std::string& got = p->CallerBytes();
        const size_t last = got.rfind(".\x07");
        // Two line ends, then the menu is drawn afresh: no "not in" text, no any-key prompt.
        EXPECT_EQ(got.compare(last + 2, 8, "\r\n\r\n\x1b[2J"), 0)
            << e2e::CP437TOUTF8(got.substr(last));
        EXPECT_LT(count(got, ".\x07"), 30u);
        EXPECT_EQ(got.find("is not in"), std::string::npos);
        EXPECT_EQ(got.find("Press [Any Key]"), std::string::npos);
    }
}

TEST(Page, CtrlF10AnswersIntoTheChat)
{
    DoorHome h(true);
    auto p = h.Start("", 4);
    startPage(*p);
    ASSERT_TRUE(waitDots(*p, 2));
    p->SysopKey(e2e::Key::CtrlF10);
    ASSERT_TRUE(p->WaitCaller("Hi, This is Sam Sysop"));
    p->CallerType("hello sysop");
    ASSERT_TRUE(p->WaitConsole("hello sysop"));
    p->SysopType(" hi caller");
    ASSERT_TRUE(p->WaitCaller("hello sysop hi caller"));
    const size_t chatEnd = p->CallerBytes().size();
    p->SysopKey(e2e::Key::Esc);
    ASSERT_TRUE(p->WaitCallerBytes("MAIN MENU ANSI", chatEnd));
    EXPECT_EQ(p->CallerBytes().find("is not in"), std::string::npos);
    EXPECT_LT(count(p->CallerBytes(), ".\x07"), 30u);
}

TEST(Page, F10DuringThePageChatsThenThePageGoesOn)
{
    DoorHome h(true);
    auto p = h.Start("", 20);
    startPage(*p);
    ASSERT_TRUE(waitDots(*p, 2));
    p->SysopKey(e2e::Key::F10);
    ASSERT_TRUE(p->WaitCaller("Hi, This is Sam Sysop"));
    const size_t dots = count(p->CallerBytes(), ".\x07");
    p->SysopKey(e2e::Key::Esc);
    ASSERT_TRUE(p->WaitCallerBytes(std::string(NotIn) + "\r\n", 0, Ms(60000)));
    EXPECT_GT(count(p->CallerBytes(), ".\x07"), dots) << "the turns went on after the chat";
    EXPECT_EQ(count(p->CallerBytes(), ".\x07"), 30u);
}

TEST(Page, HangUpDuringThePageEndsTheSessionWithinASecond)
{
    // At the real clock, right after the first dot (in a one-second pause) and after the
    // second (in the 1.6-second call): neither holds the end up.
    for (size_t dots : {1u, 2u}) {
        SCOPED_TRACE(dots == 1 ? "in a pause" : "in the call");
        DoorHome h(true);
        auto p = h.Start();
        startPage(*p);
        ASSERT_TRUE(waitDots(*p, dots));
        auto dropped = Clock::now();
        p->DropLine();
        Ms limit = Ms(1000) * e2e::DEFAULTTIMEOUT().count() / 15000;
        ASSERT_TRUE(p->WaitExit(limit + Ms(3000)));
        auto took = std::chrono::duration_cast<Ms>(Clock::now() - dropped);
        EXPECT_LE(took.count(), limit.count())
            << "ended " << took.count() << " ms after the hang-up";
        EXPECT_EQ(p->ExitCode(), 0);
        EXPECT_TRUE(p->Console().Contains("Lost Carrier!")) << p->Console().Dump();
    }
}

}  // namespace
