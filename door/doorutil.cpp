#include "door/doorutil.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/host/host.h"
#include "session/keys.h"

void DOORPAUSE(int seconds) {
    const double end = dos::MONOSECONDS() + seconds;
    while (dos::MONOSECONDS() < end) {
        if (KEYPRESSED() != 0) return;
        host::IDLE(20);
    }
}

void LOCALNOTE(std::string_view text) {
    int row = 0, col = 0;
    bios::GETCURSORPOS(row, col);
    std::string line(text.substr(0, 79));
    line.resize(79, ' ');
    bios::SETCURSORPOS(bios::TextRows - 1, 0);
    // Through the BIOS, so the text is shown as it stands and nothing scrolls.
    for (size_t i = 0; i < line.size(); ++i) {
        bios::SETCURSORPOS(bios::TextRows - 1, static_cast<int>(i));
        const unsigned char ch = static_cast<unsigned char>(line[i]);
        bios::WRITECHARATTR(ch < 32 ? '.' : ch, 0x0E, 1);
    }
    bios::SETCURSORPOS(row, col);
}

void SYSOPNOTE(std::string_view text) {
    LOCALNOTE(text);
    if (::isatty(2)) return;
    std::fprintf(stderr, "tarn2dor: %.*s\n", static_cast<int>(text.size()), text.data());
}
