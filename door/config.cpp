// The door's configuration and the names derived from it.
#include "door/config.h"

#include <cmath>
#include <exception>
#include <limits>

#include "door/collected.h"
#include "door/services.h"
#include "pc/dos/dos.h"
#include "session/session.h"
#include "session/visit.h"

// Keeps the door's settings in globals and derives its paths, file names and daily limit from
// them. OPENDOORPROGRAM opens the session and has READSESSIONLINES fill SessionConfig and
// DszPortArg; READDOORCONFIG then fills DoorConfig in a separate call. HOMEPATH, GOHOME, ENTERHOME
// and NODEDIR read DoorConfig, so they depend on that second step, while NODEFILE and the names
// built on it depend on Session.NodeNumber.
SessionConfigLines SessionConfig;
std::string DszPortArg;
DoorConfiguration DoorConfig;

void READSESSIONLINES(int cfgfile)
{
    std::string line[3];
    for (std::string& l : line) {
        if (cfgfile <= 0 || !dos::ISOPEN(cfgfile) || !dos::LINEINPUT(cfgfile, l)) l.clear();
    }
    if (cfgfile > 0) dos::CLOSE(cfgfile);
    SessionConfig.DszPort = line[0];
    SessionConfig.DszIrq = line[1];
    SessionConfig.DoorConfigPath = line[2];
    DszPortArg = DSZPORTARG(line[0], line[1]);
}

std::string OPENDOORPROGRAM()
{
    try {
        std::string commandLine = dos::COMMANDTAIL();
        READDOORCFG(commandLine);
        OPENDOOR();
        READSESSIONLINES(SessionCfgFile);
        // READSESSIONLINES has closed this number, so it is zeroed and cannot later be taken for
        // an open file.
        SessionCfgFile = 0;
        return commandLine;
    } catch (const std::exception& e) {
        FAULTEXIT(e.what());
    } catch (...) {
        FAULTEXIT("");
    }
}

void RESUMEVISIT()
{
    // DoorConfig must be loaded by now: with an empty HomeDir, HOMEPATH gives a bare name, which
    // depends on the current directory.
    VISITRESUME(HOMEPATH(NODEFILE("visit.dat")));
    VISITENDSTEP(ENDCOLLECTED);
}

std::string DSZPORTARG(std::string_view line9, std::string_view line10)
{
    // The empty test comes first because substr(1) on an empty view throws.
    std::string port = line9.empty() ? std::string() : std::string(line9.substr(1));
    return port + "," + std::string(line10);
}

void READDOORCONFIG(std::string_view path)
{
    int f = dos::FREEFILE();
    dos::OPEN(f, path, dos::OpenMode::Input);
    std::vector<std::string> lines;
    std::string l;
    int counted = 0;
    // Lines after the 17th slot are read and ignored.
    while (dos::LINEINPUT(f, l)) {
        if (counted >= DoorConfigSlots) continue;
        std::string v = CONFIGVALUE(l);
        // A comment line is stored but takes no slot, while an empty line takes one.
        if (v.empty() || v[0] != ';') ++counted;
        lines.push_back(l);
    }
    dos::CLOSE(f);
    DoorConfig = PARSEDOORCONFIG(lines);
}

std::string NODEFILE(std::string_view name) { return NODEFILENAME(name, Session.NodeNumber); }
std::string NODETAGLIST() { return NODEFILE("taglist.dat"); }
std::string NODECDFILE() { return NODEFILE("cdtemp.lst"); }
std::string NODEEXTREQ() { return NODEFILE("extreq.fla"); }

int32_t DAILYLIMIT(int level, double perSeven)
{
    // INT rounds down (towards minus infinity), as the level may be negative.
    double sevens = std::floor(static_cast<double>(level) / 7.0);
    double v = sevens * perSeven;
    // True only for NaN, which would pass both range tests below and reach a cast with no defined
    // result.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    // Under the default rounding mode a tie goes to the even neighbour: level 7 at 2.5 gives 2,
    // level 21 gives 8.
    return static_cast<int32_t>(std::nearbyint(v));
}

std::string HOMEPATH(std::string_view name)
{
    const std::string& dir = DoorConfig.HomeDir;
    if (dir.empty()) return std::string(name);
    std::string p;
    // A directory with its own drive keeps it; otherwise "C:" and "\DOOR" give "C:\DOOR\" before
    // the name.
    if (dir.size() < 2 || dir[1] != ':') {
        if (!DoorConfig.HomeDrive.empty()) p = std::string(1, DoorConfig.HomeDrive[0]) + ":";
    }
    p += dir;
    if (p.back() != '\\') p += '\\';
    return p + std::string(name);
}

bool GOHOME()
{
    if (DoorConfig.HomeDrive.empty() || DoorConfig.HomeDir.empty()) return false;
    char letter = DoorConfig.HomeDrive[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (!dos::SETDRIVE(letter)) return false;
    return dos::CHDIR(DoorConfig.HomeDir);
}

void ENTERHOME()
{
    SETDRIVE(DoorConfig.HomeDrive);
    if (!dos::CHDIR(DoorConfig.HomeDir)) {
        dos::DosError e = dos::LASTERROR();
        // Keeps the fault from carrying code 0 when DOS recorded no error.
        if (e.Code == 0) e.Code = dos::ErrPathNotFound;
        throw dos::DosFault(e.Code, e.Device,
                            "Cannot enter the home directory " + DoorConfig.HomeDir);
    }
}

const std::string& NODEDIR() { return DoorConfig.TempDirSpec; }
