// The tools' DOS directory routines over a small mounted tree.
#include "catalog/dosdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>

#include "tests/e2e/harness/files.h"

namespace {

namespace fs = std::filesystem;

// Checks the tools' directory routines against real files on a host tree mounted as E:, with C: as
// the start drive. SetUp builds the tree anew for each test and TearDown deletes it. The routines
// share one find record and one walk flag, so the order of calls within a test matters.
class DosDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        Root = e2e::TEMPHOME("dosdir");
        E = Root + "/e";
        e2e::SPIT(E + "/UTILS/zeta.txt", "zz");
        e2e::SPIT(E + "/UTILS/ALPHA.TXT", "12345");
        e2e::SPIT(E + "/UTILS/Beta.Doc", "");
        // Has no 8.3 form, so neither the walk nor FILEEXISTS may report it.
        e2e::SPIT(E + "/UTILS/not a dos name.txt", "x");
        fs::create_directories(E + "/UTILS/SUBDIR");
        fs::create_directories(E + "/ONLYDIRS/INNER");
        e2e::SPIT(E + "/README", "r");
        e2e::STARTINPROCESS({{'C', Root + "/c"}, {'E', E}}, "dosdirtest");
    }
    void TearDown() override { fs::remove_all(Root); }
    std::string Root, E;
};

// Collects the names before the caller tests any file, since a FILEEXISTS inside the loop would
// end the walk. No match and a refused spec both give an empty list.
std::vector<std::string> walk(std::string_view spec)
{
    std::vector<std::string> names;
    for (std::string n = dosdir::FINDFIRST(spec); !n.empty(); n = dosdir::FINDNEXT())
        names.push_back(n);
    return names;
}

TEST_F(DosDir, DriveAndDirectoryGiveTheStartPath)
{
    EXPECT_EQ(dosdir::GETDRIVE(), 'C');
    EXPECT_EQ(dosdir::GETDIR(), "DOOR");
    EXPECT_EQ(dosdir::STARTPATH('C', dosdir::GETDIR()), "C:\\DOOR");
    // The root of a drive gives "", and the start path E:\.
    EXPECT_EQ(dosdir::GETDIR("e"), "");
    EXPECT_EQ(dosdir::STARTPATH('E', dosdir::GETDIR("E")), "E:\\");
    ASSERT_TRUE(dos::CHDIR("E:\\UTILS\\SUBDIR"));
    EXPECT_EQ(dosdir::GETDIR("E"), "UTILS\\SUBDIR");
    // A drive DOS refuses gives "".
    EXPECT_EQ(dosdir::GETDIR("Q"), "");
    // GETDIR itself turns away "1" as no letter, while "Q" gets as far as dos::GETDIR.
    EXPECT_EQ(dosdir::GETDIR("1"), "");
}

TEST_F(DosDir, SetDriveTakesTheFirstCharacter)
{
    for (const char* text : {"e", "E:", "e:\\UTILS", "E:\\NOSUCH"}) {
        // Back to C first, or the E left by the previous pass would satisfy the check.
        dosdir::SETDRIVE("C");
        dosdir::SETDRIVE(text);
        EXPECT_EQ(dosdir::GETDRIVE(), 'E') << text;
    }
    // A character that names no drive leaves the current drive.
    for (const char* text : {"Q:", "1", "\\UTILS"}) {
        dosdir::SETDRIVE(text);
        EXPECT_EQ(dosdir::GETDRIVE(), 'E') << text;
    }
    EXPECT_THROW(dosdir::SETDRIVE(""), dos::DosFault);
}

TEST_F(DosDir, FileExistsFillsTheFindRecord)
{
    // 15 August 1985, local time.
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 85 and 7 mean August 1985; tm_isdst -1 lets
    // mktime settle daylight saving, keeping the hour at 12.
    t.tm_year = 85;
    t.tm_mon = 7;
    t.tm_mday = 15;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    utimbuf times{std::mktime(&t), std::mktime(&t)};
    ASSERT_EQ(::utime((E + "/UTILS/ALPHA.TXT").c_str(), &times), 0);

    ASSERT_TRUE(dosdir::FILEEXISTS("E:\\UTILS\\alpha.txt"));
    EXPECT_EQ(dosdir::FOUNDSIZE(), 5u);
    EXPECT_EQ(dosdir::FOUNDNAME(), "ALPHA.TXT");
    const uint16_t date = dosdir::FOUNDDATE();
    // The packed date is 5 << 9 | 8 << 5 | 15 = 0x0B0F, the year being 1985 - 1980 = 5.
    EXPECT_EQ(date & 31, 15);
    EXPECT_EQ((date >> 5) & 15, 8);
    EXPECT_EQ(1980 + (date >> 9), 1985);
    EXPECT_EQ(dosdir::FOUNDTIME() >> 11, 12);
    // The FOUND routines read fixed byte offsets, so padding in the struct would shift the fields.
    EXPECT_EQ(sizeof(dosdir::FindRecord), 43u);

    // Wildcards go to DOS as they are.
    EXPECT_TRUE(dosdir::FILEEXISTS("E:\\UTILS\\*.DOC"));
    EXPECT_EQ(dosdir::FOUNDNAME(), "BETA.DOC");
    // A read-only file is found too.
    ASSERT_EQ(::chmod((E + "/UTILS/zeta.txt").c_str(), 0444), 0);
    EXPECT_TRUE(dosdir::FILEEXISTS("E:\\UTILS\\ZETA.TXT"));
}

TEST_F(DosDir, FileExistsIsFalseForEveryFailure)
{
    // SUBDIR exists but fails because the search mask 0x27 lacks the directory bit 0x10.
    for (const char* path : {"E:\\UTILS\\SUBDIR", "E:\\UTILS\\NONE.TXT", "E:\\NOSUCH\\A.TXT",
                             "Q:\\A.TXT", "E:\\ONLYDIRS\\*.*", "E:\\UTILS\\NOT A DOS NAME.TXT"})
        EXPECT_FALSE(dosdir::FILEEXISTS(path)) << path;
}

TEST_F(DosDir, WalkGivesOrdinaryFilesInNameOrder)
{
    // Neither walk nor dosdir sorts; the order comes from the DOS search.
    EXPECT_EQ(walk("E:\\UTILS\\*.*"),
              (std::vector<std::string>{"ALPHA.TXT", "BETA.DOC", "ZETA.TXT"}));
    EXPECT_EQ(walk("e:\\utils\\*.txt"), (std::vector<std::string>{"ALPHA.TXT", "ZETA.TXT"}));
    EXPECT_EQ(walk("E:\\*.*"), (std::vector<std::string>{"README"}));
    // Only directories match: nothing; a refused pattern: nothing.
    EXPECT_TRUE(walk("E:\\ONLYDIRS\\*.*").empty());
    EXPECT_TRUE(walk("E:\\NOSUCH\\*.*").empty());
    EXPECT_TRUE(walk("Q:\\*.*").empty());
}

TEST_F(DosDir, FindNextAfterTheLastNameStaysEmpty)
{
    EXPECT_EQ(dosdir::FINDFIRST("E:\\*.*"), "README");
    // The first failed FINDNEXT clears the walk flag, so later calls return "" without asking DOS.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dosdir::FINDNEXT(), "") << i;
    EXPECT_EQ(dosdir::FINDFIRST("E:\\NOSUCH\\*.*"), "");
    EXPECT_EQ(dosdir::FINDNEXT(), "");
}

TEST_F(DosDir, FileExistsDuringAWalkEndsTheWalk)
{
    EXPECT_EQ(dosdir::FINDFIRST("E:\\UTILS\\*.*"), "ALPHA.TXT");
    // This search succeeds, so the "" below comes from the cleared flag, though BETA.DOC and
    // ZETA.TXT were still to come.
    EXPECT_TRUE(dosdir::FILEEXISTS("E:\\README"));
    EXPECT_EQ(dosdir::FINDNEXT(), "");
}

}  // namespace
