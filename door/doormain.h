// TARN2DOR's main body: the start-up, the opening screen, the main menu loop and the
// hand-off to the side doors.
#pragma once

#include <string>
#include <string_view>

// What the menu loop does at its top before drawing the menu: 0 nothing, 1 the directory
// menu (set by the search when no CD is chosen), 2 the tag list editor (set by the download
// when a limit refuses it). Set back to 0 once done.
extern int PendingAction;
constexpr int PendingNone = 0;
constexpr int PendingDirMenu = 1;
constexpr int PendingTagEditor = 2;

// The door's command line (the session configuration path), handed on to the side doors.
extern std::string DoorCommandLine;

// The whole program: start-up, opening screen, main menu. Never returns.
[[noreturn]] void DOORMAIN();

// The main menu loop. Ends only through the end of the session or a hand-off.
[[noreturn]] void MAINMENU();

// The text shown for P when the sysop may not be paged, at row 18.
std::string NOTAVAILABLETEXT();

// Hands the caller to a side door (bare program name, found in the home directory or beside
// this program): the port closed, the door's command line as the tail, all files closed, the
// program replaced. A side door that cannot be started goes to the error exit.
[[noreturn]] void HANDOFF(std::string_view program);
