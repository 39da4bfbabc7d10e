// The screen model: the ANSI console driver's sequences, the text window of rows 1-23 and the
// BIOS video calls.
#include "pc/bios/bios.h"
#include "pc/host/host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bios::CONOUT;
using bios::READCELL;
using bios::SCREEN;

// The screen reached through SCREEN() is shared by all tests, so each one starts by resetting it
// and none may rely on what another left behind.
class Screen : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("PC_CONSOLE", "none", 1);
        bios::RESETSCREEN();
    }
    // Compares characters only; attributes need a separate READCELL check. The caller keeps from +
    // len within the row's 80 columns.
    static std::string RowText(int row, int from = 0, int len = bios::Cols)
    {
        std::string s;
        for (int c = from; c < from + len; ++c) s += char(READCELL(row, c).Ch);
        return s;
    }
};

struct CellWant {
    int Row, Col;  // 0-based
    uint8_t Ch;
    uint8_t Attr;
};

struct AnsiCase {
    const char* Name;
    std::string Setup;  // written first (fills the screen to make erasing visible)
    std::string Input;
    int Row, Col;  // the cursor afterwards, 0-based
    std::vector<CellWant> Cells;
};

// Each row gets its own letter, so row index 2 holds C, and an expected cell shows which row it
// came from. The colour stays set afterwards, which is why erased cells are expected with 1E.
std::string fill()
{
    // Rows 1-23 full of letters in attribute 1Eh (yellow on blue).
    std::string s = "\x1b[0;1;33;44m";
    for (int r = 0; r < bios::TextRows; ++r) {
        s += "\x1b[" + std::to_string(r + 1) + ";1H";
        // The last row gets 79 letters, not 80: a character in column 80 wraps at once, and on row
        // 23 that would scroll the whole fill up by one. The cursor is left at row index 22,
        // column index 79.
        s += std::string(bios::Cols - (r == bios::TextRows - 1 ? 1 : 0), char('A' + r % 26));
    }
    return s;
}

TEST_F(Screen, AnsiSequencesAgainstCellsAndAttributes)
{
    // Sequences count rows and columns from 1, the expected values from 0: "\x1b[5;40HX" puts X in
    // cell 4,39 and leaves the cursor at 4,40. ANSI and the attribute byte number colours
    // differently, so red 31 becomes 4 and blue 34 becomes 1; bold adds 08 and blink adds 80. Bold
    // outlives a later colour change, hence 0E for 1;31;40 followed by 33. Erasing from or to the
    // cursor includes the cursor's own cell. The literal before "cX" is split because c is a hex
    // digit.
    const std::vector<AnsiCase> cases = {
        {"plain text at home", "", "Hi", 0, 2, {{0, 0, 'H', 0x07}, {0, 1, 'i', 0x07}}},
        {"cursor position", "", "\x1b[5;40HX", 4, 40, {{4, 39, 'X', 0x07}}},
        {"cursor position f form", "", "\x1b[3;7fX", 2, 7, {{2, 6, 'X', 0x07}}},
        {"position defaults to home", "", "\x1b[5;5H\x1b[HX", 0, 1, {{0, 0, 'X', 0x07}}},
        {"position with row only", "", "\x1b[4HX", 3, 1, {{3, 0, 'X', 0x07}}},
        {"moves up down right left",
         "",
         "\x1b[10;10H\x1b[2A\x1b[3C\x1b[B\x1b[4DX",
         8,
         9,
         {{8, 8, 'X', 0x07}}},
        {"moves stop at the window's edges",
         "",
         "\x1b[99A\x1b[99DX\x1b[99C\x1b[99B",
         22,
         79,
         {{0, 0, 'X', 0x07}}},
        {"zero counts move one", "", "\x1b[5;5H\x1b[0A\x1b[0D", 3, 3, {}},
        {"position below row 23 stops at row 23",
         "",
         "\x1b[25;3HX",
         22,
         3,
         {{22, 2, 'X', 0x07}, {24, 2, ' ', 0x07}}},
        {"position beyond column 80", "", "\x1b[2;200H", 1, 79, {}},
        {"save and restore",
         "",
         "\x1b[3;4H\x1b[s\x1b[10;10HA\x1b[uB",
         2,
         4,
         {{9, 9, 'A', 0x07}, {2, 3, 'B', 0x07}}},
        {"erase display homes and keeps rows 24-25",
         "",
         "\x1b[2J",
         0,
         0,
         {{0, 0, ' ', 0x1E}, {22, 79, ' ', 0x1E}, {12, 40, ' ', 0x1E}}},
        {"erase display from the cursor",
         "",
         "\x1b[3;5H\x1b[J",
         2,
         4,
         {{2, 3, 'C', 0x1E}, {2, 4, ' ', 0x1E}, {3, 0, ' ', 0x1E}, {1, 79, 'B', 0x1E}}},
        {"erase display to the cursor",
         "",
         "\x1b[3;5H\x1b[1J",
         2,
         4,
         {{0, 0, ' ', 0x1E}, {2, 4, ' ', 0x1E}, {2, 5, 'C', 0x1E}}},
        {"erase to end of line",
         "",
         "\x1b[2;10H\x1b[K",
         1,
         9,
         {{1, 8, 'B', 0x1E}, {1, 9, ' ', 0x1E}, {1, 79, ' ', 0x1E}, {2, 9, 'C', 0x1E}}},
        {"erase to start of line",
         "",
         "\x1b[2;10H\x1b[1K",
         1,
         9,
         {{1, 0, ' ', 0x1E}, {1, 9, ' ', 0x1E}, {1, 10, 'B', 0x1E}}},
        {"erase whole line",
         "",
         "\x1b[2;10H\x1b[2K",
         1,
         9,
         {{1, 0, ' ', 0x1E}, {1, 79, ' ', 0x1E}}},
        {"reset colour", "", "\x1b[0mX", 0, 1, {{0, 0, 'X', 0x07}}},
        {"bright yellow", "", "\x1b[0;1;33mX", 0, 1, {{0, 0, 'X', 0x0E}}},
        {"bright red", "", "\x1b[0;1;31mX", 0, 1, {{0, 0, 'X', 0x0C}}},
        {"bright white", "", "\x1b[0;1;37mX", 0, 1, {{0, 0, 'X', 0x0F}}},
        {"cyan on blue", "", "\x1b[0;36;44mX", 0, 1, {{0, 0, 'X', 0x13}}},
        {"colours in two sequences", "", "\x1b[1;31;40m\x1b[33mX", 0, 1, {{0, 0, 'X', 0x0E}}},
        {"empty SGR resets", "", "\x1b[1;32m\x1b[mX", 0, 1, {{0, 0, 'X', 0x07}}},
        {"blink", "", "\x1b[5;35mX", 0, 1, {{0, 0, 'X', 0x85}}},
        {"reverse", "", "\x1b[0;7mX", 0, 1, {{0, 0, 'X', 0x70}}},
        {"every colour",
         "",
         "\x1b[30mA\x1b[31mB\x1b[32mC\x1b[33mD\x1b[34mE\x1b[35mF\x1b[36mG\x1b[37mH",
         0,
         8,
         {{0, 0, 'A', 0x00},
          {0, 1, 'B', 0x04},
          {0, 2, 'C', 0x02},
          {0, 3, 'D', 0x06},
          {0, 4, 'E', 0x01},
          {0, 5, 'F', 0x05},
          {0, 6, 'G', 0x03},
          {0, 7, 'H', 0x07}}},
        {"every background",
         "",
         "\x1b[40mA\x1b[41mB\x1b[42mC\x1b[43mD\x1b[44mE\x1b[45mF\x1b[46mG\x1b[47mH",
         0,
         8,
         {{0, 0, 'A', 0x07},
          {0, 1, 'B', 0x47},
          {0, 2, 'C', 0x27},
          {0, 3, 'D', 0x67},
          {0, 4, 'E', 0x17},
          {0, 5, 'F', 0x57},
          {0, 6, 'G', 0x37},
          {0, 7, 'H', 0x77}}},
        {"key redefinition is swallowed", "", "\x1b[65;\"DIR\";13pX", 0, 1, {{0, 0, 'X', 0x07}}},
        {"key redefinition with a quoted m", "", "\x1b[\"m\";\"x\"pX", 0, 1, {{0, 0, 'X', 0x07}}},
        {"mode sequences are swallowed",
         "",
         "\x1b[=7h\x1b[?25l\x1b[=1lX",
         0,
         1,
         {{0, 0, 'X', 0x07}}},
        {"status report is swallowed", "", "\x1b[6nX", 0, 1, {{0, 0, 'X', 0x07}}},
        {"other escapes are swallowed",
         "",
         "\x1b"
         "cX\x1b(BY",
         0,
         2,
         {{0, 0, 'X', 0x07}, {0, 1, 'Y', 0x07}}},
        {"unknown final byte swallowed", "", "\x1b[5;5zX", 0, 1, {{0, 0, 'X', 0x07}}},
        {"CR LF", "", "ab\r\ncd", 1, 2, {{1, 0, 'c', 0x07}}},
        {"LF keeps the column", "", "ab\ncd", 1, 4, {{1, 2, 'c', 0x07}}},
        {"backspace moves back without erasing",
         "",
         "abc\b\bX",
         0,
         2,
         {{0, 0, 'a', 0x07}, {0, 1, 'X', 0x07}, {0, 2, 'c', 0x07}}},
        {"backspace at column 1 stays", "", "\bX", 0, 1, {{0, 0, 'X', 0x07}}},
        {"tab to the next multiple of 8", "", "ab\tX", 0, 9, {{0, 8, 'X', 0x07}}},
        {"NUL shows as a blank",
         "",
         std::string("a\0b", 3),
         0,
         3,
         {{0, 0, 'a', 0x07}, {0, 1, ' ', 0x07}, {0, 2, 'b', 0x07}}},
        {"control characters are glyphs",
         "",
         "\x01\x18\x19",
         0,
         3,
         {{0, 0, 0x01, 0x07}, {0, 1, 0x18, 0x07}}},
        {"CP437 art bytes are stored",
         "",
         "\xdb\xdc\xdf\xc9\xcd",
         0,
         5,
         {{0, 0, 0xDB, 0x07}, {0, 1, 0xDC, 0x07}, {0, 2, 0xDF, 0x07}, {0, 4, 0xCD, 0x07}}},
        {"column 80 wraps at once",
         "",
         "\x1b[1;80HXY",
         1,
         1,
         {{0, 79, 'X', 0x07}, {1, 0, 'Y', 0x07}}},
        {"the 80th column moves the cursor to the next row", "", "\x1b[1;80HX", 1, 0, {}},
        {"a sequence split over writes", "", "\x1b[", 0, 0, {}},
    };
    for (const AnsiCase& t : cases) {
        SCOPED_TRACE(t.Name);
        // SetUp runs once for the whole table, so each case needs its own reset to get the home
        // position and attribute 07.
        bios::RESETSCREEN();
        // The case's name decides whether the screen is filled first: it must contain "erase".
        // "backspace moves back without erasing" does not match and starts on a blank screen. A
        // new erasing case needs the word in its name, or its checks would only see blanks that
        // were there before.
        bool erases = std::string(t.Name).find("erase") != std::string::npos;
        if (erases) {
            CONOUT(fill());
        }
        // After a fill the cursor stands at 22,79, so the expected 0,0 of the full erase can only
        // come from the sequence homing it.
        CONOUT(t.Setup);
        CONOUT(t.Input);
        EXPECT_EQ(SCREEN().Row, t.Row);
        EXPECT_EQ(SCREEN().Col, t.Col);
        for (const CellWant& w : t.Cells) {
            bios::Cell c = READCELL(w.Row, w.Col);
            EXPECT_EQ(c.Ch, w.Ch) << "cell " << w.Row << "," << w.Col;
            EXPECT_EQ(c.Attr, w.Attr) << "cell " << w.Row << "," << w.Col;
        }
        if (erases) {
            // Row indexes 23 and 24 lie below the text window. Blanks here show that neither the
            // fill nor the erasing reached them.
            for (int r = 23; r < 25; ++r)
                EXPECT_EQ(RowText(r), std::string(80, ' ')) << "row " << r;
        }
    }
}

TEST_F(Screen, SequenceSplitAcrossWritesIsApplied)
{
    // The breaks fall after the "[", inside the number 31 and right after an ESC, so the driver
    // must keep its state, including a half-read number, between calls. Put together, 1;31 gives
    // 0C (bright 8 plus red 4) and 5;6H leads to cell 4,5.
    CONOUT("\x1b[");
    CONOUT("1;3");
    CONOUT("1mR\x1b");
    CONOUT("[5;6HZ");
    EXPECT_EQ(READCELL(0, 0).Ch, 'R');
    EXPECT_EQ(READCELL(0, 0).Attr, 0x0C);
    EXPECT_EQ(READCELL(4, 5).Ch, 'Z');
}

// Fills the status bar rows the way the status bar does (BIOS only).
void drawStatusBar()
{
    // Zero lines blanks both rows and sets attribute 70. This has to come before the letters,
    // because WRITECHAR changes only characters and would leave the old attribute in place.
    bios::SCROLLUP(23, 0, 24, 79, 0, 0x70);
    bios::SETCURSORPOS(23, 0);
    bios::WRITECHAR('S', 80);
    bios::SETCURSORPOS(24, 0);
    bios::WRITECHAR('T', 80);
    // WRITECHAR does not move the cursor, which would otherwise stay on the bar; going home lets
    // the next CONOUT start at the top of the text window.
    bios::SETCURSORPOS(0, 0);
}

TEST_F(Screen, OutputScrollsRowsOneToTwentyThreeOnly)
{
    drawStatusBar();
    for (int i = 0; i < 40; ++i) CONOUT("line " + std::to_string(i) + "\r\n");
    // Row 23 is blank after the last CR LF; the lines above moved up.
    EXPECT_EQ(SCREEN().Row, 22);
    EXPECT_EQ(SCREEN().Col, 0);
    EXPECT_EQ(RowText(21, 0, 7), "line 39");
    EXPECT_EQ(RowText(0, 0, 7), "line 18");
    EXPECT_EQ(RowText(22), std::string(80, ' '));
    EXPECT_EQ(RowText(23), std::string(80, 'S'));
    EXPECT_EQ(RowText(24), std::string(80, 'T'));
    EXPECT_EQ(READCELL(23, 5).Attr, 0x70);
}

TEST_F(Screen, LongTextAtRowTwentyThreeWrapsAndScrollsTheWindow)
{
    drawStatusBar();
    CONOUT("\x1b[23;1H");
    // 200 characters are two full rows and 40 more. Each full row wraps on the window's last row
    // and scrolls once, so the full rows end at indexes 21 and 20 and the cursor at column 40.
    CONOUT(std::string(200, 'x'));
    EXPECT_EQ(SCREEN().Row, 22);
    EXPECT_EQ(SCREEN().Col, 40);
    EXPECT_EQ(RowText(21), std::string(80, 'x'));
    EXPECT_EQ(RowText(20), std::string(80, 'x'));
    EXPECT_EQ(RowText(23), std::string(80, 'S'));
    EXPECT_EQ(RowText(24), std::string(80, 'T'));
}

TEST_F(Screen, OutputWithTheCursorOnTheStatusBarScrollsTheWindowFirst)
{
    drawStatusBar();
    CONOUT("\x1b[23;1Hbottom");
    bios::SETCURSORPOS(24, 10);  // left there by a BIOS caller
    // The cursor is outside the window, so the driver scrolls the window by one row and continues
    // at the start of its last row; the column 10 set before is not used.
    CONOUT("next");
    EXPECT_EQ(RowText(21, 0, 6), "bottom");
    EXPECT_EQ(RowText(22, 0, 4), "next");
    EXPECT_EQ(RowText(23), std::string(80, 'S'));
    EXPECT_EQ(RowText(24), std::string(80, 'T'));
}

TEST_F(Screen, ScrollFillsWithTheCurrentAttribute)
{
    // The line feed on the last row brings in a new row, which takes the attribute in force then:
    // 17, blue background with the normal foreground.
    CONOUT("\x1b[23;1H\x1b[44m\n");
    EXPECT_EQ(READCELL(22, 0).Attr, 0x17);
    EXPECT_EQ(READCELL(22, 79).Ch, ' ');
}

TEST_F(Screen, BiosScrollWindowMovesAndBlanks)
{
    // Each of the five rows gets ten copies of its own digit, so a moved piece can be told by its
    // digits.
    for (int r = 0; r < 5; ++r) {
        bios::SETCURSORPOS(r, 0);
        bios::WRITECHARATTR(uint8_t('0' + r), 0x07, 10);
    }
    // The arguments are top, left, bottom, right, lines and attribute, with both corners included.
    // Columns 2 to 5 of each row take the text of the row below, so row 1 reads 11 2222 1111
    // without the gaps, and the window's last row is blanked in 4F.
    bios::SCROLLUP(1, 2, 3, 5, 1, 0x4F);  // rows 2-4, columns 3-6
    EXPECT_EQ(RowText(0, 0, 10), "0000000000");
    EXPECT_EQ(RowText(1, 0, 10), "1122221111");
    EXPECT_EQ(RowText(2, 0, 10), "2233332222");
    EXPECT_EQ(RowText(3, 0, 10), "33    3333");
    EXPECT_EQ(READCELL(3, 2).Attr, 0x4F);
    // Column 6 is the first one right of the window and must keep its attribute.
    EXPECT_EQ(READCELL(3, 6).Attr, 0x07);
    EXPECT_EQ(RowText(4, 0, 10), "4444444444");
    bios::SCROLLUP(0, 0, 4, 9, 0, 0x70);  // 0 lines blanks the window
    EXPECT_EQ(RowText(2, 0, 10), std::string(10, ' '));
    EXPECT_EQ(READCELL(4, 9).Attr, 0x70);
    EXPECT_EQ(READCELL(4, 10).Attr, 0x07);
}

TEST_F(Screen, BiosWritesKeepTheCursorAndWriteCharKeepsAttributes)
{
    bios::SETCURSORPOS(24, 78);
    // Only two cells are left from column 78 of the last row, so the other three copies are
    // dropped instead of wrapping to the top.
    bios::WRITECHARATTR('A', 0x1F, 5);  // stops at the end of the screen
    EXPECT_EQ(READCELL(24, 78).Ch, 'A');
    EXPECT_EQ(READCELL(24, 79).Attr, 0x1F);
    int r, c;
    bios::GETCURSORPOS(r, c);
    EXPECT_EQ(r, 24);
    EXPECT_EQ(c, 78);

    bios::SCROLLUP(23, 0, 24, 79, 0, 0x70);
    bios::SETCURSORPOS(23, 74);
    // A BIOS write leaves the cursor where it is, so the caller has to advance it after each
    // character; without that all five would land in column 74.
    for (char ch : std::string("12:34")) {
        bios::WRITECHAR(uint8_t(ch), 1);
        bios::GETCURSORPOS(r, c);
        bios::SETCURSORPOS(r, c + 1);
    }
    EXPECT_EQ(RowText(23, 74, 5), "12:34");
    // The cell now holds the colon but still has the 70 set by the blanking.
    EXPECT_EQ(READCELL(23, 76).Attr, 0x70);
    bios::SETCURSORPOS(3, 78);
    // Four copies from column 78 fill 78 and 79 of row 3, then 0 and 1 of row 4; column 2 stays
    // blank.
    bios::WRITECHARATTR('w', 0x02, 4);  // continues on the next row, as in video memory
    EXPECT_EQ(READCELL(4, 1).Ch, 'w');
    EXPECT_EQ(READCELL(4, 2).Ch, ' ');
}

TEST_F(Screen, CursorPositionAndShape)
{
    // Positions off the screen are brought to the nearest edge: row 30 becomes 24 and column -4
    // becomes 0.
    bios::SETCURSORPOS(30, -4);
    int r, c;
    bios::GETCURSORPOS(r, c);
    EXPECT_EQ(r, 24);
    EXPECT_EQ(c, 0);
    // Bit 5 of the start line (20 hex) hides the cursor; an ordinary shape such as 6 to 7 shows it
    // again.
    bios::SETCURSORSHAPE(0x20, 0);
    EXPECT_TRUE(SCREEN().CursorHidden);
    bios::SETCURSORSHAPE(6, 7);
    EXPECT_FALSE(SCREEN().CursorHidden);
    EXPECT_EQ(SCREEN().ShapeStart, 6);
    EXPECT_EQ(SCREEN().ShapeEnd, 7);
    EXPECT_EQ(bios::VIDEOMODE(), 3);
}

TEST_F(Screen, AttributeSetThroughTheModelIsTheDriversStartingPoint)
{
    SCREEN().Attr = 0x1E;
    // Only the foreground colour changes, from 6 to 4. The blue background and the bright bit of
    // 1E are kept, which gives 1C. A driver with its own separate colour state would lose them.
    CONOUT("\x1b[31mX");
    EXPECT_EQ(READCELL(0, 0).Attr, 0x1C);
}

TEST_F(Screen, KeysQueueInOrderAndPeekLeavesThem)
{
    // Peeking at an empty queue returns 0 at once, so 0 serves as "no key".
    EXPECT_EQ(bios::KEYPEEK(), 0);
    bios::KEYPUSH(0x4400);
    bios::KEYPUSH(0x1E61);
    EXPECT_EQ(bios::KEYPEEK(), 0x4400);
    // The second peek must give the same key, since only KEYREAD takes it off the queue.
    EXPECT_EQ(bios::KEYPEEK(), 0x4400);
    EXPECT_EQ(bios::KEYREAD(), 0x4400);
    EXPECT_EQ(bios::KEYREAD(), 0x1E61);
    EXPECT_EQ(bios::KEYPEEK(), 0);
}

TEST_F(Screen, Cp437MapsToUnicodeAndBack)
{
    struct M {
        uint8_t Ch;
        char32_t Cp;
    };
    const M table[] = {{0x00, U' '},      {0x01, U'\u263A'}, {0x18, U'\u2191'}, {0x19, U'\u2193'},
                       {'A', U'A'},       {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0xB0, U'\u2591'},
                       {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0xDC, U'\u2584'},
                       {0xDF, U'\u2580'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'}};
    for (const M& m : table) {
        EXPECT_EQ(host::CP437(m.Ch), m.Cp) << int(m.Ch);
        // Byte 0 is shown as a blank, and a blank converts back to 20 hex, so it cannot make the
        // round trip.
        if (m.Ch != 0) {
            EXPECT_EQ(host::FROMUNICODE(m.Cp), m.Ch) << int(m.Ch);
        }
    }
    EXPECT_EQ(host::FROMUNICODE(U' '), ' ');
    // -1 lies outside the byte range, so a caller can tell a missing character from every valid
    // byte.
    EXPECT_EQ(host::FROMUNICODE(U'\u20AC'), -1);  // no euro sign on this code page
    // Every byte has its own code point (byte 0 shares the blank's).
    for (int a = 1; a < 256; ++a) EXPECT_EQ(host::FROMUNICODE(host::CP437(uint8_t(a))), a);
    // The literal is split because A is a hex digit and would be read as part of the escape before
    // it.
    EXPECT_EQ(host::TOUTF8("\xdb\xb0"
                           "A\xc9"),
              "\u2588\u2591A\u2554");
}

}  // namespace
