// The door configuration reading rules, the node directory rule, the per-node names, the
// daily allowance and the error log line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "door/config.h"
#include "door/errexit.h"
#include "pc/dos/dos.h"

namespace {

// Checks the configuration and naming rules with tables of cases, where SCOPED_TRACE makes a
// failure name its case. The slot tests start from one full set of seventeen lines, mostly in
// lower case so that upper-casing shows, and the reading-rule test alters copies of it. The tests
// before the last call functions on values in memory. The last one starts the DOS layer in a child
// process, lets an error end it, and then reads the log file it left in a temporary directory.
std::vector<std::string> seventeen()
{
    return {"c:",    "C:\\DOOR", "unused", "d:", "d:\\temp\\", "note.txt", "500",     "yes", "c:",
            "\\BBS", "users",    "x",      "y",  "dl.log",     "bad.log",  "err.log", "none"};
}

TEST(DoorConfig, SlotsByTheReadingRules)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        // Expected: slot 1, 2, 5, 7, 16, 17.
        std::string home, dir, temp;
        double k;
        std::string errlog, lock;
    };
    std::vector<std::string> plain = seventeen();

    std::vector<std::string> comments = plain;
    comments.insert(comments.begin(), "; the door's configuration");
    // Each insertion moves the later lines down, so this comment lands between slots 2 and 3, and
    // the next one between slots 6 and 7.
    comments.insert(comments.begin() + 3, "    ; a comment after blanks");
    comments.insert(comments.begin() + 8, "\t;tabbed comment");

    std::vector<std::string> blankLine = plain;
    // The old slot 5 becomes slot 6, and "note.txt" becomes slot 7, whose leading number is 0.
    // Slots 16 and 17 then show the old 15 and 16, BAD.LOG and ERR.LOG.
    blankLine.insert(blankLine.begin() + 4, "");  // before slot 5: shifts every later slot

    std::vector<std::string> sixteen = plain;
    sixteen.pop_back();

    std::vector<std::string> eighteen = plain;
    eighteen.push_back("IGNORED");

    std::vector<std::string> ten(plain.begin(), plain.begin() + 10);

    std::vector<std::string> padded = plain;
    padded[0] = "   c:   ";
    padded[1] = "  c:\\door\\sub  ";
    // Slot 7 is read as a number up to the first text that cannot belong to it, so this gives
    // 250.5.
    padded[6] = "  250.5 K a day";
    padded[16] = "  None ";

    const std::vector<Case> cases = {
        {"seventeen lines", plain, "C:", "C:\\DOOR", "D:\\TEMP\\", 500, "ERR.LOG", "NONE"},
        {"comments are not counted", comments, "C:", "C:\\DOOR", "D:\\TEMP\\", 500, "ERR.LOG",
         "NONE"},
        {"an empty line is a slot", blankLine, "C:", "C:\\DOOR", "", 0, "BAD.LOG", "ERR.LOG"},
        {"sixteen lines leave slot 17 empty", sixteen, "C:", "C:\\DOOR", "D:\\TEMP\\", 500,
         "ERR.LOG", ""},
        {"an eighteenth line is ignored", eighteen, "C:", "C:\\DOOR", "D:\\TEMP\\", 500, "ERR.LOG",
         "NONE"},
        {"ten lines leave 11-17 empty", ten, "C:", "C:\\DOOR", "D:\\TEMP\\", 500, "", ""},
        {"trimmed and upper-cased", padded, "C:", "C:\\DOOR\\SUB", "D:\\TEMP\\", 250.5, "ERR.LOG",
         "NONE"},
        {"no lines at all", {}, "", "", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DoorConfiguration d = PARSEDOORCONFIG(c.lines);
        EXPECT_EQ(d.HomeDrive, c.home);
        EXPECT_EQ(d.HomeDir, c.dir);
        EXPECT_EQ(d.TempDirSpec, c.temp);
        EXPECT_DOUBLE_EQ(d.KPerSevenLevels, c.k);
        EXPECT_EQ(d.ErrorLogPath, c.errlog);
        EXPECT_EQ(d.NodeLockMode, c.lock);
    }
}

// Covers the slots the table above leaves out: 3, 4, 6 and 8 to 15.
TEST(DoorConfig, EveryNamedSlot)
{
    DoorConfiguration d = PARSEDOORCONFIG(seventeen());
    EXPECT_EQ(d.Unused3, "UNUSED");
    EXPECT_EQ(d.TempDrive, "D:");
    EXPECT_EQ(d.ZipCommentFile, "NOTE.TXT");
    EXPECT_EQ(d.MendAfterDownload, "YES");
    EXPECT_EQ(d.UserFileDrive, "C:");
    EXPECT_EQ(d.UserFileDir, "\\BBS");
    EXPECT_EQ(d.UserFileName, "USERS");
    EXPECT_EQ(d.Unused12, "X");
    EXPECT_EQ(d.Unused13, "Y");
    EXPECT_EQ(d.DownloadLogPath, "DL.LOG");
    EXPECT_EQ(d.FailedLogPath, "BAD.LOG");
}

// Leading blanks are skipped and reading stops where the number ends. Text that does not start
// with a number, a lone "-" included, gives 0 and no error.
TEST(DoorConfig, LeadingNumberOfSlotSeven)
{
    struct Case {
        const char* text;
        double value;
    };
    const std::vector<Case> cases = {
        {"500", 500}, {"  42K", 42}, {"K42", 0}, {"", 0},  {"-7", -7},
        {"1.5", 1.5}, {".5", 0.5},   {"+3", 3},  {"-", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(LEADVALUE(c.text), c.value);
    }
}

TEST(DoorConfig, DszPortArgument)
{
    EXPECT_EQ(DSZPORTARG(" 3F8", "4"), "3F8,4");
    EXPECT_EQ(DSZPORTARG("X2F8", "3"), "2F8,3");
    EXPECT_EQ(DSZPORTARG("", "4"), ",4");
    EXPECT_EQ(DSZPORTARG("3", ""), ",");
}

// The node number goes in right after the last backslash, ahead of whatever follows it:
// "C:\TEMP\N" for node 3 gives "C:\TEMP\3N". Without a backslash it goes in front of the whole
// text.
TEST(NodeNames, NodeDirectoryRule)
{
    struct Case {
        const char* spec;
        int node;
        const char* dir;
    };
    const std::vector<Case> cases = {
        {"C:\\TEMP\\", 3, "C:\\TEMP\\3"},
        {"C:\\TEMP\\", 12, "C:\\TEMP\\12"},
        {"C:\\TEMP\\N", 3, "C:\\TEMP\\3N"},
        {"TEMP", 3, "3TEMP"},
        {"D:\\WORK\\", 0, "D:\\WORK\\0"},
        {"C:\\A\\B\\", 7, "C:\\A\\B\\7"},
        {"", 5, "5"},
        {"\\", 1, "\\1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        EXPECT_EQ(NODEDIRFOR(c.spec, c.node), c.dir);
    }
}

// The number is put in front and the part before the dot is then cut to eight characters, with the
// extension kept: "12taglist" has nine, so it becomes "12taglis". A longer node number thus costs
// the name its last letters.
TEST(NodeNames, PerNodeFilesAreCutToDosNames)
{
    struct Case {
        const char* name;
        int node;
        const char* file;
    };
    const std::vector<Case> cases = {
        {"taglist.dat", 1, "1taglist.dat"},
        {"taglist.dat", 12, "12taglis.dat"},
        {"cdtemp.lst", 3, "3cdtemp.lst"},
        {"extreq.fla", 1, "1extreq.fla"},
        {"extreq.fla", 123, "123extre.fla"},
        {"rtaglist.dat", 1, "1rtaglis.dat"},
        {"dn.bat", 0, "0dn.bat"},
        {"ok.fla", 45, "45ok.fla"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(NODEFILENAME(c.name, c.node), c.file);
    }
}

// Levels 13 and 14 stand on either side of a step, as only whole sevens count. Level 32767 has
// 4681 sevens, so at 1e9 each the product is far outside 32 bits and must stop at the limit of its
// sign.
TEST(DailyLimit, SevensTimesSlotSeven)
{
    struct Case {
        int level;
        double perSeven;
        int32_t limit;
    };
    const std::vector<Case> cases = {
        {20, 500, 1000},
        {13, 500, 500},
        {14, 500, 1000},
        {6, 500, 0},
        {7, 2.5, 2},   // 2.5 rounds to the even neighbour
        {21, 2.5, 8},  // 7.5 rounds to 8
        {0, 500, 0},
        {-1, 500, -500},          // INT rounds down
        {32767, 1e9, INT32_MAX},  // no overflow
        {32767, -1e9, INT32_MIN},
        {32767, 1e300, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " x " << c.perSeven);
        EXPECT_EQ(DAILYLIMIT(c.level, c.perSeven), c.limit);
    }
}

TEST(ErrorLog, LineForm)
{
    // Two blanks follow "Error" because a number that is not negative keeps a blank in its sign
    // place. An empty device likewise leaves two blanks before "on".
    EXPECT_EQ(ERRORLOGLINE(2, "A:", "12-20-2026", "05:39:43"),
              "Error  2 in device: A: on 12-20-2026::05:39:43");
    EXPECT_EQ(ERRORLOGLINE(0, "", "01-02-2027", "23:59:59"),
              "Error  0 in device:  on 01-02-2027::23:59:59");
    EXPECT_EQ(ERRORLOGLINE(112, "C:", "12-21-2026", "10:00:00"),
              "Error  112 in device: C: on 12-21-2026::10:00:00");
}

// The error exit's line: the session's last critical device error when one came, whatever
// call failed after it; without one, the DOS error of the call that failed, and its device.
TEST(ErrorLog, NamesTheCriticalErrorElseTheFailedCall)
{
    struct Case {
        const char* what;
        bool critical;
        const char* line;
    };
    // The expected text stops after "on " because the date and time that follow change from run to
    // run.
    for (const Case& c : {Case{"a path not found", false, "Error  3 in device: C: on "},
                          Case{"after a read fault on E:", true, "Error  11 in device: E: on "}}) {
        SCOPED_TRACE(c.what);
        // A writable array, since mkdtemp puts the name it made over the X's.
        char tmpl[] = "/tmp/errlogXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        const std::string root = tmpl;
        // Runs inside EXPECT_EXIT's child process, so the environment, DOS state and DoorConfig it
        // changes stay out of the other tests.
        auto run = [&] {
            ::setenv("PC_DRIVE_C", root.c_str(), 1);
            ::setenv("PC_CONSOLE", "none", 1);
            ::setenv("PC_CLOCK_SCALE", "100", 1);
            char prog[] = "config_test";
            char* argv[] = {prog, nullptr};
            dos::STARTUP(1, argv);
            DoorConfig.ErrorLogPath = "C:\\ERR.LOG";
            // Recorded before the fault is thrown, so the case shows that a later failure does not
            // displace the critical error in the log.
            if (c.critical) dos::SETERROR(dos::ErrReadFault, "E:");
            GUARDED([] {
                throw dos::DosFault(dos::ErrPathNotFound, "C:", "Path not found: C:\\X\\Y");
            });
            // A code other than 0, so that a GUARDED that returned would fail the exit check
            // below.
            std::exit(3);  // not reached
        };
        // The pattern is matched against standard error, which names the failed call in both
        // cases, even where the log names the critical error. Its dots match the backslashes
        // without escaping.
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "Path not found: C:.X.Y");
        std::ifstream in(root + "/ERR.LOG");
        std::stringstream log;
        log << in.rdbuf();
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(log.str().rfind(c.line, 0), 0u) << log.str();
        std::filesystem::remove_all(root);
    }
}

}  // namespace
