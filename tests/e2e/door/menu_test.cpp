// TARN2DOR end to end: start-up, opening screen, every main-menu key, the screen form
// switch, the hand-off to the side doors and the error exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/e2e/door/doorhome.h"

namespace fs = std::filesystem;

namespace {

using doortest::DoorHome;
using doortest::TYPE;
using doortest::VIEW;
using doortest::WAITVIEW;

class DoorMenu : public ::testing::TestWithParam<bool> {
protected:
    bool Remote() const { return GetParam(); }
};

std::string name(const ::testing::TestParamInfo<bool>& i) { return i.param ? "Remote" : "Local"; }

TEST_P(DoorMenu, OpeningScreenThenQReturnsToTheBbs)
{
    DoorHome h(Remote());
    auto p = h.Start();
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "OPENING SCREEN ANSI"));
    TYPE(*p, Remote(), "q\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "Returning to Harness Test BBS."));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

TEST_P(DoorMenu, PlainCallerGetsThePlainOpeningScreen)
{
    DoorHome h(Remote());
    h.Drop.Set(e2e::ds::Graphics, "NG");
    h.WriteDrop();
    auto p = h.Start();
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "OPENING SCREEN PLAIN"));
    EXPECT_FALSE(VIEW(*p, Remote()).Contains("ANSI"));
}

TEST_P(DoorMenu, EveryKeyReturnsToTheMenuAndTSwitchesTheForm)
{
    DoorHome h(Remote());
    auto p = h.Start();
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "OPENING SCREEN ANSI"));
    TYPE(*p, Remote(), "\r");  // any answer but Q opens the menu
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "MAIN MENU ANSI"));
    EXPECT_TRUE(p->WaitUntil([&] { return VIEW(*p, Remote()).At(3, 39, "Harness Test BBS"); },
                             "BBS name at row 3, column 39"));
    // Each key is followed by T: the form switches only when the key's function returned to a
    // freshly drawn menu that read the next key.
    // A and C leave the CD selection with Q; C first says that no CD is chosen.
    struct Step {
        const char* key;
        bool noCdYet;
        bool selection;
        bool nothingTagged = false;  // D without a tag list says so and waits for a key
        // V and S wait for an answer (Q leaves them), Y for a key, P's page for Ctrl-K.
        const char* waitFor = nullptr;
        const char* leaveWith = "Q\r";
    };
    bool ansi = true;
    for (const Step& k :
         {Step{"A", false, true}, Step{"c", true, true},
          Step{"V", false, false, false, "None Tagged"},
          Step{"S", false, false, false, "search string"},
          Step{"Y", false, false, false, "STATISTICS", " "}, Step{"D", false, false, true},
          Step{"X", false, false}, Step{"", false, false},
          Step{"P", false, false, false, "Paging Sysop .", "\x0b"}}) {
        SCOPED_TRACE(std::string("key ") + k.key);
        TYPE(*p, Remote(), std::string(k.key) + "\r");
        if (k.waitFor) {
            ASSERT_TRUE(WAITVIEW(*p, Remote(), k.waitFor));
            TYPE(*p, Remote(), k.leaveWith);
        }
        if (k.noCdYet) {
            ASSERT_TRUE(WAITVIEW(*p, Remote(), "You must select a CD"));
            TYPE(*p, Remote(), " ");
        }
        if (k.nothingTagged) {
            ASSERT_TRUE(WAITVIEW(*p, Remote(), "You haven't tagged any file(s)"));
            TYPE(*p, Remote(), " ");
        }
        if (k.selection) {
            ASSERT_TRUE(WAITVIEW(*p, Remote(), "CD SELECTION"));
            TYPE(*p, Remote(), "Q\r");
        }
        TYPE(*p, Remote(), "T\r");
        ansi = !ansi;
        ASSERT_TRUE(WAITVIEW(*p, Remote(), ansi ? "MAIN MENU ANSI" : "MAIN MENU PLAIN"));
    }
    TYPE(*p, Remote(), "Q\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "Returning to Harness Test BBS."));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

TEST_P(DoorMenu, PageWhenTheSysopMayNotBePaged)
{
    // A plain-text caller: the cyan sequence of the text goes out all the same.
    DoorHome h(Remote());
    h.Drop.Set(e2e::ds::PageBell, "N").Set(e2e::ds::SysopName, "  Sam Sysop  ");
    h.Drop.Set(e2e::ds::Graphics, "NG");
    h.WriteDrop();
    auto p = h.Start();
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "OPENING SCREEN PLAIN"));
    TYPE(*p, Remote(), "x\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "MAIN MENU PLAIN"));
    TYPE(*p, Remote(), "P\r");
    ASSERT_TRUE(p->WaitUntil(
        [&] {
            return VIEW(*p, Remote())
                .At(18, 1, " Sam Sysop is not available at this time.  Thanks!");
        },
        "the not-available text at row 18"));
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "Press [Any Key] To Continue"));
    if (Remote()) {
        EXPECT_NE(p->CallerBytes().find(
                      "\x1b[18;1H\x1b[0;1;36m Sam Sysop is not available at this time.  Thanks!"
                      "\r\n"),
                  std::string::npos);
    }
    TYPE(*p, Remote(), "T");  // the any-key, not an answer of the menu
    TYPE(*p, Remote(), "T\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "MAIN MENU ANSI"));
}

struct HandOff {
    const char* key;
    const char* program;
    const char* text;
};
const HandOff HandOffs[] = {
    {"H", "tarn2olh", "Activating Help Module...  please wait."},
    {"E", "tarn2fdl", "Activating Last 16 Files Module...  please wait."},
    {"R", "tarn2frq", "Activating File Request Module... please wait."},
};

TEST_P(DoorMenu, HandOffChainsToTheSideDoorInTheHome)
{
    for (const HandOff& ho : HandOffs) {
        SCOPED_TRACE(ho.program);
        DoorHome h(Remote());
        h.InstallSideStub(ho.program);
        auto p = h.Start();
        ASSERT_TRUE(WAITVIEW(*p, Remote(), "OPENING SCREEN ANSI"));
        TYPE(*p, Remote(), "\r");
        ASSERT_TRUE(WAITVIEW(*p, Remote(), "MAIN MENU ANSI"));
        TYPE(*p, Remote(), std::string(ho.key) + "\r");
        ASSERT_TRUE(p->WaitUntil([&] { return VIEW(*p, Remote()).At(16, 3, ho.text); },
                                 "the activation text at row 16, column 3"));
        ASSERT_TRUE(p->WaitExit());
        EXPECT_EQ(p->ExitCode(), 0);
        auto r = h.SideReport();
        ASSERT_GE(r.size(), 3u) << p->Log();
        EXPECT_EQ(r[0], ho.program);
        EXPECT_EQ(r[1], "C:\\BBS\\NODE1.CFG");
        EXPECT_EQ(r[2], "C:\\DOOR");
        // Nothing was logged as an error.
        EXPECT_FALSE(h.Home.Exists("DOOR/ERR.LOG"));
    }
}

TEST_P(DoorMenu, HandOffFindsTheSideDoorBesideTheDoorProgram)
{
    DoorHome h(Remote());
    const std::string bin = h.Home.Root() + "/bin";
    fs::create_directories(bin);
    fs::copy_file(e2e::BIN("tarn2dor"), bin + "/tarn2dor");
    h.InstallSideStub("tarn2fdl", bin);
    auto p = h.Start(bin + "/tarn2dor");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "OPENING SCREEN ANSI"));
    TYPE(*p, Remote(), "\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "MAIN MENU ANSI"));
    TYPE(*p, Remote(), "e\r");
    ASSERT_TRUE(p->WaitExit());
    auto r = h.SideReport();
    ASSERT_GE(r.size(), 4u) << p->Log();
    EXPECT_EQ(r[0], "tarn2fdl");
    EXPECT_EQ(r[1], "C:\\BBS\\NODE1.CFG");
    EXPECT_EQ(r[2], "C:\\DOOR");
}

TEST_P(DoorMenu, MissingSideDoorGoesToTheErrorExit)
{
    // The door alone in a directory: no side door beside it nor in the home.
    DoorHome h(Remote());
    const std::string bin = h.Home.Root() + "/alone";
    fs::create_directories(bin);
    fs::copy_file(e2e::BIN("tarn2dor"), bin + "/tarn2dor");
    auto p = h.Start(bin + "/tarn2dor");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "OPENING SCREEN ANSI"));
    TYPE(*p, Remote(), "\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "MAIN MENU ANSI"));
    TYPE(*p, Remote(), "H\r");
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
    auto log = h.Home.ReadFile("DOOR/ERR.LOG");
    ASSERT_TRUE(log.has_value());
    EXPECT_EQ(log->rfind("Error ", 0), 0u) << *log;
    EXPECT_NE(log->find(" in device: "), std::string::npos) << *log;
    EXPECT_EQ(log->substr(log->size() - 2), "\r\n");
}

TEST_P(DoorMenu, StartUpFiles)
{
    DoorHome h(Remote());
    h.Home.WriteFile("TEMP/1/TEMPO.ZIP", "left over");
    h.Home.WriteFile("DOOR/1cdtemp.lst", "a CD chosen before");
    h.Home.WriteFile("DOOR/1taglist.dat", "FILE.ZIP|C:\\TEMP\\1\\FILE.ZIP|D:\\FILE.ZIP\r\n");
    h.Home.WriteFile("DOOR/1extreq.fla", "kept\r\n");
    h.Home.WriteFile("DOOR/users.dat", "\"MARY\",\"01-01-2026\",3\r\n");
    {
        auto p = h.Start();
        ASSERT_TRUE(WAITVIEW(*p, Remote(), "OPENING SCREEN ANSI"));
        EXPECT_FALSE(h.Home.Exists("TEMP/1/TEMPO.ZIP"));
        EXPECT_FALSE(h.Home.Exists("DOOR/1cdtemp.lst"));
        EXPECT_TRUE(h.Home.Exists("DOOR/1taglist.dat"));  // flagged by the request door
        EXPECT_FALSE(h.Home.Exists("DOOR/1extreq.fla"));
        EXPECT_EQ(h.Home.ReadFile("TEMP/1/NOTE.TXT"), h.Home.ReadFile("DOOR/note.txt"));
        auto users = h.Home.ReadFile("DOOR/users.dat");
        ASSERT_TRUE(users.has_value());
        EXPECT_EQ(users->rfind("\"MARY\",\"01-01-2026\",3\r\n\"JOHN SMITH\",\"", 0), 0u) << *users;
        TYPE(*p, Remote(), "Q\r");
        ASSERT_TRUE(p->WaitExit());
    }
    {
        // Without a new flag the next start deletes the tag list.
        auto p = h.Start();
        ASSERT_TRUE(WAITVIEW(*p, Remote(), "OPENING SCREEN ANSI"));
        EXPECT_FALSE(h.Home.Exists("DOOR/1taglist.dat"));
    }
}

TEST_P(DoorMenu, MissingZipCommentFileStopsWithTheSysopMessage)
{
    DoorHome h(Remote());
    h.Home.Remove("DOOR/note.txt");
    auto p = h.Start();
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "Sysop: The file: NOTE.TXT is not in SubDir: C:\\DOOR"));
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "Press [Any Key] To Continue"));
    TYPE(*p, Remote(), " ");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "Returning to Harness Test BBS."));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
    EXPECT_NE(p->Log().find("tarn2dor: Sysop: The file: NOTE.TXT is not in SubDir: C:\\DOOR\n"),
              std::string::npos)
        << p->Log();
}

bool viewOpens(const std::string& removed) { return removed == "DOOR/main.ans"; }

TEST_P(DoorMenu, ErrorsAfterStartGoToTheErrorLog)
{
    struct Case {
        const char* what;
        const char* remove;
        const char* logged;  // the DOS error of the call that failed, and its device
    };
    for (const Case& c : {Case{"no node directory", "TEMP/1", "Error  3 in device: C: on "},
                          Case{"no opening screen", "DOOR/opscg", "Error  2 in device: C: on "},
                          Case{"no main screen", "DOOR/main.ans", "Error  2 in device: C: on "}}) {
        SCOPED_TRACE(c.what);
        DoorHome h(Remote());
        h.Home.Remove(c.remove);
        auto p = h.Start();
        if (viewOpens(c.remove)) {
            ASSERT_TRUE(WAITVIEW(*p, Remote(), "OPENING SCREEN ANSI"));
            TYPE(*p, Remote(), "\r");
        }
        ASSERT_TRUE(WAITVIEW(*p, Remote(), "Returning to Harness Test BBS."));
        ASSERT_TRUE(p->WaitExit());
        EXPECT_EQ(p->ExitCode(), 0);
        auto log = h.Home.ReadFile("DOOR/ERR.LOG");
        ASSERT_TRUE(log.has_value()) << p->Log();
        // No critical device error came: the line names the failed call's error.
        EXPECT_EQ(log->rfind(c.logged, 0), 0u) << *log;
        // The fault's own text is on standard error.
        EXPECT_NE(p->Log().find("tarn2dor: "), std::string::npos) << p->Log();
    }
}

TEST(DoorTraces, AHomeThatCannotBeEnteredStillGetsItsLogLine)
{
    DoorHome h(true);
    std::string cfg = *h.Home.ReadFile("DOOR/tarn2dor.cfg");
    cfg.replace(cfg.find("C:\\DOOR\r\n"), 9, "C:\\NOHOME\r\n");
    cfg.replace(cfg.find("C:\\DOOR\\ERR.LOG"), 15, "C:\\BBS\\ERR.LOG");
    h.Home.WriteFile("DOOR/tarn2dor.cfg", cfg);
    e2e::Options o;
    o.Path = e2e::BIN("tarn2dor");
    o.Args = {h.Cfg};
    o.Console = e2e::ConsoleKind::None;  // a headless node
    e2e::Program p(h.Home, o);
    ASSERT_TRUE(p.WaitCaller("Returning to Harness Test BBS."));
    ASSERT_TRUE(p.WaitExit());
    const auto log = h.Home.ReadFile("BBS/ERR.LOG");
    ASSERT_TRUE(log.has_value()) << p.Log();
    EXPECT_EQ(log->rfind("Error  3 in device: C: on ", 0), 0u) << *log;
    EXPECT_NE(p.Log().find("tarn2dor: "), std::string::npos) << p.Log();
}

// A door that cannot start names on standard error what it could not read or open and
// what to check: the drive mapping of the session configuration's path, the host endpoint of
// the caller's port.
TEST(DoorTraces, AStartFailureNamesWhatToCheck)
{
    DoorHome h(true);
    h.Home.AddDrive('E');
    const std::string c = h.Home.DriveDir('C');
    const std::string gone = h.Home.Root() + "/gone";
    const std::string tty = h.Home.Root() + "/ttyS9";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        std::string line;
    };
    const Case cases[] = {
        {"no argument",
         {},
         {},
         "Could Not Read the session configuration file: the command line names none (its DOS "
         "path, e.g. C:\\BBS\\NODE1.CFG, is the one argument; C: is PC_DRIVE_C=" +
             c + ")"},
        {"no drive C",
         {h.Cfg},
         {{"PC_DRIVE_C", ""}},
         "Could Not Read C:\\BBS\\NODE1.CFG: Invalid drive; PC_DRIVE_C is not set"},
        {"drive C's directory missing",
         {h.Cfg},
         {{"PC_DRIVE_C", gone}},
         "Could Not Read C:\\BBS\\NODE1.CFG: Invalid drive; PC_DRIVE_C=" + gone +
             " does not exist"},
        {"no such file",
         {"C:\\BBS\\NONE.CFG"},
         {},
         "Could Not Read C:\\BBS\\NONE.CFG: File not found; C: is PC_DRIVE_C=" + c},
        {"a port that cannot be opened",
         {h.Cfg},
         {{"PC_COM1", tty}},
         "Could Not Initialize Communications Port (COM1, interface 0, error 1): COM1 (" + tty +
             "): "},
        {"no port at all",
         {h.Cfg},
         {},
         "Could Not Initialize Communications Port (COM1, interface 0, error 1): PC_COM1 is not "
         "set"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        e2e::Options o;
        o.Path = e2e::BIN("tarn2dor");
        o.Args = k.args;
        o.Line = e2e::LineKind::None;
        o.Console = e2e::ConsoleKind::None;
        o.ClockScale = 50;  // the five seconds' pause after an unreadable configuration
        o.Env = k.env;
        e2e::Program p(h.Home, o);
        ASSERT_TRUE(p.WaitExit());
        EXPECT_EQ(p.ExitCode(), 0);
        EXPECT_NE(p.Log().find("tarn2dor: " + k.line), std::string::npos) << p.Log();
    }
}

TEST(DoorTraces, LocalNotesReachStandardError)
{
    DoorHome h(true);
    h.Home.WriteFile("DOOR/cdsonlin.lst", "Test CD,10,TESTCD.LST,OK,E:,*\r\nbroken line\r\n");
    auto p = h.Start();
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN ANSI"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU ANSI"));
    p->CallerType("A\r");
    ASSERT_TRUE(p->WaitConsole("cdsonlin.lst line 2 is not six fields; skipped."));
    EXPECT_NE(p->Log().find("tarn2dor: cdsonlin.lst line 2 is not six fields; skipped.\n"),
              std::string::npos)
        << p->Log();
}

TEST_P(DoorMenu, MissingDoorConfigurationEndsTheVisitWithoutALog)
{
    DoorHome h(Remote());
    h.Home.Remove("DOOR/tarn2dor.cfg");
    auto p = h.Start();
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "Returning to Harness Test BBS."));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
    EXPECT_FALSE(h.Home.Exists("DOOR/ERR.LOG"));
}

// A caller whose terminal does not home the cursor on a clear (xterm, tmux, PuTTY) sees every
// screen where a BBS terminal shows it.
TEST(DoorScreens, AnXtermCallerSeesTheMenuWhereABbsTerminalDoes)
{
    DoorHome h(true);
    auto p = h.Start();
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN ANSI"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU ANSI"));
    p->Settle();
    e2e::Screen xterm(e2e::Screen::Kind::Xterm);
    xterm.Feed(e2e::CP437TOUTF8(p->CallerBytes()));
    EXPECT_TRUE(xterm.At(1, 1, "MAIN MENU ANSI")) << xterm.Dump();
    EXPECT_EQ(xterm.All(), p->Caller().All()) << xterm.Dump() << p->Caller().Dump();
}

// The door with the caller on a pty and the sysop's console as given.
std::unique_ptr<e2e::Program> startWith(DoorHome& h, e2e::ConsoleKind console)
{
    e2e::Options o;
    o.Path = e2e::BIN("tarn2dor");
    o.Args = {h.Cfg};
    o.Console = console;
    return std::make_unique<e2e::Program>(h.Home, o);
}

// From the opening screen to the main menu and back to the BBS, as the caller.
void callerRound(e2e::Program& p)
{
    ASSERT_TRUE(p.WaitCaller("OPENING SCREEN ANSI"));
    p.CallerType("\r");
    ASSERT_TRUE(p.WaitCaller("MAIN MENU ANSI"));
    p.CallerType("Q\r");
    ASSERT_TRUE(p.WaitCaller("Returning to Harness Test BBS."));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0) << p.Log();
}

class ConsoleOnTheLine : public ::testing::TestWithParam<e2e::ConsoleKind> {};

// A console on the caller's own line would draw the sysop's screen for the caller and take
// the caller's keys (F5 among them) as the sysop's: it is refused, the door runs headless.
TEST_P(ConsoleOnTheLine, IsRefusedAndTheCallerGoesOn)
{
    DoorHome h(true);
    auto p = startWith(h, GetParam());
    callerRound(*p);
    EXPECT_NE(p->Log().find("is the caller's line; running without a console"), std::string::npos)
        << p->Log();
    // The status bar, which only the console shows, never reached the caller.
    EXPECT_EQ(p->CallerBytes().find("JOHN SMITH"), std::string::npos) << p->Caller().Dump();
}

INSTANTIATE_TEST_SUITE_P(Console, ConsoleOnTheLine,
                         ::testing::Values(e2e::ConsoleKind::Line, e2e::ConsoleKind::LineTty),
                         [](const auto& i) {
                             return i.param == e2e::ConsoleKind::Line ? "PathOfTheLine"
                                                                      : "TtyOfTheLine";
                         });

TEST(SysopConsole, AHangUpOfTheSysopsTerminalLeavesTheCallerOn)
{
    DoorHome h(true);
    auto p = startWith(h, e2e::ConsoleKind::Pty);
    ASSERT_TRUE(p->WaitConsole("OPENING SCREEN ANSI"));
    p->DropConsole();  // the sysop's terminal goes away: SIGHUP
    p->Pump(500);
    callerRound(*p);
    EXPECT_EQ(p->CallerBytes().find("Lost Carrier!"), std::string::npos);
}

TEST(SysopConsole, AHangUpOfTheCallersTerminalIsALostCarrier)
{
    DoorHome h(true);
    auto p = startWith(h, e2e::ConsoleKind::LineTty);
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN ANSI"));
    p->DropLine();
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0) << p->Log();
}

INSTANTIATE_TEST_SUITE_P(Caller, DoorMenu, ::testing::Values(false, true), name);

}  // namespace
