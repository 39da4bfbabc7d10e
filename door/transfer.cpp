// The transfer batch file, the success flag, the logs, the day-record credit and PATHMEND.
#include "door/transfer.h"

#include <cmath>

#include "door/config.h"
#include "door/doorutil.h"
#include "door/services.h"
#include "door/userday.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/hw/hw.h"
#include "session/serial/serial.h"
#include "session/session.h"
#include "session/values.h"

namespace {

std::string trimmed(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

bool isRemote() { return Session.ComPort != 0; }

[[noreturn]] void fault(std::string_view what)
{
    dos::DosError e = dos::LASTERROR();
    if (e.Code == 0) e.Code = dos::ErrFileNotFound;
    throw dos::DosFault(e.Code, e.Device, std::string(what));
}

// Writes lines (each ending CR LF) to a new file.
void writeLines(const std::string& name, const std::vector<std::string>& lines)
{
    int f = FREECHAN();
    dos::OPEN(f, name, dos::OpenMode::Output);
    try {
        for (const std::string& l : lines) dos::PRINTTO(f, l, true);
    } catch (...) {
        dos::CLOSE(f);
        throw;
    }
    dos::CLOSE(f);
}

void killIfThere(const std::string& name)
{
    if (dos::EXISTS(name)) dos::KILL(name);
}

// A log line appended to the file a door configuration slot names (relative names resolve
// in the home directory, which is current). A log that cannot be written is an error.
void appendLog(const std::string& path, const DownloadItem& item, std::string_view outcome)
{
    if (path.empty()) return;
    const std::string line = DOWNLOADLOGLINE(Session.UserName, dos::TIMESTR(), dos::DATESTR(),
                                             item.Entry.SourcePath, item.ProtocolKey, outcome);
    if (!dos::APPENDLINE(path, line)) fault("Cannot append to " + path);
}

// Received bytes that are left of a transfer protocol are not keys for the next prompt.
void dropReceived()
{
    if (PortIsOpen == 0) return;
    while (COMGETCHAR() >= 0) {}
}

// Makes the node directory current (drive of slot 4, then slot 5).
void enterNodeDir()
{
    SETDRIVE(DoorConfig.TempDrive);
    if (!dos::CHDIR(NODEDIR())) fault("Cannot enter the node directory " + NODEDIR());
}

}  // namespace

std::string PROTOCOLPART(char key)
{
    switch (key) {
    case 'X': return " ha both sx ";
    case 'Y': return " ha both sb -k ";
    case '1': return " ha both sx -k ";
    case 'Z': return " ha both sz -r ";
    default: return "";
    }
}

std::string DSZCOMMAND(char key, std::string_view portArg, std::string_view sendPath)
{
    return "dsz portx " + trimmed(portArg) + PROTOCOLPART(key) + std::string(sendPath);
}

std::vector<std::string> TRANSFERBATCH(std::string_view dszCommand, std::string_view okName)
{
    return {"@echo off",
            std::string(dszCommand),
            "IF ERRORLEVEL 1 GOTO badsend",
            "IF ERRORLEVEL 0 GOTO oksend",
            ":oksend",
            "   goto finish",
            ":badsend",
            "   del " + std::string(okName),
            ":finish"};
}

std::string DOWNLOADLOGLINE(std::string_view user, std::string_view time, std::string_view date,
                            std::string_view source, char key, std::string_view outcome)
{
    // TARN2FDL shows the name to other callers.
    std::string l = BLANKCONTROLS(user);
    l += ' ';
    l += time;
    l += ' ';
    l += date;
    l += ' ';
    l += source;
    l += ' ';
    l += key;
    l += ' ';
    l += outcome;
    return l;
}

std::string MENDARGS(std::string_view fileName, std::string_view drive, std::string_view dir,
                     std::string_view user, int64_t bytes)
{
    return "-" + std::string(fileName) + " -" + std::string(drive) + " -" + std::string(dir) +
           " -" + std::string(user) + " -" + std::to_string(bytes);
}

std::vector<std::string> MENDBATCH(std::string_view homeDrive, std::string_view homeDir,
                                   std::string_view mendArgs)
{
    return {"@echo off", std::string(homeDrive), "cd " + std::string(homeDir),
            "pathmend " + std::string(mendArgs)};
}

bool MENDNAMEOK(std::string_view name)
{
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 32) return false;
        if (c == '<' || c == '>' || c == '|' || c == '%' || c == '-') return false;
    }
    return true;
}

int32_t KCREDIT(int32_t k, int64_t bytes)
{
    double v = std::nearbyint(static_cast<double>(k) + static_cast<double>(bytes) / 1024.0);
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

std::string TRANSFERBATCHNAME() { return NODEFILE("dn.bat"); }
std::string OKFLAGNAME() { return NODEFILE("ok.fla"); }
std::string MENDBATCHNAME() { return NODEFILE("pmnd.bat"); }

bool OKFLAGSET() { return dos::EXISTS(HOMEPATH(OKFLAGNAME())); }
void OKFLAGCLEAR() { killIfThere(HOMEPATH(OKFLAGNAME())); }

void ZIPNOTE(std::string_view sendPath, std::string_view name)
{
    if (name.size() < 3) return;
    std::string tail(name.substr(name.size() - 3));
    for (char& c : tail) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (tail != "ZIP") return;
    LOCALLABEL("This screen is not seen by remote users.");
    enterNodeDir();
    const std::string note = trimmed(NODEDIR()) + "\\" + trimmed(DoorConfig.ZipCommentFile);
    // The node's copy of the comment is gone when a file of that name was sent from the node
    // directory: it is made again from the home directory's.
    if (!dos::EXISTS(note)) {
        ENTERHOME();
        COPYFILE(HOMEPATH(trimmed(DoorConfig.ZipCommentFile)), note);
        enterNodeDir();
    }
    const std::string line = "pkzip -z <" + note + " " + trimmed(sendPath);
    const int rc = dos::SHELL(line);
    if (rc < 0) fault("Cannot run the command interpreter for pkzip");
    if (rc != 0)
        LOCALNOTE("The zip comment could not be stamped into " + trimmed(sendPath) +
                  " (pkzip error level " + std::to_string(rc) + "): it goes out without it.");
    ENTERHOME();
}

void TRANSFER(const DownloadItem& item)
{
    ENTERHOME();
    const std::string ok = OKFLAGNAME();
    {
        int f = FREECHAN();
        dos::OPEN(f, ok, dos::OpenMode::Append);
        dos::CLOSE(f);
    }
    const std::string dn = TRANSFERBATCHNAME();
    killIfThere(dn);
    writeLines(dn,
               TRANSFERBATCH(DSZCOMMAND(item.ProtocolKey, DszPortArg, item.Entry.SendPath), ok));
    if (isRemote()) {
        dropReceived();
        ENDCHECK();
        // The transfer program owns the line while it runs. A caller who hangs up, or an
        // end the program is told to make, ends it at once: what it sends goes nowhere.
        hw::LINEHOLD(true);
        int rc = dos::SHELL(dn, dos::ShellEnd::CallerGone);
        hw::LINEHOLD(false);
        ENTERHOME();
        if (rc == dos::ShellCut) {
            // Cut before its end (the batch file never got to delete the flag): never an OK.
            dos::TRACE("The transfer of " + item.Entry.SourcePath + " was cut: " +
                       (bios::TERMINATED() ? "told to end." : "the caller hung up."));
            OKFLAGCLEAR();
        } else if (rc < 0) {
            // No command interpreter, no transfer: never an OK.
            LOCALNOTE("The command interpreter could not be run: the file was not sent.");
            OKFLAGCLEAR();
        }
    }
    // The outcome is recorded and the working files go before anything looks at the line:
    // a caller who hung up ends the session at the next look.
    killIfThere(dn);
    if (!dos::EXISTS(ok)) RECORDBAD(item);
    enterNodeDir();
    if (isRemote() && dos::EXISTS(item.Entry.SendPath)) dos::KILL(item.Entry.SendPath);
    ENTERHOME();
    if (isRemote()) dropReceived();
}

void RECORDOK(const DownloadItem& item)
{
    ENTERHOME();
    // The log line first: a node killed between the two leaves a line without its credit,
    // never a credit that no line explains.
    appendLog(DoorConfig.DownloadLogPath, item, "OK");
    // The credit is added to the record as it stands, under its lock, so that the same
    // caller on another node loses nothing; the session counts on from the new figure.
    Session.KToday = DAYRECORDCREDIT(item.Size);
    Session.KDownloaded = KCREDIT(Session.KDownloaded, item.Size);
}

void RECORDBAD(const DownloadItem& item)
{
    ENTERHOME();
    appendLog(DoorConfig.FailedLogPath, item, "BAD");
}

void RUNMEND(const DownloadItem& item)
{
    ENTERHOME();
    if (Session.UserName == Session.SysopName) return;
    if (!MENDNAMEOK(Session.UserName)) {
        LOCALNOTE("PATHMEND not run: the caller's name holds < > | % - or a control character.");
        return;
    }
    const std::string args = MENDARGS(DoorConfig.UserFileName, DoorConfig.UserFileDrive,
                                      DoorConfig.UserFileDir, Session.UserName, item.Size);
    // A command tail that DOS would cut would credit a wrong amount, or another file.
    if (!dos::TAILFITS(args)) {
        LOCALNOTE(item.Entry.Name + " not credited: PATHMEND's command line is over " +
                  std::to_string(dos::MaxTail) + " characters.");
        return;
    }
    const std::string pmnd = MENDBATCHNAME();
    writeLines(pmnd, MENDBATCH(DoorConfig.HomeDrive, DoorConfig.HomeDir, args));
    int rc = dos::SHELL(pmnd);
    ENTERHOME();
    if (rc < 0) {
        LOCALNOTE("PATHMEND not run: the command interpreter could not be run.");
    } else if (rc != 0) {
        LOCALNOTE("PATHMEND did not run or failed (error level " + std::to_string(rc) + ").");
    }
    killIfThere(pmnd);
}
