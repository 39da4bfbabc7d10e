// The Linux side of the machine: the sysop's terminal, waiting, the program's clock, the
// environment and the descriptors children inherit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// ---- the sysop's console (PC_CONSOLE: tty, a path, or none) ----
// Opens the console as PC_CONSOLE says (done once, on first use). False when headless.
bool CONSOLEOPEN();
bool HEADLESS();
// A hang-up signal (SIGHUP) came. True when it stands for the caller's line: the program's
// controlling terminal that hung up was the line, or no terminal hung up (the signal was
// sent on purpose). False when the sysop's terminal hung up: a console on it is dropped
// (headless) and the session goes on.
bool HANGUPISLINE();
// Signals, through handlers rather than SIG_IGN so that programs started from here get the
// defaults back. WATCHHANGUP: a hang-up (SIGHUP) is noted for HANGUPCAME, and a write to a
// vanished peer (SIGPIPE) fails instead of ending the process. HANGUPCAME: true when a
// hang-up came since the last call. IGNOREBREAK: Ctrl-C and Ctrl-Break (SIGINT, SIGQUIT) do
// nothing from now on.
void WATCHHANGUP();
bool HANGUPCAME();
void IGNOREBREAK();
// WATCHTERMINATE: the request to end (SIGTERM) is noted instead of ending the process at
// once, so that the program can end its session, and what it started, its own way.
// TERMINATED: true from the moment it came.
void WATCHTERMINATE();
bool TERMINATED();
// True once, at the first look after the request to end came: the wait that looks returns
// at once, so the program sees it (later waits sleep as usual).
bool TERMINATENEWS();
// True when standard error may take a line of text: it is neither the caller's line nor the
// terminal the console is drawn on.
bool STDERRFREE();
// The text screen the console draws: Rows x Cols cells, row by row, two bytes each (a CP437
// character, then its PC attribute), as in the PC's video memory; the cursor and its shape.
struct ScreenView {
    const uint8_t* Cells = nullptr;
    int Rows = 0, Cols = 0;
    int Row = 0, Col = 0;  // the cursor, 0-based
    enum Shape { Hidden, Underline, Block } Cursor = Underline;
};
// Draws the screen onto the terminal (only what changed since the last draw).
void CONSOLEDRAW(const ScreenView& screen);
// Reads whatever the terminal has sent and queues it as BIOS keys (no wait).
void CONSOLEPUMP();
int CONSOLEFD();     // the terminal's input descriptor, -1 headless
int CONSOLEOUTFD();  // its output descriptor (a DOS shell's standard I/O), -1 headless
// Leaves the terminal to a child (the sysop's DOS shell) and takes it back.
void CONSOLESUSPEND();
void CONSOLERESUME();
// Before the program is replaced by the next one (a chain): the terminal gets back the
// modes it had when the console was opened, so the next program starts from them (and
// gives them back in its turn, to the sysop's shell at F5 and when it ends) as the first one
// did; the screen stays as it is. CONSOLEHANDBACK: the replacement failed, the program goes
// on with its console.
void CONSOLEHANDOFF();
void CONSOLEHANDBACK();
void CONSOLEBELL();
// At the program's end, once the terminal is given back, the last screen handed to
// CONSOLEDRAW (its cells as they are then) is written onto it, so that it stays there as a
// DOS program's last screen does (the sysop's console tools).
void CONSOLEKEEPLAST();
// A console tool without a terminal reads its keys from standard input (STDINKEYS(true)):
// the console's pump and poll then serve standard input. STDINENDED: its end was reached.
void STDINKEYS(bool on);
bool STDINENDED();
void STDINPUMP();
int STDINPOLLFD();
// Writes text to standard output whole (the plain text of a headless console tool).
void STDOUTTEXT(std::string_view text);

// ---- the BIOS's side of the console ----
// The host sits below the BIOS and never calls it: the BIOS installs these hooks (once, at
// its start), and the host hands it the terminal's keys and has it draw its screen through
// them. Without them keys are kept back and nothing is drawn.
struct KeyboardHooks {
    void (*Push)(uint16_t key) = nullptr;  // queues a BIOS key (scan code * 256 + character)
    size_t (*Count)() = nullptr;           // keys waiting in the BIOS's queue
};
void ONKEYS(KeyboardHooks hooks);
// draw hands the BIOS screen to CONSOLEDRAW; IDLE calls it before every sleep and
// CONSOLERESUME when the terminal comes back.
using DrawHook = void (*)();
void ONDRAW(DrawHook draw);

// ---- code page 437 ----
// CP437 code to Unicode code point (byte 0 is a blank, as it shows).
char32_t CP437(uint8_t ch);
// Unicode code point to its CP437 byte, -1 when the code page has none.
int FROMUNICODE(char32_t cp);
// CP437 bytes as UTF-8 text; one code point appended as UTF-8.
std::string TOUTF8(std::string_view cp437);
void APPENDUTF8(std::string& out, char32_t cp);

// ---- the program's clock ----
// The programs' time: a start moment (PC_CLOCK_START in epoch seconds, else the wall clock
// at the start) plus the monotonic time since the start, run PC_CLOCK_SCALE times faster. A
// change of the wall clock or of daylight saving never moves it. Read on first use;
// CLOCKSTART starts it again from the environment.
struct ClockTime {
    int Year, Month, Day, Hour, Minute, Second, Weekday;  // Weekday 0 = Sunday
    int Hundredth;
};
void CLOCKSTART();
int CLOCKSCALE();
double CLOCKSECONDS();  // program seconds since the start
ClockTime CLOCKNOW();   // the local date and time of the program's clock
// The local date and time of a moment in epoch seconds (a file's time), Hundredth 0.
ClockTime LOCALTIMEOF(int64_t epochSeconds);
// Real microseconds of the monotonic clock (for paces and throttles, never program time).
int64_t MONOUS();
// Real milliseconds for ms of program time: at least 1 for any positive ms.
int REALMS(int ms);
// Sleeps ms of program time (nothing ends it early; queued line output still goes out).
void CLOCKSLEEP(int ms);
// How many sleeps of a positive time the program has made so far.
uint64_t CLOCKSLEEPS();

// ---- the environment ----
// The value of the environment variable name; nullopt when it is not set.
std::optional<std::string> ENVVAR(std::string_view name);
// Sets it (for this program and the programs it starts).
void SETENVVAR(std::string_view name, std::string_view value);

// ---- descriptors handed to children ----
// Marks a descriptor to be inherited by chained programs and children (all others the
// layer opens are close-on-exec).
void INHERITFD(int fd);
// Makes fd close-on-exec again: no program started from now on inherits it.
void NOINHERITFD(int fd);
// For a descriptor on 0-2: returns a close-on-exec duplicate numbered 3 or above and puts
// the null device on fd; one above 2 is returned as it is; -1 on failure.
int MOVEFROMSTDIO(int fd);

// ---- waiting ----
// What ends a wait before its time-out besides a signal: a key at the console, input or a
// hang-up on a line.
enum Wake : unsigned { WakeKeys = 1, WakeLine = 2 };
// What the line endpoints ask of a wait: descriptors whose input or hang-up ends it (when it
// wakes on the line), descriptors with output queued (written whenever they take more, the
// wait going on), and the longest the wait may last for them (-1: any; a serial tty's modem
// lines are read now and then, since a carrier drop wakes no poll).
struct WaitSet {
    std::vector<int> In;
    std::vector<int> Out;
    int MaxMs = -1;
};
using WaitHook = void (*)(WaitSet&);
using FlushHook = void (*)();
// fill tells each wait what to watch; write pushes out queued output without waiting.
void ONWAIT(WaitHook fill, FlushHook write);
// Sleeps at most max_ms real milliseconds (< 0: no time-out), or until what wake names
// happens, or a signal comes. Pending output is flushed (the ONFLUSH hooks) and the screen
// drawn first; a key already queued ends the wait at once when keys wake it. A hang-up ends
// one wait only: the descriptor is left out of later ones until its owner stops naming it.
void IDLE(int max_ms, unsigned wake = WakeKeys | WakeLine);
// Endpoints register a flush hook that IDLE and the layer call before any wait.
void ONFLUSH(FlushHook hook);
void FLUSHALL();

}  // namespace host
