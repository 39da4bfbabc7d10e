// The download procedure: the estimate, the limits, the four endings, local callers, names
// that cannot be used, and the node lock on the ways out of the copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "door/config.h"
#include "door/doormain.h"
#include "door/download.h"
#include "door/hooks.h"
#include "door/services.h"
#include "door/taglist.h"
#include "pc/dos/dos.h"
#include "session/session.h"
#include "tests/download/fixture.h"

using namespace dltest;

namespace {

// Fractions of a second are dropped, not rounded: 187.6 shows 3:07 and 59.99 shows 0:59. Minutes
// do not roll over into hours, so 7265 seconds, being 121 * 60 + 5, shows 121:05.
TEST(Estimate, MinutesAndSeconds)
{
    struct Case {
        double secs;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {0, "0:00"},      {187.6, "3:07"}, {59.99, "0:59"},  {60, "1:00"},
        {600.5, "10:00"}, {3599, "59:59"}, {7265, "121:05"},
    };
    for (const Case& c : cases) EXPECT_EQ(MMSS(c.secs), c.shown) << c.secs;
}

// The estimate counts a tenth of the baud rate as bytes per second. At 2400 baud that is 240, so
// 14400 bytes take 60 seconds; at 28800 it is 2880, so 2880 * 75 bytes take 75 seconds.
TEST(Estimate, ConnectBaudZeroReadsAs2400)
{
    Session = DoorSession{};
    Session.ConnectBaud = 0;
    EXPECT_EQ(MMSS(TRANSFERSECS(14400)), "1:00");
    // The replacement for a zero rate is stored in the session itself, so later calls and other
    // readers of ConnectBaud see 2400 too.
    EXPECT_EQ(Session.ConnectBaud, 2400);
    EXPECT_EQ(MMSS(TRANSFERSECS(2400)), "0:10");
    Session.ConnectBaud = 28800;
    EXPECT_EQ(MMSS(TRANSFERSECS(2880 * 75)), "1:15");
}

// The answer is 0 for allowed, 1 for too many kilobytes and 2 for too little time. Both amounts
// are cut to whole units before the comparison, and a refusal needs a value above the allowance,
// not equal to it.
TEST(Limits, KilobytesFirstAndExactAllowancesPass)
{
    struct Case {
        int32_t kToday, kLimit;
        int minutesLeft;
        int64_t bytes;
        double secs;
        int limit;
    };
    // The overflow row adds 2^40 / 1024 = 1073741824 kilobytes to 2147483000, which a 32-bit sum
    // could not hold. In the last row a negative day figure gives room: -5 + 5 = 0, which is not
    // above the limit of 0.
    const std::vector<Case> cases = {
        {99, 100, 60, 2047, 0, 0},  // INT(2047 / 1024) = 1: lands on the limit
        {99, 100, 60, 2048, 0, 1},  // INT 2: one over
        {0, 0, 60, 1023, 0, 0},
        {0, 0, 60, 1024, 0, 1},
        {0, 100, 10, 0, 600, 0},                               // exactly the minutes left
        {0, 100, 10, 0, 659.9, 0},                             // still 10 whole minutes
        {0, 100, 10, 0, 660, 2},                               // one whole minute more
        {99, 100, 1, 4096, 6000, 1},                           // both broken: the kilobyte refusal
        {2147483000, 2147483647, 60, int64_t(1) << 40, 0, 1},  // no overflow of the total
        {-5, 0, 60, 5 * 1024, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kToday << "/" << c.kLimit << " " << c.bytes
                                        << " bytes " << c.secs << " s");
        // This test has no fixture to reset the session, so each row sets all three allowances
        // itself.
        Session.KToday = c.kToday;
        Session.KDailyLimit = c.kLimit;
        Session.MinutesLeft = static_cast<int16_t>(c.minutesLeft);
        EXPECT_EQ(DOWNLOADLIMIT(c.bytes, c.secs), c.limit);
    }
}

// All three parts of an entry are checked, and a single bad one refuses it. The second row has the
// climbing dots in both name and send path, the third in the send path alone. LONGFILENAME has
// twelve characters where a DOS name takes eight before the dot.
TEST(Names, PlainNamesAndPathsOnly)
{
    struct Case {
        TaglistEntry e;
        bool ok;
    };
    const std::vector<Case> cases = {
        {{"A.ZIP", "C:\\TEMP\\1\\A.ZIP", "D:\\UTIL\\A.ZIP"}, true},
        {{"..\\..\\A.ZIP", "C:\\TEMP\\1\\..\\..\\A.ZIP", "D:\\UTIL\\A.ZIP"}, false},
        {{"A.ZIP", "C:\\TEMP\\1\\..\\..\\DOOR\\A.ZIP", "D:\\UTIL\\A.ZIP"}, false},
        {{"A>B.ZIP", "C:\\TEMP\\1\\A>B.ZIP", "D:\\A>B.ZIP"}, false},
        {{"LONGFILENAME.ZIP", "C:\\TEMP\\1\\LONGFILENAME.ZIP", "D:\\LONGFILENAME.ZIP"}, false},
        {{"A.ZIP", "TEMP\\1\\A.ZIP", "D:\\UTIL\\A.ZIP"}, false},  // no drive
        {{"A.ZIP", "C:\\TEMP\\1\\A.ZIP", ""}, false},
        {{"A.ZIP", "C:\\TEMP\\1\\A.ZIP & DEL X", "D:\\A.ZIP"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TAGLINE(c.e));
        EXPECT_EQ(TAGSENDABLE(c.e), c.ok);
    }
}

class Download : public DownloadTest {
protected:
    // A file on the CD and its tag line (sent from the node directory).
    std::string Tag(const std::string& name, size_t bytes)
    {
        // The content is a run of one letter, so a test can check a copy by building a string of
        // the same length. The file has to be on the CD for the entry to count as present.
        SPIT(CdFile("UTIL/" + name), std::string(bytes, 'x'));
        return name + "|C:\\TEMP\\1\\" + name + "|D:\\UTIL\\" + name + "\r\n";
    }
    // The leading 1 is the node number that the shared set-up puts in the session.
    void Tags(const std::string& text) { SPIT(HomeFile("1taglist.dat"), text); }
};

TEST_F(Download, NothingTagged)
{
    // Neither a list nor the screen files are needed.
    std::filesystem::remove(HomeFile("downit.ans"));
    // Keys are queued before the call, because DOWNLOAD runs to its end on this thread and nothing
    // could type while it waits.
    KEYS("x");
    DOWNLOAD();
    // Rows count from 1 but substr counts from 0, so the text starts in screen column 11.
    EXPECT_EQ(ROWTEXT(12).substr(10, 58),
              "You haven't tagged any file(s) for downloading.  Please go");
    EXPECT_EQ(ROWTEXT(13).substr(10, 61),
              "tag your files and then come back and download them.  Thanks.");

    // After the editor showed an empty list (flag 1), a list with entries is refused too and
    // deleted.
    Tags(Tag("A.TXT", 10));
    // The flag outweighs the file: the list written just above holds a good entry and is still
    // refused. DOWNLOAD must also put the flag back to 0, or the next list would be refused as
    // well.
    TaglistEmpty = 1;
    KEYS("x");
    DOWNLOAD();
    EXPECT_NE(ROWTEXT(12).find("You haven't tagged"), std::string::npos);
    EXPECT_FALSE(EXISTS(HomeFile("1taglist.dat")));
    EXPECT_EQ(TaglistEmpty, 0);
}

// A list file that exists is enough to reach the protocol prompt, even if every line is marked
// removed or empty. The run then goes through with zero totals and deletes the list at its end.
TEST_F(Download, OnlyRemovedEntriesRunWithNothing)
{
    Tags("+A.TXT|C:\\TEMP\\1\\A.TXT|D:\\UTIL\\A.TXT\r\n\r\n++B|x|y\r\n");
    KEYS("z\r");
    DOWNLOAD();
    // The blank after the figure is part of the check: without it, a 0 at the start of a longer
    // text would pass too.
    EXPECT_EQ(ROWTEXT(4).substr(13, 2), "0 ");
    EXPECT_EQ(ROWTEXT(6).substr(13, 2), "0 ");
    EXPECT_EQ(ROWTEXT(8).substr(13, 5), "0:00 ");
    EXPECT_EQ(ROWTEXT(2).substr(28, 12), "Z           ");
    EXPECT_FALSE(EXISTS(HomeFile("1taglist.dat")));
}

TEST_F(Download, QuitDeletesTheListAndEnterAsksAgain)
{
    Tags(Tag("A.TXT", 10));
    // The bare Enter and the K choose nothing and lead back to the prompt. Q is then read as a
    // fresh answer and ends the procedure before anything is copied.
    KEYS(
        "\r"
        "k\r"
        "q\r");
    DOWNLOAD();
    EXPECT_FALSE(EXISTS(HomeFile("1taglist.dat")));
    EXPECT_FALSE(EXISTS(NodeFile("A.TXT")));
    EXPECT_EQ(TaglistEmpty, 0);
}

TEST_F(Download, HelpShowsTheHelpTextAndAsksAgain)
{
    Tags(Tag("A.TXT", 10));
    // The blank between the two answers is the key that leaves the help text; without it the Q
    // would be used up there.
    KEYS(
        "h\r"
        " "
        "q\r");
    DOWNLOAD();
    // The help rows were cleared again before the second prompt.
    for (int row = 12; row <= 22; ++row) EXPECT_EQ(ROWTEXT(row), std::string(80, ' ')) << row;
    EXPECT_FALSE(EXISTS(HomeFile("1taglist.dat")));
}

TEST_F(Download, LimitRefusalsLeaveTheListForTheEditor)
{
    struct Case {
        int32_t kToday, kLimit;
        size_t bytes;
        int minutesLeft;
        const char* line1;
    };
    // First row: 99 + 2048 / 1024 = 101 is above 100. Second row: 9600 baud moves 960 bytes a
    // second, so 960 * 60 bytes take 60 seconds, one whole minute against none left.
    const std::vector<Case> cases = {
        {99, 100, 2048, 60, "You are attempting to download more kilobytes than authorized for"},
        {0, 10000, 960 * 60, 0,
         "Your download will take more time than you have available for today."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line1);
        const std::string list = Tag("A.TXT", c.bytes);
        Tags(list);
        Session.KToday = c.kToday;
        Session.KDailyLimit = c.kLimit;
        Session.MinutesLeft = static_cast<int16_t>(c.minutesLeft);
        Session.ConnectBaud = 9600;
        // Both flags are reset for each row, so the second row cannot pass on what the first one
        // left behind.
        PendingAction = PendingNone;
        TaglistEmpty = 0;
        KEYS(
            "z\r"
            " ");
        DOWNLOAD();
        EXPECT_EQ(ROWTEXT(12).substr(6, std::string(c.line1).size()), c.line1);
        EXPECT_EQ(PendingAction, PendingTagEditor);
        // The list must survive byte for byte, since the pending tag editor is where the caller
        // takes entries out.
        EXPECT_EQ(SLURP(HomeFile("1taglist.dat")), list);
        EXPECT_FALSE(EXISTS(NodeFile("A.TXT")));
        EXPECT_EQ(Session.KToday, c.kToday);
    }
}

TEST_F(Download, LocalCallerGetsTheCopiesAndNothingElse)
{
    // Port 0 marks a local caller: the copies in the node directory are the whole delivery, with
    // no send, no log line and no credit.
    Session.ComPort = 0;
    CaptureCommand(0);
    // The day record names this caller, so a credit given by mistake would show as a changed line.
    SPIT(HomeFile("USERS.DAT"), "\"JOHN SMITH\",\"01-01-2020\",5\r\n");
    Session.KToday = 5;
    Tags(Tag("A.ZIP", 3000) + "\r\n" + Tag("B.TXT", 70) + Tag("A.ZIP", 3000));
    KEYS("x\r");
    DOWNLOAD();
    EXPECT_EQ(SLURP(NodeFile("A.ZIP")), std::string(3000, 'x'));
    EXPECT_EQ(SLURP(NodeFile("B.TXT")), std::string(70, 'x'));
    EXPECT_FALSE(EXISTS(Capture)) << "nothing is run for a local caller";
    EXPECT_FALSE(EXISTS(HomeFile("DOWNLOAD.LOG")));
    EXPECT_FALSE(EXISTS(HomeFile("FAILED.LOG")));
    EXPECT_FALSE(EXISTS(HomeFile("1ok.fla")));
    EXPECT_FALSE(EXISTS(HomeFile("1dn.bat")));
    EXPECT_FALSE(EXISTS(HomeFile("w.now")));
    EXPECT_EQ(Session.KToday, 5);
    EXPECT_EQ(SLURP(HomeFile("USERS.DAT")), "\"JOHN SMITH\",\"01-01-2020\",5\r\n");
    EXPECT_FALSE(EXISTS(HomeFile("1taglist.dat")));
    // The totals count the duplicate twice.
    EXPECT_EQ(ROWTEXT(4).substr(13, 2), "3 ");
    // 3000 + 70 + 3000 bytes; the empty line in the list adds nothing to either total.
    EXPECT_EQ(ROWTEXT(6).substr(13, 5), "6070 ");
}

TEST_F(Download, NamesDosCannotUseAreSkippedBeforeTheyReachAPath)
{
    Session.ComPort = 0;
    // The source exists, so the two bad entries can only be skipped for their names and not as
    // missing files.
    SPIT(CdFile("UTIL/EVIL.TXT"), "evil");
    Tags(
        "..\\..\\DOOR\\EVIL.TXT|C:\\TEMP\\1\\..\\..\\DOOR\\EVIL.TXT|D:\\UTIL\\EVIL.TXT\r\n"
        "A>B|C:\\TEMP\\1\\A>B|D:\\UTIL\\EVIL.TXT\r\n" +
        Tag("GOOD.TXT", 5));
    KEYS("z\r");
    DOWNLOAD();
    // The first entry's send path climbs out of the node directory and resolves to
    // C:\DOOR\EVIL.TXT, the home directory.
    EXPECT_FALSE(EXISTS(HomeFile("EVIL.TXT")));
    EXPECT_FALSE(EXISTS(C + "/EVIL.TXT"));
    EXPECT_EQ(SLURP(NodeFile("GOOD.TXT")), "xxxxx");
    EXPECT_NE(ROWTEXT(23).find("Skipped a tagged file"), std::string::npos) << ROWTEXT(23);
    EXPECT_EQ(ROWTEXT(4).substr(13, 2), "1 ");
}

TEST_F(Download, MissingSourceIsSkippedAsOffline)
{
    // A tag whose file is gone (a disc changed): the others are sent, it is shown offline,
    // counts nothing and is never created on the drive.
    Session.ComPort = 0;
    Tags("GONE.TXT|C:\\TEMP\\1\\GONE.TXT|D:\\UTIL\\GONE.TXT\r\n" + Tag("HERE.TXT", 7));
    KEYS("z\r");
    DOWNLOAD();
    // One file and 7 bytes: the missing entry is left out of both totals.
    EXPECT_EQ(ROWTEXT(4).substr(13, 2), "1 ");
    EXPECT_EQ(ROWTEXT(6).substr(13, 2), "7 ");
    EXPECT_EQ(SLURP(NodeFile("HERE.TXT")), "xxxxxxx");
    EXPECT_FALSE(EXISTS(NodeFile("GONE.TXT")));
    EXPECT_FALSE(EXISTS(CdFile("UTIL/GONE.TXT")));
    EXPECT_FALSE(EXISTS(HomeFile("1taglist.dat")));
}

TEST_F(Download, NodeLockIsReleasedOnEveryWayOutOfTheCopy)
{
    // A send path that cannot be written: the copy fails under the lock.
    Tags("A.TXT|C:\\NODIR\\A.TXT|D:\\UTIL\\A.TXT\r\n");
    // The source is there, so the fault comes from the send side, C:\NODIR, which the set-up does
    // not create.
    SPIT(CdFile("UTIL/A.TXT"), "a");
    KEYS("z\r");
    // The fault passes through to the caller, so the lock has to be given up while the exception
    // unwinds.
    EXPECT_THROW(DOWNLOAD(), dos::DosFault);
    EXPECT_FALSE(NODEHELD());
    EXPECT_FALSE(EXISTS(HomeFile("w.now")));

    // Too little free space: the refusal returns the caller to the BBS from inside the copy.
    Tags(Tag("B.TXT", 100));
    // Every drive now reports 50 bytes free, less than the 100 the file needs. The fixture takes
    // the probe out again in TearDown.
    SETFREESPACEPROBE([](char) -> int64_t { return 50; });
    // The block runs in a child process, because the refusal ends the process. EXITOK disarms the
    // exit guard there, which would otherwise turn the status into 1, and status 3 would mean that
    // DOWNLOAD came back.
    EXPECT_EXIT(
        {
            EXITOK();
            KEYS("z\r ");
            DOWNLOAD();
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    // Parent and child share the tree on disk, so what the child left behind can be checked here.
    EXPECT_FALSE(EXISTS(HomeFile("w.now")));
    EXPECT_FALSE(EXISTS(NodeFile("B.TXT")));
}

}  // namespace
