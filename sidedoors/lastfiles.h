// TARN2FDL, the recent downloads door: the last 16 lines of the door's download log as a
// table of file, downloader, time and date; a key, then back to the door.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The table's rows: this many of the log's last lines.
constexpr int LastFilesCount = 16;

// The four shown fields of one download log line.
struct DownloadLogFields {
    std::string Downloader;  // control characters as blanks
    std::string Time;
    std::string Date;
    std::string File;  // the source path's file name
};

// Splits a download log line from its end: outcome (OK or BAD), protocol key, source path,
// date (MM-DD-YYYY), time (HH:MM:SS); what is left before the time is the downloader, however
// many words it has. False when the line does not have that form.
bool LOGFIELDS(std::string_view line, DownloadLogFields& fields);

// The table row: three blanks, then the file, downloader and time padded (or cut) to their
// columns of 28, 24 and 12, then the date; with the colours of the ANSI form when ansi.
std::string TABLEROW(const DownloadLogFields& fields, bool ansi);

// The last `want` lines of the open text file n, oldest first, without their line ends (a
// last line without its line end counts). Fewer come back only when the file has fewer. The
// file is read backwards from its end in pieces, so neither time nor memory grows with its
// length; a line longer than 4096 bytes comes back empty (no log line has that length).
std::vector<std::string> LASTLINES(int n, size_t want);

// One table row for a log line; a line without the form shows nothing.
void SHOWLINE(std::string_view line);
// The normal end: a key, then back to the door.
[[noreturn]] void LISTDONE();
// The failure end (also the program's error handler): the apology line, a second's pause,
// back to the door.
[[noreturn]] void LISTFAIL();

// The whole program.
[[noreturn]] void FDLMAIN();
