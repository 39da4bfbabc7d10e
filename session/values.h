// How the session layer reads values from its text files (drop file, configuration):
// forgiving parsers that never fail and never overflow the field they fill.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The decimal number at the start of text (leading blanks skipped, optional sign and
// fraction), rounded to the nearest integer (a half to the even neighbour); 0 when the text
// does not begin with a number. Values beyond the range are clamped to it.
int64_t LEADNUMBER(std::string_view text, int64_t lo, int64_t hi);
int16_t NUMBER16(std::string_view text);
int32_t NUMBER32(std::string_view text);
// The hexadecimal digits at the start of text (leading blanks skipped) as a 16-bit pattern
// (D000 gives the 16-bit value with those bits, as a segment is kept); 0 when none.
int16_t HEX16(std::string_view text);
// Lower-case every letter A-Z, then upper-case the first character when it is a-z.
std::string CAPITALISE(std::string_view text);
// STR form of a number: a blank before it when not negative.
std::string STRNUM(int64_t n);
// Letters a-z upper-cased; nothing else changes.
std::string UPPERCASE(std::string_view text);
// Leading and trailing blanks removed.
std::string TRIMBLANKS(std::string_view text);
// Every control character (codes 0-31 and 127) as a blank. A caller's name goes through it
// wherever it is written for others to read (users.dat, the download logs, the request
// queue), so that no name can move another caller's cursor, clear a screen or retitle a
// terminal.
std::string BLANKCONTROLS(std::string_view text);
