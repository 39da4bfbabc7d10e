// A console tool for the harness's tests of the console in tool mode: shows a framed title,
// a text at a position and a prompt, reads answers (a line ended by Enter) until it has three
// or an empty one, shows each, and ends.
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"

#include <string>

namespace {

std::string readAnswer()
{
    std::string s;
    for (;;) {
        uint16_t k = bios::KEYREAD();
        char c = static_cast<char>(k & 0xFF);
        if (c == '\r') return s;
        if (c == '\b') {
            if (!s.empty()) s.pop_back();
            continue;
        }
        if (c >= ' ') {
            s += c;
            bios::CONOUT(std::string(1, c));
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    bios::CONSOLETOOL();
    bios::CONOUT("\x1b[2J\x1b[0;1;33;44m\xda\xc4\xc4\xbf Title \x1b[0m\r\n");
    bios::CONOUT(std::string(80, '=') + "wrapped\r\n");  // a full row is a line of its own
    bios::CONOUT("\x1b[4;75Hruns on across the wrap");   // a text from inside a row runs on
    bios::CONOUT("\x1b[5;10Hat five ten");
    bios::CONOUT("\x1b[6;10H          ");  // a field erased: no text of its own
    for (int i = 1; i <= 3; ++i) {
        bios::CONOUT("\x1b[8;1HAnswer " + std::to_string(i) + "? ");
        std::string a = readAnswer();
        bios::CONOUT("\r\nGot [" + a + "]\r\n");
        if (a.empty()) break;
    }
    bios::CONOUT("Bye");
    return 0;
}
