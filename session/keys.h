// Keys, input fields and limits of the session layer: the one input routine GETKEY that
// merges the caller's characters with the sysop's local keys (and serves the sysop's
// function keys on the way), the input field, the any-key and MORE prompts, the time limit,
// the idle limit at prompts, the status-bar clock, the time credit of the DOS shell and the
// chat, and the drive/directory helpers the DOS shell uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Key codes GETKEY returns besides characters.
constexpr int KeyNone = 0;  // nothing waits, or a key GETKEY served or ignores
constexpr int KeyEscape = 27;
constexpr int KeyEnter = 13;        // also after the DOS shell and after a chat
constexpr int KeyAnswerPage = 359;  // the sysop's Ctrl-F10
constexpr int KeyStatusPage = -2;   // the sysop switched the status bar page

// Local keyboard codes (READKEY): 256 + scan code for extended keys.
constexpr int LocalF1 = 256 + 59;
constexpr int LocalF5 = 256 + 63;
constexpr int LocalF8 = 256 + 66;
constexpr int LocalF10 = 256 + 68;
constexpr int LocalCtrlF10 = 256 + 103;
constexpr int LocalHome = 256 + 71;
constexpr int LocalUp = 256 + 72;
constexpr int LocalPgUp = 256 + 73;
constexpr int LocalEnd = 256 + 79;
constexpr int LocalDown = 256 + 80;
constexpr int LocalPgDn = 256 + 81;

// The idle limit at prompts, in session-clock seconds: more than this ends the session.
constexpr int IdleLimitSecs = 240;

// ---- keys ----
// One poll, never waits: the clock, the time limit, a waiting caller character (always
// before a local key), then the local keyboard with the sysop's keys. Returns 0 (nothing),
// a character 1-255 (a-z upper-cased unless KeepCase or ChatActive), 27, 13, 359 or -2.
int GETKEY();
// The local keyboard part of GETKEY: takes one waiting local key and serves the sysop's keys
// (F5, F8, F10, Home, End, PgDn, Up, Down); 0 when no local key waits. The caller's line is
// not looked at, so a sysop's key is never held up by what the caller sends.
int SYSOPKEY();
// The wait of a poll that found nothing: asks the line whether a remote caller is still
// there (ending the session when not), then makes the idle call. Polls that follow each
// other closely (a loop with nothing else to do) sleep until input, a hang-up or the next
// clock-driven action of this module; one after other work only yields.
void EMPTYPOLL();
// Waits for a local key and takes it: the character code, or 256 + scan code when the
// character code is 0.
int READKEY();
// 0 when no local key waits; else scan * 256 + character of the waiting key (left queued).
int KEYPRESSED();

// ---- prompts ----
// Edits an input field in place: its width is buffer's length on entry (callers pass that
// many blanks). On return buffer holds what was typed (upper-cased unless KeepCase), with
// trailing blanks removed.
// mask other than 0: each typed character is echoed as mask (a key field).
void INPUTLINE(std::string& buffer, char mask = 0);
// "Press [Any Key] To Continue" and wait for one key.
void ANYKEY();
// Waits for any key of either end (GETKEY's answer other than 0, returned unused by most
// callers); nothing is shown. It polls GETKEY alone: the time limit, the carrier check and
// the sysop's keys apply, the prompts' idle limit does not.
int KEYWAIT();
// Counts one line; at a page end pauses with the MORE prompt (when MoreEnabled). Sets
// NonStop, StopReq and RedisplayReq for the caller to read.
void MOREPROMPT();

// ---- limits ----
// Recomputes MinutesLeft, gives the five-minute warning once, ends the session at time up.
void TIMECHECK();
// Ends the session when no key came for more than the idle limit; else TIMECHECK.
void IDLECHECK();
// Refreshes the status bar clock (row 24, column 75) at most once a minute.
void CLOCKTICK();
// mode 1: an activity (DOS shell, chat) begins; any other mode: it ends, and the minutes it
// took are credited to MinutesAdjust, then TIMECHECK. Activities nest: an activity inside
// another is covered by the outer one's credit, so its minutes are credited once.
void TIMECREDIT(int mode);

// ---- the limits' clock ----
// The clock the limits, the status bar's clock and the pauses run on: the session clock
// (NOWSECONDS) with every step of the wall clock or of daylight saving taken out, so a
// change of the clock never makes a limit fire or stall, nor a pause last an hour.
int32_t LIMITSECONDS();
// Program milliseconds until LIMITSECONDS reads due (0 when it does already): at most a
// hundredth of a second late, and never early unless a second begins while it reads.
int MSUNTIL(int64_t due);

// ---- the sysop's keys served inside GETKEY (callable on their own) ----
// F5: the sysop's shell on the local console; returns when the sysop leaves it.
void DOSSHELL();
// F8: "Returning You To The BBS" and the end of the session.
[[noreturn]] void SYSOPTWIT();

// ---- text and directories ----
// A trailing NUL becomes a blank, then every trailing blank goes.
std::string TRIMRIGHT(std::string_view text);
// The current drive letter and ":" ("C:").
std::string CURDRIVE();
// "C:\" + the current directory of the current drive; "" when it cannot be read.
std::string SAVEDIR();
// Makes dir's drive current and dir its current directory; "" changes nothing.
void RESTOREDIR(std::string_view dir);

// For tests: forget the clock refresh time, activity starts and limits' private state.
void KEYSRESET();
