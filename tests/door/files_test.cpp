// The door's file services and users.dat on a real drive tree: copies of every size that
// matters, the copy onto itself, the free-space refusal, the day record's file round and the
// node lock's marker.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <chrono>
#include <regex>

#include "door/config.h"
#include "door/download.h"
#include "door/services.h"
#include "door/userday.h"
#include "door/workfiles.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/session.h"
#include "tests/e2e/harness/files.h"

namespace fs = std::filesystem;

namespace {

std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

int64_t FreeForTest = 0;
int64_t fixedFree(char) { return FreeForTest; }

// Drive C holds the door's home C:\DOOR and the node directory C:\TEMP\1.
class DoorFiles : public ::testing::Test {
protected:
    std::string Root, C;

    void SetUp() override
    {
        char tmpl[] = "/tmp/doorfilesXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Root = fs::canonical(tmpl).string();
        C = Root + "/c";
        fs::create_directories(C + "/DOOR");
        fs::create_directories(C + "/TEMP/1");
        for (char l = 'A'; l <= 'Z'; ++l) {
            ::unsetenv((std::string("PC_DRIVE_") + l).c_str());
            ::unsetenv((std::string("PC_CWD_") + l).c_str());
        }
        ::setenv("PC_DRIVE_C", C.c_str(), 1);
        ::setenv("PC_CURDRIVE", "C", 1);
        ::setenv("PC_CWD_C", "\\DOOR", 1);
        ::setenv("PC_CONSOLE", "none", 1);
        ::unsetenv("PC_CLOCK_SCALE");
        ::unsetenv("PC_CLOCK_START");
        char prog[] = "files_test";
        char* argv[] = {prog, nullptr};
        dos::STARTUP(1, argv);
        DoorConfig = DoorConfiguration{};
        DoorConfig.HomeDrive = "C:";
        DoorConfig.HomeDir = "C:\\DOOR";
        DoorConfig.TempDrive = "C:";
        DoorConfig.TempDirSpec = "C:\\TEMP\\1";
        Session = DoorSession{};
        Session.UserName = "John Smith";
        Session.CrLf = "\r\n";
        Session.PageLength = 100;  // keys typed ahead stay for the prompts
        SETFREESPACEPROBE(nullptr);
    }

    void TearDown() override
    {
        SETFREESPACEPROBE(nullptr);
        dos::CLOSEALL();
        if (::chdir("/") != 0) {}
        fs::remove_all(Root);
    }
};

TEST_F(DoorFiles, CopySizes)
{
    for (size_t n :
         {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(4097), size_t(3 * 4096 + 17),
          size_t(65535), size_t(65536), size_t(65537), size_t(2 * 65536 + 17)}) {
        SCOPED_TRACE(n);
        const std::string data = pattern(n);
        e2e::SPIT(C + "/DOOR/SRC.BIN", data);
        // A longer destination is cut to the source's bytes.
        e2e::SPIT(C + "/TEMP/1/DST.BIN", std::string(20000, 'x'));
        COPYFILE("C:\\DOOR\\SRC.BIN", "C:\\TEMP\\1\\DST.BIN");
        EXPECT_EQ(e2e::SLURP(C + "/TEMP/1/DST.BIN"), data);
        // A relative source and a new destination.
        COPYFILE("src.bin", "C:\\TEMP\\1\\NEW.BIN");
        EXPECT_EQ(e2e::SLURP(C + "/TEMP/1/NEW.BIN"), data);
        fs::remove(C + "/TEMP/1/NEW.BIN");
    }
}

TEST_F(DoorFiles, CopyKeepsBytesDosTextWouldStopAt)
{
    const std::string data = std::string("AB\x1a\r\nCD\0\x1a", 8);
    e2e::SPIT(C + "/DOOR/Z.BIN", data);
    COPYFILENOCHECK("Z.BIN", "C:\\TEMP\\1\\Z.BIN");
    EXPECT_EQ(e2e::SLURP(C + "/TEMP/1/Z.BIN"), data);
}

TEST_F(DoorFiles, CopyOntoItselfLeavesTheFile)
{
    const std::string data = pattern(10000);
    e2e::SPIT(C + "/DOOR/SAME.BIN", data);
    for (const char* dst :
         {"C:\\DOOR\\SAME.BIN", "same.bin", "C:\\TEMP\\..\\DOOR\\Same.Bin", "\\DOOR\\SAME.BIN"}) {
        SCOPED_TRACE(dst);
        COPYFILE("SAME.BIN", dst);
        EXPECT_EQ(e2e::SLURP(C + "/DOOR/SAME.BIN"), data);
        COPYFILENOCHECK("SAME.BIN", dst);
        EXPECT_EQ(e2e::SLURP(C + "/DOOR/SAME.BIN"), data);
    }
    // The same file reached through a second host link is one file as well.
    fs::create_hard_link(C + "/DOOR/SAME.BIN", C + "/TEMP/1/LINK.BIN");
    COPYFILE("SAME.BIN", "C:\\TEMP\\1\\LINK.BIN");
    EXPECT_EQ(e2e::SLURP(C + "/DOOR/SAME.BIN"), data);
}

TEST_F(DoorFiles, MissingSourceIsAnErrorAndCreatesNothing)
{
    EXPECT_THROW(COPYFILE("NOSUCH.BIN", "C:\\TEMP\\1\\X.BIN"), dos::DosFault);
    EXPECT_FALSE(fs::exists(C + "/DOOR/NOSUCH.BIN"));
    EXPECT_FALSE(fs::exists(C + "/TEMP/1/X.BIN"));
    e2e::SPIT(C + "/DOOR/S.BIN", "s");
    EXPECT_THROW(COPYFILE("S.BIN", "C:\\NODIR\\X.BIN"), dos::DosFault);
}

TEST_F(DoorFiles, FreeSpaceAgainstLength)
{
    struct Case {
        int64_t length, free;
        bool copied;
    };
    const std::vector<Case> cases = {
        {4096, 4097, true},                  // one byte less than the free space is copied
        {4096, 4096, false},                 // equal to the free space is refused
        {0, 1, true},        {0, 0, false},  // a full disk refuses even an empty file
        {10, -1, false},                     // an invalid drive gives -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " in " << c.free);
        const std::string data = pattern(static_cast<size_t>(c.length));
        e2e::SPIT(C + "/DOOR/F.BIN", data);
        fs::remove(C + "/TEMP/1/F.BIN");
        FreeForTest = c.free;
        SETFREESPACEPROBE(fixedFree);
        if (c.copied) {
            COPYFILE("F.BIN", "C:\\TEMP\\1\\F.BIN");
            EXPECT_EQ(e2e::SLURP(C + "/TEMP/1/F.BIN"), data);
        } else {
            // The refusal waits for a key, then returns the caller to the BBS (exit 0).
            EXPECT_EXIT(
                {
                    ::alarm(20);  // never hang: a missed key fails the case
                    bios::KEYPUSH(0x1C0D);
                    COPYFILE("F.BIN", "C:\\TEMP\\1\\F.BIN");
                    std::_Exit(3);
                },
                ::testing::ExitedWithCode(0), "");
            EXPECT_FALSE(fs::exists(C + "/TEMP/1/F.BIN"));
        }
    }
}

TEST_F(DoorFiles, FreeByte)
{
    EXPECT_EQ(FREEBYTE(""), -1);
    EXPECT_EQ(FREEBYTE("Q:"), -1);
    EXPECT_EQ(FREEBYTE("1"), -1);
    int32_t c = FREEBYTE("c:\\anything");
    EXPECT_GT(c, 0);
    EXPECT_EQ(FREEBYTE("C:"), c);
    FreeForTest = int64_t(1) << 40;
    SETFREESPACEPROBE(fixedFree);
    EXPECT_EQ(FREEBYTE("C"), INT32_MAX);
}

TEST_F(DoorFiles, SetDrive)
{
    fs::create_directories(Root + "/d");
    ::setenv("PC_DRIVE_D", (Root + "/d").c_str(), 1);
    char prog[] = "files_test";
    char* argv[] = {prog, nullptr};
    dos::STARTUP(1, argv);
    SETDRIVE("d:\\files");
    EXPECT_EQ(dos::GETDRIVE(), 'D');
    SETDRIVE("Q:");  // no such drive: unchanged
    EXPECT_EQ(dos::GETDRIVE(), 'D');
    SETDRIVE("");
    EXPECT_EQ(dos::GETDRIVE(), 'D');
    SETDRIVE("c");
    EXPECT_EQ(dos::GETDRIVE(), 'C');
}

TEST_F(DoorFiles, DayRecordFileRound)
{
    struct Case {
        const char* what;
        std::optional<std::string> dat, tmp;
        std::string expected;
        int32_t kToday;
    };
    const std::string today = dos::DATESTR();
    const std::string mine = "\"JOHN SMITH\",\"" + today + "\",250\r\n";
    const std::string other = "\"MARY\",\"01-01-2026\",3\r\n";
    const std::vector<Case> cases = {
        {"absent", std::nullopt, std::nullopt, "\"JOHN SMITH\",\"" + today + "\",40\r\n", 40},
        {"empty", std::string(), std::nullopt, "\"JOHN SMITH\",\"" + today + "\",40\r\n", 40},
        {"today", other + mine, std::nullopt, other + mine, 250},
        {"another day", "\"JOHN SMITH\",\"01-01-2026\",250\r\n" + other, std::nullopt,
         "\"JOHN SMITH\",\"" + today + "\",0\r\n" + other, 40},
        {"leftover users.tmp beside users.dat is discarded", other + mine,
         std::string("\"JOHN SMITH\",\"") + today + "\",99\r\n\"HALF", other + mine, 250},
        {"users.tmp alone takes the place of users.dat", std::nullopt, other + mine, other + mine,
         250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(C + "/DOOR/users.dat");
        fs::remove(C + "/DOOR/users.tmp");
        if (c.dat) e2e::SPIT(C + "/DOOR/users.dat", *c.dat);
        if (c.tmp) e2e::SPIT(C + "/DOOR/users.tmp", *c.tmp);
        Session.KToday = 40;
        DAYRECORDSTART();
        EXPECT_EQ(e2e::SLURP(C + "/DOOR/users.dat"), c.expected);
        EXPECT_FALSE(fs::exists(C + "/DOOR/users.tmp"));
        EXPECT_TRUE(fs::exists(C + "/DOOR/users.lck"));
        EXPECT_EQ(Session.KToday, c.kToday);
    }
    // A completed download adds to the figure.
    Session.KToday = 1234;
    EXPECT_EQ(DAYRECORDCREDIT(2048), 1236);
    EXPECT_EQ(e2e::SLURP(C + "/DOOR/users.dat"),
              other + "\"JOHN SMITH\",\"" + today + "\",1236\r\n");
}

TEST_F(DoorFiles, DayRecordKeepsEveryRecordWhateverBytesANameHolds)
{
    // A name from a drop file with a ^Z in it: a text read would take it as the end of the
    // file, and the next rewrite by any caller would drop every record after it.
    const std::string today = dos::DATESTR();
    const std::string odd =
        "\"EVIL\x1a"
        "CALLER\",\"01-01-2026\",3\r\n";
    const std::string rest = "\"MARY\",\"01-01-2026\",4\r\n\"PAUL\",\"01-01-2026\",5\r\n";
    e2e::SPIT(C + "/DOOR/users.dat", odd + rest);
    Session.KToday = 0;
    DAYRECORDSTART();
    EXPECT_EQ(e2e::SLURP(C + "/DOOR/users.dat"),
              odd + rest + "\"JOHN SMITH\",\"" + today + "\",0\r\n");

    // The caller whose name holds the ^Z is stored with a blank in its place.
    Session.UserName =
        "Evil\x1a"
        "Caller";
    DAYRECORDSTART();
    EXPECT_EQ(e2e::SLURP(C + "/DOOR/users.dat"), "\"EVIL CALLER\",\"" + today + "\",0\r\n" + rest +
                                                     "\"JOHN SMITH\",\"" + today + "\",0\r\n");
}

TEST_F(DoorFiles, SameCallerOnTwoNodesLosesNoCredit)
{
    // Both nodes started with the record at 0 today; each session counts from 0. Node 1
    // sends 10,000 bytes, then node 2 sends 65,536: the record holds 10 + 64.
    const std::string today = dos::DATESTR();
    e2e::SPIT(C + "/DOOR/users.dat", "\"JOHN SMITH\",\"" + today + "\",0\r\n");
    Session.KToday = 0;
    EXPECT_EQ(DAYRECORDCREDIT(10000), 10);
    Session.KToday = 0;  // the other node's session, which has not seen that credit
    EXPECT_EQ(DAYRECORDCREDIT(65536), 74);
    EXPECT_EQ(e2e::SLURP(C + "/DOOR/users.dat"), "\"JOHN SMITH\",\"" + today + "\",74\r\n");
}

TEST_F(DoorFiles, SizeOfAMissingTagCreatesNothing)
{
    // A writable drive stands for a CD drive: measuring a tag whose file is gone must not
    // create it (it would be sent as 0 bytes and logged OK).
    fs::create_directories(Root + "/d/UTIL");
    ::setenv("PC_DRIVE_D", (Root + "/d").c_str(), 1);
    char prog[] = "files_test";
    char* argv[] = {prog, nullptr};
    dos::STARTUP(1, argv);
    e2e::SPIT(Root + "/d/UTIL/HERE.TXT", "12345");
    EXPECT_EQ(TAGSIZE({"GONE.TXT", "C:\\TEMP\\1\\GONE.TXT", "D:\\UTIL\\GONE.TXT"}), -1);
    EXPECT_FALSE(fs::exists(Root + "/d/UTIL/GONE.TXT"));
    EXPECT_FALSE(fs::exists(Root + "/d/UTIL/gone.txt"));
    EXPECT_EQ(TAGSIZE({"HERE.TXT", "C:\\TEMP\\1\\HERE.TXT", "D:\\UTIL\\HERE.TXT"}), 5);
    EXPECT_EQ(TAGSIZE({"UTIL", "C:\\TEMP\\1\\UTIL", "D:\\UTIL"}), -1) << "a directory is no file";

    // The read-only binary mode refuses to write and never creates.
    int f = dos::FREEFILE();
    EXPECT_FALSE(dos::TRYOPEN(f, "D:\\UTIL\\NEW.BIN", dos::OpenMode::BinaryRead));
    EXPECT_EQ(dos::LASTERROR().Code, dos::ErrFileNotFound);
    EXPECT_FALSE(fs::exists(Root + "/d/UTIL/NEW.BIN"));
    ASSERT_TRUE(dos::TRYOPEN(f, "D:\\UTIL\\HERE.TXT", dos::OpenMode::BinaryRead));
    EXPECT_THROW(dos::PUTBYTES(f, "x", 1), dos::DosFault);
    dos::CLOSE(f);
    EXPECT_EQ(e2e::SLURP(Root + "/d/UTIL/HERE.TXT"), "12345");
    ::unsetenv("PC_DRIVE_D");
}

TEST_F(DoorFiles, StartUpRemovesWhatAKilledNodeLeft)
{
    Session.NodeNumber = 1;
    const std::string home = C + "/DOOR/", node = C + "/TEMP/1/";
    // Copies this node made in its node directory and never deleted (it was killed): a
    // listing copy and a send copy, noted as they were made.
    e2e::SPIT(C + "/SRC.TXT", "source");
    LOCKEDCOPY("C:\\SRC.TXT", "C:\\TEMP\\1\\DIRX.LST");
    LOCKEDCOPY("C:\\SRC.TXT", "C:\\TEMP\\1\\GAME.ZIP");
    // A copy outside the node directory is never the clean-up's.
    LOCKEDCOPY("C:\\SRC.TXT", "C:\\DOOR\\KEEP.TXT");
    // A local caller's download copy stays where it was made.
    LOCKEDCOPY("C:\\SRC.TXT", "C:\\TEMP\\1\\LOCAL.TXT", false);
    // The viewers' working files, the transfer's and the editor's files.
    for (const char* f : {"TEMPO.ZIP", "tmp.txt", "TEMP.TXT", "VIEW.TMP"}) e2e::SPIT(node + f, "x");
    fs::create_directories(node + "UNZIP.TMP");
    e2e::SPIT(node + "UNZIP.TMP/HALF.TXT", "half");
    for (const char* f : {"1dn.bat", "1ok.fla", "1PMND.BAT", "1rtaglis.dat"})
        e2e::SPIT(home + f, "x");
    // What the request door left for the next download, and the sysop's own file.
    e2e::SPIT(node + "REQ.ZIP", "requested");
    e2e::SPIT(home + "1taglist.dat", "REQ.ZIP|C:\\HOLD\\REQ.ZIP|C:\\TEMP\\1\\REQ.ZIP\r\n");
    e2e::SPIT(home + "1extreq.fla", "REQ.ZIP\r\n");
    e2e::SPIT(node + "SYSOP.TXT", "mine");
    // Another node's files are not this node's.
    e2e::SPIT(home + "2dn.bat", "x");

    NODECLEANUP();
    for (const char* f :
         {"TEMP/1/DIRX.LST", "TEMP/1/GAME.ZIP", "TEMP/1/TEMPO.ZIP", "TEMP/1/tmp.txt",
          "TEMP/1/TEMP.TXT", "TEMP/1/VIEW.TMP", "TEMP/1/UNZIP.TMP", "DOOR/1dn.bat", "DOOR/1ok.fla",
          "DOOR/1PMND.BAT", "DOOR/1rtaglis.dat", "DOOR/1copies.lst"})
        EXPECT_FALSE(fs::exists(C + "/" + f)) << f;
    for (const char* f : {"TEMP/1/REQ.ZIP", "TEMP/1/SYSOP.TXT", "TEMP/1/LOCAL.TXT", "DOOR/KEEP.TXT",
                          "DOOR/2dn.bat", "DOOR/1taglist.dat", "SRC.TXT"})
        EXPECT_TRUE(fs::exists(C + "/" + f)) << f;

    // A copy noted again goes at the next clean-up; a file nobody noted stays.
    LOCKEDCOPY("C:\\SRC.TXT", "C:\\TEMP\\1\\GAME.ZIP");
    fs::remove(home + "1extreq.fla");
    NODECLEANUP();
    EXPECT_FALSE(fs::exists(node + "GAME.ZIP"));
    EXPECT_TRUE(fs::exists(node + "REQ.ZIP"));
}

// Kills a child at a moment drawn from [0, maxMs) after it started work(), many times over,
// and runs check() after each kill.
template <class Work, class Check> void killAtRandom(int rounds, int maxMs, Work work, Check check)
{
    std::srand(12345);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t kid = ::fork();
        ASSERT_GE(kid, 0);
        if (kid == 0) {
            for (;;) work();
        }
        ::usleep(static_cast<useconds_t>(1000 + std::rand() % (maxMs * 1000)));
        ::kill(kid, SIGKILL);
        int st = 0;
        ::waitpid(kid, &st, 0);
        check();
    }
}

TEST_F(DoorFiles, KilledDuringTheDayRecordRewriteLeavesAWholeFile)
{
    // 2,000 other callers; the child credits its caller over and over.
    std::string others;
    for (int i = 0; i < 2000; ++i)
        others += "\"CALLER " + std::to_string(i) + "\",\"01-01-2026\",7\r\n";
    const std::string today = dos::DATESTR();
    e2e::SPIT(C + "/DOOR/users.dat", others + "\"JOHN SMITH\",\"" + today + "\",0\r\n");
    killAtRandom(
        12, 60, [] { DAYRECORDCREDIT(1024); },
        [&] {
            // What a next session finds: every other caller's record as it was, the caller's
            // once, and no unfinished rewrite after its start-up.
            Session.KToday = 0;
            DAYRECORDSTART();
            const std::string now = e2e::SLURP(C + "/DOOR/users.dat");
            ASSERT_EQ(now.compare(0, others.size(), others), 0);
            const std::string mine = now.substr(others.size());
            EXPECT_TRUE(
                std::regex_match(mine, std::regex("\"JOHN SMITH\",\"" + today + "\",\\d+\r\n")))
                << mine;
            EXPECT_FALSE(fs::exists(C + "/DOOR/users.tmp"));
        });
}

TEST_F(DoorFiles, KilledDuringTheLockedCopyLeavesNothingForTheNextSession)
{
    // A node is killed in the middle of its copy from the CD: part of the copy written in the
    // node directory, the node lock and its marker held. What that can break: a partial copy
    // that nobody removes, a lock or a marker that keeps the next node waiting. The next
    // session's start-up removes the copy (and nothing it did not note), and the next node
    // takes the lock the dead one held and makes its marker anew.
    Session.NodeNumber = 1;
    const std::string source = C + "/SRC.BIN", copy = C + "/TEMP/1/SRC.BIN",
                      mark = C + "/DOOR/w.now";
    const size_t whole = 8 << 20;
    e2e::SPIT(source, pattern(whole));
    e2e::SPIT(C + "/TEMP/1/KEEP.TXT", "the sysop's");
    auto midCopy = [&] {
        std::error_code ec;
        const auto size = fs::file_size(copy, ec);
        return !ec && size > 0 && size < whole && fs::exists(mark);
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // One copy per node; a node that got through before it was caught is just run again.
        pid_t kid = -1;
        for (int tries = 0; kid < 0 && tries < 100; ++tries) {
            NODECLEANUP();
            pid_t node = ::fork();
            ASSERT_GE(node, 0);
            if (node == 0) {
                LOCKEDCOPY("C:\\SRC.BIN", "C:\\TEMP\\1\\SRC.BIN");
                std::_Exit(0);
            }
            int st = 0;
            while (::waitpid(node, &st, WNOHANG) == 0) {
                if (!midCopy()) continue;
                // Stopped, it is caught where it is: mid-copy, or a moment later.
                ::kill(node, SIGSTOP);
                ::waitpid(node, &st, WUNTRACED);
                if (midCopy()) {
                    kid = node;
                    break;
                }
                ::kill(node, SIGCONT);
            }
        }
        ASSERT_GT(kid, 0) << "no node was caught in the middle of its copy";
        ::kill(kid, SIGKILL);
        int st = 0;
        ::waitpid(kid, &st, 0);
        ASSERT_TRUE(midCopy());

        // The next session on the node: its start-up removes the partial copy and keeps the
        // sysop's file.
        NODECLEANUP();
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_FALSE(fs::exists(C + "/DOOR/1copies.lst"));
        EXPECT_EQ(e2e::SLURP(C + "/TEMP/1/KEEP.TXT"), "the sysop's");
        // The next node gets the lock although the dead one's marker is still there (a node
        // that waited for it would wait for ever: the alarm ends it) and makes the marker anew.
        ASSERT_TRUE(fs::exists(mark));
        pid_t next = ::fork();
        ASSERT_GE(next, 0);
        if (next == 0) {
            ::alarm(20);
            NODEWAIT();
            NODELOCK();
            const bool fresh = e2e::SLURP(mark) == "Wait\r\n";
            NODEFREE();
            std::_Exit(fresh ? 0 : 3);
        }
        ::waitpid(next, &st, 0);
        ASSERT_TRUE(WIFEXITED(st)) << "the next node never got the lock";
        EXPECT_EQ(WEXITSTATUS(st), 0) << "the dead node's marker was not made anew";
        EXPECT_FALSE(fs::exists(mark));
    }
}

TEST_F(DoorFiles, DayRecordFindsUpperCaseFileInOtherCase)
{
    e2e::SPIT(C + "/DOOR/USERS.DAT", "\"JOHN SMITH\",\"" + dos::DATESTR() + "\",5\r\n");
    Session.KToday = 0;
    DAYRECORDSTART();
    EXPECT_EQ(Session.KToday, 5);
    EXPECT_TRUE(fs::exists(C + "/DOOR/USERS.DAT"));
    EXPECT_FALSE(fs::exists(C + "/DOOR/users.dat"));
}

TEST_F(DoorFiles, NodeLockMarker)
{
    NODEWAIT();
    NODELOCK();
    EXPECT_TRUE(NODEHELD());
    EXPECT_EQ(e2e::SLURP(C + "/DOOR/w.now"), "Wait\r\n");
    NODEFREE();
    EXPECT_FALSE(NODEHELD());
    EXPECT_FALSE(fs::exists(C + "/DOOR/w.now"));
    EXPECT_TRUE(fs::exists(C + "/DOOR/w.lck"));

    // A w.now that a dead holder left is replaced, not appended to.
    e2e::SPIT(C + "/DOOR/w.now", "Wait\r\nWait\r\n");
    NODEWAIT();
    NODELOCK();
    EXPECT_EQ(e2e::SLURP(C + "/DOOR/w.now"), "Wait\r\n");
    NODEFREE();
    EXPECT_FALSE(fs::exists(C + "/DOOR/w.now"));

    // "NONE": nothing touches w.now.
    DoorConfig.NodeLockMode = "NONE";
    e2e::SPIT(C + "/DOOR/w.now", "someone\r\n");
    NODEWAIT();
    NODELOCK();
    EXPECT_FALSE(NODEHELD());
    EXPECT_EQ(e2e::SLURP(C + "/DOOR/w.now"), "someone\r\n");
    NODEFREE();
    EXPECT_EQ(e2e::SLURP(C + "/DOOR/w.now"), "someone\r\n");
}

TEST_F(DoorFiles, NodeLockDiesWithItsHolderNotWithItsChildren)
{
    // A holder starts a long-running child and is killed (SIGKILL: no exit hook runs) while it
    // holds the lock. The child must not keep the lock alive: the next node takes it at once
    // and removes the dead holder's w.now.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t holder = ::fork();
    if (holder == 0) {
        ::close(fds[0]);
        NODEWAIT();
        NODELOCK();
        int started[2];  // EOF once the child runs sleep (its copy closes on exec)
        if (::pipe2(started, O_CLOEXEC) != 0) std::_Exit(2);
        pid_t kid = ::fork();
        if (kid == 0) {
            ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(started[1]);
        char c;
        while (::read(started[0], &c, 1) > 0) {}
        if (::write(fds[1], &kid, sizeof kid) != sizeof kid) std::_Exit(2);
        for (;;) ::pause();  // holds the lock until it is killed
    }
    ::close(fds[1]);
    pid_t kid = -1;
    ASSERT_EQ(::read(fds[0], &kid, sizeof kid), static_cast<ssize_t>(sizeof kid));
    ::close(fds[0]);
    ::kill(holder, SIGKILL);
    int st = 0;
    ::waitpid(holder, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL);
    ASSERT_TRUE(fs::exists(C + "/DOOR/w.now"));
    ASSERT_EQ(::kill(kid, 0), 0);  // the child still runs
    pid_t next = ::fork();
    if (next == 0) {
        ::alarm(20);  // a lock kept by the child would make this wait for ever
        NODEWAIT();
        NODELOCK();
        std::_Exit(NODEHELD() ? 0 : 1);
    }
    ::waitpid(next, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_EQ(e2e::SLURP(C + "/DOOR/w.now"), "Wait\r\n");
    ::kill(kid, SIGKILL);
    ::waitpid(kid, &st, 0);
}

}  // namespace
