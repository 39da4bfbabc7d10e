// The request queue's rules in one process: splitting and classifying lines, counting and
// finding a caller's records, the two purges, the filler's results applied to a queue that
// changed meanwhile, the rewrite through the copy name, and moving a held file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "door/collected.h"
#include "door/config.h"
#include "door/taglist.h"
#include "requests/filler.h"
#include "requests/queue.h"
#include "requests/reqdoor.h"
#include "session/session.h"
#include "tests/e2e/harness/files.h"

namespace fs = std::filesystem;

namespace {

using e2e::CRLFLINES;

// Runs each test as node 1 serving JOHN SMITH, with a temporary host directory standing as drive
// C. Home, Write and Read go straight to the host files, past the queue routines, so an
// expectation checks what is on disk and not what the door's own reader makes of it.
class Queue : public ::testing::Test {
protected:
    std::string Root, C;

    void SetUp() override
    {
        Root = e2e::TEMPHOME("reqtest");
        C = Root + "/c";
        fs::create_directories(C + "/HOLD");
        e2e::STARTINPROCESS({{'C', C}}, "reqtest");
        // Configuration and session are globals that outlive a test. Assigning fresh objects drops
        // whatever an earlier test in the same process left in them.
        DoorConfig = DoorConfiguration{};
        DoorConfig.HomeDrive = "C:";
        DoorConfig.HomeDir = "C:\\DOOR";
        DoorConfig.TempDrive = "C:";
        DoorConfig.TempDirSpec = "C:\\TEMP\\1";
        Session = DoorSession{};
        Session.NodeNumber = 1;
        Session.UserName = "JOHN SMITH";
        // The host directory is HOLD, but the setting is in mixed case; the move tests expect the
        // lists to show it in upper case, as C:\HOLD\A.ZIP.
        HoldingDir = "C:\\Hold";
    }
    void TearDown() override { fs::remove_all(Root); }

    std::string Home(const std::string& name) const { return C + "/DOOR/" + name; }
    // Each line gets its own CR LF, so Write({}) puts down empty text: a queue that exists with no
    // records, which is not the same as having no queue file.
    void Write(const std::vector<std::string>& lines)
    {
        std::string t;
        for (const std::string& l : lines) t += l + "\r\n";
        e2e::SPIT(Home("freqfile.lst"), t);
    }
    std::vector<std::string> Read() const { return CRLFLINES(e2e::SLURP(Home("freqfile.lst"))); }
};

struct SplitCase {
    const char* Name;
    const char* Line;
    RequestRecord Want;
};
// gtest finds this by argument lookup, so it has to stay in the namespace of SplitCase. Without it
// a failing case would be printed as raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.Name; }
class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, FieldsByTheirSeparators)
{
    const RequestRecord r = SPLITREQUEST(GetParam().Line);
    const RequestRecord& w = GetParam().Want;
    EXPECT_EQ(r.Owner, w.Owner);
    EXPECT_EQ(r.Date, w.Date);
    EXPECT_EQ(r.CdTitle, w.CdTitle);
    EXPECT_EQ(r.FileName, w.FileName);
    EXPECT_EQ(r.Status, w.Status);
}

// Missing fields come back empty, and text after a fifth bar is dropped: "J|d|t|f|OK|rest" gives
// the status "OK". A status with two results, "OKBAD", is kept whole here; weighing them is left
// to REQUESTSTATE. The lambda turns Name into the test's suffix, so names must be unique and free
// of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Lines, Split,
    ::testing::Values(
        SplitCase{
            "New", "JOHN|12-01-2026|Arch|A.ZIP|", {"JOHN", "12-01-2026", "Arch", "A.ZIP", ""}},
        SplitCase{"TwoResults", "JOHN|d|Arch|A.ZIP|OKBAD", {"JOHN", "d", "Arch", "A.ZIP", "OKBAD"}},
        SplitCase{"AfterAFifthBar", "J|d|t|f|OK|rest", {"J", "d", "t", "f", "OK"}},
        SplitCase{"FewerBars", "J|d", {"J", "d", "", "", ""}},
        SplitCase{"NoBar", "garbage", {"garbage", "", "", "", ""}},
        SplitCase{"Empty", "", {"", "", "", "", ""}}),
    [](const ::testing::TestParamInfo<SplitCase>& i) { return std::string(i.param.Name); });

// Results pile up in the status field because a later fill is appended to the earlier one. The end
// of the field decides: "BADOK" is ready, "OKBAD" is not found, and text that is neither result
// leaves the request pending.
TEST(RequestState, TheLastResultCounts)
{
    EXPECT_EQ(REQUESTSTATE("J|d|t|f|"), RequestState::Pending);
    EXPECT_EQ(REQUESTSTATE("J|d|t|f|OK"), RequestState::Ready);
    EXPECT_EQ(REQUESTSTATE("J|d|t|f|BAD"), RequestState::NotFound);
    EXPECT_EQ(REQUESTSTATE("J|d|t|f|BADOK"), RequestState::Ready);
    EXPECT_EQ(REQUESTSTATE("J|d|t|f|OKBAD"), RequestState::NotFound);
    EXPECT_EQ(REQUESTSTATE("J|d|t|f|XYZ"), RequestState::Pending);
}

TEST(RequestNames, OnlyPlainDosNamesAreTaken)
{
    for (const char* ok : {"A.ZIP", "FILE1234.TXT", "README", "A-B_C.$$$"})
        EXPECT_TRUE(REQUESTNAMEOK(ok)) << ok;
    // A bar in a name would shift the fields of the queue record, and a drive, backslash or dot
    // name could point outside the holding directory. TOOLONGNAME breaks the limit of eight
    // characters, ZIPX the limit of three.
    for (const char* bad : {"", "*.ZIP", "A?.TXT", " A.ZIP", "+A.ZIP", "A B", "..", ".", "C:A.ZIP",
                            "A\\B", "A/B", "A|B", "TOOLONGNAME.ZIP", "A.ZIPX", "A.B.C"})
        EXPECT_FALSE(REQUESTNAMEOK(bad)) << bad;
}

// Accepted answers come back in the single form "E:", whatever their case, outer blanks or closing
// backslash. Anything else gives an empty string, which is how a caller of DRIVEANSWER recognises
// a refusal.
TEST(DriveAnswer, LetterColonOrRoot)
{
    for (const char* e : {"E", "e", "E:", "e:", "E:\\", " E: "})
        EXPECT_EQ(DRIVEANSWER(e), "E:") << e;
    for (const char* bad : {"", "  ", "1", "EE", "E:\\X", "E:X", ":"})
        EXPECT_EQ(DRIVEANSWER(bad), "") << bad;
}

TEST_F(Queue, CountingTestsTheStartOfTheLineFindingTheWholeOwner)
{
    Write({"JOHN SMITHERS|d|t|A|", "JOHN SMITH|d|t|B|OK", "  JOHN SMITH|d|t|C|",
           "john smith|d|t|D|", "", "no bar at all"});
    EXPECT_EQ(COUNTREQUESTS("JOHN SMITH"), 2);  // SMITHERS counts, the indented line does not
    std::vector<std::string> mine;
    // CALLERREQUEST gets the line as it was read, so it must cope with the indent of record C by
    // itself. Case still matters to it: the lower-case owner of D is not a match.
    for (const std::string& l : READQUEUE())
        if (CALLERREQUEST(l, "JOHN SMITH")) mine.push_back(SPLITREQUEST(STRIPREQUEST(l)).FileName);
    EXPECT_EQ(mine, (std::vector<std::string>{"B", "C"}));
}

TEST_F(Queue, AddCreatesTheQueueAndAppendsTheLine)
{
    ADDREQUEST("JOHN SMITH", "Offline Archive", "A.ZIP");
    ADDREQUEST("JANE DOE", "Test CD", "B.TXT");
    const auto q = Read();
    // Fatal on a wrong size, because the lines below index q[0] and q[1].
    ASSERT_EQ(q.size(), 2u);
    // The date is today's, so a pattern checks its shape. The closing bar with nothing after it is
    // the empty status that makes a new request pending.
    EXPECT_TRUE(std::regex_match(
        q[0], std::regex(R"(JOHN SMITH\|\d\d-\d\d-\d{4}\|Offline Archive\|A\.ZIP\|)")))
        << q[0];
    EXPECT_TRUE(q[1].starts_with("JANE DOE|")) << q[1];
    EXPECT_FALSE(fs::exists(Home("hreqfile.lst")));
    // The lock file remains after both adds have returned, so its presence alone does not mean
    // that somebody holds the queue.
    EXPECT_TRUE(fs::exists(Home("freqfile.lck")));
}

TEST_F(Queue, ALeftoverCopyIsAnUnfinishedRewriteAndGoes)
{
    Write({"JANE DOE|d|t|X|"});
    // A cut-off line without a line end, as an interrupted rewrite would leave. The add has to
    // build on freqfile.lst and discard this text, not continue it.
    e2e::SPIT(Home("hreqfile.lst"), "HALF A LI");
    ADDREQUEST("JOHN SMITH", "t", "A.ZIP");
    const auto q = Read();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0], "JANE DOE|d|t|X|");
    EXPECT_FALSE(fs::exists(Home("hreqfile.lst")));
}

TEST_F(Queue, CollectingDropsNotFoundAndMovedButKeepsWhatWasNotMoved)
{
    Write({"  JOHN SMITH|d|t|MOVED.ZIP|OK  ", "JOHN SMITH|d|t|STUCK.ZIP|OK",
           "JOHN SMITH|d|t|GONE.ZIP|BAD", "JOHN SMITH|d|t|WAIT.ZIP|", "",
           "JOHN SMITHERS|d|t|X.ZIP|BAD", "  JANE DOE|d|t|Y.ZIP|OK", "no bar at all"});
    // The moved record is passed stripped while the queue holds it with blanks on both sides, so
    // matching is done on stripped text. The survivors are written stripped too: JANE DOE's line
    // loses its indent and the blank line disappears. STUCK.ZIP is ready but not in the moved
    // list, so it stays for another visit.
    PURGECOLLECTED("JOHN SMITH", {"JOHN SMITH|d|t|MOVED.ZIP|OK"});
    EXPECT_EQ(Read(),
              (std::vector<std::string>{"JOHN SMITH|d|t|STUCK.ZIP|OK", "JOHN SMITH|d|t|WAIT.ZIP|",
                                        "JOHN SMITHERS|d|t|X.ZIP|BAD", "JANE DOE|d|t|Y.ZIP|OK",
                                        "no bar at all"}));
}

TEST_F(Queue, CollectingEverythingLeavesAnEmptyQueue)
{
    Write({"JOHN SMITH|d|t|A.ZIP|OK", "JOHN SMITH|d|t|B.ZIP|BAD", ""});
    PURGECOLLECTED("JOHN SMITH", {"JOHN SMITH|d|t|A.ZIP|OK"});
    // Existence is checked apart from the content: the emptied queue remains as a file of zero
    // bytes and is not deleted.
    ASSERT_TRUE(fs::exists(Home("freqfile.lst")));
    EXPECT_EQ(e2e::SLURP(Home("freqfile.lst")), "");
}

// Each moved entry cancels one queue line, not every line with that text. Two equal records less
// one moved leave one, so the second request is not lost.
TEST_F(Queue, TwoEqualRecordsOneMovedOneStays)
{
    Write({"JOHN SMITH|d|t|A.ZIP|OK", "JOHN SMITH|d|t|A.ZIP|OK"});
    PURGECOLLECTED("JOHN SMITH", {"JOHN SMITH|d|t|A.ZIP|OK"});
    EXPECT_EQ(Read(), std::vector<std::string>{"JOHN SMITH|d|t|A.ZIP|OK"});
}

// Unlike PURGECOLLECTED, this purge leaves the lines it keeps untouched, including the blank line
// and JANE DOE's indent. B.ZIP goes although blanks surround it, since its last result is BAD;
// E.ZIP ends in OK and stays.
TEST_F(Queue, LeavingDropsOnlyTheCallersNotFound)
{
    const std::vector<std::string> before = {
        "JOHN SMITH|d|t|A.ZIP|BAD",    " JOHN SMITH|d|t|B.ZIP|OKBAD ", "JOHN SMITH|d|t|C.ZIP|OK",
        "JOHN SMITH|d|t|D.ZIP|",       "JOHN SMITH|d|t|E.ZIP|BADOK",   "",
        "JOHN SMITHERS|d|t|F.ZIP|BAD", "  JANE DOE|d|t|G.ZIP|BAD"};
    Write(before);
    PURGENOTFOUND("JOHN SMITH");
    EXPECT_EQ(Read(),
              (std::vector<std::string>{
                  "JOHN SMITH|d|t|C.ZIP|OK", "JOHN SMITH|d|t|D.ZIP|", "JOHN SMITH|d|t|E.ZIP|BADOK",
                  "", "JOHN SMITHERS|d|t|F.ZIP|BAD", "  JANE DOE|d|t|G.ZIP|BAD"}));
}

TEST_F(Queue, LeavingWithoutAQueueMakesNone)
{
    PURGENOTFOUND("JOHN SMITH");
    EXPECT_FALSE(fs::exists(Home("freqfile.lst")));
}

TEST_F(Queue, FillsApplyToTheQueueAsItIsNow)
{
    // The filler read A, B, C (and B twice); meanwhile a caller collected B's first record
    // (it is gone), the queue's lines were stripped, and D was added.
    const std::vector<std::string> read = {"JOHN SMITH|d|t|A.ZIP|", " JANE DOE|d|t|B.ZIP|OK",
                                           "JANE DOE|d|t|B.ZIP|OK", "JOHN SMITH|d|t|C.ZIP|"};
    Write({"JOHN SMITH|d|t|A.ZIP|", "JANE DOE|d|t|B.ZIP|OK", "JOHN SMITH|d|t|C.ZIP|",
           "JANE DOE|d|t|D.ZIP|"});
    // Fills find their record by its stripped text, not by its position. B was read twice but
    // stands once in the queue: the first fill uses that record up and turns OK into OKBAD, the
    // second finds none left and has no effect. D was not read, so it stays pending.
    APPLYFILLS({{read[0], "OK"}, {read[1], "BAD"}, {read[2], "OK"}, {read[3], "BAD"}}, "");
    EXPECT_EQ(Read(),
              (std::vector<std::string>{"JOHN SMITH|d|t|A.ZIP|OK", "JANE DOE|d|t|B.ZIP|OKBAD",
                                        "JOHN SMITH|d|t|C.ZIP|BAD", "JANE DOE|d|t|D.ZIP|"}));
    EXPECT_FALSE(fs::exists(Home("hfreqfil.tmp")));
}

TEST_F(Queue, AFillWhoseRecordIsGoneTakesBackTheCopyItMade)
{
    // The filler copied A, B, D and E (each fill "OK") and found nothing for C. Meanwhile A's
    // and B's records were collected and C's purged; E's stands twice in what the filler read
    // and once in the queue. B's file is still named by another caller's record.
    for (const char* f : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "E.ZIP"})
        e2e::SPIT(C + "/HOLD/" + f, f);
    fs::create_directories(C + "/HOLD/F.ZIP");  // not a file: nothing to remove
    const std::vector<std::string> read = {"JOHN SMITH|d|t|A.ZIP|OK",  "JOHN SMITH|d|t|B.ZIP|BAD",
                                           "JOHN SMITH|d|t|C.ZIP|BAD", "JOHN SMITH|d|t|D.ZIP|",
                                           "JANE DOE|d|t|E.ZIP|",      " JANE DOE|d|t|E.ZIP|",
                                           "JOHN SMITH|d|t|F.ZIP|"};
    Write({"JANE DOE|d|t|b.zip|", "JOHN SMITH|d|t|D.ZIP|", "JANE DOE|d|t|E.ZIP|"});
    // A's record is gone and no other names its file, so the copy is removed. B.ZIP survives
    // through JANE DOE's b.zip, which shows that names are compared without regard to case. C's
    // fill was BAD and made no copy, so the file there is not its to remove. E's second fill has
    // no record left, but the first one's record still needs the file.
    APPLYFILLS({{read[0], "OK"},
                {read[1], "OK"},
                {read[2], "BAD"},
                {read[3], "OK"},
                {read[4], "OK"},
                {read[5], "OK"},
                {read[6], "OK"}},
               "C:\\Hold");
    EXPECT_EQ(Read(), (std::vector<std::string>{"JANE DOE|d|t|b.zip|", "JOHN SMITH|d|t|D.ZIP|OK",
                                                "JANE DOE|d|t|E.ZIP|OK"}));
    EXPECT_FALSE(fs::exists(C + "/HOLD/A.ZIP"));
    for (const char* f : {"B.ZIP", "C.ZIP", "D.ZIP", "E.ZIP"})
        EXPECT_EQ(e2e::SLURP(C + "/HOLD/" + f), f) << f;
    EXPECT_TRUE(fs::is_directory(C + "/HOLD/F.ZIP"));
}

TEST_F(Queue, MoreThanAThousandLinesLoseNone)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 1500; ++i) lines.push_back("CALLER " + std::to_string(i) + "|d|t|F.ZIP|");
    Write(lines);
    // One fill deep in the queue rewrites the whole file. Comparing all 1500 lines catches a lost,
    // doubled or reordered record as well as a result put on the wrong one.
    APPLYFILLS({{lines[1200], "OK"}}, "");
    lines[1200] += "OK";
    EXPECT_EQ(Read(), lines);
}

// Three outcomes are kept apart: no file gives no value, an empty file gives an empty string, and
// otherwise the first line comes back with its blanks and case unchanged.
TEST_F(Queue, ConfigurationLineOneAsRead)
{
    EXPECT_FALSE(READREQUESTCONFIG().has_value());
    e2e::SPIT(Home("FREQSUB.CNF"), "");
    EXPECT_EQ(READREQUESTCONFIG(), std::optional<std::string>(""));
    e2e::SPIT(Home("FREQSUB.CNF"), " c:\\Hold \r\nignored\r\n");
    EXPECT_EQ(READREQUESTCONFIG(), std::optional<std::string>(" c:\\Hold "));
}

// ---- moving a held file into the node directory ----
TEST_F(Queue, AMovedFileIsCopiedTaggedAndTakenFromTheHoldingDirectory)
{
    const std::string data(10000, 'x');
    e2e::SPIT(C + "/HOLD/A.ZIP", data);
    ASSERT_TRUE(MOVEHELD("JOHN SMITH|d|t|A.ZIP|OK"));
    EXPECT_EQ(e2e::SLURP(C + "/TEMP/1/A.ZIP"), data);
    EXPECT_FALSE(fs::exists(C + "/HOLD/A.ZIP"));
    // The entry holds the name, the held path and the path of the copy, in upper case. The leading
    // 1 in the list's name is the node number.
    EXPECT_EQ(CRLFLINES(e2e::SLURP(Home("1taglist.dat"))),
              std::vector<std::string>{"A.ZIP|C:\\HOLD\\A.ZIP|C:\\TEMP\\1\\A.ZIP"});
    EXPECT_TRUE(fs::exists(Home("1extreq.fla")));
    // Noted as collected in this visit, with the way back.
    EXPECT_EQ(
        CRLFLINES(e2e::SLURP(Home("1collect.lst"))),
        std::vector<std::string>{"C:\\HOLD\\A.ZIP|C:\\TEMP\\1\\A.ZIP|JOHN SMITH|d|t|A.ZIP|OK"});
}

TEST_F(Queue, AFileThatCannotBeMovedStaysHeld)
{
    const std::string data(10000, 'x');
    e2e::SPIT(C + "/HOLD/A.ZIP", data);
    // Arrange sets up one obstacle and Undo takes it away, so the next case meets that obstacle
    // alone.
    struct Case {
        const char* Name;
        std::function<void()> Arrange, Undo;
    };
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const std::vector<Case> cases = {
        {"no node directory", [&] { fs::remove_all(C + "/TEMP/1"); },
         [&] { fs::create_directories(C + "/TEMP/1"); }},
        {"a directory in the way", [&] { fs::create_directories(C + "/TEMP/1/A.ZIP"); },
         [&] { fs::remove_all(C + "/TEMP/1/A.ZIP"); }},
        // The disk fills up after 4096 bytes of the copy.
        {"disk full during the copy",
         [&] {
             ::signal(SIGXFSZ, SIG_IGN);
             // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending
             // the test process. Just the soft limit is lowered, because an unprivileged process
             // could not raise a lowered hard limit again.
             rlimit small = saved;
             small.rlim_cur = 4096;
             ::setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { ::setrlimit(RLIMIT_FSIZE, &saved); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Arrange();
        const bool moved = MOVEHELD("JOHN SMITH|d|t|A.ZIP|OK");
        // Undo comes before the checks because the file size limit holds for the whole process and
        // would also hit files written by the test run itself.
        c.Undo();
        EXPECT_FALSE(moved);
        EXPECT_EQ(e2e::SLURP(C + "/HOLD/A.ZIP"), data);
        // After the disk-full case this proves that the first 4096 of the 10000 bytes were not
        // left behind as a truncated copy.
        EXPECT_FALSE(fs::is_regular_file(C + "/TEMP/1/A.ZIP"));
        EXPECT_FALSE(fs::exists(Home("1taglist.dat")));
        EXPECT_FALSE(fs::exists(Home("1extreq.fla")));
        EXPECT_FALSE(fs::exists(Home("1collect.lst")));
    }
    EXPECT_FALSE(MOVEHELD("JOHN SMITH|d|t|NOTHELD.ZIP|OK"));
    // This path leads back to A.ZIP, which is still held at this point, so the refusal comes from
    // the name and not from a missing file.
    EXPECT_FALSE(MOVEHELD("JOHN SMITH|d|t|..\\HOLD\\A.ZIP|OK"));
}

// ---- collected requests going back ----
TEST_F(Queue, CollectedFilesGoBackOrStayForAnotherTry)
{
    const std::string data(10000, 'x');
    const std::string record = "JOHN SMITH|d|t|A.ZIP|OK";
    // The record has bars of its own, so just the first two bars of an entry separate fields; the
    // rest is the record as it goes back to the queue.
    const std::string line = "C:\\HOLD\\A.ZIP|C:\\TEMP\\1\\A.ZIP|" + record;
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        const char* Held;  // HOLD/A.ZIP afterwards (nullptr: none)
        bool CopyStays;    // TEMP/1/A.ZIP afterwards
        bool RecordBack;   // the record is in the queue afterwards
        bool Listed;       // the entry is still listed afterwards
    };
    const Case cases[] = {
        {"back into the holding directory", [&] { e2e::SPIT(C + "/TEMP/1/A.ZIP", data); }, "x",
         false, true, false},
        // Another fill of the same name is there already: it stays, the copy goes.
        {"a held file of that name",
         [&] {
             e2e::SPIT(C + "/TEMP/1/A.ZIP", data);
             e2e::SPIT(C + "/HOLD/A.ZIP", "other");
         },
         "other", false, true, false},
        {"no holding directory",
         [&] {
             // With nowhere to put the file, copy and entry both stay and the record is not
             // restored, so a later call can try again without a request that points to no held
             // file.
             e2e::SPIT(C + "/TEMP/1/A.ZIP", data);
             fs::remove_all(C + "/HOLD");
         },
         nullptr, true, false, true},
        {"the copy is gone", [] {}, nullptr, false, false, false},
        // A purge that never ran (a hang-up in the middle of D): the record is there once.
        {"the record still stands",
         [&] {
             e2e::SPIT(C + "/TEMP/1/A.ZIP", data);
             Write({record});
         },
         "x", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one home, and an earlier one may have removed HOLD or left files. The
        // reset, the empty queue and the list must precede Arrange, which deletes or overwrites
        // some of them.
        fs::remove_all(C + "/HOLD");
        fs::create_directories(C + "/HOLD");
        fs::remove(C + "/TEMP/1/A.ZIP");
        Write({});
        e2e::SPIT(Home("1collect.lst"), line + "\r\n");
        c.Arrange();
        RETURNCOLLECTED();
        if (c.Held) {
            const std::string held = e2e::SLURP(C + "/HOLD/A.ZIP");
            // "x" in the table stands for the 10000 bytes of data; other text is compared
            // literally, so "other" proves that the file already held was not overwritten.
            EXPECT_EQ(held, std::string(c.Held) == "x" ? data : c.Held);
        } else {
            EXPECT_FALSE(fs::exists(C + "/HOLD/A.ZIP"));
        }
        EXPECT_EQ(fs::exists(C + "/TEMP/1/A.ZIP"), c.CopyStays);
        // Comparing the whole queue also shows that a record which was still standing is not added
        // a second time.
        EXPECT_EQ(Read(),
                  c.RecordBack ? std::vector<std::string>{record} : std::vector<std::string>{});
        EXPECT_EQ(fs::exists(Home("1collect.lst")), c.Listed);
        if (c.Listed) {
            EXPECT_EQ(CRLFLINES(e2e::SLURP(Home("1collect.lst"))), std::vector<std::string>{line});
        }
    }
}

}  // namespace
