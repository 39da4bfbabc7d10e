// The request filler without a terminal, its answers from standard input: a failure in one
// fill (a copy that cannot be made, a drive that is not there, a name that is no plain DOS
// name) marks that record BAD and the run goes on; the drive is taken as G, G: or G:\; a
// queue of more than 1000 lines is written back whole; without its configuration it fills
// nothing; and two request door nodes adding and collecting while the filler runs lose no
// record and bring none back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/requests/reqhome.h"

namespace {

using reqtest::MENU;
using reqtest::ReqHome;
using reqtest::REQUEST;
using reqtest::TOREQUESTS;

std::string answersText(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST(Filler, AFailedFillIsMarkedBadAndTheRunGoesOn)
{
    ReqHome h;
    h.Home.MakeDir("HOLD/FOUND.BIN");  // the copy into the holding directory cannot be made
    h.SetQueue({"JOHN SMITH|d|Offline Archive|FOUND.BIN|", "JANE DOE|d|Offline Archive|README.TXT|",
                "JANE DOE|d|Offline Archive|..\\X.TXT|", "JANE DOE|d|Offline Archive|README.TXT|OK",
                "JOHN SMITH|d|Offline Archive|README.TXT|BAD", "no bar at all", ""});
    auto f = h.Filler(
        false, answersText({"f", "G:", "", "F", "Q:", "", "f", "G", "", "f", "g:\\", "", "x"}));
    ASSERT_TRUE(f->WaitExit());
    EXPECT_EQ(f->ExitCode(), 0);
    const std::string out = f->Log();
    EXPECT_NE(out.find("TARN2Dor Requested File Filler Utility"), std::string::npos) << out;
    EXPECT_NE(out.find("Copy failed: marked BAD"), std::string::npos) << out;
    EXPECT_NE(out.find("No such drive: marked BAD"), std::string::npos) << out;
    EXPECT_NE(out.find("Not a plain file name: BAD"), std::string::npos) << out;
    EXPECT_NE(out.find("Thanks for using TARN2!!!"), std::string::npos) << out;
    EXPECT_EQ(h.Queue(), (std::vector<std::string>{"JOHN SMITH|d|Offline Archive|FOUND.BIN|BAD",
                                                   "JANE DOE|d|Offline Archive|README.TXT|BAD",
                                                   "JANE DOE|d|Offline Archive|..\\X.TXT|BAD",
                                                   "JANE DOE|d|Offline Archive|README.TXT|OKOK",
                                                   "JOHN SMITH|d|Offline Archive|README.TXT|BAD",
                                                   "no bar at all", ""}));
    // The file in the CD's root was found and copied; nothing is left half-made.
    EXPECT_EQ(h.Home.ReadFile("HOLD/README.TXT"),
              std::optional<std::string>("The archive CD.\r\n"));
    EXPECT_TRUE(h.Home.IsDir("HOLD/FOUND.BIN"));
    EXPECT_FALSE(h.Home.Exists("DOOR/wiz.txt"));
}

TEST(Filler, WithoutAHoldingDirectoryNothingIsFilled)
{
    ReqHome h;
    h.Home.Remove("DOOR/FREQSUB.CNF");
    h.SetQueue({"JOHN SMITH|d|Offline Archive|FOUND.BIN|"});
    const std::string before = *h.Home.ReadFile("DOOR/freqfile.lst");
    auto f = h.Filler(false, answersText({"f", "G:", ""}));
    ASSERT_TRUE(f->WaitExit());
    EXPECT_EQ(f->ExitCode(), 0);
    EXPECT_NE(f->Log().find("freqsub.cnf cannot be read in this directory; nothing can be filled."),
              std::string::npos)
        << f->Log();
    EXPECT_EQ(h.Home.ReadFile("DOOR/freqfile.lst"), std::optional<std::string>(before));
}

TEST(Filler, MoreThanAThousandRecordsAreShownAndWrittenBackWhole)
{
    ReqHome h;
    std::vector<std::string> q;
    for (int i = 0; i < 1200; ++i)
        q.push_back("CALLER " + std::to_string(i) + "|d|Offline Archive|F.ZIP|");
    h.SetQueue(q);
    std::vector<std::string> answers(1100, "");  // skip the first 1100
    answers.insert(answers.end(), {"f", "G", ""});
    auto f = h.Filler(false, answersText(answers));
    ASSERT_TRUE(f->WaitExit(e2e::Ms(60000)));
    EXPECT_NE(f->Log().find("CALLER 1199"), std::string::npos);
    q[1100] += "BAD";
    EXPECT_EQ(h.Queue(), q);
}

// The sysop's terminal goes away in the middle of a run: the filler takes it as the end of
// its input, skips the rest and writes the results it has.
TEST(Filler, ATerminalThatHangsUpEndsTheRunWithItsResultsWritten)
{
    ReqHome h;
    h.SetQueue({"JOHN SMITH|d|Offline Archive|FOUND.BIN|", "JANE DOE|d|Offline Archive|B.ZIP|",
                "JANE DOE|d|Offline Archive|C.ZIP|"});
    auto f = h.Filler();
    ASSERT_TRUE(f->WaitUntil(
        [&] {
            return f->Console().Cursor() == e2e::Pos{14, 28} && f->Console().At(8, 16, "FOUND.BIN");
        },
        "the first record's prompt"));
    f->SysopType("f\r");
    ASSERT_TRUE(f->WaitConsoleAt(8, 48, "CD Drive (X:)?"));
    f->SysopType("G\r");
    ASSERT_TRUE(f->WaitConsoleAt(14, 48, " Press ANY KEY to continue..."));
    f->SysopType(" ");
    ASSERT_TRUE(f->WaitUntil(
        [&] {
            return f->Console().Cursor() == e2e::Pos{14, 28} && f->Console().At(8, 16, "B.ZIP");
        },
        "the second record's prompt"));
    f->DropConsole();
    ASSERT_TRUE(f->WaitExit());
    EXPECT_EQ(f->ExitCode(), 0);
    EXPECT_EQ(h.Queue(), (std::vector<std::string>{"JOHN SMITH|d|Offline Archive|FOUND.BIN|OK",
                                                   "JANE DOE|d|Offline Archive|B.ZIP|",
                                                   "JANE DOE|d|Offline Archive|C.ZIP|"}));
}

// The filler on the console loads A, B and C. While it waits at its first record, node 1's
// caller collects C (and with it drops B, not found) and adds a request, and node 2's caller
// adds two; then the sysop fills all three. The queue holds A with its result and the three
// new requests: nothing lost, B and C not back, and C's new copy not left behind.
TEST(Filler, NodesAddingAndCollectingMeanwhileLoseNothingAndReviveNothing)
{
    ReqHome h;
    const std::string a = "JANE DOE|d|Offline Archive|FOUND.BIN|";
    const std::string b = "JOHN SMITH|d|Offline Archive|GONE.ZIP|BAD";
    const std::string c = "JOHN SMITH|d|Offline Archive|README.TXT|OK";
    h.SetQueue({a, b, c});
    h.Home.WriteFile("HOLD/README.TXT", "held for John\r\n");
    auto filler = h.Filler();
    ASSERT_TRUE(filler->WaitUntil(
        [&] {
            return filler->Console().Cursor() == e2e::Pos{14, 28} &&
                   filler->Console().At(8, 16, "FOUND.BIN");
        },
        "the first record's prompt"));

    auto n1 = h.Door(h.Node(1, "JOHN SMITH"), "tarn2frq");
    auto n2 = h.Door(h.Node(2, "JANE DOE"), "tarn2frq");
    ASSERT_TRUE(MENU(*n1));
    ASSERT_TRUE(MENU(*n2));
    n1->CallerType("I\r");
    ASSERT_TRUE(n1->WaitCallerAt(13, 1, " Your request: [README.TXT] is now ready."));
    n1->CallerType(" ");
    ASSERT_TRUE(MENU(*n1));
    ASSERT_TRUE(REQUEST(*n2, "NEW1.ZIP", 1));
    n1->CallerType("D\r");
    ASSERT_TRUE(n1->WaitCaller("README.TXT is now available for downloading."));
    n1->CallerType(" ");
    ASSERT_TRUE(n1->WaitCaller("your sysop, so be sure to thank him"));
    n1->CallerType(" ");
    ASSERT_TRUE(MENU(*n1));
    ASSERT_TRUE(REQUEST(*n1, "NEW2.ZIP", 0));
    ASSERT_TRUE(REQUEST(*n2, "NEW3.ZIP", 1));

    for (const char* file : {"FOUND.BIN", "GONE.ZIP", "README.TXT"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(filler->WaitUntil(
            [&] {
                return filler->Console().Cursor() == e2e::Pos{14, 28} &&
                       filler->Console().At(8, 16, file);
            },
            "the record's prompt"));
        filler->SysopType("f\r");
        ASSERT_TRUE(filler->WaitConsoleAt(8, 48, "CD Drive (X:)?"));
        filler->SysopType("G:\r");
        ASSERT_TRUE(filler->WaitConsoleAt(14, 48, " Press ANY KEY to continue..."));
        filler->SysopType(" ");
    }
    ASSERT_TRUE(filler->WaitConsoleAt(18, 2, " Press ANY KEY to continue..."));
    filler->SysopType(" ");
    ASSERT_TRUE(filler->WaitExit());

    const std::vector<std::string> q = h.Queue();
    ASSERT_EQ(q.size(), 4u) << ::testing::PrintToString(q);
    EXPECT_EQ(q[0], a + "OK");
    EXPECT_TRUE(q[1].starts_with("JANE DOE|") && q[1].ends_with("|Offline Archive|NEW1.ZIP|"))
        << q[1];
    EXPECT_TRUE(q[2].starts_with("JOHN SMITH|") && q[2].ends_with("|Test CD|NEW2.ZIP|")) << q[2];
    EXPECT_TRUE(q[3].starts_with("JANE DOE|") && q[3].ends_with("|Offline Archive|NEW3.ZIP|"))
        << q[3];
    EXPECT_EQ(e2e::SLURP(h.Home.Host("HOLD/FOUND.BIN")), h.Data);
    EXPECT_EQ(h.Home.ReadFile("TEMP/1/README.TXT"),
              std::optional<std::string>("held for John\r\n"));
    // The fill of C, collected before it, copied README.TXT for a record that is gone: that
    // copy is not left in the holding directory.
    EXPECT_EQ(h.Home.ListDir("HOLD"), std::vector<std::string>{"FOUND.BIN"});
}

}  // namespace
