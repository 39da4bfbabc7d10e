// The tag list editor (the main menu's V, EDITTAGS in door/hooks.h): the node tag list with
// each file's size and transfer time, the running totals against the kilobytes and minutes
// left, and the removal of entries by number or, with A, from the first one over a limit on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int TagEditRows = 12;  // entries on the screen at once (rows 6-17)
constexpr int TagEditFirstRow = 6;

// The entry number as shown: at least three digits with leading zeros (001, 012, 123, 1234).
std::string TAGENTRYLABEL(int64_t n);
// A number with one leading blank, or "-" in its place when negative.
std::string SIGNEDNUM(int64_t v);
// The whole number an answer begins with (leading blanks and a sign allowed, any fraction
// dropped); 0 when it begins with none. Never overflows.
int64_t ANSWERLEAD(std::string_view answer);
// The width of the answer field for a list of count live entries: 2, or more when the
// entries' numbers need more digits.
int TAGFIELDWIDTH(int64_t count);

// The limits a running total breaks, by the editor's tests: bit 1 kilobytes, bit 2 time.
int TAGEDITBREAKS(int64_t totalBytes, double totalSeconds);
