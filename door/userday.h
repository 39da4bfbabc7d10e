// The per-caller day record file users.dat in the home directory: one record per caller
// with the kilobytes downloaded through the door on one date. Every rewrite runs under an
// exclusive lock on users.lck, goes through users.tmp and replaces users.dat with one rename,
// so a complete users.dat exists at every moment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UserDayRecord {
    std::string Name;   // the caller's name, upper-cased
    std::string Date;   // MM-DD-YYYY
    int32_t K = 0;      // kilobytes downloaded on that date
};

// The record's line: name and date in double quotes, K as a plain number. A double quote
// inside the name is doubled, so that no name can end its field early.
std::string FORMATDAYRECORD(const UserDayRecord& r);
// Splits a line at commas outside double quotes and removes the quotes (a doubled quote
// inside quotes reads as one). nullopt when the line is not three values.
std::optional<UserDayRecord> PARSEDAYRECORD(std::string_view line);
// The name as a record holds it: a-z upper-cased, control characters as blanks.
std::string DAYNAME(std::string_view userName);

// What the start-up makes of users.dat's lines for a caller: the new lines and the caller's
// K-today figure (kToday as DOOR.SYS gave it, or the record's K when it is from today).
// Lines that are not records are kept as they stand; other callers' lines are kept
// byte for byte.
struct DayStart {
    std::vector<std::string> Lines;
    int32_t KToday = 0;
};
DayStart DAYSTARTPLAN(const std::vector<std::string>& lines, std::string_view userName,
                      std::string_view today, int32_t kToday);
// What a completed download makes of them: every record of the caller gets today's date and
// kToday; a caller without a record gets none.
std::vector<std::string> DAYCREDITPLAN(const std::vector<std::string>& lines,
                                       std::string_view userName, std::string_view today,
                                       int32_t kToday);

// Start-up: brings the caller's record up to date and sets Session.KToday. The home
// directory must be current.
void DAYRECORDSTART();
// After a completed transfer: writes Session.KToday into the caller's record(s) with
// today's date. The home directory must be current.
void DAYRECORDCREDIT();
