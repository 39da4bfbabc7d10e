// A caller's line on descriptors that cannot be the line, as a wrongly written entry script
// gives them: closed ones, or a file. The door ends with a line on standard error naming the
// descriptor, and no file of the home is written (a file the door opened itself on that
// number must never become the line).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/e2e/door/doorhome.h"
#include "tests/e2e/harness/files.h"

namespace fs = std::filesystem;

namespace {

// Every file under a host tree with its contents.
std::map<std::string, std::string> contents(const std::string& hostDir)
{
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(hostDir))
        all[fs::relative(e.path(), hostDir).string()] =
            e.is_regular_file() ? e2e::SLURP(e.path().string()) : "<dir>";
    return all;
}

struct BadLine {
    const char* Name;
    e2e::LineKind Line;  // what the harness hands over on 0, 1 and 3
    const char* Spec;    // PC_COM1
    bool StdinFile;      // standard input a regular file
    const char* Says;    // on standard error
};
void PrintTo(const BadLine& b, std::ostream* os) { *os << b.Name; }

const BadLine BadLines[] = {
    {"ClosedDescriptor", e2e::LineKind::None, "fd:3", false,
     "descriptor 3 was not open when the program started"},
    {"ClosedPair", e2e::LineKind::None, "fd:3,4", false,
     "descriptor 3 was not open when the program started"},
    {"ClosedWriteSide", e2e::LineKind::Pipes, "fd:0,3", false,
     "descriptor 3 was not open when the program started"},
    {"AFileOnStandardInput", e2e::LineKind::None, "fd:0,1", true,
     "descriptor 0 is a file, not a line"},
};

class BadLineFd : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadLineFd, EndsWithAClearLineAndWritesNothing)
{
    const BadLine& b = GetParam();
    doortest::DoorHome h(true);
    h.Home.WriteFile("DOOR/USERS.DAT", "\"JOHN SMITH\",\"01-01-2024\",0,0\r\n");
    const std::string stdinFile = h.Home.Root() + "/stdin.txt";
    e2e::SPIT(stdinFile, "typed ahead\r\n");
    const auto before = contents(h.Home.DriveDir('C'));

    e2e::Options o;
    o.Path = e2e::BIN("tarn2dor");
    o.Args = {h.Cfg};
    o.Line = b.Line;
    o.Console = e2e::ConsoleKind::None;
    o.Env = {{"PC_COM1", b.Spec}};
    if (b.StdinFile) o.StdinFile = stdinFile;
    e2e::Program p(h.Home, o);
    ASSERT_TRUE(p.WaitExit()) << p.Log();
    EXPECT_EQ(p.ExitCode(), 0) << p.Log();
    EXPECT_NE(p.Log().find(std::string("COM1 (") + b.Spec + "): " + b.Says), std::string::npos)
        << p.Log();
    EXPECT_EQ(contents(h.Home.DriveDir('C')), before);
    EXPECT_EQ(e2e::SLURP(stdinFile), "typed ahead\r\n");
}

INSTANTIATE_TEST_SUITE_P(Each, BadLineFd, ::testing::ValuesIn(BadLines),
                         [](const ::testing::TestParamInfo<BadLine>& i) {
                             return std::string(i.param.Name);
                         });

}  // namespace
