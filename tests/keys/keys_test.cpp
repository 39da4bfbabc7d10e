// GETKEY's key codes from the local keyboard, the input field, the any-key and MORE prompts,
// the time limit, the idle limit, the time credit and the small text/directory helpers, on
// a local session with the real screen model (no console, no port).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <string>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/serial/serial.h"
#include "session/session.h"

namespace {

// BIOS keys: scan * 256 + character.
constexpr uint16_t K_a = 0x1E61, K_b = 0x3062, K_c = 0x2E63, K_d = 0x2064, K_x = 0x2D78;
// The low bytes are lower-case letters (0x79 is 'y'), so the prompt tests also show that small
// letters answer. K_C is the same code as K_c.
constexpr uint16_t K_Y = 0x1579, K_N = 0x316E, K_C = 0x2E63, K_R = 0x1372;
constexpr uint16_t K_Enter = 0x1C0D, K_Esc = 0x011B, K_Bs = 0x0E08, K_Space = 0x3920;
constexpr uint16_t K_CtrlK = 0x250B, K_CtrlX = 0x2D18, K_CtrlA = 0x1E01;
// A low byte of 0 means the key has no character, and only the scan code in the high byte tells
// such keys apart.
constexpr uint16_t K_F1 = 0x3B00, K_F5 = 0x3F00, K_F8 = 0x4200, K_F10 = 0x4400;
constexpr uint16_t K_CtrlF10 = 0x6700, K_AltX = 0x2D00;
constexpr uint16_t K_Home = 0x4700, K_End = 0x4F00, K_PgDn = 0x5100, K_PgUp = 0x4900;
constexpr uint16_t K_Up = 0x4800, K_Down = 0x5000;

std::string row(int row)  // 1-based, trailing blanks removed
{
    std::string s;
    for (int c = 0; c < bios::Cols; ++c)
        s += static_cast<char>(bios::SCREEN().Cells[row - 1][c].Ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string screenText()
{
    std::string s;
    for (int r = 1; r <= bios::Rows; ++r) s += row(r) + "\n";
    return s;
}

// A death test's child shows what its screen held when the program ended.
void dumpScreen() { std::fputs(screenText().c_str(), stderr); }

// A session that ends (exit code 0) in the middle of a test is a failure, not a pass.
bool InTest = false;
void endedInTest()
{
    if (!InTest) return;
    std::fputs("the session ended during the test\n", stderr);
    dumpScreen();
    std::_Exit(1);
}

// The child of a death test is expected to end: it shows its screen when it does.
void deathChild()
{
    InTest = false;
    std::atexit(dumpScreen);
}

void push(std::initializer_list<uint16_t> keys)
{
    for (uint16_t k : keys) bios::KEYPUSH(k);
}

void drain()
{
    while (bios::KEYPEEK() != 0) bios::KEYREAD();
}

class Keys : public ::testing::Test {
protected:
    void Start(const char* scale)
    {
        setenv("PC_CONSOLE", "none", 1);
        setenv("PC_CLOCK_SCALE", scale, 1);
        char name[] = "keys_test";
        char* argv[] = {name, nullptr};
        dos::STARTUP(1, argv);
        bios::RESETSCREEN();
        drain();
        Session = DoorSession{};
        Session.CrLf = "\r\n";
        Session.LocalMode = 1;
        Session.BbsName = "TEST BBS";
        Session.SysopName = "Pat Sysop";
        Session.UserName = "JOHN SMITH";
        Session.MinutesAtEntry = 60;
        LOCALFLAGREF(&Session.LocalMode);
        TimeUpText = "\r\n\r\nYour Time Has Expired!\r\n";
        WarningText = "\r\nYou Have Less Than 5 Minutes Left!\r\n\r\n";
        SessionOpen = 1;
        ChatActive = 0;
        WarnState = 0;
        NonStop = StopReq = RedisplayReq = 0;
        MoreStyle = 0;
        KEYSRESET();
        Session.StartTime = Session.NowTime = NOWSECONDS();
        LastKeyTime = NOWSECONDS();
        static bool guarded = false;
        if (!guarded) std::atexit(endedInTest);
        guarded = true;
        InTest = true;
    }
    void SetUp() override { Start("1"); }
    void TearDown() override { InTest = false; }
};

// ---- key codes ----

struct KeyCase {
    const char* what;
    uint16_t key;
    // Copied into Session.KeepCase and ChatActive before the key is pushed.
    int16_t keepCase, chat;
    int code;
};

TEST_F(Keys, LocalKeyCodes)
{
    // Code 0 stands for a key that was taken but gives the caller nothing. Extended keys that do
    // give a code use 256 plus the scan code: Ctrl-F10 has scan code 0x67, so 256 + 103 = 359.
    const KeyCase cases[] = {
        {"lower-case letter is upper-cased", K_a, 0, 0, 'A'},
        {"KeepCase keeps it", K_a, 1, 0, 'a'},
        {"a chat keeps it", K_a, 0, 1, 'a'},
        {"digit", 0x0231, 0, 0, '1'},
        {"Escape", K_Esc, 0, 0, 27},
        {"Enter", K_Enter, 0, 0, 13},
        {"Ctrl-F10 answers a page", K_CtrlF10, 0, 0, 359},
        {"F1 is ignored", K_F1, 0, 0, 0},
        {"Alt-X is ignored", K_AltX, 0, 0, 0},
        {"PgUp is ignored", K_PgUp, 0, 0, 0},
        {"F10 during a chat does nothing", K_F10, 0, 1, 0},
        {"character 254", 0x00FE, 0, 0, 254},
        {"character 255 is refused", 0x00FF, 0, 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Session.KeepCase = c.keepCase;
        ChatActive = c.chat;
        bios::KEYPUSH(c.key);
        EXPECT_EQ(GETKEY(), c.code);
        // Ignored keys must leave the buffer too, or they would block every key typed after them.
        EXPECT_EQ(bios::KEYPEEK(), 0) << "the key was taken";
        ChatActive = 0;
    }
}

TEST_F(Keys, NoKeyGivesZero) { EXPECT_EQ(GETKEY(), 0); }

TEST_F(Keys, F10RunsAChatThenGivesEnter)
{
    // The chat takes the keys typed after F10 until Escape; the key after it stays waiting.
    push({K_F10, K_a, K_b, K_Esc, K_x});
    EXPECT_EQ(GETKEY(), KeyEnter);
    EXPECT_EQ(ChatActive, 0);
    EXPECT_NE(screenText().find("Hi, This is Pat Sysop\n\nab\n"), std::string::npos)
        << screenText();
    EXPECT_EQ(GETKEY(), 'X');
}

TEST_F(Keys, ReadKeyAndKeyPressed)
{
    push({K_F5, K_a});
    EXPECT_EQ(KEYPRESSED(), K_F5);
    EXPECT_EQ(KEYPRESSED(), K_F5) << "a peek leaves the key waiting";
    EXPECT_EQ(READKEY(), 256 + 0x3F);
    EXPECT_EQ(READKEY(), 'a');
    EXPECT_EQ(KEYPRESSED(), 0);
}

TEST_F(Keys, StatusPagesSwitchAndGiveMinusTwo)
{
    struct {
        uint16_t key;
        int16_t clock;
        const char* text;
    } pages[] = {
        {K_End, 0, "[F5] = Dos Shell"},
        {K_PgDn, 0, "Home :"},
        {K_Home, 1, "JOHN SMITH"},
    };
    for (auto& p : pages) {
        SCOPED_TRACE(p.text);
        bios::KEYPUSH(p.key);
        EXPECT_EQ(GETKEY(), KeyStatusPage);
        EXPECT_EQ(ClockShown, p.clock);
        EXPECT_NE(row(24).find(p.text), std::string::npos) << row(24);
    }
}

TEST_F(Keys, UpAndDownChangeTheTimeLeft)
{
    Session.MinutesAtEntry = 30;
    TIMECHECK();
    EXPECT_EQ(Session.MinutesLeft, 30);
    push({K_Up, K_Up, K_Up});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GETKEY(), 0);
    EXPECT_EQ(Session.MinutesAdjust, 15);
    TIMECHECK();
    EXPECT_EQ(Session.MinutesLeft, 45);
    bios::KEYPUSH(K_Down);
    EXPECT_EQ(GETKEY(), 0);
    TIMECHECK();
    EXPECT_EQ(Session.MinutesLeft, 40);
}

TEST_F(Keys, DownAtFiveMinutesEndsWithTimeUp)
{
    Session.MinutesAtEntry = 5;
    EXPECT_EXIT(
        {
            deathChild();
            bios::KEYPUSH(K_Down);
            if (GETKEY() != 0) std::_Exit(3);
            GETKEY();
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(0), "Your Time Has Expired!(.|\n)*Returning to TEST BBS\\.");
}

TEST_F(Keys, F8EndsTheSession)
{
    EXPECT_EXIT(
        {
            deathChild();
            bios::KEYPUSH(K_F8);
            GETKEY();
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(0), "Returning You To The BBS(.|\n)*Returning to TEST BBS\\.");
}

TEST_F(Keys, F5WithoutAConsoleComesBackWithEnter)
{
    push({K_F5});
    EXPECT_EQ(GETKEY(), KeyEnter);
    std::string s = screenText();
    EXPECT_NE(s.find("I'm Back!"), std::string::npos) << s;
    EXPECT_EQ(ClockShown, 1) << "the user page is drawn again";
    EXPECT_NE(row(24).find("JOHN SMITH"), std::string::npos);
}

// ---- input field ----

struct FieldCase {
    const char* what;
    int width;
    std::vector<uint16_t> keys;
    int16_t keepCase;
    std::string result;
    // ROW cuts trailing blanks, so this can't show whether a typed blank at the end is still on
    // the screen.
    std::string shown;  // row 1 after the field
};

TEST_F(Keys, InputFields)
{
    const FieldCase cases[] = {
        {"width limits the field", 3, {K_a, K_b, K_c, K_d, K_Enter}, 0, "ABC", "ABC"},
        {"backspace at the start does nothing", 3, {K_Bs, K_a, K_Enter}, 0, "A", "A"},
        {"backspace erases the last character", 4, {K_a, K_b, K_Bs, K_c, K_Enter}, 0, "AC", "AC"},
        {"Enter on an untouched field", 5, {K_Enter}, 0, "", ""},
        {"controls, Escape and extended keys are refused",
         4,
         {K_CtrlA, K_Esc, K_F1, K_AltX, K_a, 0x00FE, K_Enter},
         0,
         "A",
         "A"},
        {"KeepCase keeps lower case", 4, {K_a, K_b, K_Enter}, 1, "ab", "ab"},
        {"blanks inside are kept, trailing ones go",
         6,
         {K_a, K_Space, K_b, K_Space, K_Enter},
         0,
         "A B",
         "A B"},
        {"a full field ignores more and still takes backspace",
         2,
         {K_a, K_b, K_c, K_Bs, K_d, K_Enter},
         0,
         "AD",
         "AD"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        bios::RESETSCREEN();
        Session.KeepCase = c.keepCase;
        for (uint16_t k : c.keys) bios::KEYPUSH(k);
        std::string field(static_cast<size_t>(c.width), ' ');
        INPUTLINE(field);
        EXPECT_EQ(field, c.result);
        EXPECT_EQ(row(1), c.shown);
        EXPECT_EQ(bios::SCREEN().Row, 1) << "the field ends with a line end";
    }
}

TEST_F(Keys, HomeInAFieldRedrawsTheBarAndLeavesTheFieldOpen)
{
    STATUSBAR(2);
    push({K_a, K_Home, K_b, K_Enter});
    std::string field(4, ' ');
    INPUTLINE(field);
    EXPECT_EQ(field, "AB");
    EXPECT_EQ(ClockShown, 1);
    EXPECT_NE(row(24).find("JOHN SMITH"), std::string::npos);
}

TEST_F(Keys, UpInAFieldAdjustsTimeAndKeepsWaiting)
{
    push({K_Up, K_x, K_Enter});
    std::string field(2, ' ');
    INPUTLINE(field);
    EXPECT_EQ(field, "X");
    EXPECT_EQ(Session.MinutesAdjust, 5);
}

// ---- any-key prompt ----

TEST_F(Keys, AnyKeyWaitsForAPrintableKeyOrCtrlKXEnter)
{
    struct {
        const char* what;
        std::vector<uint16_t> keys;
        size_t left;
    } cases[] = {
        {"printable", {K_x, K_a}, 1},
        {"Escape and cursor keys do not end it", {K_Esc, K_Up, K_Home, K_F1, K_Enter, K_a}, 1},
        {"Ctrl-K", {K_CtrlK, K_a}, 1},
        {"Ctrl-X", {K_CtrlX, K_a}, 1},
        {"Ctrl-A does not", {K_CtrlA, K_Space, K_a}, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        drain();
        bios::RESETSCREEN();
        for (uint16_t k : c.keys) bios::KEYPUSH(k);
        ANYKEY();
        size_t left = 0;
        while (bios::KEYPEEK() != 0) {
            bios::KEYREAD();
            ++left;
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(row(1), "") << "the prompt is erased";
    }
}

// ---- MORE prompt ----

struct MoreCase {
    // The three flags are the values expected in NonStop, StopReq and RedisplayReq after the
    // answer. Style 1 is the prompt that also offers a redisplay.
    const char* what;
    int16_t style;
    std::vector<uint16_t> keys;
    int16_t nonStop, stopReq, redisplay;
    size_t keysLeft;
};

TEST_F(Keys, MorePromptAnswers)
{
    const MoreCase cases[] = {
        {"Y continues", 0, {K_Y}, 0, 0, 0, 0},
        {"Enter continues", 0, {K_Enter}, 0, 0, 0, 0},
        {"blank continues", 0, {K_Space}, 0, 0, 0, 0},
        {"N stops", 0, {K_N}, 0, 1, 0, 0},
        {"C runs on without prompts", 0, {K_C}, 1, 0, 0, 0},
        {"R is no answer without redisplay", 0, {K_R, K_x, K_Y}, 0, 0, 0, 0},
        {"R asks for a redisplay", 1, {K_R}, 0, 0, 1, 0},
        {"other keys wait", 1, {K_Esc, K_x, K_Up, K_Enter}, 0, 0, 0, 0},
    };
    for (const MoreCase& c : cases) {
        SCOPED_TRACE(c.what);
        drain();
        bios::RESETSCREEN();
        Session.PageLength = 3;
        Session.MoreEnabled = 1;
        Session.LineCount = 0;
        MoreStyle = c.style;
        NonStop = StopReq = RedisplayReq = 0;
        NEWLINES(2);
        EXPECT_EQ(Session.LineCount, 2) << "no prompt before the page is full";
        for (uint16_t k : c.keys) bios::KEYPUSH(k);
        NEWLINES(1);
        EXPECT_EQ(NonStop, c.nonStop);
        EXPECT_EQ(StopReq, c.stopReq);
        EXPECT_EQ(RedisplayReq, c.redisplay);
        size_t left = 0;
        while (bios::KEYPEEK() != 0) {
            bios::KEYREAD();
            ++left;
        }
        EXPECT_EQ(left, c.keysLeft);
        std::string s = screenText();
        EXPECT_EQ(s.find("MORE"), std::string::npos) << "the prompt is erased:\n" << s;
    }
}

TEST_F(Keys, MoreNWithPageLengthOneDoesNotPromptAgain)
{
    Session.PageLength = 1;
    Session.MoreEnabled = 1;
    push({K_N, K_Y});
    NEWLINES(1);
    EXPECT_EQ(StopReq, 1);
    EXPECT_EQ(bios::KEYPEEK(), K_Y) << "the N's own line end showed no second prompt";
    EXPECT_EQ(Session.LineCount, 1);
}

TEST_F(Keys, MoreCountsWithoutPromptWhenNotEnabled)
{
    Session.PageLength = 2;
    Session.MoreEnabled = 0;
    push({K_x});
    NEWLINES(5);
    EXPECT_EQ(bios::KEYPEEK(), K_x) << "no prompt took the key";
    EXPECT_EQ(Session.LineCount, 1);
}

TEST_F(Keys, MoreServesSysopKeysWhileOutputRuns)
{
    Session.PageLength = 0;
    push({K_End});
    NEWLINES(1);
    EXPECT_EQ(ClockShown, 0);
    EXPECT_NE(row(24).find("[F5] = Dos Shell"), std::string::npos);
    EXPECT_EQ(bios::KEYPEEK(), 0);
}

TEST_F(Keys, MoreWithPageLengthZeroNeverPauses)
{
    Session.PageLength = 0;
    Session.MoreEnabled = 1;
    NEWLINES(60);
    EXPECT_EQ(NonStop, 1);
    EXPECT_EQ(screenText().find("MORE"), std::string::npos);
}

TEST_F(Keys, MoreCtrlKAtALineEndStopsTheRunOn)
{
    Session.PageLength = 0;
    Session.MoreEnabled = 1;
    NonStop = 1;
    push({K_CtrlK, K_Y});
    NEWLINES(1);
    EXPECT_EQ(NonStop, 0);
    EXPECT_EQ(bios::KEYPEEK(), 0) << "Ctrl-K was taken, then Y answered the prompt";
}

// ---- limits ----

TEST_F(Keys, MinutesLeftRoundsHalfToEven)
{
    Session.MinutesAtEntry = 10;
    struct {
        int secs;
        int left;
    } cases[] = {{0, 10}, {30, 10}, {90, 8}, {150, 8}, {45, 9}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.secs);
        for (;;) {
            int32_t now = NOWSECONDS();
            Session.StartTime = now - c.secs;
            TIMECHECK();
            if (NOWSECONDS() == now) break;  // the clock ticked meanwhile: again
        }
        EXPECT_EQ(Session.MinutesLeft, c.left);
    }
}

TEST_F(Keys, FiveMinuteWarningOnceForRemoteOnly)
{
    Session.MinutesAtEntry = 4;
    TIMECHECK();
    EXPECT_EQ(WarnState, 0) << "local session";
    EXPECT_EQ(screenText().find("Less Than 5"), std::string::npos);

    Session.LocalMode = 0;  // remote, without a port: output reaches the local screen only
    TIMECHECK();
    EXPECT_EQ(WarnState, 2);
    std::string s = screenText();
    size_t at = s.find("You Have Less Than 5 Minutes Left!");
    ASSERT_NE(at, std::string::npos) << s;
    TIMECHECK();
    TIMECHECK();
    EXPECT_EQ(screenText().find("You Have Less", at + 1), std::string::npos) << "only once";
}

TEST_F(Keys, WarningArmedAboveFiveMinutesComesLater)
{
    Session.LocalMode = 0;
    Session.MinutesAtEntry = 20;
    TIMECHECK();
    EXPECT_EQ(WarnState, 1);
    Session.MinutesAdjust = -15;
    TIMECHECK();
    EXPECT_EQ(WarnState, 2);
    EXPECT_NE(screenText().find("You Have Less Than 5 Minutes Left!"), std::string::npos);
}

TEST_F(Keys, TimeUpEndsTheSession)
{
    Session.MinutesAtEntry = 0;
    EXPECT_EXIT(
        {
            deathChild();
            TIMECHECK();
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(0), "Your Time Has Expired!(.|\n)*Returning to TEST BBS\\.");
}

// A closed session or a running chat is each enough to hold off the time limit. SUCCEED suffices
// because a session that ended here would leave through ENDEDINTEST with code 1.
TEST_F(Keys, NoTimeLimitWithoutASessionOrInAChat)
{
    Session.MinutesAtEntry = 0;
    SessionOpen = 0;
    TIMECHECK();
    SessionOpen = 1;
    ChatActive = 1;
    TIMECHECK();
    SUCCEED();
}

TEST_F(Keys, IdleExactly240SecondsDoesNotEnd)
{
    for (;;) {
        int32_t now = NOWSECONDS();
        // The limit is passed only beyond 240 seconds; this is the last value that must not end
        // the session, and the next test takes the first that must.
        LastKeyTime = now - 240;
        IDLECHECK();
        if (NOWSECONDS() == now) break;
    }
    SUCCEED();
}

TEST_F(Keys, Idle241SecondsEnds)
{
    LastKeyTime = NOWSECONDS() - 241;
    EXPECT_EXIT(
        {
            deathChild();
            IDLECHECK();
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(0), "No Response In 4 Minutes!(.|\n)*Returning to TEST BBS\\.");
}

// Time passes fast here: one real second is ten minutes.
class KeysFastClock : public Keys {
protected:
    // At this speed the 240 idle seconds pass in 0.4 real seconds, but a 60-minute session lasts
    // only six. Tests that wait for the idle limit must get there before the time runs out.
    void SetUp() override { Start("600"); }
};

TEST_F(KeysFastClock, IdleLimitEndsAFieldThatWaits)
{
    EXPECT_EXIT(
        {
            deathChild();
            std::string field(4, ' ');
            INPUTLINE(field);
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(0), "No Response In 4 Minutes!");
}

// A prompt's loop checks the idle limit, then polls for a key. When the idle moment comes
// between the check and the poll's plan of its sleep (a busy machine, or the wake aimed at
// that moment a little early), the poll must not sleep past it to the next deadline (the
// time limit an hour away): it returns at once, for the next check to end the session.
TEST_F(KeysFastClock, AnIdleMomentBetweenTheCheckAndThePollIsNotSlept)
{
    LastKeyTime = LIMITSECONDS() - 239;  // idle at LastKeyTime + 241, two seconds away
    GETKEY();                            // the loop polls: the next poll is a loop's
    IDLECHECK();
    while (LIMITSECONDS() <= LastKeyTime + 241) {}
    const double before = dos::MONOSECONDS();
    EXPECT_EQ(GETKEY(), 0);
    EXPECT_LT(dos::MONOSECONDS() - before, 600.0) << "program seconds the poll slept";
}

TEST_F(KeysFastClock, PromptTextsWhileTheyWait)
{
    struct {
        const char* what;
        int16_t style;
        const char* shown;
    } cases[] = {
        {"any key", 2, "Press \\[Any Key\\] To Continue\n"},
        {"MORE", 0, "MORE - \\[Y\\]es, \\[N\\]o, \\[C\\]ontinous\n"},
        {"MORE with redisplay", 1,
         "MORE - \\[Y\\]es, \\[N\\]o, \\[C\\]ontinous, \\[R\\]edisplay\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has the whole hour: on a loaded machine the cases before it may take
        // more than the hour of this fast clock.
        Session.StartTime = NOWSECONDS();
        Session.PageLength = 1;
        Session.MoreEnabled = 1;
        MoreStyle = c.style;
        EXPECT_EXIT(
            {
                deathChild();
                NEWLINES(1);
                std::_Exit(4);
            },
            ::testing::ExitedWithCode(0),
            std::string("\n") + c.shown + "(.|\n)*No Response In 4 Minutes!");
    }
}

// TIMECREDIT(1) starts an activity and TIMECREDIT(0) ends it. SLEEPMS counts in the DOS clock's
// time, so ten minutes take about a real second. The credit cancels them, 60 - 10 + 10 = 60; 59 is
// allowed because the clock also runs between the calls.
TEST_F(KeysFastClock, TimeCreditGivesBackAnActivity)
{
    Session.MinutesAtEntry = 60;
    TIMECREDIT(1);
    dos::SLEEPMS(10 * 60 * 1000);
    TIMECREDIT(0);
    EXPECT_EQ(Session.MinutesAdjust, 10);
    TIMECHECK();
    EXPECT_GE(Session.MinutesLeft, 59);
    EXPECT_LE(Session.MinutesLeft, 60);
}

TEST_F(KeysFastClock, NestedActivitiesAreCreditedOnce)
{
    Session.MinutesAtEntry = 60;
    TIMECREDIT(1);  // a chat begins
    dos::SLEEPMS(5 * 60 * 1000);
    TIMECREDIT(1);  // a shell from inside the chat
    dos::SLEEPMS(5 * 60 * 1000);
    TIMECREDIT(0);  // the shell ends
    dos::SLEEPMS(5 * 60 * 1000);
    TIMECREDIT(0);  // the chat ends
    EXPECT_EQ(Session.MinutesAdjust, 15);
}

TEST_F(KeysFastClock, AnEndWithoutAStartCreditsNothing)
{
    // An unmatched end must not credit the time since some older or unset start.
    TIMECREDIT(0);
    EXPECT_EQ(Session.MinutesAdjust, 0);
}

TEST_F(KeysFastClock, ClockOnTheBarAtMostOncePerMinute)
{
    STATUSBAR(0);
    auto clock = [] { return row(24).substr(74, 5); };
    CLOCKTICK();  // the first call only notes the time
    // Mark the clock's place; a refresh writes the time over the mark.
    SETCURSOR(23 * 256 + 74);
    STATUSTEXT("xx:xx");
    SETCURSOR(0);
    dos::SLEEPMS(30 * 1000);
    CLOCKTICK();
    EXPECT_EQ(clock(), "xx:xx") << "not within 60 seconds";
    dos::SLEEPMS(31 * 1000);
    STATUSBAR(2);  // keys page: no clock
    CLOCKTICK();
    EXPECT_EQ(row(24).find("xx:xx"), std::string::npos);
    STATUSBAR(0);
    SETCURSOR(23 * 256 + 74);
    STATUSTEXT("xx:xx");
    SETCURSOR(5 * 256 + 7);
    CLOCKTICK();
    EXPECT_EQ(clock(), dos::TIMESTR().substr(0, 5));
    EXPECT_EQ(bios::SCREEN().Row, 5) << "the cursor is put back";
    EXPECT_EQ(bios::SCREEN().Col, 7);
    EXPECT_EQ(bios::READCELL(23, 74).Attr, 0x70) << "the bar's colours are kept";
}

// Ten seconds before the clocks go forward an hour (America/New_York, 8 March 2026), at ten
// times the speed.
class KeysClockChange : public Keys {
protected:
    void SetUp() override
    {
        // Without the zone data the local clock would make no step and the test would prove
        // nothing. The skip leaves SetUp before Start, and the test body isn't run.
        if (access("/usr/share/zoneinfo/America/New_York", R_OK) != 0)
            GTEST_SKIP() << "no time zone data";
        setenv("TZ", "America/New_York", 1);
        tzset();
        setenv("PC_CLOCK_START", "1772953190", 1);
        Start("10");
    }
    void TearDown() override
    {
        // The fixed start time must go, or the next fixture's STARTUP would find it in the
        // environment.
        unsetenv("PC_CLOCK_START");
        Keys::TearDown();
    }
};

TEST_F(KeysClockChange, ADaylightSavingStepFiresNoLimit)
{
    Session.MinutesAtEntry = 30;
    TIMECHECK();
    EXPECT_EQ(Session.MinutesLeft, 30);
    int32_t before = NOWSECONDS();
    dos::SLEEPMS(20 * 1000);
    // NOWSECONDS follows the local clock: 20 seconds of sleep and the hour's step make about 3620.
    // The limits must therefore measure elapsed time in some other way than by its difference.
    ASSERT_GT(NOWSECONDS() - before, 3600) << "the local clock went forward";
    IDLECHECK();  // on the stepped clock this would be more than 240 seconds idle
    EXPECT_EQ(Session.MinutesLeft, 30) << "twenty seconds went, not an hour";
    TIMECREDIT(1);
    dos::SLEEPMS(2 * 1000);
    TIMECREDIT(0);
    // Two seconds are far below half a minute, so the credit rounds to 0.
    EXPECT_EQ(Session.MinutesAdjust, 0);
}

// The idle limit after a chat counts on the limits' clock: a chat that ends after the clocks
// went forward an hour (ten seconds into the test, at a hundred times the speed) leaves the
// limit in force, not gone for an hour.
class KeysChatClockChange : public Keys {
protected:
    void SetUp() override
    {
        setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
        tzset();
        setenv("PC_CLOCK_START", "1772953190", 1);
        Start("100");
    }
    void TearDown() override
    {
        unsetenv("PC_CLOCK_START");
        Keys::TearDown();
    }
};

TEST_F(KeysChatClockChange, TheIdleLimitCountsFromTheChatsEnd)
{
    TIMECHECK();
    const int32_t before = NOWSECONDS();
    dos::SLEEPMS(20 * 1000);
    ASSERT_GT(NOWSECONDS() - before, 3600) << "the local clock went forward";
    push({K_F10, K_Esc});
    ASSERT_EQ(GETKEY(), KeyEnter);
    IDLECHECK();  // just after the chat: not idle
    dos::SLEEPMS(241 * 1000);
    EXPECT_EXIT(
        {
            deathChild();
            IDLECHECK();
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(0), "No Response In 4 Minutes!");
}

// ---- text and directories ----

TEST(KeysText, TrimRight)
{
    struct {
        std::string in, out;
    } cases[] = {
        {std::string("AB\0", 3), "AB"},
        {"A B  ", "A B"},
        {"", ""},
        {"   ", ""},
        {std::string("A\0 ", 3), std::string("A\0", 2)},
        {" X", " X"},
    };
    for (auto& c : cases) EXPECT_EQ(TRIMRIGHT(c.in), c.out);
}

// Needs the DOS layer but no session, so it doesn't build on Keys. Each test gets two host
// directories as drives C and D, with C current and standing in \BBS\TOOLS.
class KeysDirs : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/keysdirXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Root = tmpl;
        ASSERT_EQ(std::system(("mkdir -p " + Root + "/c/BBS/TOOLS " + Root + "/d/CD").c_str()), 0);
        setenv("PC_DRIVE_C", (Root + "/c").c_str(), 1);
        setenv("PC_DRIVE_D", (Root + "/d").c_str(), 1);
        setenv("PC_CURDRIVE", "C", 1);
        setenv("PC_CWD_C", "\\BBS\\TOOLS", 1);
        setenv("PC_CONSOLE", "none", 1);
        char name[] = "keys_test";
        char* argv[] = {name, nullptr};
        dos::STARTUP(1, argv);
    }
    void TearDown() override { std::system(("rm -rf " + Root).c_str()); }
    std::string Root;
};

TEST_F(KeysDirs, SaveAndRestore)
{
    EXPECT_EQ(CURDRIVE(), "C:");
    std::string saved = SAVEDIR();
    EXPECT_EQ(saved, "C:\\BBS\\TOOLS");
    ASSERT_TRUE(dos::SETDRIVE('D'));
    ASSERT_TRUE(dos::CHDIR("\\CD"));
    // DOS keeps a current directory for each drive. This moves C to its root while D stays the
    // current drive, so RESTOREDIR later has to put back both the drive and C's directory.
    ASSERT_TRUE(dos::CHDIR("C:\\"));
    EXPECT_EQ(CURDRIVE(), "D:");
    EXPECT_EQ(SAVEDIR(), "D:\\CD");
    // A small drive letter is accepted, and SAVEDIR still reports it as a capital.
    RESTOREDIR("c:\\BBS\\TOOLS");
    EXPECT_EQ(CURDRIVE(), "C:");
    EXPECT_EQ(SAVEDIR(), "C:\\BBS\\TOOLS");
    // An empty path leaves the drive and directory as they are.
    RESTOREDIR("");
    EXPECT_EQ(SAVEDIR(), "C:\\BBS\\TOOLS");
    ASSERT_TRUE(dos::CHDIR("\\"));
    // Only the root ends in a backslash; other directories come back without one.
    EXPECT_EQ(SAVEDIR(), "C:\\");
}

}  // namespace
