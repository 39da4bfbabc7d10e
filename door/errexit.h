// The door's one error exit: a line in the error log, then back to the BBS.
#pragma once

#include <string>
#include <string_view>

// "Error " + code (with its leading blank) + " in device: " + device + " on " + date + "::"
// + time.
std::string ERRORLOGLINE(int code, std::string_view device, std::string_view date,
                         std::string_view time);

// Appends one error log line with code and device (when slot 16 names a log); a log that
// cannot be written costs the line only.
void ERRORLOG(int code, std::string_view device);

// Makes the home directory current (when slots 1 and 2 allow), appends one error log line,
// and returns the caller to the BBS. The line names the last critical device error of the
// session when one came, else code and device, the DOS error of the call that failed ("Error
// 3 in device: C:" for a missing node directory), else code 0 and no device. Never fails
// into a second failure.
[[noreturn]] void ERREXIT(int code = 0, std::string_view device = {});

// Runs body under the error exit: every DosFault or other exception that leaves it ends the
// visit through ERREXIT.
void GUARDED(void (*body)());
