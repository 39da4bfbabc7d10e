// The download of the tagged files (DOWNLOAD, declared with the menu's functions in
// door/hooks.h) and the transfer-time estimate that the tag list editor shares.
#pragma once

#include <cstdint>
#include <string>

#include "door/taglist.h"

// Characters per second of the caller's connection: ConnectBaud / 10. A ConnectBaud of 0 is
// first replaced by 2400 in the session record.
double CHARSPERSEC();
// Seconds to send bytes at CHARSPERSEC().
double TRANSFERSECS(int64_t bytes);
// Seconds as whole minutes, ":" and two-digit seconds, each part rounded down (187.6: 3:07).
std::string MMSS(double seconds);

// The length in bytes of the file at the entry's source path: the drive of the source path
// is made current, the file measured (opened for reading only: a missing file is never
// created), then the drive of the send path made current. -1 when the file is not there or
// cannot be read: the entry is offline, and the download and the editor skip it.
int64_t TAGSIZE(const TaglistEntry& e);

// True when the entry's name is a plain DOS name and both paths are plain DOS paths with a
// drive, so that nothing it names lies outside the directories its writer chose.
bool TAGSENDABLE(const TaglistEntry& e);

// The limit a running total breaks: 0 none, 1 kilobytes, 2 time. The kilobyte test comes
// first; a total exactly on an allowance passes.
int DOWNLOADLIMIT(int64_t totalBytes, double totalSeconds);
