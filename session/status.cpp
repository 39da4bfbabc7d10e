// The sysop's status bar on rows 24-25 of the local screen, and the fixed pause.
#include <algorithm>
#include <string>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/session.h"
#include "session/values.h"

namespace {

constexpr uint8_t BarAttr = 0x70;

// text cut or padded with blanks to width.
std::string field(std::string_view text, size_t width)
{
    std::string s(text.substr(0, std::min(text.size(), width)));
    s.resize(width, ' ');
    return s;
}

// number right-aligned in width; a wider number is kept whole and its excess is counted.
std::string rightAligned(const std::string& text, size_t width, size_t& excess)
{
    if (text.size() >= width) {
        excess += text.size() - width;
        return text;
    }
    return std::string(width - text.size(), ' ') + text;
}

std::string clockNow()
{
    dos::LocalTime t = dos::NOW();
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", t.Hour % 100, t.Minute % 100);
    return buf;
}

}  // namespace

void STATUSLINES(int page, std::string& line24, std::string& line25)
{
    const DoorSession& s = Session;
    line24.clear();
    line25.clear();
    if (page == 0 || page == 1) {
        size_t excess = 0;
        line24 = rightAligned(std::to_string(s.NodeNumber), 2, excess) + " (";
        line24 += s.LocalMode == 1 ? std::string("Local")
                                   : rightAligned(std::to_string(s.ConnectBaud), 5, excess);
        line24 += ") " + field(s.UserName, 30);
        line24 += std::string(excess >= 26 ? 0 : 26 - excess, ' ');
        line24 += field(LoginTime, 5) + "  " + field(ClockText, 5);
        line25 = " " + s.LastCallDate + "  TO =" + STRNUM(s.TimesOn) +
                 "    Level =" + STRNUM(s.SecurityLevel) + "    U =" + STRNUM(s.Uploads) +
                 "    D =" + STRNUM(s.Downloads) + "      [End]=Keys";
    } else if (page == 2) {
        line24 = "            [F5] = Dos Shell        [F8] = Twit            [F10] = Chat";
        line25 = "          [Home] = User Info      [CF10] = Answer Page      [\x18\x19] = Time";
    } else if (page == 4) {
        line24 = " " + field(s.City, 29) + "   Home : " + s.HomePhone + "   Bus : " + s.DataPhone;
        line25 = " Pwrd : " + field(std::string(std::min<size_t>(s.Password.size(), 12), '*'), 12) +
                 "     Subscription : " + s.ExpireDate + "       Page :" + STRNUM(s.PageLength);
    }
    if (line24.size() > 80) line24.resize(80);
    if (line25.size() > 80) line25.resize(80);
}

void STATUSBAR(int page)
{
    ClockText = clockNow();
    int saved = GETCURSOR();
    if (page == 0 || page == 2 || page == 4 || (page == 1 && ClockShown == 0))
        bios::SCROLLUP(bios::Rows - 2, 0, bios::Rows - 1, bios::Cols - 1, 0, BarAttr);
    if (page == 0 || page == 1 || page == 2 || page == 4) {
        std::string l24, l25;
        STATUSLINES(page, l24, l25);
        SETCURSOR((bios::Rows - 2) * 256);
        STATUSTEXT(l24);
        SETCURSOR((bios::Rows - 1) * 256);
        STATUSTEXT(l25);
        ClockShown = page <= 1 ? 1 : 0;
    }
    SETCURSOR(saved);
}

void WAITSECS(int seconds)
{
    if (seconds <= 0) return;
    // On the limits' clock, so a change of the wall clock or of daylight saving neither ends
    // the pause early nor stretches it by an hour. It sleeps until the second it waits for
    // begins (the sleep flushes the line and draws the local screen first) and serves
    // nothing else.
    const int64_t end = static_cast<int64_t>(LIMITSECONDS()) + seconds;
    while (LIMITSECONDS() < end) dos::SLEEPMS(std::max(1, MSUNTIL(end)));
}
