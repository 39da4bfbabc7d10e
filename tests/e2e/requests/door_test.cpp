// The request door's own paths end to end: the service switched off, the count that tests
// the start of the line, a file name that cannot be used, D before and after I, the plain
// status lines, and a held file whose copy into the node directory fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/requests/reqhome.h"

namespace {

using reqtest::MENU;
using reqtest::ReqHome;
using reqtest::TOREQUESTS;

struct Off {
    const char* Name;
    const char* Config;  // nullptr: no freqsub.cnf
};
void PrintTo(const Off& o, std::ostream* os) { *os << o.Name; }
class ServiceOff : public ::testing::TestWithParam<Off> {};

TEST_P(ServiceOff, CallerIsToldAndBackInTheDoor)
{
    ReqHome h;
    h.Home.Remove("DOOR/FREQSUB.CNF");
    if (GetParam().Config) h.Home.WriteFile("DOOR/FREQSUB.CNF", GetParam().Config);
    h.SetQueue({"JOHN SMITH|d|Offline Archive|A.ZIP|BAD"});
    auto p = h.Door(h.Node(1, "JOHN SMITH"));
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    const size_t from = p->CallerBytes().size();
    p->CallerType("R\r");
    ASSERT_TRUE(p->WaitCaller("Requested files are not allowed at this time."));
    ASSERT_TRUE(p->WaitCaller("Press [Any Key]"));
    EXPECT_NE(p->CallerBytes().find('\a', from), std::string::npos);  // the bell
    p->CallerType(" ");
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN"));
    EXPECT_EQ(h.Queue(), std::vector<std::string>{"JOHN SMITH|d|Offline Archive|A.ZIP|BAD"});
}

INSTANTIATE_TEST_SUITE_P(Configs, ServiceOff,
                         ::testing::Values(Off{"Missing", nullptr}, Off{"NoFirstLine", ""}),
                         [](const ::testing::TestParamInfo<Off>& i) {
                             return std::string(i.param.Name);
                         });

TEST(RequestDoor, ALongerNameWithFiveRecordsFillsTheQueueToo)
{
    ReqHome h;
    std::vector<std::string> q;
    for (int i = 0; i < 5; ++i)
        q.push_back("JOHN SMITHERS|d|Offline Archive|F" + std::to_string(i) + ".ZIP|");
    h.SetQueue(q);
    auto p = h.Door(h.Node(1, "JOHN SMITH"));
    ASSERT_TRUE(TOREQUESTS(*p));
    p->CallerType("m\r");
    ASSERT_TRUE(p->WaitCallerAt(6, 27, "Sorry!  Request queue (5 Files MAX) is full."));
    ASSERT_TRUE(p->WaitCaller("Press [Any Key]"));
    p->CallerType(" ");
    ASSERT_TRUE(MENU(*p));
    // I shows this caller nothing: the records are another caller's.
    p->CallerType("I\r");
    ASSERT_TRUE(p->WaitCallerAt(12, 1, "You have no files on request at this time."));
    EXPECT_EQ(h.Queue(), q);
}

TEST(RequestDoor, AFileNameThatIsNoPlainDosNameIsRefused)
{
    ReqHome h;
    auto p = h.Door(h.Node(1, "JOHN SMITH"));
    ASSERT_TRUE(TOREQUESTS(*p));
    for (const char* name : {"*.ZIP", "..\\X.TXT", "A B", "TOOLONGNAME"}) {
        SCOPED_TRACE(name);
        p->CallerType("M\r");
        ASSERT_TRUE(p->WaitUntil(
            [&] {
                return p->Caller().Cursor() == e2e::Pos{6, 27} &&
                       !p->Caller().Contains("What is the name");
            },
            "the file name field"));
        p->CallerType(std::string(name) + "\r");
        ASSERT_TRUE(p->WaitCallerAt(7, 27, "That file name cannot be used here."));
        ASSERT_TRUE(p->WaitCaller("Press [Any Key]"));
        p->CallerType(" ");
        ASSERT_TRUE(MENU(*p));
    }
    EXPECT_EQ(h.Queue(), std::vector<std::string>{});
    // Enter alone asks nothing more.
    p->CallerType("M\r");
    ASSERT_TRUE(p->WaitUntil(
        [&] {
            return p->Caller().Cursor() == e2e::Pos{6, 27} &&
                   !p->Caller().Contains("What is the name");
        },
        "the file name field"));
    p->CallerType("\r");
    ASSERT_TRUE(MENU(*p));
    EXPECT_EQ(h.Queue(), std::vector<std::string>{});
    // N to every CD offered, and N at "Is this correct?", make no request either.
    for (const char* last : {"N\r", "n\r"}) {
        p->CallerType("M\r");
        ASSERT_TRUE(p->WaitUntil(
            [&] {
                return p->Caller().Cursor() == e2e::Pos{6, 27} &&
                       !p->Caller().Contains("What is the name");
            },
            "the file name field"));
        p->CallerType("GOOD.ZIP\r");
        ASSERT_TRUE(p->WaitCallerAt(7, 27, "Is it Test CD? [y/N]:"));
        p->CallerType(std::string(last) == "N\r" ? "N\r" : "Y\r");
        if (std::string(last) == "N\r") {
            ASSERT_TRUE(p->WaitCallerAt(7, 27, "Is it Offline Archive? [y/N]:"));
            p->CallerType("\r");
        } else {
            ASSERT_TRUE(p->WaitCaller("Is this correct? [Y/n]:"));
            p->CallerType(last);
        }
        ASSERT_TRUE(MENU(*p));
    }
    EXPECT_EQ(h.Queue(), std::vector<std::string>{});
}

// A name holding the queue's separator would write a record whose fields shift: M refuses
// it and writes nothing.
TEST(RequestDoor, ANameWithTheSeparatorIsRefusedAtM)
{
    ReqHome h;
    auto p = h.Door(h.Node(1, "JOHN|SMITH"));
    ASSERT_TRUE(TOREQUESTS(*p));
    p->CallerType("M\r");
    ASSERT_TRUE(p->WaitCallerAt(6, 27, "Sorry!  A name with \"|\" cannot be kept in the queue."));
    EXPECT_FALSE(p->Caller().Contains("What is the name")) << p->Caller().Dump();
    ASSERT_TRUE(p->WaitCaller("Press [Any Key]"));
    p->CallerType(" ");
    ASSERT_TRUE(MENU(*p));
    EXPECT_FALSE(h.Home.Exists("DOOR/freqfile.lst"));
}

TEST(RequestDoor, CollectingBeforeAndAfterTheStatus)
{
    ReqHome h;
    h.SetQueue({"JOHN SMITH|d|Offline Archive|A.ZIP|"});
    auto p = h.Door(h.Node(1, "JOHN SMITH"));
    ASSERT_TRUE(TOREQUESTS(*p));
    p->CallerType("D\r");
    ASSERT_TRUE(p->WaitCallerAt(12, 2, "Please check to see your requests' status..."));
    p->CallerType(" ");
    ASSERT_TRUE(MENU(*p));
    p->CallerType("I\r");
    ASSERT_TRUE(p->WaitCallerAt(12, 1, " Your request: [A.ZIP] is still pending."));
    p->CallerType(" ");
    ASSERT_TRUE(MENU(*p));
    p->CallerType("D\r");
    ASSERT_TRUE(
        p->WaitCallerAt(12, 2, "You have no file requests filled yet...  Please be patient!"));
    p->CallerType(" ");
    ASSERT_TRUE(MENU(*p));
    EXPECT_EQ(h.Queue(), std::vector<std::string>{"JOHN SMITH|d|Offline Archive|A.ZIP|"});
}

// A ready file that cannot be copied into the node directory (here a directory stands in its
// place, as a full or read-only disk would refuse it): it stays held, its record stays, the
// caller is told, and nothing reaches the tag list. A ready record whose held file is not
// there at all has nothing to lose: the caller is told the same and D purges it.
TEST(RequestDoor, AHeldFileWhoseCopyFailsStaysHeld)
{
    ReqHome h;
    h.SetQueue(
        {"JOHN SMITH|d|Offline Archive|FOUND.BIN|OK", "JOHN SMITH|d|Offline Archive|LOST.ZIP|OK",
         "JOHN SMITH|d|Offline Archive|GONE.ZIP|BAD", "JOHN SMITH|d|Offline Archive|WAIT.ZIP|"});
    h.Home.WriteFile("HOLD/FOUND.BIN", h.Data);
    h.Home.MakeDir("TEMP/1/FOUND.BIN");
    auto p = h.Door(h.Node(1, "JOHN SMITH", false));
    ASSERT_TRUE(TOREQUESTS(*p));
    p->CallerType("I\r");
    // The plain forms of the status lines.
    ASSERT_TRUE(p->WaitCallerAt(15, 1, " Your request: [WAIT.ZIP] is still pending."));
    EXPECT_TRUE(p->Caller().At(12, 1, " Your request:  [FOUND.BIN] is now ready."));
    EXPECT_TRUE(p->Caller().At(13, 1, " Your request:  [LOST.ZIP] is now ready."));
    EXPECT_TRUE(p->Caller().At(
        14, 1, " Your request: [GONE.ZIP] was not found on the CD: [Offline Archive]."));
    p->CallerType(" ");
    ASSERT_TRUE(MENU(*p));
    p->CallerType("D\r");
    for (const char* f : {"FOUND.BIN", "LOST.ZIP"}) {
        ASSERT_TRUE(p->WaitCaller(std::string(" Hmmm... your file: ") + f +
                                  " is not where it should be.  Tell Sysop!"));
        ASSERT_TRUE(p->WaitCaller("Press [Any Key]"));
        p->CallerType(" ");
    }
    ASSERT_TRUE(p->WaitCaller("your sysop, so be sure to thank him"));
    p->CallerType(" ");
    ASSERT_TRUE(MENU(*p));
    EXPECT_EQ(e2e::SLURP(h.Home.Host("HOLD/FOUND.BIN")), h.Data);
    EXPECT_FALSE(h.Home.Exists("DOOR/1TAGLIST.DAT"));
    EXPECT_FALSE(h.Home.Exists("DOOR/1EXTREQ.FLA"));
    EXPECT_EQ(h.Queue(), (std::vector<std::string>{"JOHN SMITH|d|Offline Archive|FOUND.BIN|OK",
                                                   "JOHN SMITH|d|Offline Archive|WAIT.ZIP|"}));
    // Q: back in the door, with nothing tagged.
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN"));
    EXPECT_FALSE(h.Home.Exists("DOOR/1TAGLIST.DAT"));
}

}  // namespace

namespace {

// A file error the request door cannot go on from (here no catalogue) ends the program with
// the error's description on the local screen; the caller is back in the BBS.
TEST(RequestDoor, AFileErrorEndsTheProgramWithItsDescription)
{
    ReqHome h;
    h.Home.Remove("DOOR/cdsonlin.lst");
    e2e::Options o;
    o.Path = e2e::BIN("tarn2frq");
    o.Args = {h.Node(1, "JOHN SMITH")};
    o.ClockScale = 10;
    e2e::Program p(h.Home, o);
    ASSERT_TRUE(MENU(p));
    p.CallerType("M\r");
    ASSERT_TRUE(p.WaitUntil(
        [&] {
            return p.Caller().Cursor() == e2e::Pos{6, 27} &&
                   !p.Caller().Contains("What is the name");
        },
        "the file name field"));
    p.CallerType("A.ZIP\r");
    ASSERT_TRUE(p.WaitConsole("Request door:"));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
    EXPECT_EQ(h.Queue(), std::vector<std::string>{});
}

}  // namespace
