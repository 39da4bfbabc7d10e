// The Linux side of the machine: the sysop's terminal and waiting.
#pragma once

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
// True when standard error may take a line of text: it is neither the caller's line nor the
// terminal the console is drawn on.
bool STDERRFREE();
// Draws the screen model onto the terminal (only what changed).
void CONSOLEDRAW();
// Reads whatever the terminal has sent and queues it as BIOS keys (no wait).
void CONSOLEPUMP();
int CONSOLEFD();                 // the terminal's input descriptor, -1 headless
int CONSOLEOUTFD();              // its output descriptor (a DOS shell's standard I/O), -1 headless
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
// At the program's end, once the terminal is given back, the last screen is written onto it,
// so that it stays there as a DOS program's last screen does (the sysop's console tools).
void CONSOLEKEEPLAST();
// A console tool without a terminal reads its keys from standard input (STDINKEYS(true)):
// the console's pump and poll then serve standard input. STDINENDED: its end was reached.
void STDINKEYS(bool on);
bool STDINENDED();
void STDINPUMP();
int STDINPOLLFD();
// Writes text to standard output whole (the plain text of a headless console tool).
void STDOUTTEXT(std::string_view text);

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
