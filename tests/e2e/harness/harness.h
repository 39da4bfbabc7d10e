// End-to-end harness: runs a real program with its caller's line and its sysop console on
// ptys (or a socket / pipe pair for the line), reads both ends through libvterm screens, types
// at either end, and gives the test a temporary BBS home with a BBS stand-in that writes
// DOOR.SYS and the session configuration file.
//
// Rows and columns are counted from 1 everywhere here, as screen positions are written in the
// door's own texts (row 24 is the status bar's first row).
//
// Typical use:
//   e2e::BbsHome home;                       // temp tree, mounted as drive C
//   home.WriteDoorSys();                     // test caller on COM1:
//   std::string cfg = home.WriteSessionCfg();   // "C:\BBS\NODE1.CFG"
//   e2e::Program p(home, {.Path = e2e::BIN("tarn2dor"), .Args = {cfg}});
//   ASSERT_TRUE(p.WaitCaller("Main Menu"));
//   p.CallerType("Q\r");
//   ASSERT_TRUE(p.WaitExit());
//   EXPECT_EQ(p.ExitCode(), 0);
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

using Ms = std::chrono::milliseconds;

// Default wait: 15 s, multiplied by E2E_TIMEOUT_SCALE when set (slow machines).
Ms DEFAULTTIMEOUT();

// Host paths of the built programs: BIN_DIR/<name> and TEST_BIN_DIR/<name>.
std::string BIN(std::string_view name);
std::string TESTBIN(std::string_view name);
std::string SOURCEPATH(std::string_view rel);  // SOURCE_DIR/<rel>

// ---- CP437 -----------------------------------------------------------------------------
// The harness's own table (independent of pc/bios, so it can check it). Bytes 0-127 map to
// themselves; 128-255 to their CP437 glyphs.
char32_t CP437CHAR(uint8_t ch);
std::string CP437TOUTF8(std::string_view bytes);
std::string UTF8(char32_t cp);

// ---- DOOR.SYS ----------------------------------------------------------------------------
// Line numbers of the 52-line DOOR.SYS.
namespace ds {
enum Line : int {
    ComPort = 1,
    ConnectBaud,
    DataBits,
    Node,
    PortRate,
    ScreenOn,
    PrinterOn,
    PageBell,
    CallerAlarm,
    UserName,
    City,
    HomePhone,
    DataPhone,
    Password,
    SecurityLevel,
    TimesOn,
    LastCallDate,
    SecondsLeft,
    MinutesLeft,
    Graphics,
    PageLength,
    ExpertMode,
    Conferences,
    ConferenceExited,
    ExpireDate,
    UserRecord,
    Protocol,
    Uploads,
    Downloads,
    KToday,
    KDailyLimit,
    BirthDate,
    MainPath,
    GenPath,
    SysopName,
    AliasName,
    EventTime,
    ErrorCorrecting,
    AnsiInPlain,
    RecordLocking,
    DefaultColour,
    TimeCredits,
    LastScanDate,
    CallTime,
    LastCallTime,
    MaxDailyFiles,
    FilesToday,
    KUploaded,
    KDownloaded,
    Comment,
    DoorsOpened,
    MessagesLeft
};
}

// The drop file as the BBS stand-in writes it: one value per line, CR LF after every line.
// Default: the 52 lines of a remote test caller on COM1: (JOHN SMITH, security 20, 60 minutes,
// ANSI "GR", page length 23; sysop "Sam Sysop").
struct DoorSys {
    std::vector<std::string> Lines;  // Lines[0] is line 1

    DoorSys();
    static DoorSys Local();                     // the same caller at the console (COM0:)
    DoorSys& Set(int line, std::string value);  // a line past the end extends the file
    const std::string& Get(int line) const;
    DoorSys& Truncate(int count);  // keep lines 1..count (31, 35 variants)
    DoorSys& Extend(int count);    // pad to count lines ("EXTRA LINE 53", ...)
    std::string Text() const;
};

// ---- session configuration file ---------------------------------------------------------
namespace sc {
enum Line : int {
    DoorSysDir = 1,
    BbsName,
    UartIrq,
    UartBase,
    Interface,
    DigiMemSeg,
    DigiIoPort,
    DigiChannel,
    DszPort,
    DszIrq,
    DoorConfigPath
};
}

// Lines 1-11. Default: DOOR.SYS in C:\BBS, "Harness Test BBS", 0, 0, STANDARD, D000, 324, 0,
// " 3F8" (first character unused), 4, C:\DOOR\TARN2DOR.CFG.
struct SessionCfg {
    std::vector<std::string> Lines;

    SessionCfg();
    SessionCfg& Set(int line, std::string value);
    const std::string& Get(int line) const;
    SessionCfg& Truncate(int count);
    std::string Text() const;
};

// ---- the BBS home -------------------------------------------------------------------------
// A fresh temporary tree per test. Drive C is <root>/c, holding BBS\ (the BBS's directory)
// and DOOR\ (the door's home), which is the current directory of C: by default. More drives
// (CD trees) are <root>/<letter>. Removed at destruction unless E2E_KEEP is set.
class BbsHome {
public:
    BbsHome();
    ~BbsHome();
    BbsHome(const BbsHome&) = delete;
    BbsHome& operator=(const BbsHome&) = delete;

    const std::string& Root() const { return root_; }          // scratch: logs, rz dirs
    std::string DriveDir(char letter) const;                   // host dir of a mounted drive
    std::string AddDrive(char letter);                         // creates and mounts <root>/<l>
    void MountDrive(char letter, const std::string& hostDir);  // an existing host tree

    // Host path of a path inside a drive: "BBS/DOOR.SYS", "BBS\\DOOR.SYS" or "\\BBS" all
    // work; existing components are found without regard to case (as DOS finds them), a
    // missing last part keeps its spelling.
    std::string Host(std::string_view rel, char drive = 'C') const;
    // Host path of a DOS path "C:\BBS\X" (drive required).
    std::string HostOfDos(std::string_view dosPath) const;

    void WriteFile(std::string_view rel, std::string_view content, char drive = 'C');
    std::optional<std::string> ReadFile(std::string_view rel, char drive = 'C') const;
    bool Exists(std::string_view rel, char drive = 'C') const;
    bool IsDir(std::string_view rel, char drive = 'C') const;
    void MakeDir(std::string_view rel, char drive = 'C');  // with parents
    void Remove(std::string_view rel, char drive = 'C');   // a file or a whole tree
    std::vector<std::string> ListDir(std::string_view rel, char drive = 'C') const;  // sorted

    // The BBS stand-in. WriteDoorSys writes DOOR.SYS into the DOS directory given and returns
    // its host path; WriteSessionCfg writes the session configuration file at the DOS path
    // given and returns that DOS path (the programs' argument).
    std::string WriteDoorSys(const DoorSys& d = DoorSys(), std::string_view dosDir = "C:\\BBS");
    std::string WriteSessionCfg(const SessionCfg& c = SessionCfg(),
                                std::string_view dosPath = "C:\\BBS\\NODE1.CFG");

    // The DOS view handed to programs: PC_DRIVE_<L> for every mount, PC_CURDRIVE, PC_CWD_<L>.
    char CurDrive = 'C';
    std::map<char, std::string> CurDir;  // per drive, DOS form "\DOOR" ("\" = root)
    std::vector<std::pair<std::string, std::string>> DosEnv() const;

private:
    std::string root_;
    std::map<char, std::string> drives_;
};

// ---- a read-only bind mount ------------------------------------------------------------------
// hostDir mounted read-only at mountPoint (made when missing) by a bind mount, as a sysop
// without the disc makes a directory the CD drive: on the same file system as the home. The
// mount lives in a mount namespace of the test process's own (the programs it starts
// inherit it, nothing else sees it) and is taken away at destruction: declare it after the
// home. It needs root; when it cannot be made, Why says what failed (the test skips, saying
// so).
class ReadOnlyBind {
public:
    ReadOnlyBind(const std::string& hostDir, const std::string& mountPoint);
    ~ReadOnlyBind();
    ReadOnlyBind(const ReadOnlyBind&) = delete;
    ReadOnlyBind& operator=(const ReadOnlyBind&) = delete;
    bool Made() const { return Why.empty(); }
    std::string Why;

private:
    std::string point_;
};

// ---- sysop keys ----------------------------------------------------------------------------
enum class Key {
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    CtrlF10,
    Home,
    End,
    PgUp,
    PgDn,
    Up,
    Down,
    Left,
    Right,
    Esc,
    Enter,
    Backspace,
    Tab
};

// ---- screens -------------------------------------------------------------------------------
struct Pos {
    int Row = 0, Col = 0;  // 1-based
    bool operator==(const Pos&) const = default;
};

// One cell. Colours are ANSI colour numbers 0-7 (0 black, 1 red, 2 green, 3 yellow, 4 blue,
// 5 magenta, 6 cyan, 7 white); a bright foreground (SGR 1, or colours 8-15 as a terminal
// library may draw them) reads as the base colour with Bold set; a bright background as Blink.
// The terminal's default colours read as 7 on 0.
struct CellInfo {
    char32_t Ch = U' ';
    int Fg = 7, Bg = 0;
    bool Bold = false, Blink = false, Reverse = false, Underline = false;
    std::string Text() const;  // the character as UTF-8
    uint8_t DosAttr() const;   // the same as a PC attribute byte (reverse applied)
};

// An 80x25 libvterm screen. A caller's screen (Bbs) reads CP437 bytes, transcodes them to
// UTF-8 and behaves as a BBS terminal: ESC[2J also homes the cursor, a form feed (12) clears
// the screen and homes, NUL shows nothing, and a character written in column 80 wraps at
// once (so a full row followed by CR LF takes two rows, as on the DOS console). A console
// screen reads UTF-8 (ncurses output) and answers terminal queries through the callback. The
// alternate screen is not emulated unless asked for (AltScreen), so the last picture stays
// readable after the program ends.
class Screen {
public:
    enum class Kind { Bbs, Xterm };
    explicit Screen(Kind kind, int rows = 25, int cols = 80);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void Feed(std::string_view bytes);
    void OnReply(std::function<void(std::string_view)> cb);  // bytes the terminal sends back
    // Emulates the xterm's alternate screen: a program that leaves it shows the screen that
    // was there before it (and what it writes there afterwards).
    void AltScreen(bool on);

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    std::string Row(int row) const;                     // UTF-8, trailing blanks removed
    std::string Text(int row, int col, int len) const;  // exactly len cells, blanks kept
    std::string All() const;                            // every row, "\n" between
    bool Contains(std::string_view utf8) const;         // within one row
    std::optional<Pos> Find(std::string_view utf8) const;
    bool At(int row, int col, std::string_view utf8) const;
    CellInfo Cell(int row, int col) const;
    Pos Cursor() const;
    std::string Dump() const;                        // numbered rows, for failure messages
    const std::string& Raw() const { return raw_; }  // every byte fed so far (untranscoded)

    // Sends a key through OnReply as an xterm would (following the cursor-key mode the
    // program set, as ncurses' keypad mode does). Program::SysopKey uses it.
    void SendKey(Key k);

    struct Impl;

private:
    Kind kind_;
    int rows_, cols_;
    std::string raw_;
    std::unique_ptr<Impl> impl_;
};

// ---- running a program -----------------------------------------------------------------------
enum class LineKind {
    Pty,     // <LineVar>=<pty slave path>; the harness holds the master
    Socket,  // <LineVar>=fd:3, one end of a socketpair
    Pipes,   // <LineVar>=fd:0,1: the program's standard input and output are the line
    None     // no line variable at all (local caller)
};
enum class ConsoleKind {
    Pty,     // PC_CONSOLE=<pty slave path>, 80x25, also the controlling terminal
    None,    // PC_CONSOLE=none
    Line,    // PC_CONSOLE=<the line's pty slave path> (a mistake the program must refuse)
    LineTty  // PC_CONSOLE=tty, the line's pty being the controlling terminal (line: Pty)
};

struct Options {
    std::string Path;               // host path of the program (BIN(), TESTBIN())
    std::vector<std::string> Args;  // argv[1..]
    LineKind Line = LineKind::Pty;
    std::string LineVar = "PC_COM1";  // or PC_COM2, PC_DIGI1, PC_INT14_0 ...
    std::string LineSuffix;           // appended to the value, e.g. ",base=3E8,irq=4"
    ConsoleKind Console = ConsoleKind::Pty;
    int ClockScale = 0;      // PC_CLOCK_SCALE when > 0
    int64_t ClockStart = 0;  // PC_CLOCK_START (epoch seconds) when > 0
    // Extra environment, set last (an empty value unsets). COMSPEC=<BIN_DIR>/command and
    // PATH=<BIN_DIR>:$PATH are set by default.
    std::vector<std::pair<std::string, std::string>> Env;
    std::string HostCwd;            // host working directory; default: the host
                                    // directory of the current DOS directory
    std::string StdinFile;          // host file as standard input (else /dev/null;
                                    // not with LineKind::Pipes)
    bool ConsoleAltScreen = false;  // the console terminal has an alternate screen
    bool EndHelpers = true;         // when the program ends, what it left running
                                    // in its process group is ended (false: a test
                                    // looks at what a program leaves behind)
};

// A started program. The destructor ends it (and its process group) if it still runs; when
// the program ends, helpers it left running in its process group are ended with it (unless
// Options.EndHelpers is false).
class Program {
public:
    Program(BbsHome& home, Options opts);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Screen& Caller() { return caller_; }
    Screen& Console() { return console_; }
    pid_t Pid() const { return pid_; }

    // ---- the caller's end ----
    // Sends bytes (CP437) down the line; gapMs > 0 sends them one at a time with pauses.
    void CallerType(std::string_view bytes, int gapMs = 0);
    // Every byte the caller received so far, exactly (not including transfer relays).
    const std::string& CallerBytes() const { return caller_.Raw(); }
    // Closes the harness's end of the line (hang-up). Further CallerType calls are ignored.
    void DropLine();
    bool LineUp() const { return lineFd_ >= 0; }
    // The caller stops reading (true) or reads again (false): while held the harness leaves
    // what arrives on the line unread, so the program's output piles up in the line's queues.
    void HoldLine(bool held) { lineHeld_ = held; }

    // ---- the sysop's end ----
    void SysopType(std::string_view utf8);  // plain keys as the terminal sends them
    void SysopKey(Key k);                   // xterm sequences
    void SysopCtrl(char letter);            // Ctrl-A .. Ctrl-Z
    // Closes the harness's end of the console's terminal: a hang-up of the sysop's terminal
    // (the program, whose controlling terminal it is, gets SIGHUP).
    void DropConsole();
    // The console terminal's modes (as its program sees them) when the program was started,
    // and now (nullopt without a console pty).
    const termios& ConsoleModesAtStart() const { return conStart_; }
    std::optional<termios> ConsoleModes() const;

    // ---- waiting (each polls both ends, so neither side blocks on a full pty) ----
    // Reads whatever is waiting at either end, waiting up to ms for the first bytes.
    void Pump(int ms = 0);
    // Pumps until nothing has arrived for quiet (or limit passed).
    void Settle(Ms quiet = Ms(300), Ms limit = Ms(5000));
    ::testing::AssertionResult WaitCaller(std::string_view text, Ms t = DEFAULTTIMEOUT());
    ::testing::AssertionResult WaitCallerAt(int row, int col, std::string_view text,
                                            Ms t = DEFAULTTIMEOUT());
    ::testing::AssertionResult WaitConsole(std::string_view text, Ms t = DEFAULTTIMEOUT());
    ::testing::AssertionResult WaitConsoleAt(int row, int col, std::string_view text,
                                             Ms t = DEFAULTTIMEOUT());
    // Raw bytes (exactly) anywhere in what the caller received after offset `from`.
    ::testing::AssertionResult WaitCallerBytes(std::string_view bytes, size_t from = 0,
                                               Ms t = DEFAULTTIMEOUT());
    ::testing::AssertionResult WaitUntil(const std::function<bool()>& cond, std::string_view what,
                                         Ms t = DEFAULTTIMEOUT());
    ::testing::AssertionResult WaitExit(Ms t = DEFAULTTIMEOUT());

    bool Running();
    // Exit code once ended: the code, 128 + signal when killed by a signal, -1 while running.
    int ExitCode() const { return exitCode_; }
    // What the program wrote on its standard output and error (a log file in the scratch
    // dir; sanitizer reports land here).
    std::string Log() const;

    // For relays (rz): the harness's end of the line, and a hook that takes the bytes arriving
    // from the line instead of the caller's screen while set.
    int LineReadFd() const { return lineFd_; }
    int LineWriteFd() const { return lineWrFd_ >= 0 ? lineWrFd_ : lineFd_; }
    void DivertLine(std::function<void(std::string_view)> sink) { divert_ = std::move(sink); }
    void WriteLine(std::string_view bytes);  // raw, pumping while the line is full

private:
    void Start(BbsHome& home);
    void ReadLine();
    void ReadConsole();
    void Reap(bool block);
    void WriteAll(int fd, std::string_view bytes, bool isLine);
    void CloseLine();
    std::string Describe() const;

    Options opts_;
    Screen caller_{Screen::Kind::Bbs};
    Screen console_{Screen::Kind::Xterm};
    pid_t pid_ = -1;
    int exitCode_ = -1;
    int lineFd_ = -1, lineWrFd_ = -1;  // harness's end (read; write if different)
    int lineSlaveFd_ = -1;             // pty slave kept open by the harness
    bool lineHeld_ = false;            // HoldLine: the line is not read
    int conFd_ = -1, conSlaveFd_ = -1;
    termios conStart_{};
    std::string linePath_, conPath_, logPath_;
    std::function<void(std::string_view)> divert_;
};

// ---- a program run to its end, headless --------------------------------------------------------
struct Ran {
    int Code = -1;
    std::string Out;  // standard output and error
};
// Runs BIN_DIR/<prog> with no line and no console, with args, env (as Options::Env) and the
// text input as its standard input (empty: nothing to read), and waits for its end (a run
// that does not end is a test failure; Code is then -1).
Ran RUNHEADLESS(BbsHome& home, const std::string& prog, std::vector<std::string> args,
                std::vector<std::pair<std::string, std::string>> env = {},
                const std::string& input = "");

// ---- receiving files as the caller ------------------------------------------------------------
// Runs lrzsz's rz (args e.g. {} for ZMODEM, {"--xmodem", "FILE"}, {"--ymodem"}) in dir, on pipes
// relayed to and from the program's line. ZMODEM: rz starts when the sender's ZRQINIT arrives
// (as a terminal's auto-download); XMODEM/YMODEM: at once, so call it once the program is
// about to send (what rz sends earlier reaches the program as caller keys). rz's input ends
// after its ZFIN and the sender's "OO", at the first other byte after its ZFIN (the "OO" can be
// lost: a sender that flushes its line on the way out discards it), after `quiet` without a
// byte after its ZFIN, or after 5 s without a byte either way (the sender gave up). Bytes that are not the transfer's go on to the caller's screen. Returns rz's
// exit code (-1 on timeout; rz is then killed). The console keeps being read meanwhile.
// rz's messages (its standard error) are in Log and in <dir>/../rz-N.log.
struct RzResult {
    int ExitCode = -1;
    std::string Log;     // rz's standard error
    size_t BytesIn = 0;  // bytes relayed from the line to rz
};
// A receiver whose answers stop reaching the sender (the caller's end went away): after
// AfterBytesIn bytes came from the line, or (AfterFile) after the acknowledgement that
// follows rz's report of its complete file ("Bytes received:"), as a receiver that exits at
// once and loses its last answers. rz itself still gets the line's bytes.
struct RzMute {
    size_t AfterBytesIn = SIZE_MAX;
    bool AfterFile = false;
};
// A transfer cut in its middle: once AfterBytesIn bytes came from the line, Do runs (the
// caller hangs up, the program is killed), rz is ended and the receive is over; with
// EndsReceive false the receive goes on as rz meets it (the sender killed, say).
struct RzCut {
    size_t AfterBytesIn = SIZE_MAX;
    std::function<void()> Do;
    bool EndsReceive = true;
};
RzResult RECEIVEWITHRZ(Program& p, const std::string& dir, std::vector<std::string> args = {},
                       Ms timeout = Ms(60000), Ms quiet = Ms(1000), RzMute mute = {},
                       const RzCut& cut = {});
// The door's download of the tag list by ZMODEM from its main menu: D, the download screen,
// Z, and rz receiving into dir (made when missing). No download screen: ExitCode -1 and Log
// says so.
RzResult ZMODEMFROMMENU(Program& p, const std::string& dir);

// The caller hangs up once the program's output has settled: the program ends within a
// second (scaled with the default timeout) with exit code 0 and "Lost Carrier!" on the
// local screen.
::testing::AssertionResult HANGUPENDS(Program& p);

}  // namespace e2e
