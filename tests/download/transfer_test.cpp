// The transfer batch file byte for byte, the success flag, the log lines, the day-record
// credit and its rounding, the crediting batch file and its name rule, the ZIP stamp.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "door/config.h"
#include "door/taglist.h"
#include "door/transfer.h"
#include "pc/dos/dos.h"
#include "session/session.h"
#include "tests/download/fixture.h"

using namespace dltest;

namespace {

// Fills in the record without creating a file. A test that needs the copy in the node directory
// writes it separately, and the size here need not match it.
DownloadItem item(const std::string& name, int64_t size, char key = 'Z')
{
    DownloadItem it;
    it.Entry = {name, "C:\\TEMP\\1\\" + name, "D:\\UTIL\\" + name};
    it.Size = size;
    it.ProtocolKey = key;
    return it;
}

TEST(Formats, CreditRoundsHalfToEven)
{
    struct Case {
        int32_t k;
        int64_t bytes;
        int32_t after;
    };
    const std::vector<Case> cases = {
        {0, 511, 0},
        {0, 512, 0},
        {1, 512, 2},
        {7, 511, 7},
        {100, 1536, 102},
        {101, 1536, 102},
        {0, 1535, 1},
        {0, 0, 0},
        {2147483000, int64_t(1) << 40, 2147483647},  // held within 32 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KCREDIT(c.k, c.bytes), c.after) << c.k << " + " << c.bytes << " bytes";
    }
}

TEST(Formats, LogLineAndMendArguments)
{
    EXPECT_EQ(
        DOWNLOADLOGLINE("John Smith", "09:05:01", "12-21-2026", "D:\\UTIL\\A.ZIP", '1', "BAD"),
        "John Smith 09:05:01 12-21-2026 D:\\UTIL\\A.ZIP 1 BAD");
    // Every argument starts with a dash and the name goes in unquoted, blanks included.
    EXPECT_EQ(MENDARGS("USERS", "C:", "\\BBS", "John Smith", 4096),
              "-USERS -C: -\\BBS -John Smith -4096");
    struct Case {
        const char* name;
        bool ok;
    };
    // A dash inside a name would look like the start of another argument. The percent sign, the
    // angle brackets and the bar have a meaning of their own on a command line in a batch file,
    // and control characters are refused as well.
    const std::vector<Case> names = {
        {"John Smith", true}, {"O'Brien & Co", true}, {"A%B", false},
        {"A>B", false},       {"A<B", false},         {"A|B", false},
        {"Mary-Ann", false},  {"Tab\tName", false},   {"\x1b[2J", false},
    };
    for (const Case& c : names) EXPECT_EQ(MENDNAMEOK(c.name), c.ok) << c.name;
}

class Transfer : public DownloadTest {};

// The protocol key changes just the dsz line; the rest of the batch file is the same for all four.
TEST_F(Transfer, BatchFileBytesForEveryProtocol)
{
    CaptureCommand(0);
    struct Case {
        char key;
        const char* dsz;
    };
    const std::vector<Case> cases = {
        {'Z', "dsz portx 3F8,4 ha both sz -r C:\\TEMP\\1\\A.ZIP"},
        {'X', "dsz portx 3F8,4 ha both sx C:\\TEMP\\1\\A.ZIP"},
        {'1', "dsz portx 3F8,4 ha both sx -k C:\\TEMP\\1\\A.ZIP"},
        {'Y', "dsz portx 3F8,4 ha both sb -k C:\\TEMP\\1\\A.ZIP"},
    };
    DszPortArg = "  3F8,4 ";  // trimmed on the way in
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::filesystem::remove(Capture);
        std::filesystem::remove(Capture + ".lines");
        // TRANSFER deletes the copy after sending, so each round needs a new one.
        SPIT(NodeFile("A.ZIP"), "zip");
        TRANSFER(item("A.ZIP", 3, c.key));
        // IF ERRORLEVEL is true for the given level and everything above it, so 1 has to be tested
        // before 0; the other way round every failure would go to oksend. A failed send shows in
        // the missing 1ok.fla, not in an exit code.
        EXPECT_EQ(SLURP(Capture), std::string("@echo off\r\n") + c.dsz +
                                      "\r\n"
                                      "IF ERRORLEVEL 1 GOTO badsend\r\n"
                                      "IF ERRORLEVEL 0 GOTO oksend\r\n"
                                      ":oksend\r\n"
                                      "   goto finish\r\n"
                                      ":badsend\r\n"
                                      "   del 1ok.fla\r\n"
                                      ":finish\r\n");
        // One run per transfer, by bare file name, so the interpreter has to be started in the
        // home directory.
        EXPECT_EQ(SLURP(Capture + ".lines"), "1dn.bat\n");
        EXPECT_FALSE(EXISTS(HomeFile("1dn.bat")));
        EXPECT_FALSE(EXISTS(NodeFile("A.ZIP"))) << "the sent copy is deleted";
        EXPECT_TRUE(OKFLAGSET()) << "the stand-in deleted nothing";
        // The next round's check must see a flag set by that round, not this one's.
        OKFLAGCLEAR();
    }
    EXPECT_FALSE(EXISTS(HomeFile("FAILED.LOG")));
}

// With port 0 the send counts as good: the flag is set and the copy stays for the caller, whereas
// a sent copy is deleted.
TEST_F(Transfer, LocalCallerWritesTheBatchButRunsNothing)
{
    CaptureCommand(0);
    Session.ComPort = 0;
    SPIT(NodeFile("A.ZIP"), "zip");
    TRANSFER(item("A.ZIP", 3));
    EXPECT_FALSE(EXISTS(Capture + ".lines"));
    EXPECT_TRUE(OKFLAGSET());
    EXPECT_TRUE(EXISTS(NodeFile("A.ZIP")));
    EXPECT_FALSE(EXISTS(HomeFile("1dn.bat")));
}

TEST_F(Transfer, FailedSendsAreBad)
{
    struct Case {
        const char* what;
        const char* dsz;  // script of the dsz stand-in, nullptr: none on PATH
        bool commandInterpreter;
    };
    // In the last row no batch file runs, so its del line cannot remove the flag. The flag must be
    // gone all the same, or a send that did not happen would be credited.
    const std::vector<Case> cases = {
        {"dsz ends with error level 1", "exit 1", true},
        {"dsz ends with error level 2", "exit 2", true},
        {"no dsz at all", nullptr, true},
        {"no command interpreter", "exit 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row expects exactly one line, so the log starts out empty.
        std::filesystem::remove(HomeFile("FAILED.LOG"));
        std::filesystem::remove(FakeBin() + "/dsz");
        if (c.dsz) FakeProgram("dsz", c.dsz);
        // Only the stand-in's directory and the system's own on PATH.
        ::setenv("PATH", (FakeBin() + ":/usr/bin:/bin").c_str(), 1);
        if (c.commandInterpreter)
            RealCommand();
        else
            ::setenv("COMSPEC", (Root + "/nothing-here").c_str(), 1);
        SPIT(NodeFile("A.ZIP"), "zip");
        TRANSFER(item("A.ZIP", 3, 'Y'));
        EXPECT_FALSE(OKFLAGSET());
        EXPECT_FALSE(EXISTS(NodeFile("A.ZIP")));
        auto lines = CRLFLINES(SLURP(HomeFile("FAILED.LOG")));
        ASSERT_EQ(lines.size(), 1u);
        // Time and date vary, so just their shape is checked; name, source path, protocol key and
        // verdict are fixed.
        EXPECT_TRUE(std::regex_match(
            lines[0],
            std::regex(R"(John Smith \d\d:\d\d:\d\d \d\d-\d\d-\d{4} D:\\UTIL\\A\.ZIP Y BAD)")))
            << lines[0];
        EXPECT_FALSE(EXISTS(HomeFile("DOWNLOAD.LOG")));
    }
}

TEST_F(Transfer, BothLogsCarryANameWithItsControlCharactersAsBlanks)
{
    // TARN2FDL shows the download log's names to other callers.
    Session.UserName = "Evil\x1b]0;X\x07 \x1b[2JGuy";
    // This call writes the download log; the failing dsz below makes TRANSFER write the other one.
    RECORDOK(item("A.ZIP", 1024, 'Z'));
    FakeProgram("dsz", "exit 1");
    ::setenv("PATH", (FakeBin() + ":/usr/bin:/bin").c_str(), 1);
    RealCommand();
    SPIT(NodeFile("B.ZIP"), "zip");
    TRANSFER(item("B.ZIP", 3, 'Z'));
    for (const char* log : {"DOWNLOAD.LOG", "FAILED.LOG"}) {
        SCOPED_TRACE(log);
        auto lines = CRLFLINES(SLURP(HomeFile(log)));
        ASSERT_EQ(lines.size(), 1u);
        // Each control character becomes one blank, so the name keeps its length. Between X and
        // the bracket stand three: the bell, the real blank and the escape.
        EXPECT_TRUE(std::regex_match(
            lines[0],
            std::regex(
                R"(Evil \]0;X   \[2JGuy \d\d:\d\d:\d\d \d\d-\d\d-\d{4} D:\\UTIL\\[AB]\.ZIP Z (OK|BAD))")))
            << ::testing::PrintToString(lines[0]);
    }
}

TEST_F(Transfer, GoodSendThroughTheCommandInterpreter)
{
    FakeProgram("dsz",
                "[ \"$*\" = 'portx 3F8,4 ha both sz -r C:\\TEMP\\1\\A.ZIP' ] || exit 9\nexit 0");
    RealCommand();
    SPIT(NodeFile("A.ZIP"), "zip");
    TRANSFER(item("A.ZIP", 3, 'Z'));
    EXPECT_TRUE(OKFLAGSET());
    EXPECT_FALSE(EXISTS(HomeFile("FAILED.LOG")));
}

TEST_F(Transfer, RecordOkCreditsTheDayRecordAndLogs)
{
    // The session holds the name as John Smith and the record in capitals, so the match must not
    // depend on case. Mary's line is there to show that other records come back untouched.
    SPIT(HomeFile("USERS.DAT"),
         "\"MARY JONES\",\"01-02-2020\",7\r\n"
         "\"JOHN SMITH\",\"01-01-2020\",100\r\n");
    Session.KToday = 100;
    Session.KDownloaded = 11;
    // 1536 bytes are 1.5 kilobytes: 100 + 1.5 = 101.5 goes to the even 102.
    RECORDOK(item("A.ZIP", 1536, 'X'));
    EXPECT_EQ(Session.KToday, 102);
    EXPECT_EQ(Session.KDownloaded, 12);  // 11 + 1.5 = 12.5: to the even neighbour
    EXPECT_EQ(SLURP(HomeFile("USERS.DAT")),
              "\"MARY JONES\",\"01-02-2020\",7\r\n"
              "\"JOHN SMITH\",\"" +
                  dos::DATESTR() + "\",102\r\n");
    auto lines = CRLFLINES(SLURP(HomeFile("DOWNLOAD.LOG")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(John Smith \d\d:\d\d:\d\d \d\d-\d\d-\d{4} D:\\UTIL\\A\.ZIP X OK)")))
        << lines[0];

    // 511 and 512 bytes from an even figure add nothing; 512 from an odd one adds 1.
    Session.KToday = 102;
    RECORDOK(item("B.TXT", 511));
    EXPECT_EQ(Session.KToday, 102);
    RECORDOK(item("B.TXT", 512));
    EXPECT_EQ(Session.KToday, 102);
    Session.KToday = 103;
    RECORDOK(item("B.TXT", 512));
    EXPECT_EQ(Session.KToday, 104);
    // One line for each of the four calls so far, including those that added nothing to the day
    // figure.
    EXPECT_EQ(CRLFLINES(SLURP(HomeFile("DOWNLOAD.LOG"))).size(), 4u);

    // Without a download log the day record still changes.
    DoorConfig.DownloadLogPath.clear();
    RECORDOK(item("C.TXT", 2048));
    // 104 + 2048 / 1024 = 106, while the log stays at four lines.
    EXPECT_EQ(Session.KToday, 106);
    EXPECT_EQ(CRLFLINES(SLURP(HomeFile("DOWNLOAD.LOG"))).size(), 4u);
}

TEST_F(Transfer, TheLogLineComesBeforeTheCredit)
{
    // The day record cannot be rewritten (its temporary name is taken by a directory): the
    // credit fails, and the log line that explains the send is already there.
    SPIT(HomeFile("USERS.DAT"), "\"JOHN SMITH\",\"01-01-2020\",100\r\n");
    std::filesystem::create_directory(HomeFile("users.tmp"));
    Session.KToday = 100;
    // The fault is passed on to the caller instead of being swallowed.
    EXPECT_THROW(RECORDOK(item("A.ZIP", 1536, 'X')), dos::DosFault);
    EXPECT_EQ(CRLFLINES(SLURP(HomeFile("DOWNLOAD.LOG"))).size(), 1u);
    // The old record stays whole, because the new text goes to the temporary name first.
    EXPECT_EQ(SLURP(HomeFile("USERS.DAT")), "\"JOHN SMITH\",\"01-01-2020\",100\r\n");
}

TEST_F(Transfer, MendBatchOnlyForNamesItCanCarry)
{
    CaptureCommand(0);
    // Given without a drive, since the drive is an argument of its own.
    DoorConfig.UserFileDir = "\\BBS";
    struct Case {
        const char* name;
        bool runs;
    };
    // The name with the bell is written as two literals because a hex escape takes in every hex
    // digit that follows, and the B of Bell is one.
    const std::vector<Case> cases = {
        {"John Smith", true},
        {"Sam Sysop", false},  // the sysop
        {"100% Pure", false},
        {"A>B", false},
        {"Mary-Ann", false},
        {"Bad\x07"
         "Bell",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Capture);
        Session.UserName = c.name;
        RUNMEND(item("A.ZIP", 4096));
        EXPECT_EQ(EXISTS(Capture), c.runs);
        if (c.runs) {
            // The batch file goes to the home drive and directory before it starts pathmend, so it
            // does not depend on where it is run from.
            EXPECT_EQ(SLURP(Capture),
                      "@echo off\r\nC:\r\ncd C:\\DOOR\r\n"
                      "pathmend -USERS -C: -\\BBS -John Smith -4096\r\n");
        }
        EXPECT_FALSE(EXISTS(HomeFile("1pmnd.bat")));
    }
    // This file is not removed between rounds, so its single line shows that the first name alone
    // started anything.
    EXPECT_EQ(SLURP(Capture + ".lines"), "1pmnd.bat\n");
}

TEST_F(Transfer, MendBatchOnlyForACommandLineThatFits)
{
    // "-USERS -C: -" + dir + " -John Smith -4096000": 126 characters run, 127 would reach
    // PATHMEND cut to "-409600".
    CaptureCommand(0);
    Session.UserName = "John Smith";
    // The length that fits comes first, so no earlier note can be on row 23 when its absence is
    // checked.
    for (const size_t length : {size_t(126), size_t(127), size_t(200)}) {
        SCOPED_TRACE(length);
        std::filesystem::remove(Capture);
        // The fixed parts take 33 characters and the backslash one more, which leaves length - 34
        // for the directory: 92 letters for 126.
        DoorConfig.UserFileDir = "\\" + std::string(length - 34, 'D');
        // Checks the sum above, so that a change to the argument format fails here and not as a
        // puzzling result below.
        ASSERT_EQ(MENDARGS(DoorConfig.UserFileName, DoorConfig.UserFileDrive,
                           DoorConfig.UserFileDir, Session.UserName, 4096000)
                      .size(),
                  length);
        RUNMEND(item("A.ZIP", 4096000));
        EXPECT_EQ(EXISTS(Capture), length <= 126);
        EXPECT_FALSE(EXISTS(HomeFile("1pmnd.bat")));
        const std::string note =
            "A.ZIP not credited: PATHMEND's command line is over 126 characters.";
        EXPECT_EQ(ROWTEXT(23).find(note) != std::string::npos, length > 126) << ROWTEXT(23);
    }
}

TEST_F(Transfer, ZipStampOnlyOnNamesEndingZip)
{
    SPIT(HomeFile("NOTE.TXT"), "The sysop's comment\r\n");
    // The stamp reads its comment from the node directory's copy, not from the home directory.
    SPIT(NodeFile("NOTE.TXT"), "The sysop's comment\r\n");
    CaptureCommand(0);
    for (const char* name : {"A.ZIP", "b.zip", "C.ARC", "ZIP", "D.ZI"})
        ZIPNOTE("C:\\TEMP\\1\\X.ZIP", name);
    // Three of the five names qualify: the last three letters decide, in either case, and no dot
    // is needed, so plain ZIP counts while D.ZI does not. The name just decides; the file stamped
    // is the path in the first argument.
    EXPECT_EQ(SLURP(Capture + ".lines"),
              "pkzip -z <C:\\TEMP\\1\\NOTE.TXT C:\\TEMP\\1\\X.ZIP\n"
              "pkzip -z <C:\\TEMP\\1\\NOTE.TXT C:\\TEMP\\1\\X.ZIP\n"
              "pkzip -z <C:\\TEMP\\1\\NOTE.TXT C:\\TEMP\\1\\X.ZIP\n");
    // The stamp must leave the current drive and directory as they were, since batch files are
    // later started by bare name.
    EXPECT_EQ(dos::GETDRIVE(), 'C');
    EXPECT_EQ(dos::GETDIR('C'), "DOOR");
}

TEST_F(Transfer, ZipStampPutsBackAGoneCommentCopyAndTellsTheSysopOfAFailure)
{
    // A file named like the comment file was sent from the node directory and deleted: the
    // node's copy is made again from the home directory's before the next stamp.
    SPIT(HomeFile("NOTE.TXT"), "The sysop's comment\r\n");
    // Makes sure the copy is missing, so the one found after the call was made by it.
    std::filesystem::remove(NodeFile("NOTE.TXT"));
    CaptureCommand(0);
    ZIPNOTE("C:\\TEMP\\1\\X.ZIP", "X.ZIP");
    EXPECT_EQ(SLURP(NodeFile("NOTE.TXT")), "The sysop's comment\r\n");
    EXPECT_EQ(SLURP(Capture + ".lines"), "pkzip -z <C:\\TEMP\\1\\NOTE.TXT C:\\TEMP\\1\\X.ZIP\n");
    EXPECT_EQ(ROWTEXT(23).find("could not be stamped"), std::string::npos);

    // pkzip fails: the sysop reads why the file goes out without the comment.
    CaptureCommand(3);
    ZIPNOTE("C:\\TEMP\\1\\X.ZIP", "X.ZIP");
    EXPECT_NE(ROWTEXT(23).find("The zip comment could not be stamped into C:\\TEMP\\1\\X.ZIP"),
              std::string::npos)
        << ROWTEXT(23);
}

}  // namespace
