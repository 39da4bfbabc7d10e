// The tag list editor: display of the node tag list against the limits, and removals.
#include "door/tagedit.h"

#include <cmath>
#include <string>
#include <vector>

#include "door/config.h"
#include "door/download.h"
#include "door/hooks.h"
#include "door/screens.h"
#include "door/taglist.h"
#include "session/keys.h"
#include "session/session.h"

namespace {

constexpr const char* White = "[0;1;37m";
constexpr const char* Red = "[0;1;31m";
constexpr const char* Green = "[0;1;32m";
constexpr const char* Bar = "[0;1;47m";

// What one display found.
struct Shown {
    int64_t Entries = 0;    // live entries
    int64_t FirstOver = 0;  // entry at which the first limit break occurred, 0 none
};

int64_t kilobytesLeft()
{
    return static_cast<int64_t>(Session.KDailyLimit) - static_cast<int64_t>(Session.KToday);
}

void limitMessage(const char* col, std::string_view text)
{
    LOCATEXY(23, 1);
    CLEAREOL();
    LOCATEPRINT(23, 3, ANSICOLOUR(col) + std::string(text));
}

void clearRows()
{
    static const struct {
        int Col, Width;
    } cols[] = {{5, 3}, {10, 12}, {24, 10}, {36, 6}, {44, 10}, {59, 5}};
    for (int row = TagEditFirstRow; row < TagEditFirstRow + TagEditRows; ++row)
        for (const auto& c : cols) LOCATEPRINT(row, c.Col, std::string(c.Width, ' '));
}

// The running totals of one display.
struct Running {
    int64_t Bytes = 0;
    double Secs = 0;
    int64_t Overs = 0;  // limit breaks so far
};

// One entry's row, with the limits message for the totals up to it. An entry whose name
// or paths DOS cannot use is never sent (the download skips it), so it counts nothing; it
// is shown so that it can be removed. An entry whose file is not there is shown as offline
// and counts nothing.
void showEntry(int row, const TaglistEntry& e, Shown& s, Running& r)
{
    if (Session.AnsiOn == 1) LOCATEPRINT(1, 1, ANSICOLOUR(White));
    LOCATEPRINT(row, 5, TAGENTRYLABEL(s.Entries));
    LOCATEPRINT(row, 10, e.Name);
    int64_t size = TAGSENDABLE(e) ? TAGSIZE(e) : 0;
    const bool offline = size < 0;
    if (offline) size = 0;
    const double secs = TRANSFERSECS(size);
    r.Bytes += size;
    r.Secs += secs;
    const int breaks = TAGEDITBREAKS(r.Bytes, r.Secs);
    if ((breaks & 1) == 0) limitMessage(White, "Taglist meets time and kilobyte requirements.");
    if (breaks & 1) {
        limitMessage(Red, "Taglist exceeds kilobyte allotment.  Adjust taglist.");
        if (++r.Overs == 1) s.FirstOver = s.Entries;
    }
    if (breaks & 2) {
        limitMessage(Red, "Taglist exceeds time allotment.  Adjust taglist.");
        if (++r.Overs == 1) s.FirstOver = s.Entries;
    }
    LOCATEPRINT(row, 24, offline ? std::string(" Offline") : SIGNEDNUM(size));
    LOCATEPRINT(row, 36, MMSS(secs));
    LOCATEPRINT(row, 44, SIGNEDNUM(Session.ConnectBaud));
    LOCATEPRINT(row, 59, "*");
    LOCATEPRINT(19, 24, SIGNEDNUM(r.Bytes));
    LOCATEPRINT(19, 36, MMSS(r.Secs));
}

Shown display()
{
    ENTERHOME();
    CLEARSCREEN();
    STATUSBAR(2);
    LOCATEXY(1, 1);
    SENDSCREEN("tagedit");
    STATUSBAR(2);
    LOCATEPRINT(22, 2,
                ANSICOLOUR(Green) + SIGNEDNUM(kilobytesLeft() * 1024) +
                    " bytes remain available to you today.  Adjust as necessary.");
    LOCATEPRINT(2, 24, ANSICOLOUR(Bar) + "Time left:" + SIGNEDNUM(Session.MinutesLeft) + " min.");

    Shown s;
    Running r;
    int row = TagEditFirstRow - 1;
    if (TAGSEXIST()) {
        for (const TaglistEntry& e : READTAGS()) {
            // The rows fill from the first again once they are full.
            if (++row == TagEditFirstRow + TagEditRows) {
                clearRows();
                row = TagEditFirstRow;
            }
            ++s.Entries;
            showEntry(row, e, s, r);
        }
    }
    if (s.Entries == 0) {
        LOCATEPRINT(6, 10, ANSICOLOUR(Red) + "None Tagged");
        TaglistEmpty = 1;
    }
    return s;
}

// Asks until an answer changes the list (true) or is "Q" (false).
bool prompt(const Shown& s)
{
    const int width = TAGFIELDWIDTH(s.Entries);
    for (;;) {
        LOCATEPRINT(21, 62, " ");
        LOCATEXY(21, 62);
        std::string answer(static_cast<size_t>(width), ' ');
        INPUTLINE(answer);
        const int64_t n = ANSWERLEAD(answer);
        if (n == 0) {
            if (answer == "Q") return false;
            if (answer == "A" && s.FirstOver != 0) {
                const int64_t first = s.FirstOver;
                REWRITETAGS([first](int k) { return k >= first; });
                return true;
            }
            continue;
        }
        if (n < 1 || n > s.Entries) continue;
        // The last group of up to 12 entries is on the screen.
        const int64_t groupStart = ((s.Entries - 1) / TagEditRows) * TagEditRows + 1;
        if (n >= groupStart) {
            const int row = TagEditFirstRow + static_cast<int>((n - 1) % TagEditRows);
            LOCATEPRINT(row, 59, " ");
            LOCATEPRINT(row, 70, "*");
        }
        REWRITETAGS([n](int k) { return k == n; });
        return true;
    }
}

}  // namespace

std::string TAGENTRYLABEL(int64_t n)
{
    std::string s = std::to_string(n);
    return s.size() < 3 ? std::string(3 - s.size(), '0') + s : s;
}

std::string SIGNEDNUM(int64_t v)
{
    if (v < 0) return "-" + std::to_string(-(v + 1) + 1ULL);
    return " " + std::to_string(v);
}

int64_t ANSWERLEAD(std::string_view answer)
{
    size_t i = 0;
    while (i < answer.size() && answer[i] == ' ') ++i;
    bool negative = false;
    if (i < answer.size() && (answer[i] == '+' || answer[i] == '-')) negative = answer[i++] == '-';
    int64_t v = 0;
    for (; i < answer.size() && answer[i] >= '0' && answer[i] <= '9'; ++i) {
        if (v < (INT64_MAX - 9) / 10) v = v * 10 + (answer[i] - '0');
    }
    return negative ? -v : v;
}

int TAGFIELDWIDTH(int64_t count)
{
    const int digits = static_cast<int>(std::to_string(count < 0 ? 0 : count).size());
    return digits < 2 ? 2 : digits;
}

int TAGEDITBREAKS(int64_t totalBytes, double totalSeconds)
{
    int breaks = 0;
    if (totalBytes / 1024 > kilobytesLeft()) breaks |= 1;
    if (std::floor(totalSeconds / 60.0) > static_cast<double>(Session.MinutesLeft)) breaks |= 2;
    return breaks;
}

void EDITTAGS()
{
    for (;;) {
        const Shown s = display();
        if (!prompt(s)) return;
    }
}
