// The door configuration file as the door and the sysop's tools read it: a line's value, the
// number a text begins with, the 17 slots, and the per-node directory and file names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The door configuration file, slot n being its n-th line that is not a comment. Every value
// is trimmed and upper-cased.
struct DoorConfiguration {
    std::string HomeDrive;          // slot 1: drive of the home directory
    std::string HomeDir;            // slot 2: home directory, no trailing "\"
    std::string Unused3;            // slot 3: read, used by nothing
    std::string TempDrive;          // slot 4: drive of the node directories (free-space checks)
    std::string TempDirSpec;        // slot 5: node directory pattern; after start-up the
                                    //         node directory itself
    std::string ZipCommentFile;     // slot 6: zip comment file in the home directory
    double KPerSevenLevels = 0;     // slot 7: kilobytes a day per 7 security levels
    std::string MendAfterDownload;  // slot 8: "YES": credit sent files through PATHMEND
    std::string UserFileDrive;      // slot 9: drive of the BBS user file
    std::string UserFileDir;        // slot 10: its directory
    std::string UserFileName;       // slot 11: its file name
    std::string Unused12;           // slot 12
    std::string Unused13;           // slot 13
    std::string DownloadLogPath;    // slot 14: empty: no download log
    std::string FailedLogPath;      // slot 15: empty: no failed-download log
    std::string ErrorLogPath;       // slot 16: empty: no error log
    std::string NodeLockMode;       // slot 17: "NONE": no node lock
};

constexpr int DoorConfigSlots = 17;

// The value of a configuration line: trimmed of blanks, a-z upper-cased.
std::string CONFIGVALUE(std::string_view line);
// The decimal value of the number the text begins with (leading blanks skipped, optional
// sign and fraction); 0 when it begins with none. Never overflows (huge values saturate).
double LEADVALUE(std::string_view text);
// The slots from the file's lines, by the reading rules (comments ";" after trimming are not
// counted; an empty line is a slot; lines after the 17th counted one are ignored).
DoorConfiguration PARSEDOORCONFIG(const std::vector<std::string>& lines);

// The node number in decimal, no sign or blanks.
std::string NODEDIGITS(int node);
// The node directory: spec with the node digits inserted after its last "\", or in front of
// the whole value when it holds none.
std::string NODEDIRFOR(std::string_view spec, int node);
// A per-node file name in the home directory: the node digits in front of name, the base
// name cut to 8 characters and the extension to 3 (as DOS cuts every name).
std::string NODEFILENAME(std::string_view name, int node);
