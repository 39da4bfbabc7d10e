/*
 * Runs the program under test inside the test process, against a temporary drive tree and reset
 * globals. The test queues its answers first, then calls the program, and each wait for a key
 * takes one answer through a hook. A process-wide flag, raised during a test, lets an exit handler
 * turn an early exit into a failure. The remaining helpers read back files and screen cells, or
 * build listing lines for comparison.
 */
#include "tests/search/fixture.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "door/cdselect.h"
#include "door/config.h"
#include "door/doormain.h"
#include "door/filelock.h"
#include "door/services.h"
#include "door/taglist.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/host/host.h"
#include "session/keys.h"
#include "session/session.h"

namespace fs = std::filesystem;

namespace searchtest {

namespace {
bool InTest = false;
std::deque<Step> Steps;

// A session end inside a test (std::exit(0)) would otherwise pass for a success.
void exitGuard()
{
    if (!InTest) return;
    std::fprintf(stderr, "the test ended the process before it finished\n");
    // _Exit replaces the status of the exit under way and runs no further handlers.
    std::_Exit(1);
}

// Each key is a word with the scan code high and the character low: Enter becomes 0x1C0D, Y
// becomes 0x1059. The cast to uint8_t keeps characters from 80h on from sign-extending over the
// scan code.
void pushKeys(const std::string& keys)
{
    for (char ch : keys) {
        uint16_t scan = ch == '\r' ? 0x1C : 0x10;
        bios::KEYPUSH(static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(ch)));
    }
}

// Runs before every wait of the program: the next answer once no key is queued.
void onWait()
{
    // One step per wait. A step with empty Keys queues nothing, so the following wait takes the
    // next step.
    if (Steps.empty() || bios::KEYPEEK() != 0) return;
    Step s = std::move(Steps.front());
    Steps.pop_front();
    if (s.Action) s.Action();
    pushKeys(s.Keys);
}
}  // namespace

// With the flag down, exitGuard leaves the exit status alone for EXPECT_EXIT to judge.
void EXITOK() { InTest = false; }

void SearchTest::SetUp()
{
    // Function statics register both hooks once per process, however many tests run.
    static const bool guarded = std::atexit(exitGuard) == 0;
    (void)guarded;
    static const bool hooked = (host::ONFLUSH(onWait), true);
    (void)hooked;
    Steps.clear();
    InTest = true;
    Root = e2e::TEMPHOME("searchtest");
    C = Root + "/c";
    E = Root + "/e";
    fs::create_directories(E);
    for (const char* screen : {"stag", "lockey", "forb", "tagedit"})
        for (const char* ext : {".ans", ".asc"})
            fs::copy_file(std::string(SOURCE_DIR "/demo/home/DOOR/") + screen + ext,
                          C + "/DOOR/" + screen + ext);
    e2e::STARTINPROCESS({{'C', C}, {'E', E}}, "searchtest");

    DoorConfig = DoorConfiguration{};
    DoorConfig.HomeDrive = "C:";
    DoorConfig.HomeDir = "C:\\DOOR";
    DoorConfig.TempDrive = "C:";
    DoorConfig.TempDirSpec = "C:\\TEMP\\1";
    DoorConfig.NodeLockMode = "LOCK";

    Session = DoorSession{};
    LOCALFLAGREF(&Session.LocalMode);
    Session.NodeNumber = 1;
    Session.UserName = "John Smith";
    Session.CrLf = "\r\n";
    Session.AnsiOn = 1;
    Session.PageLength = 32000;
    Session.ComPort = 1;
    Session.LocalMode = 1;
    Session.ConnectBaud = 9600;
    Session.MinutesLeft = 60;
    Session.MinutesAtEntry = 60;
    Session.KDailyLimit = 1000;
    Session.StartTime = NOWSECONDS();
    LastKeyTime = Session.StartTime;
    TaglistEmpty = 0;
    LockRefused = 0;
    KeyRefused = 0;
    PendingAction = PendingNone;
    ChosenCd = 0;
    for (auto& e : CdTable) e = CdCatalogEntry{};
}

void SearchTest::TearDown()
{
    InTest = false;
    // The actions may hold references to locals of the finished test body, so none may stay
    // queued.
    Steps.clear();
    dos::CLOSEALL();
    // The process must not stand inside the tree that is about to be removed.
    if (::chdir("/") != 0) {}
    if (!std::getenv("SEARCHTEST_KEEP")) fs::remove_all(Root);
}

void SearchTest::ChooseCd(const std::string& listFile)
{
    SPIT(HomeFile("1CDTEMP.LST"), listFile);
    CdTable[1].Drive = "E:";
    ChosenCd = 1;
}

// Replaces whatever is still queued rather than adding to it.
void SearchTest::Script(std::vector<Step> steps)
{
    Steps.assign(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
}

size_t SearchTest::StepsLeft() const { return Steps.size(); }

namespace {
// The path with its last component found without regard to case, as DOS finds files.
std::string found(const std::string& path)
{
    const fs::path p(path);
    if (fs::exists(p) || !fs::is_directory(p.parent_path())) return path;
    std::string want = p.filename().string();
    for (char& c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& f : fs::directory_iterator(p.parent_path())) {
        std::string n = f.path().filename().string();
        for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (n == want) return f.path().string();
    }
    return path;
}
}  // namespace

std::string READ(const std::string& path)
{
    std::ifstream in(found(path), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool EXISTS(const std::string& path) { return fs::exists(found(path)); }

std::string ROWTEXT(int row)
{
    std::string s;
    for (int c = 0; c < bios::Cols; ++c) s += static_cast<char>(bios::READCELL(row - 1, c).Ch);
    return s;
}

unsigned char CELLCH(int row, int col) { return bios::READCELL(row - 1, col - 1).Ch; }
unsigned char CELLATTR(int row, int col) { return bios::READCELL(row - 1, col - 1).Attr; }

// Names past 12 characters are cut, but a size past 8 digits is kept whole and shifts the rest
// right. Size 10 gets six leading spaces; with an 8-character date the description starts after 31
// characters.
std::string ENTRY(const std::string& name, long size, const std::string& date,
                  const std::string& desc)
{
    std::string n = name;
    n.resize(12, ' ');
    std::string s = std::to_string(size);
    s = std::string(s.size() < 8 ? 8 - s.size() : 0, ' ') + s;
    return n + " " + s + " " + date + " " + desc;
}

}  // namespace searchtest
