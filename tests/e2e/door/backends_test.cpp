// The same road through the door on each serial back end, the caller on a pty: the standard
// UART (COM1), a DigiBoard channel and an INT 14h port, chosen by session configuration
// lines 5-8 with the endpoint in PC_COM1, PC_DIGI<ch> or PC_INT14_<port>. The opening
// screen, a menu key, a listing page, a ZMODEM download received by rz byte for byte, and a
// hang-up that ends the session within a second; and a stop key behind a telnet Enter
// (CR NUL) that the text viewer sees.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/e2e/door/doorhome.h"
#include "tests/e2e/harness/backends.h"
#include "tests/e2e/harness/files.h"

namespace fs = std::filesystem;

namespace {

using e2e::Backend;

// A binary file with every byte value and the ones a transfer must carry through.
std::string payload(size_t n)
{
    std::string s;
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        s += (i % 7 == 0) ? "\x18\x11\x13\r\n\xff"[x % 6] : static_cast<char>(x);
    }
    return s;
}

// The demo's screens and shareware CD (E:), the download screens, a tag list with one file
// on D: that the request door left (kept by its flag), on the back end's line.
struct RoadHome : doortest::DoorHome {
    std::string Data = payload(40000);

    explicit RoadHome(const Backend& b) : DoorHome(true)
    {
        const fs::path demo = e2e::SOURCEPATH("demo/home/DOOR");
        for (const auto& f : fs::directory_iterator(demo)) {
            const std::string n = f.path().filename().string();
            if (n == "opsc" || n == "opscg" || n.rfind("main.", 0) == 0) continue;  // fixture's
            if (n == "TARN2DOR.CFG" || n == "NODE1.CFG" || n == "USERS.DAT") continue;
            fs::copy_file(f.path(), Home.Host("DOOR") + "/" + n,
                          fs::copy_options::overwrite_existing);
        }
        for (const auto& f : fs::directory_iterator(e2e::SOURCEPATH("tests/fixtures/download")))
            fs::copy_file(f.path(), Home.Host("DOOR") + "/" + f.path().filename().string(),
                          fs::copy_options::overwrite_existing);
        fs::copy(e2e::SOURCEPATH("demo/cds/SHARE"), Home.AddDrive('E'),
                 fs::copy_options::recursive);
        Home.AddDrive('D');
        Home.MakeDir("UTIL", 'D');
        Home.WriteFile("UTIL/DATA.BIN", Data, 'D');
        Home.WriteFile("DOOR/1TAGLIST.DAT",
                       "DATA.BIN|C:\\TEMP\\1\\DATA.BIN|D:\\UTIL\\DATA.BIN\r\n");
        Home.WriteFile("DOOR/1EXTREQ.FLA", "kept\r\n");
        Config.Set(e2e::sc::Interface, b.Interface).Set(e2e::sc::DigiChannel, b.Channel);
        LineVar = b.LineVar;
        WriteDrop();
    }
};

class BackendRoad : public ::testing::TestWithParam<Backend> {};

TEST_P(BackendRoad, MenuListingDownloadAndHangUp)
{
    RoadHome h(GetParam());
    auto p = h.Start("", 10);
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN")) << p->Log();
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));

    // A listing page of the shareware CD's first directory, then back to the menu.
    p->CallerType("A\r");
    ASSERT_TRUE(p->WaitCaller("Sample Shareware CD"));
    p->CallerType("1\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    p->CallerType("C\r");
    ASSERT_TRUE(p->WaitCaller("Directory menu"));
    p->CallerType("1\r");
    ASSERT_TRUE(p->WaitCaller("F I L E   L I S T I N G"));
    ASSERT_TRUE(p->WaitUntil([&] { return p->Caller().Find("CHESS.TXT    A").has_value(); },
                             "the first file with its letter"));
    ASSERT_TRUE(p->WaitCaller("End of List"));
    p->CallerType("Y\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));

    // The tagged file by ZMODEM: rz gets it byte for byte.
    const size_t menus = p->CallerBytes().size();
    const std::string rzdir = h.Home.Root() + "/rz";
    e2e::RzResult rz = e2e::ZMODEMFROMMENU(*p, rzdir);
    ASSERT_GT(rz.BytesIn, 0u) << rz.Log << p->Log();
    EXPECT_EQ(e2e::SLURP(rzdir + "/DATA.BIN"), h.Data) << rz.Log;
    ASSERT_TRUE(p->WaitCallerBytes("MAIN MENU", menus));
    EXPECT_NE(h.Home.ReadFile("DOOR/DL.LOG").value_or("").find("DATA.BIN Z OK"), std::string::npos);

    // The caller hangs up at the menu: the session ends within a second.
    EXPECT_TRUE(e2e::HANGUPENDS(*p));
}

// Enter from a telnet client is CR NUL: the Ctrl-X typed behind it stops the text viewer
// before the page is full.
TEST_P(BackendRoad, StopKeyBehindATelnetEnter)
{
    RoadHome h(GetParam());
    std::string text;
    for (int i = 1; i <= 60; i++) {
        char line[64];
        std::snprintf(line, sizeof line, "Viewer line %04d of the text\r\n", i);
        text += line;
    }
    h.Home.WriteFile("DOOR/LONG.TXT", text);
    e2e::Options o;
    o.Path = e2e::TESTBIN("viewprobe");
    o.Args = {h.Cfg};
    o.LineVar = h.LineVar;
    o.Env = {{"VIEWPROBE", "text:C:\\DOOR\\LONG.TXT"}, {"VIEWPROBE_WAIT", "1"}};
    e2e::Program p(h.Home, o);
    ASSERT_TRUE(p.WaitCaller("WAITING")) << p.Log();
    p.CallerType(std::string("\r\0\x18", 3));
    ASSERT_TRUE(p.WaitCallerBytes("VIEWPROBE DONE"));
    EXPECT_EQ(p.CallerBytes().find("MORE"), std::string::npos);
    EXPECT_EQ(p.CallerBytes().find("Viewer line 0010"), std::string::npos);
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Each, BackendRoad, ::testing::ValuesIn(e2e::Backends), e2e::BACKENDNAME);

}  // namespace
