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
    std::string Name;  // the caller's name, upper-cased
    std::string Date;  // MM-DD-YYYY
    int32_t K = 0;     // kilobytes downloaded on that date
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
// What a completed download of bytes makes of them: the figure the download adds to is the
// caller's count as the file holds it now (the larger K of the caller's records from today)
// or the session's own count, whichever is larger, so that the same caller on two nodes
// loses no credit; every record of the caller gets today's date and that figure plus
// bytes / 1024 (rounded, a half to the even neighbour). A caller without a record gets none
// (K is then the session's count plus the download).
struct DayCredit {
    std::vector<std::string> Lines;
    int32_t K = 0;
};
DayCredit DAYCREDITPLAN(const std::vector<std::string>& lines, std::string_view userName,
                        std::string_view today, int32_t sessionK, int64_t bytes);

// Start-up: brings the caller's record up to date and sets Session.KToday. The home
// directory must be current.
void DAYRECORDSTART();
// After a completed transfer of bytes: adds it to the caller's record as it stands, under
// the lock (DAYCREDITPLAN with Session.KToday as the session's count) and returns the new
// figure. The home directory must be current.
int32_t DAYRECORDCREDIT(int64_t bytes);
