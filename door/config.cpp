// The door's configuration and the names derived from it.
#include "door/config.h"

#include <cmath>
#include <exception>
#include <limits>

#include "door/services.h"
#include "pc/dos/dos.h"
#include "session/session.h"

// Turns three session configuration lines and the door configuration file into globals, and
// derives node names, the daily limit and home paths. OPENDOORPROGRAM fills SessionConfig and
// DszPortArg, and READDOORCONFIG fills DoorConfig. HOMEPATH, GOHOME, ENTERHOME and NODEDIR read
// DoorConfig, so it has to be loaded before they are called. The parsing functions work on their
// arguments alone.
SessionConfigLines SessionConfig;
std::string DszPortArg;
DoorConfiguration DoorConfig;

namespace {

bool ISBLANK(char c) { return c == ' ' || c == '\t'; }

std::string UPCASE(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

std::string CONFIGVALUE(std::string_view line)
{
    // The two indexes close in from both ends; on a line of blanks they meet and the value is
    // empty.
    size_t b = 0, e = line.size();
    while (b < e && ISBLANK(line[b])) ++b;
    while (e > b && ISBLANK(line[e - 1])) --e;
    return UPCASE(line.substr(b, e - b));
}

// Reads by hand and stops at the first character that does not fit: "  250.5 K a day" gives 250.5,
// and "1e3" gives 1 because exponents are not read.
double LEADVALUE(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && ISBLANK(text[i])) ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        neg = text[i] == '-';
        ++i;
    }
    double v = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i] - '0');
        digits = true;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        // Each fraction digit weighs a tenth of the one before: ".25" adds 2 * 0.1, then 5 * 0.01.
        double scale = 0.1;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            v += (text[i] - '0') * scale;
            scale /= 10;
            digits = true;
            ++i;
        }
    }
    if (!digits || !std::isfinite(v)) return digits ? std::numeric_limits<double>::max() : 0;
    return neg ? -v : v;
}

DoorConfiguration PARSEDOORCONFIG(const std::vector<std::string>& lines)
{
    // Index 0 stays unused so that indexes match the slot numbers. Slots the file does not reach
    // remain empty, and slot 7 then reads as 0.
    std::string slot[DoorConfigSlots + 1];
    int n = 0;
    for (const std::string& raw : lines) {
        std::string v = CONFIGVALUE(raw);
        if (!v.empty() && v[0] == ';') continue;
        // Counting before storing stops the 18th value before it is written past the end of the
        // array.
        if (++n > DoorConfigSlots) break;
        slot[n] = std::move(v);
    }
    DoorConfiguration c;
    c.HomeDrive = slot[1];
    c.HomeDir = slot[2];
    c.Unused3 = slot[3];
    c.TempDrive = slot[4];
    c.TempDirSpec = slot[5];
    c.ZipCommentFile = slot[6];
    c.KPerSevenLevels = LEADVALUE(slot[7]);
    c.MendAfterDownload = slot[8];
    c.UserFileDrive = slot[9];
    c.UserFileDir = slot[10];
    c.UserFileName = slot[11];
    c.Unused12 = slot[12];
    c.Unused13 = slot[13];
    c.DownloadLogPath = slot[14];
    c.FailedLogPath = slot[15];
    c.ErrorLogPath = slot[16];
    c.NodeLockMode = slot[17];
    return c;
}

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
        // The number was closed by READSESSIONLINES and may be given to another file, so it must
        // not be kept as the session file.
        SessionCfgFile = 0;
        return commandLine;
    } catch (const std::exception& e) {
        // Neither handler returns a value, so FAULTEXIT must not come back.
        FAULTEXIT(e.what());
    } catch (...) {
        FAULTEXIT("");
    }
}

std::string DSZPORTARG(std::string_view line9, std::string_view line10)
{
    // substr(1) throws on an empty view, hence the test. " 3F8" and "4" give "3F8,4".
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
        // Has to count as PARSEDOORCONFIG does; if comments were counted here, the last slots
        // would be cut off.
        if (v.empty() || v[0] != ';') ++counted;
        lines.push_back(l);
    }
    dos::CLOSE(f);
    // Assigned last, so a fault while opening or reading leaves the earlier configuration in
    // place.
    DoorConfig = PARSEDOORCONFIG(lines);
}

std::string NODEDIGITS(int node) { return std::to_string(node < 0 ? -node : node); }

// Apply this once to a pattern: "C:\TEMP\" with node 3 becomes "C:\TEMP\3", and a second pass
// would make it "C:\TEMP\33".
std::string NODEDIRFOR(std::string_view spec, int node)
{
    std::string d = NODEDIGITS(node);
    size_t p = spec.rfind('\\');
    if (p == std::string_view::npos) return d + std::string(spec);
    return std::string(spec.substr(0, p + 1)) + d + std::string(spec.substr(p + 1));
}

std::string NODEFILENAME(std::string_view name, int node)
{
    std::string full = NODEDIGITS(node) + std::string(name);
    size_t dot = full.find('.');
    std::string base = full.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : full.substr(dot + 1);
    // The digits stand in front, so the cut takes the end of the name: "123extreq" becomes
    // "123extre".
    if (base.size() > 8) base.resize(8);
    if (ext.size() > 3) ext.resize(3);
    return ext.empty() ? base : base + "." + ext;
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
    // False for NaN alone, which would slip past both range tests and make the cast undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::nearbyint(v));
}

std::string HOMEPATH(std::string_view name)
{
    const std::string& dir = DoorConfig.HomeDir;
    if (dir.empty()) return std::string(name);
    std::string p;
    // A drive written in the directory itself wins over slot 1.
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
    // The drive goes first, since a directory that names no drive is looked up on the current one.
    if (!dos::SETDRIVE(letter)) return false;
    return dos::CHDIR(DoorConfig.HomeDir);
}

void ENTERHOME()
{
    SETDRIVE(DoorConfig.HomeDrive);
    if (!dos::CHDIR(DoorConfig.HomeDir)) {
        dos::DosError e = dos::LASTERROR();
        // A failed CHDIR may leave no error code; the fault must still carry one.
        if (e.Code == 0) e.Code = dos::ErrPathNotFound;
        throw dos::DosFault(e.Code, e.Device, "Cannot enter the home directory " +
                                                  DoorConfig.HomeDir);
    }
}

const std::string& NODEDIR() { return DoorConfig.TempDirSpec; }
