/*
 * Gives each download test its own directory tree, mounted as drives C and D, and puts the
 * process-wide state back to known values: environment, configuration, session and free space
 * probe. SetUp must run before any door call, since those work on the mounted drives and the
 * globals it fills. The helpers then replace outside programs through PATH and COMSPEC, queue keys
 * and read the screen model. An exit handler shares one flag with SetUp, TearDown and EXITOK and
 * fails a run that ends in the middle of a test.
 */
#include "tests/download/fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "door/config.h"
#include "door/services.h"
#include "door/taglist.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/session.h"

namespace fs = std::filesystem;

namespace dltest {

namespace {
std::string SavedPath;
bool InTest = false;

// A session end inside a test (std::exit(0)) would otherwise pass for a success.
void exitGuard()
{
    // Outside a test this is the normal end of the test program, whose own exit status must stand.
    if (!InTest) return;
    std::fprintf(stderr, "the test ended the process before it finished\n");
    // This runs as an exit handler, where calling std::exit again is undefined; _Exit sets the
    // failing status at once.
    std::_Exit(1);
}
}  // namespace

void EXITOK() { InTest = false; }

void DownloadTest::SetUp()
{
    // The static registers the handler once per process, however many tests run SetUp.
    static const bool guarded = std::atexit(exitGuard) == 0;
    (void)guarded;
    InTest = true;
    Root = e2e::TEMPHOME("dltest");
    C = Root + "/c";
    D = Root + "/d";
    fs::create_directories(D);
    for (const auto& f : fs::directory_iterator(SOURCE_DIR "/tests/fixtures/download"))
        fs::copy_file(f.path(), C + "/DOOR/" + f.path().filename().string());
    // COMSPEC is pointed at a file that does not exist, so a test has no command interpreter until
    // it picks one with RealCommand or CaptureCommand.
    if (SavedPath.empty()) SavedPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", SavedPath.c_str(), 1);
    ::setenv("COMSPEC", (Root + "/no-command").c_str(), 1);
    e2e::STARTINPROCESS({{'C', C}, {'D', D}}, "dltest");

    // Starting from an empty configuration undoes what an earlier test changed, such as a cleared
    // log path.
    DoorConfig = DoorConfiguration{};
    DoorConfig.HomeDrive = "C:";
    DoorConfig.HomeDir = "C:\\DOOR";
    DoorConfig.TempDrive = "C:";
    DoorConfig.TempDirSpec = "C:\\TEMP\\1";
    DoorConfig.ZipCommentFile = "NOTE.TXT";
    DoorConfig.UserFileDrive = "C:";
    DoorConfig.UserFileDir = "C:\\BBS";
    DoorConfig.UserFileName = "USERS";
    DoorConfig.DownloadLogPath = "DOWNLOAD.LOG";
    DoorConfig.FailedLogPath = "FAILED.LOG";
    DoorConfig.NodeLockMode = "LOCK";
    DszPortArg = "3F8,4";

    Session = DoorSession{};
    LOCALFLAGREF(&Session.LocalMode);
    Session.NodeNumber = 1;
    Session.UserName = "John Smith";
    Session.SysopName = "Sam Sysop";
    Session.CrLf = "\r\n";
    Session.AnsiOn = 1;
    Session.PageLength = 32000;  // no page ends: typed-ahead keys would be taken there
    Session.ComPort = 1;         // a remote caller, but nothing goes to a line in these tests
    Session.LocalMode = 1;
    Session.ConnectBaud = 9600;
    Session.MinutesLeft = 60;
    Session.MinutesAtEntry = 60;
    Session.KDailyLimit = 1000;
    Session.StartTime = NOWSECONDS();
    LastKeyTime = Session.StartTime;
    TaglistEmpty = 0;
    SETFREESPACEPROBE(nullptr);
}

void DownloadTest::TearDown()
{
    InTest = false;
    SETFREESPACEPROBE(nullptr);
    dos::CLOSEALL();
    // The process must not stand inside the tree while it is removed. The empty branch just uses
    // up the result of chdir.
    if (::chdir("/") != 0) {}
    // Setting DLTEST_KEEP to anything leaves the tree on disk for inspection.
    if (!std::getenv("DLTEST_KEEP")) fs::remove_all(Root);
}

std::string DownloadTest::FakeBin()
{
    std::string bin = Root + "/bin";
    // PATH is changed on the first call of a test only; later calls just return the directory.
    if (!fs::exists(bin)) {
        fs::create_directories(bin);
        ::setenv("PATH", (bin + ":" + SavedPath).c_str(), 1);
    }
    return bin;
}

void DownloadTest::FakeProgram(const std::string& name, const std::string& script)
{
    std::string path = FakeBin() + "/" + name;
    SPIT(path, "#!/bin/sh\n" + script + "\n");
    ::chmod(path.c_str(), 0755);
}

void DownloadTest::RealCommand()
{
    // An unset and an empty DLTEST_COMMAND both fall back to the interpreter in the build
    // directory.
    const char* alt = std::getenv("DLTEST_COMMAND");  // a command interpreter built elsewhere
    ::setenv("COMSPEC", alt && *alt ? alt : BIN_DIR "/command", 1);
}

void DownloadTest::CaptureCommand(int exitCode)
{
    // Appends every command line it is given to Capture + ".lines" and every batch file it is
    // asked to run to Capture, then ends with exitCode.
    Capture = Root + "/capture";
    std::string path = FakeBin() + "/capturecmd";
    // The command line arrives as the second argument. A plain program line such as a pkzip call
    // names no file, so it reaches the .lines file alone. printf with %s keeps the backslashes of
    // DOS paths as they are.
    SPIT(path, "#!/bin/sh\nprintf '%s\\n' \"$2\" >> '" + Capture + ".lines'\n" +
                   "if [ -f \"$2\" ]; then cat \"$2\" >> '" + Capture + "'; fi\nexit " +
                   std::to_string(exitCode) + "\n");
    ::chmod(path.c_str(), 0755);
    ::setenv("COMSPEC", path.c_str(), 1);
}

bool EXISTS(const std::string& path) { return fs::exists(path); }

// Empty text gives no lines, and the final CR LF does not add an empty one: "A\r\nB\r\n" gives A
// and B. An unfinished last line fails the test but is still returned.
std::vector<std::string> CRLFLINES(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t e = text.find("\r\n", at);
        EXPECT_NE(e, std::string::npos) << "line without CR LF at the end: " << text.substr(at);
        if (e == std::string::npos) {
            out.push_back(text.substr(at));
            break;
        }
        out.push_back(text.substr(at, e - at));
        at = e + 2;
    }
    for (const std::string& l : out) EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos) << l;
    return out;
}

std::string ROWTEXT(int row)
{
    std::string s;
    for (int c = 0; c < bios::Cols; ++c) s += static_cast<char>(bios::READCELL(row - 1, c).Ch);
    return s;
}

// A key is one word, scan code above and character below: Enter becomes 0x1C0D and z becomes
// 0x107A. The cast to uint8_t keeps a character above 0x7F from spreading its sign bits over the
// scan code.
void KEYS(const std::string& keys)
{
    for (char ch : keys) {
        uint16_t scan = ch == '\r' ? 0x1C : 0x10;
        bios::KEYPUSH(static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(ch)));
    }
}

}  // namespace dltest
