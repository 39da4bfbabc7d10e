// The transfer program on a real line: dsz runs lrzsz's sender on the pty the session's line
// is on, and the caller receives with rz on pipes relayed to the pty's other end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>

#include "tests/e2e/harness/files.h"
#include "tests/outside/run.h"

namespace {

// Binary content with the bytes a transfer must pass through: CAN, XON/XOFF, ^Z, CR, LF, 0xFF.
std::string payload(size_t n)
{
    std::string s;
    uint32_t x = 12345;
    const char special[] = {0x18, 0x11, 0x13, 0x1a, '\r', '\n', '\xff', 0x00};
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s += (i % 7 == 0) ? special[(x >> 8) % sizeof special] : static_cast<char>(x >> 16);
    }
    return s;
}

struct Proto {
    const char* Key;
    const char* Part;                 // the protocol part of the door's command line
    std::vector<std::string> RzArgs;  // how the caller receives
    const char* Received;             // name of the received file
    size_t Pad;                       // XMODEM pads the last block with ^Z up to this much
};

void PrintTo(const Proto& c, std::ostream* os) { *os << c.Key; }

class DszSend : public ::testing::TestWithParam<Proto> {};

// The received file is the sent one, followed (XMODEM) by less than one block of ^Z padding.
void expectSame(const std::string& got, const std::string& sent, size_t pad)
{
    ASSERT_GE(got.size(), sent.size());
    EXPECT_TRUE(got.compare(0, sent.size(), sent) == 0) << "content differs";
    std::string tail = got.substr(sent.size());
    if (pad == 0) {
        EXPECT_TRUE(tail.empty()) << tail.size() << " extra bytes";
    } else {
        EXPECT_LT(tail.size(), pad);
        EXPECT_EQ(tail, std::string(tail.size(), '\x1a'));
    }
}

TEST_P(DszSend, CallerReceivesTheFile)
{
    const Proto& p = GetParam();
    e2e::BbsHome home;
    std::string sent = payload(30001);
    home.WriteFile("NODE1/FILE.ZIP", sent);
    std::string rzdir = home.Root() + "/rz";
    ::mkdir(rzdir.c_str(), 0755);
    e2e::Options o;
    o.Path = e2e::BIN("dsz");
    o.Args = {std::string("portx 3F8,4") + p.Part + "C:\\NODE1\\FILE.ZIP"};
    o.Console = e2e::ConsoleKind::None;
    e2e::Program prog(home, o);
    auto rz = e2e::RECEIVEWITHRZ(prog, rzdir, p.RzArgs);
    ASSERT_TRUE(prog.WaitExit());
    EXPECT_EQ(prog.ExitCode(), 0) << prog.Log();
    // lrzsz's YMODEM receiver now and then crashes on its way out ("double free") after the
    // batch has ended and the file is complete; the file itself is what counts there.
    if (std::string(p.Key) != "Y") {
        EXPECT_EQ(rz.ExitCode, 0) << rz.Log;
    }
    std::string host = rzdir + "/" + p.Received;
    FILE* f = std::fopen(host.c_str(), "rb");
    ASSERT_NE(f, nullptr) << "nothing received; dsz said:\n"
                          << prog.Log() << "\nrz said:\n"
                          << rz.Log;
    std::string data;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    std::fclose(f);
    expectSame(data, sent, p.Pad);
    // The sender's progress text goes to dsz's standard error (the sysop's screen), all of
    // it, however it is buffered on the way.
    std::string shown = prog.Log();
    EXPECT_NE(shown.find("Bytes Sent:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Transfer complete"), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, DszSend,
    ::testing::Values(Proto{"Z", " ha both sz -r ", {}, "FILE.ZIP", 0},
                      Proto{"X", " ha both sx ", {"--xmodem", "GOT.BIN"}, "GOT.BIN", 128},
                      Proto{"1", " ha both sx -k ", {"--xmodem", "GOT.BIN"}, "GOT.BIN", 1024},
                      Proto{"Y", " ha both sb -k ", {"--ymodem"}, "FILE.ZIP", 0}),
    [](const ::testing::TestParamInfo<Proto>& i) {
        return std::string(i.param.Key == std::string("1") ? "OneK" : i.param.Key);
    });

// The endpoint the session inherited wins over opening the port again; a port that is not
// at a standard base is found by its base=.
struct LineCase {
    const char* Name;
    e2e::LineKind Kind;
    const char* Var;
    const char* Suffix;
    const char* Portx;
    std::vector<std::pair<std::string, std::string>> Env;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.Name; }

class DszLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(DszLine, FindsTheLine)
{
    const LineCase& c = GetParam();
    e2e::BbsHome home;
    std::string sent = payload(5000);
    home.WriteFile("NODE1/A.TXT", sent);
    std::string rzdir = home.Root() + "/rz";
    ::mkdir(rzdir.c_str(), 0755);
    e2e::Options o;
    o.Path = e2e::BIN("dsz");
    o.Args = {std::string("portx ") + c.Portx + " ha both sz -r C:\\NODE1\\A.TXT"};
    o.Line = c.Kind;
    o.LineVar = c.Var;
    o.LineSuffix = c.Suffix;
    o.Console = e2e::ConsoleKind::None;
    o.Env = c.Env;
    e2e::Program prog(home, o);
    auto rz = e2e::RECEIVEWITHRZ(prog, rzdir);
    ASSERT_TRUE(prog.WaitExit());
    EXPECT_EQ(prog.ExitCode(), 0) << prog.Log();
    std::FILE* f = std::fopen((rzdir + "/A.TXT").c_str(), "rb");
    ASSERT_NE(f, nullptr) << rz.Log;
    std::string data(sent.size() + 1, 0);
    data.resize(std::fread(data.data(), 1, data.size(), f));
    std::fclose(f);
    EXPECT_EQ(data, sent) << rz.Log;
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, DszLine,
    ::testing::Values(
        LineCase{"InheritedLineFd",
                 e2e::LineKind::Socket,
                 "PC_COM1",
                 "",
                 "3F8,4",
                 {{"PC_LINE_FD", "3,3"}, {"PC_COM1", "/nonexistent/tty"}}},
        LineCase{"StaleLineFdFallsBackToPort",
                 e2e::LineKind::Pty,
                 "PC_COM1",
                 "",
                 "3F8,4",
                 {{"PC_LINE_FD", "77,78"}}},
        LineCase{"PortByBase", e2e::LineKind::Pty, "PC_COM2", ",base=2A0,irq=5", "2A0,5", {}},
        LineCase{"Com4Default", e2e::LineKind::Pty, "PC_COM4", "", "2E8,3", {}}),
    [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.Name); });

TEST(Dsz, CallerGoneMidTransferFails)
{
    e2e::BbsHome home;
    home.WriteFile("NODE1/BIG.ZIP", payload(400000));
    e2e::Options o;
    o.Path = e2e::BIN("dsz");
    o.Args = {"portx 3F8,4 ha both sz -r C:\\NODE1\\BIG.ZIP"};
    o.Console = e2e::ConsoleKind::None;
    e2e::Program prog(home, o);
    // The sender's first header, then the caller hangs up.
    ASSERT_TRUE(
        prog.WaitCallerBytes("\x18"
                             "B00"));
    prog.DropLine();
    ASSERT_TRUE(prog.WaitExit(std::chrono::seconds(60)));
    EXPECT_NE(prog.ExitCode(), 0) << prog.Log();
}

// YMODEM's batch ends with one more exchange after the file. A receiver that exits at once
// can lose its last answers (a terminal program's receiver did): the file is complete and
// acknowledged, and the send must end within seconds instead of retrying for minutes onto
// the caller's screen. A receiver that stops answering in the middle ends the send too.
struct Gone {
    const char* Name;
    e2e::RzMute Mute;
    bool Complete;  // the file arrived whole: a good send
};
void PrintTo(const Gone& g, std::ostream* os) { *os << g.Name; }

class DszYmodemEnd : public ::testing::TestWithParam<Gone> {};

TEST_P(DszYmodemEnd, EndsWithinSeconds)
{
    const Gone& g = GetParam();
    e2e::BbsHome home;
    const std::string sent = payload(30001);
    home.WriteFile("NODE1/FILE.ZIP", sent);
    const std::string rzdir = home.Root() + "/rz";
    ::mkdir(rzdir.c_str(), 0755);
    e2e::Options o;
    o.Path = e2e::BIN("dsz");
    o.Args = {"portx 3F8,4 ha both sb -k C:\\NODE1\\FILE.ZIP"};
    o.Console = e2e::ConsoleKind::None;
    o.ClockScale = 10;  // the stall limit in program time: 3 real seconds
    e2e::Program prog(home, o);
    const auto start = std::chrono::steady_clock::now();
    auto rz = e2e::RECEIVEWITHRZ(prog, rzdir, {"--ymodem", "-b"}, std::chrono::milliseconds(60000),
                                 std::chrono::milliseconds(1000), g.Mute);
    ASSERT_TRUE(prog.WaitExit(std::chrono::milliseconds(12000))) << prog.Log();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    if (g.Complete) {
        EXPECT_EQ(prog.ExitCode(), 0) << prog.Log();
        EXPECT_EQ(e2e::SLURP(rzdir + "/FILE.ZIP"), sent) << rz.Log;
    } else {
        EXPECT_NE(prog.ExitCode(), 0) << prog.Log();
    }
}

INSTANTIATE_TEST_SUITE_P(Receiver, DszYmodemEnd,
                         ::testing::Values(Gone{"Answers", {}, true},
                                           Gone{"LosesItsLastAnswers", {SIZE_MAX, true}, true},
                                           Gone{"StopsAnsweringMidFile", {12000, false}, false}),
                         [](const ::testing::TestParamInfo<Gone>& i) {
                             return std::string(i.param.Name);
                         });

TEST(Dsz, NoFileOrNoLineFails)
{
    e2e::BbsHome home;
    home.WriteFile("NODE1/A.TXT", "a");
    struct Case {
        std::string Tail;
        e2e::LineKind Kind;
    };
    for (const Case& c :
         {Case{"portx 3F8,4 ha both sz -r C:\\NODE1\\MISSING.TXT", e2e::LineKind::Pty},
          Case{"portx 3F8,4 ha both sz -r C:\\NODE1\\A.TXT", e2e::LineKind::None},
          Case{"portx 123,4 ha both sz -r C:\\NODE1\\A.TXT", e2e::LineKind::Pty},
          Case{"portx 3F8,4 ha both C:\\NODE1\\A.TXT", e2e::LineKind::Pty}}) {
        e2e::Options o;
        o.Path = e2e::BIN("dsz");
        o.Args = {c.Tail};
        o.Line = c.Kind;
        o.Console = e2e::ConsoleKind::None;
        e2e::Program prog(home, o);
        ASSERT_TRUE(prog.WaitExit());
        EXPECT_GE(prog.ExitCode(), 1) << c.Tail;
    }
}

}  // namespace

namespace {

// The door's transfer batch run by the interpreter with the real dsz: a good send keeps the
// success flag, a caller who hangs up gets it deleted.
std::string dnBat(const std::string& protoPart)
{
    return "@echo off\r\ndsz portx 3F8,4" + protoPart +
           "C:\\NODE1\\FILE.ZIP\r\nIF ERRORLEVEL 1 GOTO badsend\r\nIF ERRORLEVEL 0 GOTO oksend\r\n"
           ":oksend\r\n   goto finish\r\n:badsend\r\n   del 1ok.fla\r\n:finish\r\n";
}

TEST(DszBatch, GoodSendKeepsTheFlag)
{
    e2e::BbsHome home;
    std::string sent = payload(20000);
    home.WriteFile("NODE1/FILE.ZIP", sent);
    home.WriteFile("DOOR/1DN.BAT", dnBat(" ha both sz -r "));
    home.WriteFile("DOOR/1OK.FLA", "");
    std::string rzdir = home.Root() + "/rz";
    ::mkdir(rzdir.c_str(), 0755);
    e2e::Options o;
    o.Path = e2e::BIN("command");
    o.Args = {"/C", "1dn.bat"};
    o.Console = e2e::ConsoleKind::None;
    e2e::Program prog(home, o);
    auto rz = e2e::RECEIVEWITHRZ(prog, rzdir);
    ASSERT_TRUE(prog.WaitExit());
    EXPECT_EQ(prog.ExitCode(), 0) << prog.Log();
    EXPECT_TRUE(home.Exists("DOOR/1OK.FLA"));
    std::FILE* f = std::fopen((rzdir + "/FILE.ZIP").c_str(), "rb");
    ASSERT_NE(f, nullptr) << rz.Log;
    std::string data(sent.size() + 1, 0);
    data.resize(std::fread(data.data(), 1, data.size(), f));
    std::fclose(f);
    EXPECT_EQ(data, sent);
}

TEST(DszBatch, HangUpDeletesTheFlag)
{
    e2e::BbsHome home;
    home.WriteFile("NODE1/FILE.ZIP", payload(400000));
    home.WriteFile("DOOR/1DN.BAT", dnBat(" ha both sb -k "));
    home.WriteFile("DOOR/1OK.FLA", "");
    e2e::Options o;
    o.Path = e2e::BIN("command");
    o.Args = {"/C", "1dn.bat"};
    o.Console = e2e::ConsoleKind::None;
    e2e::Program prog(home, o);
    // The YMODEM sender waits for the caller to ask; the caller hangs up instead.
    prog.Settle(std::chrono::milliseconds(500), std::chrono::milliseconds(500));
    prog.DropLine();
    ASSERT_TRUE(prog.WaitExit(std::chrono::seconds(90)));
    EXPECT_NE(prog.ExitCode(), 0) << prog.Log();
    EXPECT_FALSE(home.Exists("DOOR/1OK.FLA"));
}

}  // namespace
