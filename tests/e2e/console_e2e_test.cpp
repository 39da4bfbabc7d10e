// The sysop's console end to end: the console test program on a pty terminal, read back
// through a terminal emulator, with the sysop's keys typed as the terminal sends them.
#include "tests/e2e/harness/harness.h"

#include <gtest/gtest.h>

namespace {

using e2e::Key;

TEST(ConsoleE2e, TestScreenArtColoursStatusBarAndKeys)
{
    e2e::BbsHome home;
    e2e::Options o;
    o.Path = e2e::BIN("consoledemo");
    o.Line = e2e::LineKind::None;
    e2e::Program p(home, o);
    ASSERT_TRUE(p.WaitConsole("Console test screen")) << p.Console().Dump();
    p.Settle();
    e2e::Screen& s = p.Console();

    // CP437 art arrives as Unicode, in its colours.
    EXPECT_TRUE(s.At(1, 2, "╔══")) << s.Dump();
    EXPECT_TRUE(s.At(3, 2, "╚══"));
    e2e::CellInfo frame = s.Cell(1, 2);
    EXPECT_EQ(frame.Fg, 6);  // bright cyan
    EXPECT_TRUE(frame.Bold);
    EXPECT_TRUE(s.Contains("░░░▒▒▒▓▓▓███ ▀▀▀▄▄▄"));
    EXPECT_TRUE(s.Contains("ÇüéâäàåçêëèïîìÄÅ"));
    EXPECT_TRUE(s.Contains("☺☻♥♦♣♠"));
    e2e::CellInfo blink = s.Cell(7, 16);
    EXPECT_TRUE(blink.Blink);
    EXPECT_EQ(blink.Fg, 1);  // red

    // The status bar rows, black on light grey, written by the BIOS calls.
    EXPECT_TRUE(s.At(25, 1, " Status bar: rows 24-25")) << s.Dump();
    EXPECT_EQ(s.Cell(24, 40).DosAttr(), 0x70);
    EXPECT_EQ(s.Cell(25, 80).DosAttr(), 0x70);

    struct K {
        Key Sent;
        const char* Shown;
    };
    const K keys[] = {
        {Key::F1, "Key 3B00h"},  {Key::F5, "Key 3F00h"},      {Key::F8, "Key 4200h"},
        {Key::F10, "Key 4400h"}, {Key::CtrlF10, "Key 6700h"}, {Key::Home, "Key 4700h"},
        {Key::End, "Key 4F00h"}, {Key::PgUp, "Key 4900h"},    {Key::PgDn, "Key 5100h"},
        {Key::Up, "Key 4800h"},  {Key::Down, "Key 5000h"},    {Key::Backspace, "Key 0E08h"},
    };
    for (const K& k : keys) {
        p.SysopKey(k.Sent);
        EXPECT_TRUE(p.WaitConsoleAt(22, 3, k.Shown)) << k.Shown << "\n" << s.Dump();
    }
    p.SysopCtrl('K');
    EXPECT_TRUE(p.WaitConsoleAt(22, 3, "Key 250Bh")) << s.Dump();
    p.SysopType("é");
    EXPECT_TRUE(p.WaitConsoleAt(22, 3, "Key 0082h")) << s.Dump();
    p.SysopType("x");
    EXPECT_TRUE(p.WaitConsoleAt(22, 3, "Key 2D78h")) << s.Dump();

    p.SysopKey(Key::Esc);
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0) << p.Log();
}

}  // namespace
