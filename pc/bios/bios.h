// The PC's text screen and keyboard as the programs see them: an 80x25 screen model of CP437
// characters and attributes, the ANSI console driver that DOS console output goes through,
// the BIOS video and keyboard calls, and the speaker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bios {

constexpr int Rows = 25;
constexpr int Cols = 80;
constexpr int TextRows = 23;  // console output scrolls rows 1-23; rows 24-25 are BIOS-only

struct Cell {
    uint8_t Ch = ' ';
    uint8_t Attr = 0x07;
};

struct ScreenModel {
    Cell Cells[Rows][Cols];
    int Row = 0, Col = 0;  // cursor, 0-based
    int ShapeStart = 6, ShapeEnd = 7;
    bool CursorHidden = false;
    uint8_t Attr = 0x07;  // the ANSI driver's current attribute
};

ScreenModel& SCREEN();  // the one screen of the program
void RESETSCREEN();     // blank 80x25, attribute 07h, cursor home (tests)

// DOS console output (INT 21h functions 2/9/40h on CON): every byte goes through the ANSI
// console driver. CR, LF, BS, BEL are interpreted, column 80 wraps at once, LF on row 23
// scrolls rows 1-23; ESC [ sequences for cursor moves, save/restore, erase and SGR are
// applied; every other sequence is swallowed. Rows 24-25 are never written here, and the
// driver never moves the cursor there (a character written while a BIOS call left it there
// scrolls the window first and goes to row 23, column 1). So a cursor inside rows 1-23
// stays there through any bytes: callers may hand over whole texts, not single characters.
void CONOUT(std::string_view bytes);

// ---- BIOS video (INT 10h); rows and columns 0-based ----
void GETCURSORPOS(int& row, int& col);
void SETCURSORPOS(int row, int col);
void SETCURSORSHAPE(int start, int end);  // start with bit 5 (20h) set hides the cursor
int VIDEOMODE();                          // 3 (colour text)
// Scroll the window up by lines (0 blanks it) filling with attr.
void SCROLLUP(int top, int left, int bottom, int right, int lines, uint8_t attr);
void WRITECHARATTR(uint8_t ch, uint8_t attr, int count);  // at the cursor, cursor stays
void WRITECHAR(uint8_t ch, int count);                    // keeps the cell's attribute
Cell READCELL(int row, int col);

// ---- BIOS keyboard (INT 16h) ----
// Waiting key as scan code * 256 + character code, or 0 when none waits (stays queued).
uint16_t KEYPEEK();
// Removes and returns the next key (scan * 256 + char); waits (sleeping) when none.
uint16_t KEYREAD();
// A sysop's console tool (not a door) calls this first. When there is no terminal for the
// console (headless), what console output shows also goes to standard output as plain text
// (UTF-8, a line for every line end and every jump of the cursor), and keys come from
// standard input; once the input has ended every key read gives Enter (an empty answer, the
// end of a key wait), so a tool never hangs in a script. A tool whose terminal hangs up gets
// the same: its input has ended.
void CONSOLETOOL();
constexpr uint16_t EndOfInputKey = 0x1C0D;
// Tests put keys in the queue directly.
void KEYPUSH(uint16_t key);
// Keys waiting in the queue.
size_t KEYCOUNT();

// ---- speaker ----
// Plays nothing on Linux: takes its time and rings the terminal bell once.
void TONE(int hertz, int milliseconds);

// Draws the screen model on the sysop's terminal, if there is one (called before waits).
void REFRESH();
// A hang-up signal (SIGHUP) came: true when it stands for the caller's line (the line was
// the terminal that hung up, or no terminal did and the signal was sent on purpose); false
// when the sysop's terminal hung up, whose console is then dropped (the program goes on
// headless).
bool HANGUPISLINE();
// From now on a hang-up signal is noted (HANGUPCAME: one came since the last call) and a
// write to a vanished peer fails instead of ending the program.
void WATCHHANGUP();
bool HANGUPCAME();
// From now on the request to end the program (SIGTERM, as a BBS or the system sends it) is
// noted instead of ending the program at once; TERMINATED is true from the moment it came.
void WATCHTERMINATE();
bool TERMINATED();

}  // namespace bios
