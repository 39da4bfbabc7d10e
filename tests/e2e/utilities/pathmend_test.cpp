// PATHMEND end to end on fixture user files: which record it credits, that nothing but that
// record's two counters changes, what it says (and where) when it credits nobody, the file
// it opens when the drive and the directory disagree, and nodes crediting at the same moment
// with nothing left beside the user file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/utilities/tools.h"

namespace {

using tooltest::ToolOutput;
using tooltest::ToolRun;

// PATHMEND as the door's crediting batch file runs it, in the door's home.
ToolRun mend(std::string tail) { return tooltest::TOOL("pathmend", std::move(tail), "\\DOOR"); }

constexpr size_t RecordSize = 240;
const std::string Name36 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// A 240-byte record: the name NUL-padded (cut at 36), every other byte a pattern of its own,
// the counters total and today at bytes 206 and 210.
std::string record(const std::string& name, int seed, int32_t total, int32_t today)
{
    std::string r(RecordSize, '\0');
    for (size_t i = 36; i < RecordSize; ++i) r[i] = static_cast<char>((i * 7 + seed * 31) & 0xFF);
    r.replace(0, std::min<size_t>(name.size(), 36), name.substr(0, 36));
    for (int b = 0; b < 4; ++b) {
        r[206 + b] = static_cast<char>(static_cast<uint32_t>(total) >> (8 * b));
        r[210 + b] = static_cast<char>(static_cast<uint32_t>(today) >> (8 * b));
    }
    return r;
}

// The file with record k (from 0) credited by kb kilobytes in both counters.
std::string credited(std::string file, int k, int32_t kb)
{
    for (size_t at : {206u, 210u}) {
        size_t p = static_cast<size_t>(k) * RecordSize + at;
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(file[p + b])) << (8 * b);
        v += static_cast<uint32_t>(kb);
        for (int b = 0; b < 4; ++b) file[p + b] = static_cast<char>(v >> (8 * b));
    }
    return file;
}

// JOHN SMITHERS comes before John Smith, so a name that matched by its first characters
// would credit the wrong caller.
const std::string ThreeUsers = record("JOHN SMITHERS", 1, 1000, 10) +
                               record("John Smith", 2, 2000, 20) + record(Name36, 3, 3000, 30);

struct MendCase {
    const char* Name;
    std::string File;  // the user file C:\BBS\USERS before the run
    std::string Tail;
    int Record;  // the record credited, -1 for none
    int32_t Kb;
    std::string Says;        // on the console; "" for silence
    std::string Notes = {};  // on standard error only ("pathmend: ..."), the console silent
};
void PrintTo(const MendCase& c, std::ostream* os) { *os << c.Name; }

class Mend : public ::testing::TestWithParam<MendCase> {};

TEST_P(Mend, CreditsOnlyTheWholeNamesCounters)
{
    const MendCase& c = GetParam();
    e2e::BbsHome home;
    home.WriteFile("BBS/USERS", c.File);
    ToolOutput out;
    ASSERT_TRUE(tooltest::RUNTOEND(home, mend(c.Tail), &out));
    const std::string want = c.Record < 0 ? c.File : credited(c.File, c.Record, c.Kb);
    EXPECT_EQ(home.ReadFile("BBS/USERS").value_or(""), want);
    if (!c.Says.empty()) {
        EXPECT_NE(out.Screen.find(c.Says), std::string::npos) << out.Screen;
    } else {
        EXPECT_EQ(out.Screen.find_first_not_of(" \n"), std::string::npos) << out.Screen;
    }
    if (!c.Notes.empty()) {
        EXPECT_NE(out.Log.find("pathmend: " + c.Notes), std::string::npos) << out.Log;
    } else {
        EXPECT_EQ(out.Log, "");
    }
    EXPECT_EQ(home.ListDir("BBS"), std::vector<std::string>{"USERS"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mend,
    ::testing::Values(
        MendCase{"Bytes1023AddNothing", ThreeUsers, "-USERS -C: -\\BBS -JOHN SMITH -1023", 1, 0,
                 ""},
        MendCase{"Bytes1024AddOne", ThreeUsers, "-USERS -C: -\\BBS -JOHN SMITH -1024", 1, 1, ""},
        MendCase{"Bytes2047AddOne", ThreeUsers, "-USERS -C: -\\BBS -JOHN SMITH -2047", 1, 1, ""},
        MendCase{"LongerNameIsNotAPrefix", ThreeUsers, "-USERS -C: -\\BBS -JOHN SMITHERS -5000", 0,
                 4, ""},
        MendCase{"FullNameField", ThreeUsers, "-USERS -C: -\\BBS -" + Name36 + " -4096", 2, 4, ""},
        MendCase{"NameLongerThanTheField", ThreeUsers, "-USERS -C: -\\BBS -" + Name36 + "X -4096",
                 -1, 0, "", "no record of " + Name36 + "X"},
        MendCase{"UnknownCaller", ThreeUsers, "-USERS -C: -\\BBS -JOHN SMIT -4096", -1, 0, "",
                 "no record of JOHN SMIT in C:\\BBS\\USERS; nothing credited.\n"},
        MendCase{"EmptyName", ThreeUsers, "-USERS -C: -\\BBS - -4096", -1, 0, "",
                 "no caller's name given; nothing credited.\n"},
        MendCase{"TailIsNoRecord",
                 record("SAM", 1, 1, 1) + record("JOHN SMITH", 2, 5, 5).substr(0, 100),
                 "-USERS -C: -\\BBS -JOHN SMITH -4096", -1, 0, "", "no record of JOHN SMITH"},
        MendCase{"OneRecordAndATail", record("JOHN SMITH", 1, 7, 7) + std::string(100, 'x'),
                 "-USERS -C: -\\BBS -JOHN SMITH -4096", 0, 4, ""},
        MendCase{"ShorterThanARecord", record("JOHN SMITH", 1, 7, 7).substr(0, 239),
                 "-USERS -C: -\\BBS -JOHN SMITH -4096", -1, 0, "", "no record of JOHN SMITH"},
        MendCase{"EmptyTail", ThreeUsers, "", -1, 0,
                 "Your path/filename information is incorrect.  Please check it.  Thanks."},
        MendCase{"MissingUserFile", ThreeUsers, "-USER.BBS -C: -\\BBS -JOHN SMITH -4096", -1, 0,
                 "Your path/filename information is incorrect.  See TARN2DOR.CFG."}),
    [](const ::testing::TestParamInfo<MendCase>& i) { return std::string(i.param.Name); });

TEST(MendFile, MissingUserFileIsNeverCreated)
{
    e2e::BbsHome home;
    ASSERT_TRUE(tooltest::RUNTOEND(home, mend("-USERS -C: -\\BBS -JOHN SMITH -4096")));
    EXPECT_EQ(home.ListDir("BBS"), std::vector<std::string>{});
}

TEST(MendFile, ReadOnlyUserFileIsLeftAlone)
{
    e2e::BbsHome home;
    home.WriteFile("BBS/USERS", ThreeUsers);
    ::chmod(home.Host("BBS/USERS").c_str(), 0444);
    ToolOutput out;
    ASSERT_TRUE(tooltest::RUNTOEND(home, mend("-USERS -C: -\\BBS -JOHN SMITH -4096"), &out));
    EXPECT_EQ(home.ReadFile("BBS/USERS").value_or(""), ThreeUsers);
    EXPECT_NE(out.Screen.find("Access denied: C:\\BBS\\USERS; nothing credited."),
              std::string::npos)
        << out.Screen;
    EXPECT_NE(out.Log.find("pathmend: Access denied: C:\\BBS\\USERS; nothing credited"),
              std::string::npos)
        << out.Log;
}

TEST(MendFile, CreditsTheFileOfTheDriveItMakesCurrent)
{
    // The directory has no drive: the test looks on the drive current at the start (C:), then
    // D: is made current and D:\MAX\USER.BBS is the file credited.
    e2e::BbsHome home;
    home.AddDrive('D');
    const std::string file = record("JOHN SMITH", 1, 0, 0);
    home.WriteFile("MAX/USER.BBS", file);
    home.WriteFile("MAX/USER.BBS", file, 'D');
    ToolOutput out;
    ASSERT_TRUE(tooltest::RUNTOEND(home, mend("-USER.BBS -D: -\\MAX -JOHN SMITH -4096"), &out));
    EXPECT_EQ(home.ReadFile("MAX/USER.BBS", 'D').value_or(""), credited(file, 0, 4)) << out.Screen;
    EXPECT_EQ(home.ReadFile("MAX/USER.BBS").value_or(""), file);
    EXPECT_EQ(home.ListDir("MAX", 'D'), std::vector<std::string>{"USER.BBS"});
    EXPECT_EQ(home.ListDir("MAX"), std::vector<std::string>{"USER.BBS"});
}

TEST(MendFile, MissingFileOfTheCurrentDriveIsNotCreated)
{
    // The test finds C:\MAX\USER.BBS; D:\MAX holds none: nothing is credited or created.
    e2e::BbsHome home;
    home.AddDrive('D');
    home.MakeDir("MAX", 'D');
    const std::string file = record("JOHN SMITH", 1, 0, 0);
    home.WriteFile("MAX/USER.BBS", file);
    ToolOutput out;
    ASSERT_TRUE(tooltest::RUNTOEND(home, mend("-USER.BBS -D: -\\MAX -JOHN SMITH -4096"), &out));
    EXPECT_EQ(home.ListDir("MAX", 'D'), std::vector<std::string>{});
    EXPECT_EQ(home.ReadFile("MAX/USER.BBS").value_or(""), file);
    EXPECT_NE(out.Log.find("nothing credited"), std::string::npos) << out.Log;
}

TEST(MendFile, NodesCreditingAtOnceLoseNothing)
{
    e2e::BbsHome home;
    home.WriteFile("BBS/USERS", ThreeUsers);
    constexpr int Nodes = 12;
    std::vector<std::unique_ptr<e2e::Program>> runs;
    for (int i = 0; i < Nodes; ++i)
        runs.push_back(tooltest::RUNTOOL(home, mend("-USERS -C: -\\BBS -JOHN SMITH -1024")));
    for (auto& p : runs) ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(home.ReadFile("BBS/USERS").value_or(""), credited(ThreeUsers, 1, Nodes));
    EXPECT_EQ(home.ListDir("BBS"), std::vector<std::string>{"USERS"});
}

TEST(MendFile, WaitsWhileAnotherNodeHoldsTheLock)
{
    e2e::BbsHome home;
    home.WriteFile("BBS/USERS", ThreeUsers);
    // Another node holds the user file itself.
    int fd = ::open(home.Host("BBS/USERS").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    auto p = tooltest::RUNTOOL(home, mend("-USERS -C: -\\BBS -JOHN SMITH -1024"));
    p->Settle(e2e::Ms(500), e2e::Ms(1000));
    EXPECT_TRUE(p->Running());
    EXPECT_EQ(home.ReadFile("BBS/USERS").value_or(""), ThreeUsers);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(home.ReadFile("BBS/USERS").value_or(""), credited(ThreeUsers, 1, 1));
}

}  // namespace
