// The request queue freqfile.lst and the request configuration freqsub.cnf, shared by the
// request door and the request filler: one line per request, Owner|Date|CdTitle|FileName|
// followed by the fill results ("OK", "BAD") run together. Both files lie in the home
// directory, the current directory of both programs, and are named there by bare name.
//
// Every change of the queue (an append, a purge, the filler's results) holds an exclusive OS
// lock on freqfile.lck, writes the whole new queue under the program's copy name
// (hreqfile.lst for the door, hfreqfil.tmp for the filler) and puts it in place with one
// rename, so a complete queue exists at every moment and readers need no lock.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RequestRecord {
    std::string Owner;     // the caller's name as DOOR.SYS gives it
    std::string Date;      // MM-DD-YYYY
    std::string CdTitle;   // the CD's title as the catalogue gives it
    std::string FileName;  // the requested file, a plain DOS name
    std::string Status;    // the fill results: "" pending, "OK", "BAD", or several run together
};

enum class RequestState { Pending, Ready, NotFound };

constexpr const char* QueueFile = "freqfile.lst";
constexpr const char* QueueLockFile = "freqfile.lck";
constexpr const char* DoorQueueCopy = "hreqfile.lst";
constexpr const char* FillerQueueCopy = "hfreqfil.tmp";
constexpr const char* RequestConfigFile = "freqsub.cnf";

// ---- lines ----------------------------------------------------------------------------------
// The five fields: the text before the first "|", between the first and second, ... and after
// the fourth; text after a fifth "|" is dropped; missing separators leave empty fields.
RequestRecord SPLITREQUEST(std::string_view line);
// The state by the line's end, the last result counting: "OK" ready, else "BAD" not found,
// else pending.
RequestState REQUESTSTATE(std::string_view line);
// The line of a new request: owner|date|title|file| (empty status). The owner is written
// with its control characters as blanks, and every comparison with a caller's name below
// blanks them on both sides, so a caller finds the records the queue holds for the name.
std::string REQUESTLINE(std::string_view owner, std::string_view date, std::string_view title,
                        std::string_view file);
// The line without leading and trailing blanks.
std::string STRIPREQUEST(std::string_view line);
// True when the line is a record of the caller: stripped, the text before its first "|" is the
// name exactly (a line without "|" belongs to nobody).
bool CALLERREQUEST(std::string_view line, std::string_view name);
// True when a requested name can become a path: a plain DOS name (8.3, characters DOS
// allows, no wildcard, separator, drive, blank or "+").
bool REQUESTNAMEOK(std::string_view name);
// True when a text can stand in a field of the line (no "|", no line break).
bool REQUESTFIELDOK(std::string_view text);

// ---- the queue ----------------------------------------------------------------------------------
// Every line of the queue in order (empty when it is missing).
std::vector<std::string> READQUEUE();
// The number of lines that begin with the name, compared over the name's length (so a caller
// whose name begins with this one's and goes on counts too).
int COUNTREQUESTS(std::string_view name);
// Under the lock: reads the queue (missing: empty), lets change turn its lines into the new
// ones, and writes those through copy (a leftover copy is an unfinished rewrite and goes
// first) and one rename. Errors throw DosFault; the old queue then stands unchanged. done,
// when given, runs once the new queue is in place, still under the lock.
void CHANGEQUEUE(std::string_view copy,
                 const std::function<std::vector<std::string>(std::vector<std::string>)>& change,
                 const std::function<void()>& done = {});
// Creates the queue empty when it is missing (under the lock).
void MAKEQUEUE();
// Appends the line of a new request dated today.
void ADDREQUEST(std::string_view owner, std::string_view title, std::string_view file);
// The door's D: drops the caller's not-found records, the caller's ready records that D is
// done with (done holds their stripped lines, once per record: the ones whose files were
// moved and the ones that had no held file to move) and empty lines; keeps every other line
// stripped (a ready record whose held file could not be moved among them).
void PURGECOLLECTED(std::string_view name, const std::vector<std::string>& done);
// Gives collected records back to the queue (each line as it stood, stripped), at its end:
// a line the queue still holds (a purge that never ran) counts as given back already, once
// for each time it stands there.
void RETURNREQUESTS(const std::vector<std::string>& lines);
// The door's Q: drops the caller's records whose stripped line ends in "BAD"; every other
// line stays as it is. Nothing happens when the queue is missing.
void PURGENOTFOUND(std::string_view name);
// The filler's results, applied to the queue as it is now: each (line as the filler read
// it, result) appends the result to a line that is that line (both stripped), in order; a
// record removed meanwhile stays removed, and lines added meanwhile are kept. A fill that
// found its file ("OK") for a record removed meanwhile copied that file into holdingDir for
// nobody: the copy is removed then, unless a record of the new queue names the same file
// (without regard to case). An empty holdingDir removes nothing.
void APPLYFILLS(const std::vector<std::pair<std::string, std::string>>& results,
                std::string_view holdingDir);

// ---- the configuration ----------------------------------------------------------------------------
// Line 1 of freqsub.cnf as read; nullopt when the file cannot be opened, "" when it has no
// first line.
std::optional<std::string> READREQUESTCONFIG();
// dir + "\" + name (no second "\" when dir ends in one).
std::string REQUESTPATH(std::string_view dir, std::string_view name);
