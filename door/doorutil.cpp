#include "door/doorutil.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/serial/serial.h"
#include "session/session.h"

void DOORPAUSE(int seconds)
{
    // Program time from the monotonic clock, which no change of the wall clock moves. The
    // sleep ends at a key, and also at the caller's input, which the line takes in meanwhile.
    const double end = dos::MONOSECONDS() + seconds;
    for (double left; (left = end - dos::MONOSECONDS()) > 0;) {
        if (KEYPRESSED() != 0) return;
        dos::RELEASESLICE(std::max(1, static_cast<int>(std::ceil(left * 1000.0))));
    }
}

std::string NOTEROW(std::string_view text)
{
    constexpr size_t Room = 79;
    std::string_view shown = text;
    if (shown.size() > Room) {
        // Cut at the last blank that leaves the row's room, or hard when a word fills it.
        const size_t blank = text.substr(0, Room + 1).rfind(' ');
        shown = text.substr(0, blank != std::string_view::npos && blank > 0 ? blank : Room);
        while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
    }
    std::string line(shown);
    line.resize(Room, ' ');
    return line;
}

void LOCALNOTE(std::string_view text)
{
    dos::TRACE(text);
    LOCALLABEL(text);
}

void LOCALLABEL(std::string_view text)
{
    int row = 0, col = 0;
    bios::GETCURSORPOS(row, col);
    const std::string line = NOTEROW(text);
    bios::SETCURSORPOS(bios::TextRows - 1, 0);
    // Through the BIOS, so the text is shown as it stands and nothing scrolls.
    for (size_t i = 0; i < line.size(); ++i) {
        bios::SETCURSORPOS(bios::TextRows - 1, static_cast<int>(i));
        const unsigned char ch = static_cast<unsigned char>(line[i]);
        bios::WRITECHARATTR(ch < 32 ? '.' : ch, 0x0E, 1);
    }
    bios::SETCURSORPOS(row, col);
}

void READINGCHECK()
{
    // Real seconds: the program's clock divided by the scale it runs at.
    const double now = dos::MONOSECONDS() / dos::CLOCKSCALE();
    static double last = now;
    if (now - last < 0.2) return;
    last = now;
    ENDCHECK();
}
