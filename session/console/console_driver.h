// Local screen primitives of the session layer: the sysop's 80x25 text screen through the
// BIOS video calls. Packed positions are row * 256 + column, both counted from 0.
#pragma once

#include <cstdint>
#include <string_view>

void CLEARWINDOW();                      // blank rows 1-23 (attribute 07h), cursor home
void CLEARALL();                         // blank rows 1-25 (attribute 07h), cursor home
int GETCURSOR();                         // packed cursor position
void SETCURSOR(int pos);                 // packed cursor position
void CURSORSHAPE(int on);                // 0 hides the cursor, else the normal cursor
void STATUSTEXT(std::string_view text);  // write at the cursor keeping attributes, no wrap
void SCROLLWINDOW();                     // scroll rows 1-23 up one, cursor to row 23 col 1
