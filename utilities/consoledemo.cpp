// The console test screen: drawn through the ANSI driver as a screen file would be, with the
// status bar rows written by the BIOS calls, then the codes of the keys pressed.
#include "utilities/consoledemo.h"

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"

#include <cstdio>
#include <string>

namespace {

// Builds the ANSI cursor sequence, whose rows and columns count from 1: at(5, 3) gives ESC[5;3H.
// The BIOS calls in the same program count from 0.
std::string at(int row, int col)
{
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

std::string rep(int n, char c) { return std::string(size_t(n), c); }

// Writes text on a zero-based row. WRITECHAR is given no attribute, so the row must be coloured
// beforehand, and the cursor is moved on by hand after each character. In the last column it stays
// put: longer text overwrites that cell and never wraps or scrolls the screen.
void barText(int row, const std::string& text)
{
    bios::SETCURSORPOS(row, 0);
    for (char c : text) {
        int r, col;
        bios::GETCURSORPOS(r, col);
        // Code page characters above 7Fh may be negative as char; the cast gives the BIOS the
        // plain byte.
        bios::WRITECHAR(uint8_t(c), 1);
        if (col < bios::Cols - 1) bios::SETCURSORPOS(r, col + 1);
    }
}

// Looks up a key word made of the scan code in the high byte and the character in the low byte;
// keys without a character, such as F1, have 00h there. An unknown key gives an empty string, not
// null, because the result goes straight to a %s.
const char* keyName(uint16_t k)
{
    struct N {
        uint16_t Key;
        const char* Name;
    };
    static const N names[] = {
        {0x3B00, "F1"},     {0x3C00, "F2"},    {0x3D00, "F3"},       {0x3E00, "F4"},
        {0x3F00, "F5"},     {0x4000, "F6"},    {0x4100, "F7"},       {0x4200, "F8"},
        {0x4300, "F9"},     {0x4400, "F10"},   {0x6700, "Ctrl-F10"}, {0x4700, "Home"},
        {0x4F00, "End"},    {0x4900, "PgUp"},  {0x5100, "PgDn"},     {0x4800, "Up"},
        {0x5000, "Down"},   {0x4B00, "Left"},  {0x4D00, "Right"},    {0x0E08, "Backspace"},
        {0x011B, "Escape"}, {0x1C0D, "Enter"},
    };
    for (const N& n : names)
        if (n.Key == k) return n.Name;
    return "";
}

}  // namespace

// Collects the whole picture in one string, sends it through the ANSI driver in a single call,
// then draws the bar and loops on the keyboard. The bar must come after the string, which starts
// by clearing the screen.
void CONSOLEDEMO()
{
    std::string s = "\x1b[0m\x1b[2J";
    // A double frame with the title.
    s += "\x1b[0;1;36m" + at(1, 2) + "\xc9" + rep(76, '\xcd') + "\xbb";
    // 24 blanks, the 19 letters of the title and 33 blanks make 76, the length of the frame's top
    // and bottom lines; a new title needs new counts.
    s += at(2, 2) + "\xba\x1b[0;1;33m" + rep(24, ' ') + "Console test screen" + rep(33, ' ') +
         "\x1b[0;1;36m\xba";
    s += at(3, 2) + "\xc8" + rep(76, '\xcd') + "\xbc";
    // The sixteen colours as blocks, then the eight backgrounds.
    s += at(5, 3) + "\x1b[0mColours:    ";
    // Colours 8-15 are the first eight with the bright attribute: i = 9 gives ESC[0;1;31m. The
    // leading 0 clears what the step before it set.
    for (int i = 0; i < 16; ++i)
        s += "\x1b[0;" + std::string(i >= 8 ? "1;" : "") + std::to_string(30 + i % 8) +
             "m\xdb\xdb\xdb ";
    s += at(6, 3) + "\x1b[0mBackgrounds: ";
    for (int i = 0; i < 8; ++i)
        s += "\x1b[0;1;37;" + std::to_string(40 + i) + "m bg" + std::to_string(i) + " ";
    s += at(7, 3) + "\x1b[0mBlinking:    \x1b[0;5;1;31mALERT\x1b[0m  Reverse: \x1b[7m REV \x1b[0m";
    // Shades and half blocks.
    s += at(9, 3) +
         "\x1b[0;1;32mShades:      \xb0\xb0\xb0\xb1\xb1\xb1\xb2\xb2\xb2\xdb\xdb\xdb "
         "\xdf\xdf\xdf\xdc\xdc\xdc \xdd\xdd\xde\xde";
    // A small drawing: a disc in a box of single lines.
    s += "\x1b[0;1;37m";
    s += at(11, 5) + "\xda" + rep(20, '\xc4') + "\xbf";
    // Each row between the box sides must fill 20 columns, here 3 + 10 + 7; the colour sequences
    // take up none.
    s += at(12, 5) +
         "\xb3   \x1b[1;34m\xdc\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdc\x1b[1;37m       \xb3";
    s += at(13, 5) +
         "\xb3  \x1b[1;34m\xdb\xdb\xdb\xdb\x1b[0;37m()\x1b[1;34m\xdb\xdb\xdb\xdb\x1b[1;37m        "
         "\xb3";
    s += at(14, 5) +
         "\xb3   \x1b[1;34m\xdf\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdf\x1b[1;37m CD-ROM\xb3";
    s += at(15, 5) + "\xc0" + rep(20, '\xc4') + "\xd9";
    s += at(11, 32) + "\x1b[0;36m\xc9\xcd\xcb\xcd\xbb  \xda\xc4\xc2\xc4\xbf";
    s += at(12, 32) + "\xba \xba \xba  \xb3 \xb3 \xb3";
    s += at(13, 32) + "\xcc\xcd\xce\xcd\xb9  \xc3\xc4\xc5\xc4\xb4";
    s += at(14, 32) + "\xc8\xcd\xca\xcd\xbc  \xc0\xc4\xc1\xc4\xd9";
    s += at(17, 3) +
         "\x1b[0mCode page:   \x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f"
         "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9f "
         "\xe0\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xeb\xec\xed\xee\xef";
    // Column 16 lines up with the codes above, which follow 13 characters of label from column 3.
    // Codes such as 07h-0Dh and 1Bh are left out because the console would act on them (bell, tab,
    // line feed, escape) instead of showing a glyph.
    s += at(18, 16) +
         "\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xfb\xfc\xfd\xfe "
         "\x01\x02\x03\x04\x05\x06\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1e\x1f";
    s += at(20, 3) + "\x1b[0;1;33mPress keys to see their codes; Escape or Enter ends.\x1b[0m";
    bios::CONOUT(s);

    // The status bar: black on light grey, written with the BIOS only.
    bios::SCROLLUP(23, 0, 24, bios::Cols - 1, 0, 0x70);
    std::string clock = dos::TIMESTR().substr(0, 5);
    // 16 characters and 51 blanks put the first time in column 68 and the second in column 75, as
    // on the real bar.
    barText(23, " 1 (Local) SYSOP" + std::string(51, ' ') + clock + "  " + clock);
    barText(24, " Status bar: rows 24-25, written by the BIOS calls      [Esc]=End");
    bios::SETCURSORPOS(21, 2);

    for (;;) {
        // The picture has to be shown before KEYREAD waits, or the last changes would not be seen
        // until the next key.
        bios::REFRESH();
        uint16_t k = bios::KEYREAD();
        char line[80];
        int ch = k & 0xFF;
        // Enter gives "Key 1C0Dh  scan 1Ch  char 0Dh  Enter". The name is padded to ten places so
        // that a short or empty one wipes out a longer one before it.
        std::snprintf(line, sizeof line, "Key %04Xh  scan %02Xh  char %02Xh  %-10s", k, k >> 8, ch,
                      keyName(k));
        bios::CONOUT(at(22, 3) + "\x1b[0;1;37m" + line + "\x1b[0m");
        // Tested after the output, so the key that ends the loop is shown too.
        if (k == 0x011B || k == 0x1C0D) break;
    }
    bios::CONOUT(at(23, 1) + "\x1b[0m");
    bios::REFRESH();
}
