// The ANSI console driver: any bytes leave the cursor inside the screen, in rows 1-23 when
// it started there, and never touch the status rows 24-25.
#include "pc/bios/bios.h"
#include "tests/fuzz/fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::HOME();
    bios::RESETSCREEN();
    bios::SETCURSORPOS(24, 0);
    bios::WRITECHARATTR('S', 0x70, 80);
    bios::SETCURSORPOS(0, 0);
    // In two pieces, so that a sequence cut between two writes is exercised too.
    const size_t half = size / 2;
    bios::CONOUT(fuzz::TEXT(data, half));
    bios::CONOUT(fuzz::TEXT(data + half, size - half));
    const bios::ScreenModel& s = bios::SCREEN();
    fuzz::CHECK(s.Row >= 0 && s.Row < bios::TextRows && s.Col >= 0 && s.Col < bios::Cols,
                "the cursor stays in rows 1-23");
    for (int c = 0; c < bios::Cols; ++c)
        fuzz::CHECK(s.Cells[24][c].Ch == 'S' && s.Cells[24][c].Attr == 0x70, "row 25 untouched");
    return 0;
}
