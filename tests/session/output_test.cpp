// Output to the local screen: the window of rows 1-23, the status bar rows left alone.
#include <gtest/gtest.h>

#include <string>

#include "pc/bios/bios.h"
#include "session/session.h"
#include "tests/session/fixture.h"

using sessiontest::FRESHHOME;
using sessiontest::ROWTEXT;

namespace {

// LOCALFLAGREF hands over the address of the flag, so FRESHHOME has to come first: it resets both
// the record and the module state. Page 2 is the bar to compare against because it is fixed text
// without a clock, so a bar string saved at the start of a test can differ later only if output
// touched rows 24-25.
void localSession()
{
    FRESHHOME();
    Session.LocalMode = 1;
    Session.CrLf = "\r\n";
    LOCALFLAGREF(&Session.LocalMode);
    STATUSBAR(2);
}

// GETCURSOR packs the zero-based row into the high byte and the column into the low byte; adding 1
// gives the 1-based numbers that LOCATEXY takes.
int row() { return (GETCURSOR() >> 8) + 1; }
int col() { return (GETCURSOR() & 0xFF) + 1; }

TEST(LocalOutput, LongTextAtRow23ScrollsTheWindowOnly)
{
    localSession();
    std::string bar = ROWTEXT(24) + ROWTEXT(25);
    LOCATEPRINT(1, 1, "top line");
    LOCATEXY(23, 1);
    // 200 characters fill 80 + 80 + 40 cells. The two wraps scroll the window twice, so the first
    // full line ends on row 21, the second on row 22, and the last 40 leave the cursor in column
    // 41 of row 23.
    CONPRINT(std::string(200, 'x'));
    EXPECT_EQ(ROWTEXT(24) + ROWTEXT(25), bar);
    EXPECT_EQ(row(), 23);
    EXPECT_EQ(col(), 41);
    EXPECT_EQ(ROWTEXT(23), std::string(40, 'x') + std::string(40, ' '));
    EXPECT_EQ(ROWTEXT(21), std::string(80, 'x'));
    EXPECT_NE(ROWTEXT(1).substr(0, 8), "top line");  // scrolled away
}

TEST(LocalOutput, LineEndOnRow23LeavesCursorAtRow23Column1)
{
    localSession();
    std::string bar = ROWTEXT(24) + ROWTEXT(25);
    LOCATEPRINT(23, 1, "last");
    CONPRINT("\r\n");
    EXPECT_EQ(row(), 23);
    EXPECT_EQ(col(), 1);
    EXPECT_EQ(ROWTEXT(22).substr(0, 4), "last");
    EXPECT_EQ(ROWTEXT(24) + ROWTEXT(25), bar);
}

TEST(LocalOutput, ManyLinesNeverTouchTheBar)
{
    localSession();
    std::string bar = ROWTEXT(24) + ROWTEXT(25);
    for (int i = 0; i < 60; ++i) PRINTLINE("line " + std::to_string(i), 1, 1);
    EXPECT_EQ(ROWTEXT(24) + ROWTEXT(25), bar);
    EXPECT_EQ(ROWTEXT(22).substr(0, 7), "line 59");
    EXPECT_EQ(row(), 23);
}

TEST(LocalOutput, CursorOnTheBarRowsScrollsBeforeWriting)
{
    localSession();
    std::string bar = ROWTEXT(24) + ROWTEXT(25);
    SETCURSOR(24 * 256 + 10);  // row 25, as a BIOS call may leave it
    CONPRINT("ab");
    EXPECT_EQ(ROWTEXT(24) + ROWTEXT(25), bar);
    // The column 11 set above is dropped as well: after the scroll the text starts in column 1.
    EXPECT_EQ(ROWTEXT(23).substr(0, 2), "ab");
}

TEST(LocalOutput, ClearScreenKeepsTheBar)
{
    localSession();
    std::string bar = ROWTEXT(24) + ROWTEXT(25);
    LOCATEPRINT(10, 10, "hello");
    CLEARSCREEN();
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(ROWTEXT(r), std::string(80, ' '));
    // READCELL counts from zero, so (9, 9) is row 10, column 10, where "hello" began.
    EXPECT_EQ(bios::READCELL(9, 9).Attr, 0x07);
    EXPECT_EQ(ROWTEXT(24) + ROWTEXT(25), bar);
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(col(), 1);
}

TEST(LocalOutput, ClearAllBlanksTheWholeScreen)
{
    localSession();
    CLEARALL();
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(ROWTEXT(r), std::string(80, ' '));
    // The last cell of row 25 carried the bar's 0x70 before; 0x07 shows that the attributes are
    // reset along with the text.
    EXPECT_EQ(bios::READCELL(24, 79).Attr, 0x07);
}

TEST(LocalOutput, LocateMovesTheLocalCursor)
{
    localSession();
    LOCATEXY(5, 40);
    EXPECT_EQ(row(), 5);
    EXPECT_EQ(col(), 40);
    CONPRINT("Z");
    EXPECT_EQ(bios::READCELL(4, 39).Ch, 'Z');
}

TEST(LocalOutput, AnsiPrintWithoutAnsiShowsNothing)
{
    localSession();
    Session.AnsiOn = 0;
    LOCATEXY(3, 1);
    ANSIPRINT("\x1b[0;1;31mRED");
    // With AnsiOn at 0 the whole string is dropped, the plain letters included, not just the
    // escape sequence.
    EXPECT_EQ(ROWTEXT(3), std::string(80, ' '));
    Session.AnsiOn = 1;
    ANSIPRINT("\x1b[0;1;31mRED");
    EXPECT_EQ(ROWTEXT(3).substr(0, 3), "RED");
    EXPECT_EQ(bios::READCELL(2, 0).Attr, 0x0C);  // bright red on black
}

TEST(LocalOutput, BackspacesEraseBeforeTheCursor)
{
    localSession();
    LOCATEPRINT(2, 1, "abcdef");
    BACKSPACES(3);
    EXPECT_EQ(ROWTEXT(2).substr(0, 6), "abc   ");
    EXPECT_EQ(col(), 4);
    // A count of 0 still erases one character, so the cursor goes from column 4 to 3.
    BACKSPACES(0);  // at least one
    EXPECT_EQ(col(), 3);
}

TEST(LocalOutput, ClearToEndOfLine)
{
    localSession();
    LOCATEPRINT(4, 1, "keep this and not that");
    // "keep this " is 10 characters long, so column 11 is the first to go: the cell under the
    // cursor is cleared too.
    LOCATEXY(4, 11);
    CLEAREOL();
    EXPECT_EQ(ROWTEXT(4), "keep this " + std::string(70, ' '));
}

TEST(LocalOutput, StatusTextKeepsAttributesAndDoesNotWrap)
{
    localSession();
    // Row 24, column 76 leaves five cells, so "12345" fits and "6789" must vanish instead of
    // running on into row 25.
    SETCURSOR(23 * 256 + 75);
    STATUSTEXT("123456789");
    EXPECT_EQ(ROWTEXT(24).substr(75), "12345");
    EXPECT_EQ(ROWTEXT(25).substr(0, 4), "    ");
    EXPECT_EQ(bios::READCELL(23, 79).Attr, 0x70);
}

TEST(LocalOutput, CursorShape)
{
    localSession();
    CURSORSHAPE(0);
    EXPECT_TRUE(bios::SCREEN().CursorHidden);
    CURSORSHAPE(1);
    EXPECT_FALSE(bios::SCREEN().CursorHidden);
    EXPECT_EQ(bios::SCREEN().ShapeStart, 6);
    EXPECT_EQ(bios::SCREEN().ShapeEnd, 7);
}

TEST(LocalOutput, NoFlagRegisteredBehavesAsLocal)
{
    FRESHHOME();
    // localSession is not used here, because it would register the flag. LocalMode 0 alone must
    // not turn output away from the screen.
    Session.LocalMode = 0;  // nothing registered yet: must not reach for a port
    CONPRINT("x");
    LOCATEXY(2, 2);
    EXPECT_EQ(bios::READCELL(0, 0).Ch, 'x');
}

}  // namespace
