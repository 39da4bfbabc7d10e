// Session start: the session configuration (lines 1-8), DOOR.SYS, opening the port, the
// file test and the session clock.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/hw/hw.h"
#include "session/keys.h"
#include "session/serial/serial.h"
#include "session/session.h"
#include "session/values.h"
#include "session/visit.h"

namespace {

// Brings a session from nothing to open: it reads the configuration, then DOOR.SYS, then opens the
// port the two describe. READDOORCFG must run before OPENDOOR, which takes the DOOR.SYS directory,
// the interface type and the port settings from what it stored. Both put their results into the
// global Session, where LocalMode decides whether a port is opened at all. A failure in either is
// shown, traced and ends the program. The clock functions turn local time into seconds and serve
// the start time here.
const std::string Esc = "\x1b";

// Days of a common year before each month, minus one.
std::array<int, 13> MonthDays{};

// Shift applied to the 32-bit clock: 0 normally; 2^31 for a program started within a
// year of the 32-bit limit (January 2038), so that readings fit and differences stay exact.
int64_t ClockShift = -1;

// Next line of file n into line; false at the end of the file.
bool nextLine(int n, std::string& line)
{
    line.clear();
    return dos::LINEINPUT(n, line);
}

// For the sysop: why the port of the session could not be opened (open result rc), with
// the host endpoint that failed when there was one.
std::string portNote(int rc)
{
    const DoorSession& s = Session;
    if (!hw::LINEERROR().empty()) return hw::LINEERROR();
    const std::string rate = "the port rate " + std::to_string(s.PortRate);
    const std::string ch = std::to_string(s.DigiChannel);
    if (s.ComInterface == 1) {
        if (rc == 3) return rate + " is not in the DigiBoard's table, or its command queue is full";
        return "no DigiBoard answers for channel " + ch + " (PC_DIGI" + ch +
               ", PC_DIGIBOARD, session configuration lines 6-8)";
    }
    if (s.ComInterface == 2) {
        if (rc == 3) return rate + " has no INT 14h rate code";
        return "no INT 14h driver serves port " + ch + " (PC_INT14_" + ch + ")";
    }
    const std::string com = std::to_string(s.ComPort);
    if (rc == 2) return rate + " cannot be set on a UART";
    bool configured = false;
    for (const hw::ComConfig& c : hw::COMCONFIG()) configured = configured || c.Com == s.ComPort;
    if (!configured) return "PC_COM" + com + " is not set";
    return "no UART answers for COM" + com + " where PC_COM" + com +
           " places it (its base and irq, session configuration lines 3-4)";
}

}  // namespace

void MONTHTABLE()
{
    static constexpr int table[12] = {-1, 30, 58, 89, 119, 150, 180, 211, 242, 272, 303, 333};
    // The entries are one too low because days count from 1: January 1 gives -1 + 1 = 0.
    for (int m = 1; m <= 12; ++m) MonthDays[m] = table[m - 1];
}

int64_t CLOCKSECONDS(int year, int month, int day, int hour, int minute, int second)
{
    // February's entry is 30 once the table is filled, so 0 means it has not been built yet.
    if (MonthDays[2] == 0) MONTHTABLE();
    if (month < 1 || month > 12) month = 1;
    int64_t y = year - 1980;
    // (y + 3) / 4 counts the leap days of the years already past, and the next line adds this
    // year's own after February. March 1, 1984: y = 4, so 1460 + 1 + 58 + 1, plus 1, is day 1521
    // since 1980.
    int64_t days = 365 * y + (y + 3) / 4 + MonthDays[month] + day;
    if (y % 4 == 0 && month > 2) days += 1;
    // The last number is the seconds from 1970 to 1980, which moves the start of the count to
    // 1970.
    return days * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second + 315532800;
}

int64_t NOWSECONDS64()
{
    dos::LocalTime t = dos::NOW();
    return CLOCKSECONDS(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
}

int32_t NOWSECONDS()
{
    int64_t now = NOWSECONDS64();
    // The shift is chosen at the first call and then kept, as changing it during a run would break
    // differences between readings. A program started within the last year before the limit gets
    // readings from about -31.6 million upward, which pass through zero instead of overflowing.
    if (ClockShift < 0) ClockShift = now >= (int64_t{1} << 31) - 366 * 86400 ? int64_t{1} << 31 : 0;
    int64_t v = now - ClockShift;
    if (v > INT32_MAX) v = INT32_MAX;  // only after 2099 or a year-long run past 2038
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<int32_t>(v);
}

int16_t NOACCESS(std::string_view name)
{
    // The answer is reversed, 1 meaning the file cannot be read, and running out of file numbers
    // also gives 1. The file is closed again, so the caller has to open it itself.
    int n = dos::FREEFILE();
    if (n <= 0) return 1;
    if (!dos::TRYOPEN(n, name, dos::OpenMode::Input)) return 1;
    dos::CLOSE(n);
    return 0;
}

std::string ACCESSNOTE(std::string_view name)
{
    const dos::DosError& e = dos::LASTERROR();
    std::string device = e.Device.empty() ? dos::DEVICEOF(name) : e.Device;
    return std::string(dos::ERRORTEXT(e.Code)) + "; " + dos::DRIVEMAP(device[0]);
}

void CONFIGERROR(std::string_view message)
{
    const std::string& crlf = Session.CrLf;
    CONPRINT(crlf + crlf + std::string(message) + crlf + crlf);
    dos::TRACE(message);
    WAITSECS(5);
    // READDOORCFG carries straight on after calling this, so it relies on ENDPROGRAM not
    // returning.
    ENDPROGRAM();
}

void READDOORCFG(std::string_view path)
{
    INSTALLEXITGUARDS();
    Session.ComInterface = 0;
    Session.LocalMode = 1;
    LOCALFLAGREF(&Session.LocalMode);
    Session.CrLf = "\r\n";
    const std::string& crlf = Session.CrLf;

    int n = 0;
    if (NOACCESS(path) == 1 || (n = dos::FREEFILE()) <= 0 ||
        !dos::TRYOPEN(n, path, dos::OpenMode::Input)) {
        CONPRINT(crlf + crlf + "Could Not Read " + std::string(path));
        // The sysop is told what could not be read and which drive mapping to check.
        if (path.empty())
            dos::TRACE(
                "Could Not Read the session configuration file: the command line names "
                "none (its DOS path, e.g. C:\\BBS\\NODE1.CFG, is the one argument; " +
                dos::DRIVEMAP(dos::GETDRIVE()) + ")");
        else
            dos::TRACE("Could Not Read " + std::string(path) + ": " + ACCESSNOTE(path));
        WAITSECS(5);
        ENDPROGRAM();
    }
    SessionCfgFile = n;

    std::string line;
    if (nextLine(n, line)) Session.DoorSysDir = line;
    if (nextLine(n, line)) Session.BbsName = line;
    UartIrq = 0;
    UartBase = 0;
    if (nextLine(n, line)) UartIrq = NUMBER16(line);
    if (nextLine(n, line)) UartBase = HEX16(line);

    if (!nextLine(n, line))
        CONFIGERROR("Line 5 of Configuration File is Invalid. Need COM Interface.");
    char c = line.empty() ? '\0' : line[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'D')
        Session.ComInterface = 1;
    else if (c == 'I')
        Session.ComInterface = 2;
    else if (c == 'S')
        Session.ComInterface = 0;
    else
        CONFIGERROR("Line 5 of Configuration File is Invalid. Need Interface." + crlf +
                    "Must Be : STANDARD, DIGIBOARD, or INT14/EBIOS");

    if (!nextLine(n, line))
        CONFIGERROR("Line 6 of Configuration File is Invalid. Need DigiBoard Memory Address.");
    Session.DigiMemSeg = HEX16(line);
    if (!nextLine(n, line))
        CONFIGERROR("Line 7 of Configuration File is Invalid. Need DigiBoard I/O Port.");
    Session.DigiIoPort = HEX16(line);
    if (!nextLine(n, line))
        CONFIGERROR("Line 8 of Configuration File is Invalid. Need DigiBoard Channel #.");
    Session.DigiChannel = NUMBER16(line);
}

namespace {

// DOOR.SYS lines 36-52, those the file holds (count lines; l[1] is line 1).
void readOptionalLines(const std::array<std::string, 53>& l, int count)
{
    DoorSession& s = Session;
    if (count >= 36) s.AliasName = l[36];
    if (count >= 37) s.EventTime = l[37];
    if (count >= 40 && !l[40].empty() && l[40][0] == 'N') s.NodeNumber = 0;
    if (count >= 42) s.TimeCredits = NUMBER16(l[42]);
    if (count >= 43) s.LastScanDate = l[43];
    if (count >= 46) s.MaxDailyFiles = NUMBER16(l[46]);
    if (count >= 47) s.FilesToday = NUMBER16(l[47]);
    if (count >= 48) s.KUploaded = NUMBER32(l[48]);
    if (count >= 49) s.KDownloaded = NUMBER32(l[49]);
    if (count >= 51) s.DoorsOpened = NUMBER32(l[51]);
    if (count >= 52) s.MessagesLeft = NUMBER32(l[52]);
}

// The caller's first and last name from the user name (split at its first blank), each
// capitalised; a caller named SYSOP gets the sysop's name as first name.
void splitUserName()
{
    DoorSession& s = Session;
    size_t blank = s.UserName.find(' ');
    if (blank != std::string::npos) {
        s.FirstName = s.UserName.substr(0, blank);
        s.LastName = CAPITALISE(s.UserName.substr(blank + 1));
    } else {
        s.FirstName = s.UserName;
    }
    if (s.FirstName == "SYSOP") s.FirstName = TRIMRIGHT(s.SysopName);
    s.FirstName = CAPITALISE(s.FirstName);
}

// The port of a remote caller, opened through the back end of session configuration line 5
// at DOOR.SYS's port rate. One that cannot be opened says why and ends the program.
void openCallersPort()
{
    DoorSession& s = Session;
    int32_t rate = s.PortRate;
    if (rate < 2) {
        // No usable speed (DOOR.SYS line 2 of 0 or not a number, with line 5 N, or line 5
        // itself): the port is opened at 2400, as a connect rate of 0 counts elsewhere.
        // The record keeps what DOOR.SYS said.
        dos::TRACE("DOOR.SYS gives no port rate (lines 2 and 5); the port is opened at 2400");
        rate = 2400;
    }
    if (s.ComPort < 3) {
        UartIrq = 0;
        UartBase = 0;
    }
    int rc = 1;
    if (s.ComInterface == 2) {
        rc = INT14OPEN(s.DigiChannel, rate, 0, 8, 1);
    } else if (s.ComInterface == 1) {
        rc = DIGIOPEN(s.DigiMemSeg, s.DigiIoPort, s.DigiChannel, rate, 0, 8, 1);
    } else if (s.ComInterface == 0) {
        rc = UARTOPEN(s.ComPort - 1, rate, UartIrq, UartBase);
        if (rc == 0) {
            rc = UARTLINE(0, 8);
            if (rc != 0) COMCLOSE();
        }
    }
    if (rc == 0) return;
    s.LocalMode = 1;
    CONPRINT(s.CrLf + s.CrLf + "Could Not Initialize Communications Port" + s.CrLf);
    dos::TRACE("Could Not Initialize Communications Port (COM" + std::to_string(s.ComPort) +
               ", interface " + std::to_string(s.ComInterface) + ", error " + std::to_string(rc) +
               "): " + portNote(rc));
    ENDPROGRAM();
}

}  // namespace

int16_t READDOORSYS()
{
    std::string path = Session.DoorSysDir + "\\DOOR.SYS";
    if (NOACCESS(path) == 1) return 1;
    int n = dos::FREEFILE();
    if (n <= 0 || !dos::TRYOPEN(n, path, dos::OpenMode::Input)) return 1;

    std::array<std::string, 53> l;  // l[1] .. l[52]
    int count = 0;
    std::string line;
    while (count < 52 && nextLine(n, line)) l[++count] = line;
    dos::CLOSE(n);
    if (count < 35) return 1;
    VISITNOTEDROP(std::vector<std::string>(l.begin() + 1, l.begin() + 1 + count));

    DoorSession& s = Session;
    s.ComPort = l[1].size() >= 4 ? NUMBER16(l[1].substr(3, 1)) : 0;
    s.ConnectBaud = NUMBER32(l[2]);
    s.NodeNumber = NUMBER16(l[4]);
    if (!l[5].empty() && l[5][0] == 'N')
        s.PortRate = s.ConnectBaud;
    else if (!l[5].empty() && l[5][0] == 'Y')
        s.PortRate = 19200;
    else
        s.PortRate = NUMBER32(l[5]);
    auto yflag = [](const std::string& v) -> int16_t { return !v.empty() && v[0] == 'Y'; };
    s.ScreenOn = yflag(l[6]);
    s.PrinterOn = yflag(l[7]);
    s.PageBell = yflag(l[8]);
    s.CallerAlarm = yflag(l[9]);
    s.UserName = l[10];
    s.City = l[11];
    s.HomePhone = l[12];
    s.DataPhone = l[13];
    s.Password = TRIMRIGHT(l[14]);
    s.SecurityLevel = NUMBER16(l[15]);
    s.TimesOn = NUMBER32(l[16]);
    s.LastCallDate = l[17];
    s.MinutesAtEntry = NUMBER16(l[19]);
    s.AnsiOn = l[20] == "GR";
    s.PageLength = NUMBER16(l[21]);
    s.ExpertMode = l[22] == "Y";
    s.ExpireDate = l[25];
    s.Uploads = NUMBER32(l[28]);
    s.Downloads = NUMBER32(l[29]);
    s.KToday = NUMBER32(l[30]);
    s.KDailyLimit = NUMBER32(l[31]);
    s.BirthDate = l[32];
    s.MainPath = l[33];
    s.GenPath = l[34];
    s.SysopName = l[35];
    readOptionalLines(l, count);
    splitUserName();
    s.LocalMode = s.ComPort == 0 ? 1 : 0;
    return 0;
}

void OPENDOOR()
{
    INSTALLEXITGUARDS();
    MONTHTABLE();
    DoorSession& s = Session;
    s.CrLf = "\r\n";
    TimeUpText = s.CrLf + s.CrLf + "Your Time Has Expired!" + s.CrLf;
    WarningText = s.CrLf + "You Have Less Than 5 Minutes Left!" + s.CrLf + s.CrLf;
    ClearScreenSeq = std::string(CallerClear);

    s.LineCount = 0;
    WarnState = 0;
    s.KeepCase = 0;

    CLEARALL();
    CONPRINT(Esc + "[0;1;33m");
    CURSORSHAPE(1);

    dos::LocalTime t = dos::NOW();
    s.NowTime = s.StartTime = NOWSECONDS();
    char hhmm[8];
    std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", t.Hour % 100, t.Minute % 100);
    LoginTime = hhmm;

    if (READDOORSYS() == 1) {
        CONPRINT(s.CrLf + s.CrLf + "Could Not Read DOOR.SYS" + s.CrLf);
        const std::string path = s.DoorSysDir + "\\DOOR.SYS";
        dos::TRACE("Could Not Read DOOR.SYS: " + path +
                   (NOACCESS(path) == 1 ? ": " + ACCESSNOTE(path) : " is shorter than 35 lines"));
        ENDPROGRAM();
    }

    if (s.LocalMode == 0) openCallersPort();

    STATUSBAR(0);
    BREAKOFF();
    CLEARSCREEN();
    SessionOpen = 1;
}
