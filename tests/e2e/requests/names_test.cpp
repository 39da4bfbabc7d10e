// A caller whose name (as the BBS wrote it into DOOR.SYS) holds terminal controls, a title
// change (OSC) and a screen clear, on the whole road: the request, the sysop's fill, the
// collection and the ZMODEM download. The name reaches the request queue and the download
// log with blanks in place of its control characters, the filler's screen shows it so, and
// another caller's recent downloads table shows no control character of it. Lines that still
// hold such a name (written by something else) are shown the same way.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/requests/reqhome.h"

namespace {

using reqtest::ACTION;
using reqtest::COLLECT;
using reqtest::MENU;
using reqtest::ReqHome;
using reqtest::REQUEST;

const std::string Hostile = "EVIL\x1b]0;PWNED\x07 \x1b[2JGUY";
const std::string HostileShown = "EVIL ]0;PWNED   [2JGUY";
const std::string Other =
    "MAL\x1b[2J\x1b"
    "cLORY";  // a line kept from elsewhere
const std::string OtherShown = "MAL [2J cLORY";

// True when text holds a character below 32 or 127.
bool hasControl(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return true;
    return false;
}

// The bytes the caller received for the screen row that holds text, between the line ends
// around it, without the colour sequences the row is drawn with.
std::string rowBytes(const std::string& bytes, const std::string& text)
{
    const size_t at = bytes.find(text);
    if (at == std::string::npos) return "(" + text + " not received)";
    const size_t from = bytes.rfind("\r\n", at);
    const size_t to = bytes.find("\r\n", at);
    const std::string row =
        bytes.substr(from == std::string::npos ? 0 : from + 2,
                     to == std::string::npos ? std::string::npos : to - (from + 2));
    return std::regex_replace(row, std::regex("\x1b\\[[0-9;]*m"), "");
}

TEST(HostileName, NoControlCharacterOfACallersNameReachesAnotherScreen)
{
    ReqHome h;
    // 14 downloads of another caller, then one line naming a caller with controls.
    std::string log;
    for (int i = 1; i <= 14; ++i)
        log += "JANE DOE 10:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
               " 12-01-2026 E:\\UTIL\\F" + std::to_string(i) + ".ZIP Z OK\r\n";
    log += Other + " 10:00:15 12-01-2026 E:\\UTIL\\OTHER.ZIP Z OK\r\n";
    h.Home.WriteFile("DOOR/DL.LOG", log);
    h.SetQueue({Other + "|12-01-2026|Offline Archive|README.TXT|"});

    // The caller asks for FOUND.BIN: the queue holds the name with blanks, and I finds it.
    auto p = h.Door(h.Node(1, Hostile), "tarn2frq");
    ASSERT_TRUE(MENU(*p));
    ASSERT_TRUE(REQUEST(*p, "FOUND.BIN", 1));
    std::vector<std::string> queue = h.Queue();
    ASSERT_EQ(queue.size(), 2u);
    ASSERT_TRUE(queue[1].starts_with(HostileShown + "|")) << queue[1];
    EXPECT_TRUE(std::regex_match(queue[1].substr(HostileShown.size()),
                                 std::regex(R"(\|\d\d-\d\d-\d{4}\|Offline Archive\|FOUND\.BIN\|)")))
        << queue[1];
    p->CallerType("I\r");
    ASSERT_TRUE(p->WaitCallerAt(12, 1, " Your request: [FOUND.BIN] is still pending."));
    p->CallerType(" ");
    ASSERT_TRUE(MENU(*p));

    // The sysop's filler shows both names with blanks, and its screen stays whole.
    {
        auto f = h.Filler();
        ASSERT_TRUE(ACTION(*f, "README.TXT"));
        EXPECT_TRUE(f->Console().At(5, 16, OtherShown)) << f->Console().Dump();
        f->SysopType("s\r");
        ASSERT_TRUE(ACTION(*f, "FOUND.BIN"));
        EXPECT_TRUE(f->Console().At(5, 16, HostileShown)) << f->Console().Dump();
        EXPECT_TRUE(f->Console().At(2, 3, "TARN2Dor Requested File Filler Utility"))
            << f->Console().Dump();
        f->SysopType("f\r");
        ASSERT_TRUE(f->WaitConsoleAt(8, 48, "CD Drive (X:)?"));
        f->SysopType("G\r");
        ASSERT_TRUE(f->WaitConsoleAt(14, 48, " Press ANY KEY to continue..."));
        f->SysopType(" ");
        ASSERT_TRUE(f->WaitConsoleAt(18, 2, " Press ANY KEY to continue..."));
        f->SysopType(" ");
        ASSERT_TRUE(f->WaitExit());
    }

    // The caller collects the file, goes back to the door and downloads it.
    p->CallerType("I\r");
    ASSERT_TRUE(p->WaitCallerAt(12, 1, " Your request: [FOUND.BIN] is now ready."));
    p->CallerType(" ");
    ASSERT_TRUE(MENU(*p));
    ASSERT_TRUE(COLLECT(*p, "FOUND.BIN"));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    const std::string rzdir = h.Home.Root() + "/rz";
    e2e::RzResult rz = e2e::ZMODEMFROMMENU(*p, rzdir);
    ASSERT_EQ(rz.ExitCode, 0) << rz.Log << p->Log();
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitExit());

    // The download log's new line carries the name with blanks.
    const std::vector<std::string> lines =
        e2e::CRLFLINES(h.Home.ReadFile("DOOR/DL.LOG").value_or(""));
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_TRUE(lines[15].starts_with(HostileShown + " ")) << lines[15];
    EXPECT_TRUE(lines[15].ends_with(" C:\\TEMP\\1\\FOUND.BIN Z OK")) << lines[15];
    EXPECT_FALSE(hasControl(lines[15])) << lines[15];

    // Another caller's recent downloads: both names with blanks, no control character in
    // their rows, and the table whole below them.
    for (bool ansi : {true, false}) {
        SCOPED_TRACE(ansi ? "ANSI" : "plain");
        auto other = h.Door(h.Node(2, "JANE DOE", ansi), "tarn2fdl");
        ASSERT_TRUE(other->WaitCaller("Press [Any Key] To Continue"));
        const e2e::Screen& s = other->Caller();
        EXPECT_TRUE(s.At(1, 34, "LAST 16 FILES")) << s.Dump();
        EXPECT_TRUE(s.At(19, 32, OtherShown)) << s.Dump();
        EXPECT_TRUE(s.At(20, 32, HostileShown)) << s.Dump();
        EXPECT_TRUE(s.At(20, 4, "FOUND.BIN")) << s.Dump();
        for (const std::string& shown : {OtherShown, HostileShown}) {
            const std::string row = rowBytes(other->CallerBytes(), shown);
            EXPECT_FALSE(hasControl(row)) << ::testing::PrintToString(row);
        }
        EXPECT_EQ(other->CallerBytes().find("\x1b]"), std::string::npos);
        EXPECT_EQ(other->CallerBytes().find('\x07'), std::string::npos);
    }
}

}  // namespace
