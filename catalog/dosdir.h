// The DOS directory routines the sysop tools share: the current drive and directory, a file
// test that fills the program's find record, and a walk over the names a wildcard matches.
//
// They live in namespace dosdir so that they read apart from the DOS calls of the same names
// (dos::GETDRIVE, dos::SETDRIVE, dos::FINDFIRST ...) and from the door's SETDRIVE: a tool
// writes dosdir::SETDRIVE("E:\UTILS"); the door's SETDRIVE (door/services.h) is a global
// routine that takes an empty path as nothing to do where this one reports it. Both end in
// dos::SETDRIVE, the DOS call on a drive letter.
//
// There is one current find record for the whole program: FILEEXISTS fills it, and FINDFIRST
// and FINDNEXT use the same search state, so a FILEEXISTS made during a walk ends the walk.
// A caller finishes the walk (or collects its names first) before it tests files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/dos/dos.h"

namespace dosdir {

// The 43-byte DOS find record (bytes 0-20 search state, 21 attribute, 22-23 time,
// 24-25 date, 26-29 size, 30-42 name and NUL).
using FindRecord = dos::FindRecord;

char GETDRIVE();  // current drive letter, 'A'..'Z'
// Selects the drive named by the first character of text ("E", "e:", "E:\UTILS"); a
// character that names no drive leaves the current drive as it is. An empty text is an
// error (dos::DosFault).
void SETDRIVE(std::string_view text);
// The current directory of a drive ("" = the current drive): "UTILS\DOS" form, "" at the
// root and "" when the drive is refused.
std::string GETDIR(std::string_view letter = {});
// True when a file matches path (wildcards allowed; read-only, hidden, system and archive
// files; never a directory); its data are then in the find record.
bool FILEEXISTS(std::string_view path);
// First ordinary file matching spec, "" when none (or the spec is refused); the next one of
// the same walk, "" at its end and on every call after it.
std::string FINDFIRST(std::string_view spec);
std::string FINDNEXT();

// The program's find record, as the last FILEEXISTS, FINDFIRST or FINDNEXT left it.
const FindRecord& FOUND();
// Its fields, read as DOS lays them out (little-endian words).
uint32_t FOUNDSIZE();
uint16_t FOUNDDATE();  // bits 0-4 day, 5-8 month, 9-15 years since 1980
uint16_t FOUNDTIME();
std::string FOUNDNAME();

// The start path the tools build from the first three: drive + ":\" + directory
// ("E:\" at the root, "C:\BBS\TOOLS" below it).
std::string STARTPATH(char drive, std::string_view dir);

}  // namespace dosdir
