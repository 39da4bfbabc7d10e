// Collected requests that were not sent end to end: they belong to the caller who collected
// them. A hang-up right after D gives them back (held again, ready again); the next caller
// of the node sees nothing of them, the requester collects them again on another node and
// downloads them. A node killed after D leaves them for the next start-up to give back; a
// download left at its protocol prompt gives them back at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/requests/reqhome.h"

namespace {

using reqtest::COLLECT;
using reqtest::MENU;
using reqtest::ReqHome;
using reqtest::TOREQUESTS;

const std::string Record = "JOHN SMITH|12-01-2026|Offline Archive|FOUND.BIN|OK";

// A home where JOHN SMITH's request is filled: its record ready, its file held.
struct FilledHome : ReqHome {
    FilledHome()
    {
        SetQueue({Record});
        Home.WriteFile("HOLD/FOUND.BIN", Data);
    }
};

// I, then D with its keys, back at the request door's menu.
::testing::AssertionResult collect(e2e::Program& p)
{
    p.CallerType("I\r");
    if (auto r = p.WaitCallerAt(12, 1, " Your request: [FOUND.BIN] is now ready."); !r) return r;
    p.CallerType(" ");
    if (auto r = MENU(p); !r) return r;
    return COLLECT(p, "FOUND.BIN");
}

// From the opening screen to the main menu.
::testing::AssertionResult inDoor(e2e::Program& p)
{
    if (auto r = p.WaitCaller("OPENING SCREEN"); !r) return r;
    p.CallerType("\r");
    return p.WaitCaller("MAIN MENU");
}

// The request as the sysop filled it, and nothing of it on node 1.
void givenBack(const ReqHome& h)
{
    EXPECT_EQ(e2e::SLURP(h.Home.Host("HOLD/FOUND.BIN")), h.Data);
    EXPECT_EQ(h.Queue(), std::vector<std::string>{Record});
    for (const char* f :
         {"DOOR/1TAGLIST.DAT", "DOOR/1EXTREQ.FLA", "DOOR/1COLLECT.LST", "TEMP/1/FOUND.BIN"})
        EXPECT_FALSE(h.Home.Exists(f)) << f;
}

// Another caller on node 1 finds nothing tagged: the editor lists none, D has nothing.
void nothingFor(ReqHome& h, const std::string& user)
{
    auto p = h.Door(h.Node(1, user));
    ASSERT_TRUE(inDoor(*p));
    p->CallerType("V\r");
    ASSERT_TRUE(p->WaitCaller("TAG EDITOR"));
    ASSERT_TRUE(p->WaitCallerAt(6, 10, "None Tagged"));
    EXPECT_FALSE(p->Caller().Contains("FOUND.BIN")) << p->Caller().Dump();
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    p->CallerType("D\r");
    ASSERT_TRUE(p->WaitCaller("You haven't tagged any file(s) for downloading."));
    p->CallerType(" ");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitExit());
}

TEST(CollectedRequests, AHangUpAfterCollectingGivesThemBackToTheRequesterAlone)
{
    FilledHome h;
    {
        auto p = h.Door(h.Node(1, "JOHN SMITH"));
        ASSERT_TRUE(TOREQUESTS(*p));
        ASSERT_TRUE(collect(*p));
        ASSERT_TRUE(h.Home.Exists("DOOR/1TAGLIST.DAT"));
        ASSERT_EQ(h.Queue(), std::vector<std::string>{});
        p->DropLine();
        ASSERT_TRUE(p->WaitExit());
        EXPECT_EQ(p->ExitCode(), 0);
    }
    givenBack(h);
    EXPECT_FALSE(h.Home.Exists("DOOR/1VISIT.DAT"));

    nothingFor(h, "MARY JONES");
    EXPECT_EQ(h.Queue(), std::vector<std::string>{Record});

    // The requester's next visit, on node 2: ready again, collected, downloaded.
    auto p = h.Door(h.Node(2, "JOHN SMITH"));
    ASSERT_TRUE(TOREQUESTS(*p));
    ASSERT_TRUE(collect(*p));
    p->CallerType("Q\r");
    ASSERT_TRUE(inDoor(*p));
    const std::string rzdir = h.Home.Root() + "/rz";
    e2e::RzResult rz = e2e::ZMODEMFROMMENU(*p, rzdir);
    ASSERT_EQ(rz.ExitCode, 0) << rz.Log << p->Log();
    EXPECT_EQ(e2e::SLURP(rzdir + "/FOUND.BIN"), h.Data);
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(h.Queue(), std::vector<std::string>{});
    EXPECT_FALSE(h.Home.Exists("DOOR/2COLLECT.LST"));
    EXPECT_FALSE(h.Home.Exists("HOLD/FOUND.BIN"));
}

// A hang-up at D's own key prompt, before D purged the queue: the record that still stands
// is the one given back, not a second one.
TEST(CollectedRequests, AHangUpInTheMiddleOfCollectingLeavesOneRecord)
{
    FilledHome h;
    auto p = h.Door(h.Node(1, "JOHN SMITH"));
    ASSERT_TRUE(TOREQUESTS(*p));
    p->CallerType("I\r");
    ASSERT_TRUE(p->WaitCallerAt(12, 1, " Your request: [FOUND.BIN] is now ready."));
    p->CallerType(" ");
    ASSERT_TRUE(MENU(*p));
    p->CallerType("D\r");
    ASSERT_TRUE(p->WaitCaller(" Your file: FOUND.BIN is now available for downloading."));
    ASSERT_TRUE(p->WaitCaller("Press [Any Key]"));
    p->DropLine();
    ASSERT_TRUE(p->WaitExit());
    givenBack(h);
}

// A node that dies after D runs no end steps: the next start-up on the node finds the
// collected requests of a visit that is not its own and gives them back before anything is
// shown.
TEST(CollectedRequests, ANodeKilledAfterCollectingLeavesThemToTheNextStart)
{
    FilledHome h;
    {
        auto p = h.Door(h.Node(1, "JOHN SMITH"));
        ASSERT_TRUE(TOREQUESTS(*p));
        ASSERT_TRUE(collect(*p));
        ASSERT_EQ(::kill(p->Pid(), SIGKILL), 0);
        ASSERT_TRUE(p->WaitExit());
    }
    ASSERT_TRUE(h.Home.Exists("DOOR/1COLLECT.LST"));
    ASSERT_TRUE(h.Home.Exists("DOOR/1EXTREQ.FLA"));
    nothingFor(h, "MARY JONES");
    givenBack(h);
}

// Q at the download's protocol prompt deletes the tag list: what it held of the collected
// requests is ready again for this caller, in this visit too.
TEST(CollectedRequests, ADownloadLeftUnsentGivesThemBack)
{
    FilledHome h;
    auto p = h.Door(h.Node(1, "JOHN SMITH"));
    ASSERT_TRUE(TOREQUESTS(*p));
    ASSERT_TRUE(collect(*p));
    p->CallerType("Q\r");
    ASSERT_TRUE(inDoor(*p));
    p->CallerType("D\r");
    ASSERT_TRUE(p->WaitCaller("Q Quit :"));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    givenBack(h);
    p->CallerType("R\r");
    ASSERT_TRUE(p->WaitCaller("Make a request"));
    ASSERT_TRUE(MENU(*p));
    ASSERT_TRUE(collect(*p));
}

}  // namespace
