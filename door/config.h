// The door's configuration: session configuration lines 9-11, the door configuration file
// (17 slots over its non-comment lines), the node directory and the per-node file names,
// the daily allowance, and the way back to the door's home drive and directory.
#pragma once

#include "common/doorconfig.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Session configuration lines 9-11, each taken whole.
struct SessionConfigLines {
    std::string DszPort;         // line 9: port base for dsz; its first character is unused
    std::string DszIrq;          // line 10: interrupt number for dsz
    std::string DoorConfigPath;  // line 11: path of the door configuration file
};
extern SessionConfigLines SessionConfig;

// Line 9 without its first character, ",", line 10 ("," + line 10 for an empty line 9).
extern std::string DszPortArg;

// The door configuration file as the running door program read it (READDOORCONFIG).
extern DoorConfiguration DoorConfig;

// Reads lines 9-11 from the open session configuration file (file number cfgfile), closes
// it and builds DszPortArg. Missing lines read as empty.
void READSESSIONLINES(int cfgfile);
// The start of every door program (the door and its side doors): the command tail is the
// session configuration path; the session layer reads lines 1-8 and opens the session
// (DOOR.SYS, the port), then lines 9-11 are read and the file closed. An error on the way
// ends the program cleanly (port closed, exit code 0). Returns the command tail, which the
// program hands on when it chains.
std::string OPENDOORPROGRAM();
// The visit's part of a door program's start, once the door configuration is read: the
// program goes on with the node's visit file ({n}visit.dat in the home directory), so that
// its time counts over the chains of the visit, and the end of the visit gives back the
// requests it collected and did not send.
void RESUMEVISIT();
// The dsz port argument from lines 9 and 10.
std::string DSZPORTARG(std::string_view line9, std::string_view line10);
// Reads the door configuration file named by path into DoorConfig (errors throw DosFault).
void READDOORCONFIG(std::string_view path);

// NODEFILENAME for the session's node.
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
