// The DOS that the programs see, on Linux: drives mounted from host directories, DOS paths,
// files by number, find first/next, free space, date and time, command tail, chaining and
// running a command line through COMSPEC.
//
// Conventions: DOS paths are byte strings ("C:\BBS\X.LST", "\X", "X", "..\X"). Every failing
// call records a DOS-style error (LASTERROR). Calls that a program treats as fatal throw
// DosFault; the query calls (EXISTS, FINDFIRST, ...) never throw.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// ---- errors ---------------------------------------------------------------------------
// DOS error codes used by the layer.
enum : int {
    ErrNone = 0,
    ErrFileNotFound = 2,
    ErrPathNotFound = 3,
    ErrTooManyFiles = 4,
    ErrAccessDenied = 5,
    ErrBadHandle = 6,
    ErrInvalidDrive = 15,
    ErrNotSameDevice = 17,
    ErrNoMoreFiles = 18,
    ErrWriteFault = 29,
    ErrReadFault = 30,
    ErrFileExists = 80,
    ErrDiskFull = 112,
    ErrBadName = 123,  // a name with characters DOS refuses
};

struct DosError {
    int Code = 0;        // DOS error code of the last failed call
    std::string Device;  // device (drive letter with colon, "CON", "COMn") of that call
};

// The last failed call's error (Code 0 when none failed yet).
const DosError& LASTERROR();
// DOS's text for an error code ("File not found", "Path not found", "Invalid drive", ...).
const char* ERRORTEXT(int code);
void SETERROR(int code, std::string device);
// The last critical device error of the run (the errors DOS reports through its critical
// error handler, codes 19-31: write-protect, drive not ready, read and write faults, ...), as
// that handler numbers them: Code = DOS code - 19 (0 write-protect, 2 drive not ready,
// 10 write fault, 11 read fault, 12 general failure), with its device. Code 0 and an empty
// Device while none came. Other failures (a missing file, a full disk) do not change it.
const DosError& LASTCRITICAL();

// A program-level error: what BASIC would raise. One handler per program catches it.
class DosFault : public std::runtime_error {
public:
    DosFault(int code, std::string device, const std::string& what)
        : std::runtime_error(what), Code(code), Device(std::move(device))
    {
    }
    int Code;
    std::string Device;
};

// ---- start-up --------------------------------------------------------------------------
// Every program's main calls this first: reads the drive mounts (PC_DRIVE_<L>), current
// drive and directories (PC_CURDRIVE, PC_CWD_<L>), the clock settings, remembers the
// program's own host directory, and builds the command tail from argv. Calling it again
// (tests) reads the environment afresh. Without it the layer reads the environment on first
// use. With no PC_DRIVE_<L> at all, drive C is the host directory the program started in.
// A missing PC_CURDRIVE or PC_CWD_<L> is taken from the host working directory when that
// lies inside a mount, else drive C (or the first mounted drive) at its root.
// Whenever the current drive or a directory changes, PC_CURDRIVE and PC_CWD_<L> ("\" or
// "\BBS\TOOLS") are set in the environment and the host working directory follows.
void STARTUP(int argc, char** argv);

// The command tail as DOS gives it: arguments joined by single blanks, leading blanks
// removed, a-z upper-cased, at most 126 characters (the room DOS has for it).
constexpr size_t MaxTail = 126;
const std::string& COMMANDTAIL();
// True when a program started with this text as its command tail receives all of it (its
// leading blanks aside): it fits in the room DOS has for a tail.
bool TAILFITS(std::string_view tail);
std::string MAKETAIL(const std::vector<std::string>& args);  // the rule, for tests

// ---- names and paths -------------------------------------------------------------------
// True when name is a plain DOS file name: 8.3, only characters DOS allows, no separator,
// no drive, not "." or "..". Callers check names from outside before they become paths.
bool PLAINNAME(std::string_view name);
// True when every component of a relative or absolute directory path (trimmed, "\"
// separated, optional drive) is a plain DOS name.
bool PLAINDIR(std::string_view path);

// Resolves a DOS path to a host path. existing: the last component must exist (found
// without regard to case); otherwise a missing last component takes the spelling given
// (cut to 8.3). Returns nullopt (and sets LASTERROR) for an invalid drive, a refused name,
// or a missing directory on the way.
std::optional<std::string> HOSTPATH(std::string_view dospath, bool existing = true);

// The canonical DOS form "C:\DIR\NAME" of a path (drive and current directory applied).
std::optional<std::string> FULLPATH(std::string_view dospath);

// The device a DOS path names, as faults report it ("C:"): its drive, else the current one.
std::string DEVICEOF(std::string_view dospath);

// ---- drives and directories --------------------------------------------------------------
char GETDRIVE();  // current drive letter, 'A'..'Z'
// The DOS select-disk call on a drive letter: false (unchanged) when the drive is not mounted.
// The door's SETDRIVE (door/services.h) and the sysop tools' dosdir::SETDRIVE (catalog/dosdir.h)
// take a path or a text instead and call this one with its first character.
bool SETDRIVE(char letter);
bool DRIVEVALID(char letter);
// For the sysop: where drive letter comes from on the host, "C: is PC_DRIVE_C=/srv/bbs",
// or why it is missing, "PC_DRIVE_E=/srv/cd1 does not exist", "PC_DRIVE_C is not set".
std::string DRIVEMAP(char letter);
std::string GETDIR(char letter = 0);  // "BBS\TOOLS" form, "" at the root; 0 = current
bool CHDIR(std::string_view path);    // may name a drive: changes that drive's directory
bool MKDIR(std::string_view path);
bool RMDIR(std::string_view path);
// Free bytes of a drive, clamped to 2^31-1; -1 for an invalid drive.
int64_t FREESPACE(char letter);
// Free bytes of the host file system holding dir, unclamped (for tests of the clamp).
int64_t HOSTFREE(const std::string& hostdir);
// The clamp FREESPACE applies: negative gives -1, more than 2^31-1 gives 2^31-1.
int64_t FREECLAMP(int64_t bytes);

// ---- files by name -------------------------------------------------------------------------
bool EXISTS(std::string_view path);  // a file (not a directory) exists
bool ISDIR(std::string_view path);
bool KILL(std::string_view path);                         // false when missing
bool RENAME(std::string_view from, std::string_view to);  // false when to exists
int64_t FILELEN(std::string_view path);                   // -1 when missing
bool READONLY(std::string_view path);

// ---- files by number -------------------------------------------------------------------------
// Binary opens for reading and writing and creates a missing file, as BASIC's binary mode
// does; BinaryRead is binary access for reading only: it never creates, never writes, and
// fails with 2 (file not found) for a missing file. Readers of a source use BinaryRead.
// Update is binary access for reading and writing to an existing file (DOS's open of a file,
// not its create): it never creates, fails with 2 for a missing file and with 5 (access
// denied) for a read-only one. CreateNew is DOS's create of a new file: for writing, and it
// fails with 80 (file exists) when the name is there.
enum class OpenMode { Input, Output, Append, Binary, BinaryRead, Update, CreateNew };
constexpr int MaxFiles = 255;

int FREEFILE();  // lowest number not in use (1-based), 0 when none
// Opens path as file number n. Throws DosFault (2 file not found, 3 path not found,
// 5 access denied, 55/52 file already open as n) when it fails.
void OPEN(int n, std::string_view path, OpenMode mode);
bool TRYOPEN(int n, std::string_view path, OpenMode mode);  // same, false instead of throw
// Opens path as n like OPEN, unless path names the very host file that is open as number
// other (whatever spelling, case or link leads there): then nothing is opened or changed and
// the result is false. The one lookup of the path serves both. Throws as OPEN.
bool OPENUNLESSSAME(int n, std::string_view path, OpenMode mode, int other);
bool ISOPEN(int n);
void CLOSE(int n);  // closing a number not open is a no-op
void CLOSEALL();
// Text lines: a line ends at CR LF (a bare LF too); false at the end of the file.
bool LINEINPUT(int n, std::string& line);
bool ATEOF(int n);
// Writes text, then CR LF when crlf.
void PRINTTO(int n, std::string_view text, bool crlf = true);
// Binary access.
size_t GETBYTES(int n, void* buf, size_t len);  // bytes read, 0 at the end
void PUTBYTES(int n, const void* buf, size_t len);
void SEEK(int n, int64_t pos);  // 0-based byte position
int64_t LOC(int n);
int64_t LOF(int n);
int HOSTFD(int n);  // the host descriptor behind n

// ---- sharing between nodes ------------------------------------------------------------------
// What several nodes need of files they share, served the way a DOS network or SHARE serves
// lock and commit calls: an exclusive lock held on a lock file, the replacement of a file by
// another in one step, and the append of one whole line at a time.

// An exclusive lock on a lock file (a DOS path, created when missing, never deleted by the
// lock). Only one holder at a time on the machine; a holder that dies drops it. No program
// started from here holds it.
class SharedLock {
public:
    SharedLock() = default;
    ~SharedLock();
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

    // Waits for the lock. Throws DosFault when the lock file cannot be created.
    void Take(std::string_view dospath);
    // Takes the lock when nobody holds it; false when another holder has it. Throws DosFault
    // when the lock file cannot be created.
    bool TryTake(std::string_view dospath);
    bool Held() const { return fd_ >= 0; }
    void Release();

private:
    int fd_ = -1;
};

// A lock held for the whole run of this program and of the programs it chains to (the node
// a door program serves): an exclusive flock on the lock file (created when missing, never
// deleted), released by the process's end however it ends. Its descriptor is close-on-exec,
// so no child holds it, but CHAIN hands it on: PC_HELD_LOCK=<descriptor> names it to the
// next program, whose HOLDLOCK of the same file takes it over. A descriptor named there by
// whoever started the program (an entry script that took the lock on a descriptor of its
// own) is taken over the same way when it is open on that very file. False when another
// process holds the lock. Throws DosFault when the lock file cannot be opened.
bool HOLDLOCK(std::string_view dospath);

// Makes from replace to in one step (to need not be missing). Throws DosFault on failure.
void REPLACEFILE(std::string_view from, std::string_view to);
// Locks open file number n as a whole for this holder alone (the file itself, nothing beside
// it), waiting while another holder has it; the lock goes with UNLOCKFILE(n) or CLOSE(n), and
// with a holder that dies. Throws DosFault (6 invalid handle) when n is not open.
void LOCKFILE(int n);
void UNLOCKFILE(int n);
// Commits file number n: its written bytes are on the disk when this returns.
void COMMIT(int n);
// Appends text + CR LF to the file (created when missing) in one write, under an exclusive
// lock on the file itself. False (LASTERROR set) when the file cannot be opened or written.
bool APPENDLINE(std::string_view dospath, std::string_view text);

// ---- find first / next -----------------------------------------------------------------------
// The 43-byte DOS find record.
#pragma pack(push, 1)
struct FindRecord {
    uint8_t State[21];
    uint8_t Attr;
    uint16_t Time;
    uint16_t Date;
    uint32_t Size;
    char Name[13];
};
#pragma pack(pop)
static_assert(sizeof(FindRecord) == 43);

enum : uint8_t {
    AttrReadOnly = 0x01,
    AttrHidden = 0x02,
    AttrSystem = 0x04,
    AttrVolume = 0x08,
    AttrDirectory = 0x10,
    AttrArchive = 0x20,
};

// Find the first entry matching spec (DOS wildcards * and ?, 8+3 split) with attribute mask
// attr as DOS applies it (directories only when 10h is asked, then "." and ".." too below the
// root; 08h alone finds nothing, there is no volume label). Entries come in name order.
// A star in a name part without an extension matches any extension ("dir*" finds DIRX.LST).
// 0 on success, else the DOS error code (18 none, 3 path, 15 drive). One search state per
// program: any FINDFIRST ends the walk before it.
int FINDFIRST(std::string_view spec, int attr, FindRecord& rec);
int FINDNEXT(FindRecord& rec);
// Does name (8.3, any case) match a DOS wildcard pattern?
bool WILDMATCH(std::string_view pattern, std::string_view name);

// ---- date, time and clocks -------------------------------------------------------------------
struct LocalTime {
    int Year, Month, Day, Hour, Minute, Second, Weekday;  // Weekday 0 = Sunday
    int Hundredth;  // hundredths of the second, as DOS's get-time call gives them
};
// One consistent reading of the program's local date and time (PC_CLOCK_START and
// PC_CLOCK_SCALE honoured: start + scaled monotonic time since the program's start).
LocalTime NOW();
std::string DATESTR();  // MM-DD-YYYY
std::string TIMESTR();  // HH:MM:SS
// Monotonic seconds since the program's start, scaled by PC_CLOCK_SCALE.
double MONOSECONDS();
// Sleeps ms milliseconds of program time (divided by PC_CLOCK_SCALE in real time). Nothing
// ends it early; queued line output still goes out meanwhile.
void SLEEPMS(int ms);
// How many sleeps (SLEEPMS of a positive time) the program has made so far.
uint64_t SLEEPS();
int CLOCKSCALE();

// ---- the multitasker's idle call ----------------------------------------------------------
// Release time slice (INT 2Fh AX=1680h), made by a program that has nothing to do (an empty
// poll of its keys): the machine sleeps until a key at the console, input or a hang-up on the
// caller's line, a signal, or until ms milliseconds of program time have passed, whichever
// comes first. DOS's call has no time-out; here the program says when it next has something
// to do (a clock to show, a limit due), and ms < 0 means nothing is due. Line output is
// flushed and the screen drawn first; the call is a safe point before and after the sleep.
void RELEASESLICE(int ms);

// ---- Ctrl-Break ---------------------------------------------------------------------------------
// The program's own Ctrl-Break handler that does nothing: Ctrl-C and Ctrl-Break no longer stop
// it, for the rest of the program (a program started from it still may be stopped).
void IGNOREBREAK();

// ---- chaining and running --------------------------------------------------------------------
// Replaces the process by program (bare name, found without regard to case in the current
// DOS directory, then in the running program's own host directory; never PATH) with tail as
// its command tail (one argument, left out when empty), keeping drives, directories and
// inherited descriptors; files by number are closed and pending line output flushed first. Returns false
// (with LASTERROR set) only when the program cannot be found or started.
bool CHAIN(std::string_view program, std::string_view tail);

// Marks a host descriptor to be inherited by chained programs and children (the caller's
// line). All other descriptors the layer opens are close-on-exec.
void INHERITFD(int fd);
// For a line endpoint handed over on a standard descriptor (fd:0,1): returns a close-on-exec
// duplicate numbered 3 or above and puts the null device on fd, so that children and chained
// programs get standard I/O of their own. A descriptor above 2 is returned as it is; -1 on
// failure. Call it once per standard descriptor, then INHERITFD the results.
int MOVEFROMSTDIO(int fd);

// How a command run by SHELL may end. Own: it runs to its own end. CallerGone: it is ended
// at once (with everything it started) when the caller's line hangs up or the program is
// told to end (SIGTERM); SHELL then returns ShellCut, without starting it when that was so
// before it started.
enum class ShellEnd { Own, CallerGone };
constexpr int ShellCut = -2;

// Runs a command line through COMSPEC /C line (the line as one argument, exactly); returns
// its exit code (the error level; 128 + n for a child killed by signal n), or -1 when
// COMSPEC cannot be run. Pending line output is flushed first. The child's standard input is the null device; its standard
// output and error are copied into the local screen through the ANSI driver while the parent
// waits (dropped when headless). The records (TRACE) of the programs it runs go where the
// parent's own go, not onto the screen. The child never outlives the program: however the
// program ends, SIGKILL included, the child is killed (and what it started, when it does
// the same).
int SHELL(std::string_view line, ShellEnd end = ShellEnd::Own);

// Runs the sysop's interactive shell ($SHELL, else /bin/sh) on the console's terminal, which
// is left to it meanwhile, and returns when the sysop leaves it. Interrupt keys reach the
// shell, not the program. False (nothing run) without a console.
bool CONSOLESHELL();

// The host directory the running program was started from.
const std::string& PROGRAMDIR();

// The value of the environment variable name (as DOS keeps one environment per program);
// nullopt when it is not set.
std::optional<std::string> ENVIRON(std::string_view name);

// ---- the sysop's records ---------------------------------------------------------------------
// Writes "<program>: text" as one line on standard error (line breaks in text become blanks),
// in one write, so that a headless node leaves its messages in the BBS's log. Nothing is
// written when standard error is the caller's line or the terminal the console is drawn on.
// A program run by SHELL writes its records where the program that ran it writes its own.
void TRACE(std::string_view text);

}  // namespace dos
