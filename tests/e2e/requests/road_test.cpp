// The road of an offline request end to end: a caller on a pty goes from the door's menu (R)
// to the request door, places five requests (the sixth is refused), sees them pending; the
// sysop fills two at the console from the offline CD mounted as a drive (one found, one
// not); the caller sees ready and not found, collects the found file into the node tag list
// (D), goes back to the door (Q) with the tag list kept and downloads the file by ZMODEM.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/requests/reqhome.h"

namespace fs = std::filesystem;

namespace {

using reqtest::ACTION;
using reqtest::COLLECT;
using reqtest::MENU;
using reqtest::ReqHome;
using reqtest::REQUEST;
using reqtest::TOREQUESTS;

TEST(RequestRoad, RequestFillCollectAndDownload)
{
    ReqHome h;
    const std::string cfg = h.Node(1, "JOHN SMITH");
    auto p = h.Door(cfg);
    ASSERT_TRUE(TOREQUESTS(*p));
    EXPECT_TRUE(p->Caller().At(3, 39, "Harness Test BBS")) << p->Caller().Dump();

    // The caller is offered the online CD and the offline one, never the CD above the level
    // nor the one whose user list leaves the caller out.
    const std::vector<std::string> files = {"FOUND.BIN", "MISSING.ZIP", "C.TXT", "D.TXT", "E.TXT"};
    for (const std::string& f : files) ASSERT_TRUE(REQUEST(*p, f, 1)) << f;
    for (const char* hidden : {"Staff Only", "Private"})
        EXPECT_EQ(p->Caller().Raw().find(hidden), std::string::npos) << hidden;
    const std::vector<std::string> queue = h.Queue();
    ASSERT_EQ(queue.size(), 5u);
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(std::regex_match(
            queue[i], std::regex("JOHN SMITH\\|\\d\\d-\\d\\d-\\d{4}\\|Offline Archive\\|" +
                                 std::regex_replace(files[i], std::regex("\\."), "\\.") + "\\|")))
            << queue[i];

    // The sixth is refused.
    p->CallerType("M\r");
    ASSERT_TRUE(p->WaitCallerAt(7, 27, "No more requests possible until queue is empty."));
    EXPECT_TRUE(p->Caller().At(6, 27, "Sorry!  Request queue (5 Files MAX) is full."));
    ASSERT_TRUE(p->WaitCaller("Press [Any Key]"));
    p->CallerType(" ");
    ASSERT_TRUE(MENU(*p));
    EXPECT_EQ(h.Queue().size(), 5u);

    // I: all pending.
    p->CallerType("I\r");
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(
            p->WaitCallerAt(12 + i, 1, " Your request: [" + files[i] + "] is still pending."));
    p->CallerType(" ");
    ASSERT_TRUE(MENU(*p));

    // The sysop fills the first two from drive G (typed as G:\ and as G), skips the rest.
    {
        auto f = h.Filler();
        ASSERT_TRUE(f->WaitConsoleAt(2, 3, "TARN2Dor Requested File Filler Utility"));
        ASSERT_TRUE(ACTION(*f, "FOUND.BIN"));
        EXPECT_TRUE(f->Console().At(5, 16, "JOHN SMITH"));
        EXPECT_TRUE(f->Console().At(7, 16, "Offline Archive"));
        EXPECT_TRUE(f->Console().At(6, 48, "C:\\HOLD"));
        EXPECT_EQ(f->Console().Cell(12, 44).Text(), "X");  // a new request
        f->SysopType("f\r");
        ASSERT_TRUE(f->WaitConsoleAt(8, 48, "CD Drive (X:)?"));
        EXPECT_TRUE(f->Console().At(7, 48, "Insert: Offline Archive"));
        f->SysopType("g:\\\r");
        ASSERT_TRUE(f->WaitConsoleAt(13, 48, "Search done!"));
        EXPECT_TRUE(f->Console().At(12, 48, "Found!"));
        EXPECT_TRUE(f->Console().At(10, 48, "Searching G: for FOUND.BIN"));
        ASSERT_TRUE(f->WaitConsoleAt(14, 48, " Press ANY KEY to continue..."));
        f->SysopType(" ");
        ASSERT_TRUE(ACTION(*f, "MISSING.ZIP"));
        f->SysopType("F\r");
        ASSERT_TRUE(f->WaitConsoleAt(8, 48, "CD Drive (X:)?"));
        f->SysopType("G\r");
        ASSERT_TRUE(f->WaitConsoleAt(13, 48, "Search done!"));
        EXPECT_TRUE(f->Console().At(12, 48, "Not Found..."));
        ASSERT_TRUE(f->WaitConsoleAt(14, 48, " Press ANY KEY to continue..."));
        f->SysopType(" ");
        for (int i = 2; i < 5; ++i) {
            ASSERT_TRUE(ACTION(*f, files[i]));
            f->SysopType(i == 2 ? "s\r" : "\r");
        }
        ASSERT_TRUE(f->WaitConsoleAt(18, 2, " Press ANY KEY to continue..."));
        f->SysopType(" ");
        ASSERT_TRUE(f->WaitExit());
        EXPECT_EQ(f->ExitCode(), 0);
    }
    EXPECT_EQ(e2e::SLURP(h.Home.Host("HOLD/FOUND.BIN")), h.Data);
    EXPECT_FALSE(h.Home.Exists("HOLD/MISSING.ZIP"));
    EXPECT_FALSE(h.Home.Exists("DOOR/wiz.txt"));
    EXPECT_FALSE(h.Home.Exists("DOOR/hfreqfil.tmp"));

    // I: ready, not found, pending.
    p->CallerType("I\r");
    // The last of the three lines first: the others stand once it does.
    ASSERT_TRUE(p->WaitCallerAt(14, 1, " Your request: [C.TXT] is still pending."));
    EXPECT_TRUE(p->Caller().At(12, 1, " Your request: [FOUND.BIN] is now ready."));
    EXPECT_TRUE(p->Caller().At(
        13, 1, " Your request: [MISSING.ZIP] was not found on the CD: [Offline Archive]."));
    p->CallerType(" ");
    ASSERT_TRUE(MENU(*p));

    // D: the found file moves into the node directory and the node tag list.
    ASSERT_TRUE(COLLECT(*p, "FOUND.BIN"));
    EXPECT_EQ(e2e::SLURP(h.Home.Host("TEMP/1/FOUND.BIN")), h.Data);
    EXPECT_FALSE(h.Home.Exists("HOLD/FOUND.BIN"));
    EXPECT_EQ(reqtest::CRLFLINES(h.Home.ReadFile("DOOR/1TAGLIST.DAT").value_or("")),
              std::vector<std::string>{"FOUND.BIN|C:\\HOLD\\FOUND.BIN|C:\\TEMP\\1\\FOUND.BIN"});
    EXPECT_TRUE(h.Home.Exists("DOOR/1EXTREQ.FLA"));
    const std::vector<std::string> left = h.Queue();
    ASSERT_EQ(left.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(left[i].ends_with("|" + files[i + 2] + "|")) << left[i];

    // Q: back in the door with the tag list kept; D sends the file by ZMODEM.
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    EXPECT_TRUE(h.Home.Exists("DOOR/1TAGLIST.DAT"));
    EXPECT_FALSE(h.Home.Exists("DOOR/1EXTREQ.FLA"));
    const std::string rzdir = h.Home.Root() + "/rz";
    e2e::RzResult rz = e2e::ZMODEMFROMMENU(*p, rzdir);
    ASSERT_EQ(rz.ExitCode, 0) << rz.Log << p->Log();
    EXPECT_EQ(e2e::SLURP(rzdir + "/FOUND.BIN"), h.Data);
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

}  // namespace
