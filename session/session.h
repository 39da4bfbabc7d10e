// The door session layer: the one session record every door program shares, the layer's
// module-level state, session start, output to the local screen and the caller, the ends of
// a session (normal, lost carrier, hand-over to the next program), the sysop's status bar
// and the fixed pause.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "session/console/console_driver.h"

// The session record. Integers are signed; a flag holds 0 or 1; texts start empty.
struct DoorSession {
    int16_t ComInterface = 0;  // 0 standard UART, 1 DigiBoard, 2 INT 14h
    int16_t DigiMemSeg = 0;    // DigiBoard memory window segment
    int16_t DigiIoPort = 0;    // DigiBoard I/O port
    int16_t DigiChannel = 0;   // DigiBoard channel; INT 14h port number
    int16_t ComPort = 0;       // digit of COMn; 0 = caller at the local console
    int16_t NodeNumber = 0;
    int16_t ScreenOn = 0;
    int16_t PrinterOn = 0;
    int16_t PageBell = 0;
    int16_t CallerAlarm = 0;
    int16_t SecurityLevel = 0;
    int16_t MinutesAtEntry = 0;  // minutes left when the program started
    int16_t AnsiOn = 0;
    int16_t PageLength = 0;  // lines between MORE prompts; 0 = none
    int16_t ExpertMode = 0;
    int16_t LocalMode = 0;  // 1 = nothing goes to the serial line
    int16_t LineCount = 0;  // lines sent since the last page end
    int16_t MoreEnabled = 0;
    int16_t KeepCase = 0;  // 1 = typed letters are not upper-cased
    int16_t MinutesLeft = 0;
    int16_t MinutesAdjust = 0;
    int16_t TimeCredits = 0;
    int16_t MaxDailyFiles = 0;
    int16_t FilesToday = 0;
    std::string MainPath;
    std::string GenPath;
    std::string SysopName;
    std::string BirthDate;
    std::string DoorSysDir;  // without a trailing backslash
    std::string BbsName;
    std::string UserName;
    std::string FirstName;
    std::string LastName;
    std::string City;
    std::string HomePhone;
    std::string DataPhone;
    std::string Password;  // never written anywhere; the status bar shows a mask
    std::string LastCallDate;
    std::string ExpireDate;
    std::string CrLf = "\r\n";  // CR LF from the start, also for programs without a session
    std::string AliasName;
    std::string EventTime;
    std::string LastScanDate;
    int32_t ConnectBaud = 0;
    int32_t PortRate = 0;
    int32_t TimesOn = 0;
    int32_t Uploads = 0;
    int32_t Downloads = 0;
    int32_t KUploaded = 0;
    int32_t KToday = 0;
    int32_t KDailyLimit = 0;
    int32_t NowTime = 0;    // last reading of NOWSECONDS
    int32_t StartTime = 0;  // NOWSECONDS when the session was opened, moved back by the
                            // time of the visit before it (session/visit.h)
    int32_t DoorsOpened = 0;
    int32_t MessagesLeft = 0;
    int32_t KDownloaded = 0;
};

extern DoorSession Session;

// ---- module-level state of the session layer ----
extern int16_t UartIrq;        // IRQ of COM3/COM4 (configuration line 3)
extern int16_t UartBase;       // base address of COM3/COM4 (configuration line 4)
extern std::string LoginTime;  // HH:MM when the session was opened
extern int16_t WarnState;      // five-minute warning: 0 not armed, 1 armed, 2 given
extern int32_t LastKeyTime;    // LIMITSECONDS when the current prompt began to wait
extern int16_t MoreStyle;      // MORE prompt: 0 plain, 1 with redisplay, 2 press-any-key
extern int16_t NonStop;        // answers of the MORE prompt
extern int16_t StopReq;
extern int16_t RedisplayReq;
extern int16_t ClockShown;   // the status bar shows the page with the clock
extern int16_t ChatActive;   // a sysop chat is running
extern int16_t SessionOpen;  // 1 once OPENDOOR has opened the session

// Fixed texts built by OPENDOOR.
extern std::string TimeUpText;   // CrLf CrLf "Your Time Has Expired!" CrLf
extern std::string WarningText;  // CrLf "You Have Less Than 5 Minutes Left!" CrLf CrLf
// The caller's clear: ESC "[2J" clears, ESC "[H" homes the cursor (BBS terminals home on the
// clear itself, xterm-family terminals and telnet clients only on the ESC "[H").
inline constexpr std::string_view CallerClear = "\x1b[2J\x1b[H";
extern std::string ClearScreenSeq;  // CallerClear

// The clock text (HH:MM) kept for the status bar; CLOCKTICK refreshes it at row 24, col 75.
extern std::string ClockText;

// ---- session start ----
// Reads lines 1-8 of the session configuration file named by path; leaves the file open
// (its number in SessionCfgFile) with the read position at line 9. Ends the program on error.
[[noreturn]] void CONFIGERROR(std::string_view message);
void READDOORCFG(std::string_view path);
extern int SessionCfgFile;  // file number of the open session configuration, 0 none
// Opens the session: DOOR.SYS, the port, status bar, screens. Ends the program on failure.
void OPENDOOR();
// 0 when DOOR.SYS was read into Session, 1 when it is missing or shorter than 35 lines.
int16_t READDOORSYS();
// 1 when the file cannot be opened for reading, 0 when it can.
int16_t NOACCESS(std::string_view name);
// For the sysop, right after NOACCESS of name gave 1: the DOS error and where the name's
// drive is on the host ("File not found; C: is PC_DRIVE_C=/srv/bbs", "Invalid drive;
// PC_DRIVE_E=/srv/cd1 does not exist").
std::string ACCESSNOTE(std::string_view name);
// Session clock in seconds (differences only).
int32_t NOWSECONDS();
// The same clock in full width, for arithmetic that must not wrap.
int64_t NOWSECONDS64();
void MONTHTABLE();
// Seconds of a local date and time by the session clock's rule (for tests and NOWSECONDS).
int64_t CLOCKSECONDS(int year, int month, int day, int hour, int minute, int second);

// ---- output ----
void CONPRINT(std::string_view text);
void PRINTLINE(std::string_view text, int beep, int crlf);
void ANSIPRINT(std::string_view text);
void NEWLINES(int n);
void BACKSPACES(int n);
void CLEARSCREEN();
void LOCATEXY(int row, int col);
void LOCATEPRINT(int row, int col, std::string_view text);
void CLEAREOL();
// Registers the flag CONPRINT and LOCATEXY test (nullptr: behave as local).
void LOCALFLAGREF(int16_t* flag);

// ---- ends of a session ----
[[noreturn]] void RETURNTOBBS();
[[noreturn]] void CARRIERLOST();
[[noreturn]] void CARRIEREXIT();
void BREAKOFF();
// Writes text into the program's own command tail; false (nothing changed) above 126 chars.
bool SETTAIL(std::string_view text);
// The command tail that the next program started in this one's place receives.
const std::string& CURRENTTAIL();
// Hands the session to the next door program (bare name): closes the port, sets the tail to
// this program's command line, closes the files and replaces the process. When the next
// program cannot be started the session ends cleanly (port closed, exit code 0).
[[noreturn]] void HANDOVER(std::string_view program);
// The hand-over steps without the end: closes the port, sets the tail, closes the files and
// replaces the process. Returns only when that failed, saying why.
enum class ChainFailure { TailTooLong, NotStarted };
ChainFailure CHAINTO(std::string_view program, std::string_view tail);
// The end forced by an unexpected error: port closed, files closed, exit code 0. message
// (may be empty) is shown on the local screen first.
[[noreturn]] void FAULTEXIT(std::string_view message);
// Closes the port (when open) and every file; used by every way out.
void CLOSEEVERYTHING();
// CLOSEEVERYTHING, then shows the last screen and ends the process with exit code 0.
[[noreturn]] void ENDPROGRAM();
// Makes every way out close the port: lost-line signals become a lost carrier, an error
// that no handler catches ends the session cleanly. Called by READDOORCFG and OPENDOOR.
void INSTALLEXITGUARDS();
// True once a hang-up signal (SIGHUP) of the caller's line came (a hang-up of the sysop's
// terminal leaves the program headless instead), or the program was told to end (SIGTERM):
// the output routines then end the session through CARRIERLOST at their next send, and a
// carrier test reads it too.
bool LINEHUNGUP();
// The test made wherever the program waits or works for long: ends the session as a lost
// carrier does when the caller's line is gone (a remote session's carrier test) or the
// program was told to end (SIGTERM, which ends a local session the same way).
void ENDCHECK();

// ---- status bar and waits ----
void STATUSBAR(int page);
// Builds the bar's two lines for a page (0/1 user, 2 keys, 4 details); empty for others.
void STATUSLINES(int page, std::string& line24, std::string& line25);
void WAITSECS(int seconds);
