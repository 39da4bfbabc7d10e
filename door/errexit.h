// The door's one error exit: a line in the error log, then back to the BBS.
#pragma once

#include <string>
#include <string_view>

// "Error " + code (with its leading blank) + " in device: " + device + " on " + date + "::"
// + time.
std::string ERRORLOGLINE(int code, std::string_view device, std::string_view date,
                         std::string_view time);

// Makes the home directory current (when slots 1 and 2 allow), appends one error log line
// for the last device error (when slot 16 names a log), and returns the caller to the BBS.
// Never fails into a second failure.
[[noreturn]] void ERREXIT();

// Runs body under the error exit: every DosFault or other exception that leaves it ends the
// visit through ERREXIT.
void GUARDED(void (*body)());
