// Keys, input fields and limits: GETKEY and the prompts built on it, the time limit, the
// idle limit at prompts, the status-bar clock, the time credit and the sysop's keys.
#include "session/keys.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/chat.h"
#include "session/console/console_driver.h"
#include "session/serial/serial.h"
#include "session/session.h"

namespace {

bool ClockTicked = false;  // CLOCKTICK has run before
int32_t LastClockRefresh = 0;
std::vector<int32_t> ActivityStarts;  // TIMECREDIT: one start per running activity
bool Leaving = false;                 // an end of the session is under way here
bool InMoreLineEnd = false;           // the MORE prompt's own line end (answer N) is being written
// Program seconds (monotonic) when the last empty poll of GETKEY ended, -1 when the last
// poll found a key; and the program's count of sleeps then.
double LastEmptyPoll = -1;
uint64_t SleepsAtLastPoll = 0;
// Empty polls closer together than this (real seconds) are a polling loop, unless the
// program paused in between (a loop with timing of its own, such as the page's turns).
constexpr double PollingGap = 0.05;
// The limits clock when the first check since the last empty poll looked (the prompt's idle
// check, GETKEY's clock and time checks), -1 when none did yet. A moment that was still to
// come then has not been handled, even if it passed before the poll plans its sleep.
int64_t CheckedAt = -1;

void noteCheck(int64_t reading)
{
    if (CheckedAt < 0) CheckedAt = reading;
}

bool pollingLoop()
{
    if (LastEmptyPoll < 0 || dos::SLEEPS() != SleepsAtLastPoll) return false;
    return dos::MONOSECONDS() - LastEmptyPoll < PollingGap * dos::CLOCKSCALE();
}

// The clock the limits run on: the session clock, kept free of jumps. Between two readings
// it may move on only as far as the monotonic clock did; a larger difference is a change of
// the wall clock or of daylight saving and is taken out, so that it never makes a limit fire
// or stall. Without such a change the readings are the session clock's own.
bool ClockRead = false;
int64_t LastReading = 0;
double LastMono = 0;
int64_t JumpOffset = 0;

int16_t clamp16(double v) { return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)); }

// The minutes left at the moment t of the limits clock, rounded as the limit rounds them.
double minutesLeftAt(int64_t t)
{
    double used = static_cast<double>(t - Session.StartTime);
    return std::nearbyint(static_cast<double>(Session.MinutesAtEntry) + Session.MinutesAdjust -
                          used / 60.0);
}

// The first moment at which the minutes left are k or fewer.
int64_t firstWithLeft(double k)
{
    double x = static_cast<double>(Session.MinutesAtEntry) + Session.MinutesAdjust - k - 0.5;
    int64_t t = Session.StartTime + static_cast<int64_t>(std::floor(x * 60.0)) - 2;
    for (int i = 0; i < 8 && minutesLeftAt(t) > k; ++i) ++t;
    return t;
}

// The next moment of the limits clock at which something of this module is due while the
// program polls: the status bar's clock, the idle limit of a prompt, the five-minute warning
// and the time limit. -1 when nothing is.
int64_t nextDue()
{
    const int64_t now = LIMITSECONDS();
    const int64_t since = CheckedAt >= 0 ? std::min(CheckedAt, now) : now;
    int64_t due = -1;
    // A moment the checks have not seen yet; one that has come meanwhile is due now.
    auto consider = [&](int64_t t) {
        if (t <= since) return;
        t = std::max(t, now);
        if (due < 0 || t < due) due = t;
    };
    if (ClockTicked && ClockShown != 0) consider(static_cast<int64_t>(LastClockRefresh) + 60);
    if (Leaving) return due;
    consider(static_cast<int64_t>(LastKeyTime) + IdleLimitSecs + 1);
    if (SessionOpen != 0 && ChatActive == 0) {
        consider(firstWithLeft(0));
        if (WarnState == 1) consider(firstWithLeft(5));
    }
    return due;
}

// Whole minutes of a number of seconds, a half to the even neighbour.
double wholeMinutes(double seconds) { return std::nearbyint(seconds / 60.0); }

bool upperCasing() { return Session.KeepCase == 0 && ChatActive == 0; }

int upperCase(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

bool isRemote() { return Session.LocalMode == 0; }

[[noreturn]] void limitEnd(std::string_view message)
{
    Leaving = true;
    const std::string& crlf = Session.CrLf;
    ANSIPRINT("\x1b[0;1;31m");
    PRINTLINE(crlf + crlf + std::string(message), 1, 1);
    ANSIPRINT("\x1b[0;1;33m");
    WAITSECS(2);
    RETURNTOBBS();
}

}  // namespace

// ---- the limits' clock ----

int32_t LIMITSECONDS()
{
    double mono = dos::MONOSECONDS();
    int64_t now = NOWSECONDS();
    if (ClockRead) {
        double drift =
            static_cast<double>(LastReading) + (mono - LastMono) - static_cast<double>(now);
        if (std::fabs(drift) > 2.0) JumpOffset += std::llround(drift);
    }
    ClockRead = true;
    LastReading = now;
    LastMono = mono;
    return static_cast<int32_t>(std::clamp<int64_t>(now + JumpOffset, INT32_MIN, INT32_MAX));
}

int MSUNTIL(int64_t due)
{
    // The hundredths first: a second that begins between the two readings makes the wait
    // end early (the caller asks again), never late.
    const int hundredth = dos::NOW().Hundredth;
    const int64_t now = LIMITSECONDS();
    if (due <= now) return 0;
    return static_cast<int>(std::min<int64_t>((due - now) * 1000 - hundredth * 10, INT_MAX));
}

// An empty poll: ask the line whether the caller is still there, then give the time slice
// away. A program that polls again and again with nothing else to do (a prompt's loop) is
// idle, as multitaskers tell by its rate of keyboard polls: it sleeps until input may be
// there or the next clock-driven action is due, and a hang-up of the line ends the sleep,
// so the next poll's check finds it at once. A poll that comes after other work (a page
// turn, a pause, output) only yields, since its loop has timing of its own.
void EMPTYPOLL()
{
    ENDCHECK();  // ends the session when the caller is gone or the program is told to end
    int ms = 0;
    if (pollingLoop()) {
        const int64_t due = nextDue();
        ms = due < 0 ? -1 : MSUNTIL(due);
    }
    dos::RELEASESLICE(ms);
    CheckedAt = -1;
    LastEmptyPoll = dos::MONOSECONDS();
    SleepsAtLastPoll = dos::SLEEPS();
}

// ---- keys ----

int KEYPRESSED() { return bios::KEYPEEK(); }

int READKEY()
{
    uint16_t key = bios::KEYREAD();
    int ch = key & 0xFF;
    int scan = key >> 8;
    if (ch == 0 || (ch == 0xE0 && scan != 0)) return 256 + scan;
    return ch;
}

int GETKEY()
{
    noteCheck(LIMITSECONDS());
    CLOCKTICK();
    TIMECHECK();

    // The caller first: a waiting character is taken before any local key is looked at.
    if (isRemote() && COMINEMPTY() == 0) {
        LastEmptyPoll = -1;
        int c = COMGETCHAR();
        if (c <= 0) return KeyNone;
        if (upperCasing()) c = upperCase(c);
        return c;
    }

    if (KEYPRESSED() == 0) {
        EMPTYPOLL();
        return KeyNone;
    }
    LastEmptyPoll = -1;
    return SYSOPKEY();
}

int SYSOPKEY()
{
    if (KEYPRESSED() == 0) return KeyNone;
    int k = READKEY();
    switch (k) {
    case KeyEscape: return KeyEscape;
    case LocalF5: DOSSHELL(); return KeyEnter;
    case LocalF8: SYSOPTWIT();
    case LocalF10:
        if (ChatActive == 1) return KeyNone;
        SYSOPCHAT();
        return KeyEnter;
    case LocalCtrlF10: return KeyAnswerPage;
    case LocalHome: STATUSBAR(0); return KeyStatusPage;
    case LocalEnd: STATUSBAR(2); return KeyStatusPage;
    case LocalPgDn: STATUSBAR(4); return KeyStatusPage;
    case LocalUp: Session.MinutesAdjust = clamp16(Session.MinutesAdjust + 5.0); return KeyNone;
    case LocalDown: Session.MinutesAdjust = clamp16(Session.MinutesAdjust - 5.0); return KeyNone;
    default: break;
    }
    if (upperCasing()) k = upperCase(k);
    return k < 255 ? k : KeyNone;
}

void DOSSHELL()
{
    const std::string& crlf = Session.CrLf;
    TIMECREDIT(1);
    PRINTLINE(crlf + crlf + Session.SysopName + " Has Exited To Dos, Please Wait ...", 1, 1);
    std::string dir = SAVEDIR();
    dos::CONSOLESHELL();
    RESTOREDIR(dir);
    CLEARALL();
    STATUSBAR(0);
    LastKeyTime = LIMITSECONDS();
    TIMECREDIT(0);
    PRINTLINE(crlf + "I'm Back!", 1, 1);
}

void SYSOPTWIT()
{
    Leaving = true;
    const std::string& crlf = Session.CrLf;
    ANSIPRINT("\x1b[0;1;31m");
    PRINTLINE(crlf + crlf + "Returning You To The BBS", 1, 1);
    WAITSECS(2);
    RETURNTOBBS();
}

// ---- prompts ----

void INPUTLINE(std::string& buffer, char mask)
{
    const std::string white = "\x1b[0;1;37m";
    ANSIPRINT(white);
    size_t width = buffer.size();
    size_t pos = 0;
    for (;;) {
        LastKeyTime = LIMITSECONDS();
        int k = GETKEY();
        while (k == KeyNone) {
            IDLECHECK();
            k = GETKEY();
        }
        if (k == KeyStatusPage) {
            ANSIPRINT(white);
            continue;
        }
        if (k == KeyEnter) break;
        if (k == 8 || k == 127) {  // DEL: what many terminals send for backspace
            if (pos > 0) {
                BACKSPACES(1);
                --pos;
                buffer[pos] = ' ';
            }
            continue;
        }
        if (k >= 32 && k <= 126 && pos < width) {
            if (Session.KeepCase != 1) k = upperCase(k);
            char c = static_cast<char>(k);
            buffer[pos] = c;
            const char shown = mask != 0 ? mask : c;
            CONPRINT(std::string_view(&shown, 1));
            ++pos;
        }
    }
    buffer = TRIMRIGHT(buffer);
    NEWLINES(1);
}

void ANYKEY()
{
    if (Session.AnsiOn == 1)
        PRINTLINE("\x1b[1;33;40mPress [\x1b[31mAny Key\x1b[33m] To Continue\x1b[0m ", 0, 0);
    else
        PRINTLINE("Press [Any Key] To Continue ", 0, 0);
    LastKeyTime = LIMITSECONDS();
    for (;;) {
        IDLECHECK();
        int k = GETKEY();
        if ((k >= 32 && k <= 126) || k == 11 || k == 24 || k == KeyEnter) break;
    }
    if (Session.AnsiOn == 1)
        ANSIPRINT("\x1b[28D\x1b[K");
    else
        BACKSPACES(28);
    ANSIPRINT("\x1b[0;1;33m");
}

int KEYWAIT()
{
    for (;;)
        if (int k = GETKEY(); k != 0) return k;
}

namespace {

// The sysop's keys while output runs (Home, End, PgDn, PgUp and F1-F10): served at once.
void serveSysopKeys()
{
    int waiting = KEYPRESSED();
    if (waiting != 0) {
        int scan = waiting >> 8;
        if (scan == 71 || scan == 79 || scan == 81 || scan == 73 || (scan >= 59 && scan <= 68))
            (void)GETKEY();
    }
}

// In non-stop output, Ctrl-K or Ctrl-X from either end makes the next page ask again.
void stopKeysEndNonStop()
{
    if (NonStop != 1 || INPUTPENDING() == 0) return;
    int last = -1;
    if (KEYPRESSED() != 0) last = READKEY();
    if (isRemote() && COMINEMPTY() == 0) last = COMGETCHAR();
    if (last == 11 || last == 24) NonStop = 0;
}

// The MORE prompt of MoreStyle 0 or 1 (1 adds Redisplay) and its answer; the prompt is
// taken off the line again.
int askMore()
{
    const bool ansi = Session.AnsiOn == 1;
    if (MoreStyle == 0) {
        PRINTLINE(ansi ? "\x1b[1;31;40mMORE - \x1b[33m[\x1b[31mY\x1b[33m]es, [\x1b[31mN\x1b[33m]o, "
                         "[\x1b[31mC\x1b[33m]ontinous\x1b[0m "
                       : "MORE - [Y]es, [N]o, [C]ontinous ",
                  0, 0);
    } else {
        PRINTLINE(ansi ? "\x1b[1;31;40mMORE - \x1b[33m[\x1b[31mY\x1b[33m]es, [\x1b[31mN\x1b[33m]o, "
                         "[\x1b[31mC\x1b[33m]ontinous, [\x1b[31mR\x1b[33m]edisplay\x1b[0m "
                       : "MORE - [Y]es, [N]o, [C]ontinous, [R]edisplay ",
                  0, 0);
    }
    int k = 0;
    for (;;) {
        IDLECHECK();
        k = upperCase(GETKEY());
        if (k == KeyEnter || k == 'Y' || k == 'N' || k == 'C' || k == ' ') break;
        if (k == 'R' && MoreStyle == 1) break;
    }
    int len = MoreStyle == 0 ? 32 : 45;
    if (ansi)
        ANSIPRINT("\x1b[" + std::to_string(len) + "D\x1b[K");
    else
        BACKSPACES(len);
    ANSIPRINT("\x1b[0;1;33m");
    return k;
}

// N stops the output (after the prompt's own line end), C runs on without prompts, R asks
// for the text again; any other answer shows the next page.
void applyMoreAnswer(int k)
{
    if (k == 'N') {
        InMoreLineEnd = true;
        NEWLINES(1);
        InMoreLineEnd = false;
        StopReq = 1;
        NonStop = 0;
    } else if (k == 'C') {
        NonStop = 1;
    } else if (k == 'R') {
        RedisplayReq = 1;
    }
}

}  // namespace

void MOREPROMPT()
{
    Session.LineCount = static_cast<int16_t>(std::min(Session.LineCount + 1, 32767));
    // The prompt's own line end after N, or output while the session ends: count only. So
    // are a chat's line ends: what either side types next belongs to the chat.
    if (InMoreLineEnd || Leaving || ChatActive == 1) return;
    serveSysopKeys();

    if (Session.PageLength > Session.LineCount) return;
    Session.LineCount = 0;
    if (Session.PageLength == 0) NonStop = 1;
    stopKeysEndNonStop();
    if (NonStop == 1) return;

    LastKeyTime = LIMITSECONDS();
    if (Session.MoreEnabled == 0) return;
    CURSORSHAPE(1);
    if (MoreStyle != 0 && MoreStyle != 1) {
        ANYKEY();
    } else {
        applyMoreAnswer(askMore());
    }
    CURSORSHAPE(0);
}

// ---- limits ----

void TIMECHECK()
{
    if (SessionOpen == 0 || ChatActive == 1 || Leaving) return;
    if (Session.LocalMode != 1 && WarnState == 0) WarnState = 1;
    Session.NowTime = LIMITSECONDS();
    double left = minutesLeftAt(Session.NowTime);
    Session.MinutesLeft = clamp16(left);
    if (left <= 0) {
        Leaving = true;
        ANSIPRINT("\x1b[0;1;31m");
        CONPRINT(TimeUpText);
        ANSIPRINT("\x1b[0;1;33m");
        RETURNTOBBS();
    }
    if (Session.MinutesLeft <= 5 && WarnState == 1) {
        WarnState = 2;
        CONPRINT(WarningText);
    }
}

void IDLECHECK()
{
    if (Leaving) return;
    Session.NowTime = LIMITSECONDS();
    noteCheck(Session.NowTime);
    if (static_cast<int64_t>(Session.NowTime) - LastKeyTime > IdleLimitSecs)
        limitEnd("No Response In 4 Minutes!");
    TIMECHECK();
}

void CLOCKTICK()
{
    int32_t now = LIMITSECONDS();
    if (!ClockTicked) {
        ClockTicked = true;
        LastClockRefresh = now;
        return;
    }
    if (ClockShown == 0) return;
    if (static_cast<int64_t>(now) - LastClockRefresh < 60) return;
    LastClockRefresh = LIMITSECONDS();
    ClockText = dos::TIMESTR().substr(0, 5);
    int pos = GETCURSOR();
    SETCURSOR(23 * 256 + 74);
    STATUSTEXT(ClockText);
    SETCURSOR(pos);
}

void TIMECREDIT(int mode)
{
    if (mode == 1) {
        ActivityStarts.push_back(LIMITSECONDS());
        return;
    }
    if (ActivityStarts.empty()) return;  // an end without a start credits nothing
    int32_t start = ActivityStarts.back();
    ActivityStarts.pop_back();
    // An activity inside another (a shell from a chat) is covered by the outer one's credit.
    if (!ActivityStarts.empty()) return;
    double spent = static_cast<double>(static_cast<int64_t>(LIMITSECONDS()) - start);
    Session.MinutesAdjust = clamp16(Session.MinutesAdjust + wholeMinutes(spent));
    TIMECHECK();
}

// ---- text and directories ----

std::string TRIMRIGHT(std::string_view text)
{
    std::string s(text);
    if (!s.empty() && s.back() == '\0') s.back() = ' ';
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string CURDRIVE() { return std::string(1, dos::GETDRIVE()) + ":"; }

std::string SAVEDIR()
{
    char letter = dos::GETDRIVE();
    if (!dos::DRIVEVALID(letter)) return "";
    std::string dir = dos::GETDIR(0);
    if (!dir.empty() && dir.front() == '\\') dir.erase(0, 1);
    return std::string(1, letter) + ":\\" + dir;
}

void RESTOREDIR(std::string_view dir)
{
    if (dir.empty()) return;
    char letter = static_cast<char>(upperCase(static_cast<unsigned char>(dir[0])));
    dos::SETDRIVE(letter);
    dos::CHDIR(dir);
}

void KEYSRESET()
{
    ClockTicked = false;
    LastClockRefresh = 0;
    ActivityStarts.clear();
    Leaving = false;
    InMoreLineEnd = false;
    ClockRead = false;
    JumpOffset = 0;
    LastEmptyPoll = -1;
    CheckedAt = -1;
}
