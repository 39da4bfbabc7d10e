// Number and text rules shared by the session layer's readers.
#include "session/values.h"

#include <cmath>
#include <cstdlib>

// Turns text into numbers and tidied strings without reporting errors. The decimal readers share
// one scanner that gathers digits in a double, rounds and then clamps to the caller's range, while
// the hexadecimal reader keeps the low bits instead. The text functions work on a copy, change
// only ASCII characters and keep no state.
int64_t LEADNUMBER(std::string_view text, int64_t lo, int64_t hi)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        neg = text[i] == '-';
        ++i;
    }
    // Whole part and fraction are taken as a double: digits beyond its range only clamp.
    double whole = 0;
    bool any = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        whole = whole * 10 + (text[i] - '0');
        // The cap lies below the int64_t limit, so the final cast stays defined even for the
        // widest lo and hi.
        if (whole > 1e18) whole = 1e18;
        any = true;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        double scale = 0.1;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            whole += (text[i] - '0') * scale;
            scale /= 10;
            any = true;
            ++i;
        }
    }
    // A lone sign or point gives 0. The text .5 does count as a number and rounds to 0, while 1.5
    // gives 2.
    if (!any) return 0;
    double v = std::nearbyint(neg ? -whole : whole);  // default rounding: half to even
    if (v < static_cast<double>(lo)) return lo;
    if (v > static_cast<double>(hi)) return hi;
    return static_cast<int64_t>(v);
}

int16_t NUMBER16(std::string_view text)
{
    return static_cast<int16_t>(LEADNUMBER(text, INT16_MIN, INT16_MAX));
}

int32_t NUMBER32(std::string_view text)
{
    return static_cast<int32_t>(LEADNUMBER(text, INT32_MIN, INT32_MAX));
}

int16_t HEX16(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    uint32_t v = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        // Older digits shift out instead of clamping: 1D000 reads as D000, which the signed result
        // holds as -12288.
        v = ((v << 4) | static_cast<uint32_t>(d)) & 0xFFFFFu;
    }
    return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFFu));
}

std::string CAPITALISE(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

std::string STRNUM(int64_t n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }

std::string UPPERCASE(std::string_view text)
{
    std::string r(text);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string BLANKCONTROLS(std::string_view text)
{
    std::string r(text);
    // Without the cast, bytes from 128 up would be negative where char is signed, and would be
    // blanked too.
    for (char& c : r)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    return r;
}

std::string TRIMBLANKS(std::string_view text)
{
    const size_t b = text.find_first_not_of(' ');
    // Blank text must leave here, because substr throws when its start is npos.
    if (b == std::string_view::npos) return "";
    const size_t e = text.find_last_not_of(' ');
    return std::string(text.substr(b, e - b + 1));
}
