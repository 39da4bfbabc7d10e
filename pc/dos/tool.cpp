// The sysop tools' console, on the BIOS screen and keyboard.
#include "pc/dos/tool.h"

#include <cstdlib>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/host/host.h"

namespace dos {

namespace {

constexpr size_t MaxAnswer = 255;

// Drawing on a terminal is lazy: at most every 30 ms while output flows, and at the end.
int64_t LastDrawUs = 0;  // real time (host::MONOUS) of the last draw

void drawSoon()
{
    const int64_t now = host::MONOUS();
    if (now - LastDrawUs >= 30000) {
        LastDrawUs = now;
        bios::REFRESH();
    }
}

void drawAtExit() { bios::REFRESH(); }

}  // namespace

void TOOLSTART()
{
    bios::CONSOLETOOL();
    if (host::HEADLESS()) return;
    bios::REFRESH();  // opens the terminal first, so that its own end comes after this draw
    std::atexit(drawAtExit);
    host::CONSOLEKEEPLAST();
}

void TOOLWRITE(std::string_view text)
{
    bios::CONOUT(text);
    drawSoon();
}

void TOOLPRINT(std::string_view text)
{
    std::string line(text);
    line += "\r\n";
    TOOLWRITE(line);
}

void TOOLCLS() { TOOLWRITE("\x1b[2J"); }

void TOOLCOLOR(int colour)
{
    // PC colour order (blue before green) to the ANSI one (red before green).
    static const char ansi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
    std::string sgr = "\x1b[0;";
    if (colour & 8) sgr += "1;";
    sgr += '3';
    sgr += ansi[colour & 7];
    sgr += 'm';
    TOOLWRITE(sgr);
}

void TOOLBEEP() { TOOLWRITE("\x07"); }

void TOOLPAUSE(int seconds)
{
    bios::REFRESH();
    const double until = MONOSECONDS() + seconds;
    while (MONOSECONDS() < until) {
        if (bios::KEYPEEK() != 0) {
            bios::KEYREAD();
            return;
        }
        // Sleeps on the keyboard (a key ends the sleep), in steps of at most 50 ms real time.
        const double left = (until - MONOSECONDS()) * 1000.0 / CLOCKSCALE();
        host::IDLE(left < 1 ? 1 : left > 50 ? 50 : static_cast<int>(left));
    }
}

std::string TOOLASK(std::string_view prompt)
{
    TOOLWRITE(prompt);
    bios::REFRESH();
    std::string answer;
    for (;;) {
        const uint16_t key = bios::KEYREAD();
        const auto ch = static_cast<uint8_t>(key & 0xFF);
        if (ch == '\r') break;
        if (ch == 8 || ch == 127) {
            if (!answer.empty()) {
                answer.pop_back();
                TOOLWRITE("\b \b");
            }
        } else if (ch >= 32 && answer.size() < MaxAnswer) {
            answer += static_cast<char>(ch);
            TOOLWRITE(std::string(1, static_cast<char>(ch)));
        }
    }
    TOOLWRITE("\r\n");
    return answer;
}

}  // namespace dos
