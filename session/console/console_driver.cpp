// Local screen primitives on the BIOS video calls (display page 0).
#include "session/console/console_driver.h"

#include <algorithm>

#include "pc/bios/bios.h"

// Draws on the sysop's screen through BIOS calls and keeps no state of its own, so a caller that
// writes elsewhere saves the cursor with GETCURSOR and puts it back with SETCURSOR, as CLOCKTICK
// does.
void CLEARWINDOW()
{
    bios::SCROLLUP(0, 0, bios::TextRows - 1, bios::Cols - 1, 0, 0x07);
    bios::SETCURSORPOS(0, 0);
}

void CLEARALL()
{
    bios::SCROLLUP(0, 0, bios::Rows - 1, bios::Cols - 1, 0, 0x07);
    bios::SETCURSORPOS(0, 0);
}

int GETCURSOR()
{
    int row = 0, col = 0;
    bios::GETCURSORPOS(row, col);
    return row * 256 + col;
}

void SETCURSOR(int pos)
{
    // 5962 unpacks to row 23, column 74; a part beyond the screen is clamped to its edge.
    int row = std::clamp((pos >> 8) & 0xFF, 0, bios::Rows - 1);
    int col = std::clamp(pos & 0xFF, 0, bios::Cols - 1);
    bios::SETCURSORPOS(row, col);
}

void CURSORSHAPE(int on)
{
    if (on == 0)
        bios::SETCURSORSHAPE(0x20, 0);
    else if (bios::VIDEOMODE() == 7)
        bios::SETCURSORSHAPE(12, 13);
    else
        bios::SETCURSORSHAPE(6, 7);
}

void STATUSTEXT(std::string_view text)
{
    int row = 0, col = 0;
    bios::GETCURSORPOS(row, col);
    for (char c : text) {
        if (col >= bios::Cols) break;  // no wrapping: the rest is cut
        bios::SETCURSORPOS(row, col);
        bios::WRITECHAR(static_cast<uint8_t>(c), 1);
        ++col;
    }
    // Text that reaches the right edge leaves col at 80, so the cursor is held at 79.
    bios::SETCURSORPOS(row, std::min(col, bios::Cols - 1));
}

void SCROLLWINDOW()
{
    // A count of 1 moves the rows up by one, where the clearing routines' 0 blanks the whole area.
    bios::SCROLLUP(0, 0, bios::TextRows - 1, bios::Cols - 1, 1, 0x07);
    bios::SETCURSORPOS(bios::TextRows - 1, 0);
}
