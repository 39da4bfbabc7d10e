// The Linux side of the machine: the sysop's terminal and waiting.
#pragma once

#include <string>
#include <string_view>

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
void CONSOLEBELL();
// A console tool without a terminal reads its keys from standard input (STDINKEYS(true)):
// the console's pump and poll then serve standard input. STDINENDED: its end was reached.
void STDINKEYS(bool on);
bool STDINENDED();
void STDINPUMP();
int STDINPOLLFD();
// Writes text to standard output whole (the plain text of a headless console tool).
void STDOUTTEXT(std::string_view text);

// ---- waiting ----
// Registers a descriptor whose readability ends IDLE early (the line endpoints do).
void WATCHFD(int fd);
void UNWATCHFD(int fd);
// Sleeps at most max_ms real milliseconds, or until the console or a watched descriptor
// has input. Pending output of the line endpoints is flushed first.
void IDLE(int max_ms);
// Endpoints register a flush hook that IDLE and the layer call before any wait.
using FlushHook = void (*)();
void ONFLUSH(FlushHook hook);
void FLUSHALL();

}  // namespace host
