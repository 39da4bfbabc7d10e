// Output to the sysop's local screen and to the caller.
#include <algorithm>
#include <string>

#include "pc/bios/bios.h"
#include "session/keys.h"
#include "session/serial/serial.h"
#include "session/session.h"

namespace {

int16_t* LocalFlag = nullptr;  // the flag registered by LOCALFLAGREF

// A hang-up signal counts as a lost carrier at the next send.
void lineCheck()
{
    if (LINEHUNGUP()) CARRIERLOST();
}

bool sendsRemote() { return LocalFlag != nullptr && *LocalFlag != 1; }

bool onStatusRows() { return (GETCURSOR() >> 8) >= bios::TextRows; }

}  // namespace

void LOCALFLAGREF(int16_t* flag) { LocalFlag = flag; }

void CONPRINT(std::string_view text)
{
    // The cursor must stand inside the window before every character. Console output never
    // moves it onto the status bar rows itself (it scrolls rows 1-23 and clamps its moves),
    // so only the cursor it starts from can be there: one test first, one after, and the
    // whole text to the driver in one call.
    if (!text.empty()) {
        if (onStatusRows()) SCROLLWINDOW();
        bios::CONOUT(text);
        if (onStatusRows()) SCROLLWINDOW();
    }
    if (sendsRemote()) {
        lineCheck();
        COMPUTSTR(text);
    }
}

void PRINTLINE(std::string_view text, int beep, int crlf)
{
    CONPRINT(text);
    if (crlf == 1) NEWLINES(1);
    if (beep == 1 && Session.LocalMode == 0) {
        lineCheck();
        COMPUTCHAR(7);
    }
}

void ANSIPRINT(std::string_view text)
{
    if (Session.AnsiOn == 1) CONPRINT(text);
}

void NEWLINES(int n)
{
    if (n < 1) n = 1;
    for (int i = 0; i < n; ++i) {
        CONPRINT(Session.CrLf.empty() ? std::string_view("\r\n") : std::string_view(Session.CrLf));
        MOREPROMPT();
    }
}

void BACKSPACES(int n)
{
    if (n < 1) n = 1;
    std::string s;
    s.reserve(static_cast<size_t>(n) * 3);
    for (int i = 0; i < n; ++i) s += "\b \b";
    CONPRINT(s);
}

void CLEARSCREEN()
{
    CLEARWINDOW();
    if (Session.LocalMode == 0) {
        lineCheck();
        if (Session.AnsiOn == 1)
            COMPUTSTR(CallerClear);
        else
            COMPUTCHAR(12);
    }
}

void LOCATEXY(int row, int col)
{
    int r = std::clamp(row, 1, bios::Rows) - 1;
    int c = std::clamp(col, 1, bios::Cols) - 1;
    SETCURSOR(r * 256 + c);
    if (LocalFlag != nullptr && *LocalFlag == 0) {
        lineCheck();
        COMPUTSTR("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H");
    }
}

void LOCATEPRINT(int row, int col, std::string_view text)
{
    LOCATEXY(row, col);
    CONPRINT(text);
}

void CLEAREOL() { CONPRINT("\x1b[K"); }
