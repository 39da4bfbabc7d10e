// The sysop tools' console, on the BIOS screen and keyboard.
#include "utilities/toolscreen.h"

#include <unistd.h>

#include <cstdio>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"

namespace {

constexpr size_t MaxAnswer = 255;
constexpr int PauseStepMs = 50;

}  // namespace

void TOOLSTART() { bios::CONSOLETOOL(); }

void TOOLCLS() { bios::CONOUT("\x1b[2J"); }

void TOOLCOLOR(int colour)
{
    // PC colour order (blue before green) to the ANSI one (red before green).
    static const char ansi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
    std::string sgr = "\x1b[0;";
    if (colour & 8) sgr += "1;";
    sgr += '3';
    sgr += ansi[colour & 7];
    sgr += 'm';
    bios::CONOUT(sgr);
}

void TOOLPRINT(std::string_view text)
{
    std::string line(text);
    line += "\r\n";
    bios::CONOUT(line);
    bios::REFRESH();   // the sysop sees each line as it comes, the last one too
}

void TOOLBEEP() { bios::CONOUT("\x07"); }

void TOOLPAUSE(int seconds)
{
    bios::REFRESH();
    const double until = dos::MONOSECONDS() + seconds;
    while (dos::MONOSECONDS() < until) {
        if (bios::KEYPEEK() != 0) {
            bios::KEYREAD();
            return;
        }
        dos::SLEEPMS(PauseStepMs);
    }
}

std::string TOOLASK(std::string_view prompt)
{
    bios::CONOUT(prompt);
    std::string answer;
    for (;;) {
        const uint16_t key = bios::KEYREAD();
        const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
        if (ch == '\r') break;
        if (ch == 8 || ch == 127) {
            if (!answer.empty()) {
                answer.pop_back();
                bios::CONOUT("\b \b");
            }
        } else if (ch >= 32 && answer.size() < MaxAnswer) {
            answer += static_cast<char>(ch);
            bios::CONOUT(std::string(1, static_cast<char>(ch)));
        }
    }
    bios::CONOUT("\r\n");
    return answer;
}

void TOOLERROR(std::string_view text)
{
    if (::isatty(2)) return;
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}
