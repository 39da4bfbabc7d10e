// The sysop's file locks (lock.lst in the home directory): a file named there is forbidden
// outright, or protected by a key the caller must type.
#pragma once

#include <string>
#include <string_view>

// Set by LOCKCHK; the caller treats either as a refusal and sets both back to 0.
extern int LockRefused;
extern int KeyRefused;

// One line of lock.lst: the file part and the key part, both upper-cased, blanks kept.
struct FileLockEntry {
    std::string File;
    std::string Key;
};
FileLockEntry PARSELOCKLINE(std::string_view line);

// Applies lock.lst to a file name as the listing shows it: shows the key prompt or the
// refusal screen (rows 20-21) and sets the refusal flags.
void LOCKCHK(std::string_view name);
