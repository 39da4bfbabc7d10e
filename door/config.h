// The door's configuration: session configuration lines 9-11, the door configuration file
// (17 slots over its non-comment lines), the node directory and the per-node file names,
// the daily allowance, and the way back to the door's home drive and directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Session configuration lines 9-11, each taken whole.
struct SessionConfigLines {
    std::string DszPort;          // line 9: port base for dsz; its first character is unused
    std::string DszIrq;           // line 10: interrupt number for dsz
    std::string DoorConfigPath;   // line 11: path of the door configuration file
};
extern SessionConfigLines SessionConfig;

// Line 9 without its first character, ",", line 10 ("," + line 10 for an empty line 9).
extern std::string DszPortArg;

// The door configuration file. Every value is trimmed and upper-cased.
struct DoorConfiguration {
    std::string HomeDrive;          // 1: drive of the home directory
    std::string HomeDir;            // 2: home directory, no trailing "\"
    std::string Unused3;            // 3: read, used by nothing
    std::string TempDrive;          // 4: drive of the node directories (free-space checks)
    std::string TempDirSpec;        // 5: node directory pattern; after start-up the
                                    //    node directory itself
    std::string ZipCommentFile;     // 6: zip comment file in the home directory
    double KPerSevenLevels = 0;     // 7: kilobytes a day per 7 security levels
    std::string MendAfterDownload;  // 8: "YES": credit sent files through PATHMEND
    std::string UserFileDrive;      // 9
    std::string UserFileDir;        // 10
    std::string UserFileName;       // 11
    std::string Unused12;           // 12
    std::string Unused13;           // 13
    std::string DownloadLogPath;    // 14: empty: no download log
    std::string FailedLogPath;      // 15: empty: no failed-download log
    std::string ErrorLogPath;       // 16: empty: no error log
    std::string NodeLockMode;       // 17: "NONE": no node lock
};
extern DoorConfiguration DoorConfig;

constexpr int DoorConfigSlots = 17;

// The value of a door configuration line: trimmed of blanks, a-z upper-cased.
std::string CONFIGVALUE(std::string_view line);
// The slots from the file's lines, by the reading rules (comments ";" after trimming are not
// counted; an empty line is a slot; lines after the 17th counted one are ignored).
DoorConfiguration PARSEDOORCONFIG(const std::vector<std::string>& lines);
// The decimal value of the number the text begins with (leading blanks skipped, optional
// sign and fraction); 0 when it begins with none. Never overflows (huge values saturate).
double LEADVALUE(std::string_view text);

// Reads lines 9-11 from the open session configuration file (file number cfgfile), closes
// it and builds DszPortArg. Missing lines read as empty.
void READSESSIONLINES(int cfgfile);
// The start of every door program (the door and its side doors): the command tail is the
// session configuration path; the session layer reads lines 1-8 and opens the session
// (DOOR.SYS, the port), then lines 9-11 are read and the file closed. An error on the way
// ends the program cleanly (port closed, exit code 0). Returns the command tail, which the
// program hands on when it chains.
std::string OPENDOORPROGRAM();
// The dsz port argument from lines 9 and 10.
std::string DSZPORTARG(std::string_view line9, std::string_view line10);
// Reads the door configuration file named by path into DoorConfig (errors throw DosFault).
void READDOORCONFIG(std::string_view path);

// The node number in decimal, no sign or blanks.
std::string NODEDIGITS(int node);
// The node directory: spec with the node digits inserted after its last "\", or in front of
// the whole value when it holds none.
std::string NODEDIRFOR(std::string_view spec, int node);
// A per-node file name in the home directory: the node digits in front of name, the base
// name cut to 8 characters and the extension to 3 (as DOS cuts every name).
std::string NODEFILENAME(std::string_view name, int node);
// The same for the session's node.
std::string NODEFILE(std::string_view name);
// The node tag list ("taglist.dat") and the node CD file ("cdtemp.lst") of this node.
std::string NODETAGLIST();
std::string NODECDFILE();
// The flag file that keeps the node tag list across a chain back from the request door.
std::string NODEEXTREQ();

// INT(level / 7) * perSeven, rounded to the nearest integer and held within 32 bits.
int32_t DAILYLIMIT(int level, double perSeven);

// The DOS path of a file in the home directory (slot 2 with the drive of slot 1 when slot 2
// names none), so that it does not depend on the current directory.
std::string HOMEPATH(std::string_view name);
// Makes the home drive current and the home directory the current directory. False (and
// nothing changed that could not be) when either fails.
bool GOHOME();
// The same for the door's own steps: a failure throws DosFault (to the error exit).
void ENTERHOME();
// The node directory (door configuration slot 5 once the start-up has formed it).
const std::string& NODEDIR();
