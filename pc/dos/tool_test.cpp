// The sysop tools' console: answers and pauses from the keyboard, a tool's children print
// where the tool prints; and a read-only directory that takes no new file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/dos/tool.h"

namespace {

namespace fs = std::filesystem;

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("PC_CONSOLE", "none", 1);
        ::setenv("PC_CLOCK_SCALE", "100", 1);
        char tmpl[] = "/tmp/tooltestXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        ::setenv("PC_DRIVE_C", Dir.c_str(), 1);
        char* argv[] = {const_cast<char*>("tooltest"), nullptr};
        dos::STARTUP(1, argv);
        bios::RESETSCREEN();
        while (bios::KEYPEEK()) bios::KEYREAD();
    }
    void TearDown() override
    {
        ::unsetenv("PC_DRIVE_C");
        fs::remove_all(Dir);
    }
    std::string Row(int r)
    {
        std::string s;
        for (int c = 0; c < bios::Cols; ++c) s += static_cast<char>(bios::READCELL(r, c).Ch);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    std::string Dir;
};

TEST_F(ToolTest, AskEchoesAndTakesBackspace)
{
    for (uint16_t k :
         std::initializer_list<uint16_t>{'e', ':', 'x', 8, '\\', 0x4800 /* Up */, 'u', 13, 'n', 13})
        bios::KEYPUSH(k);
    EXPECT_EQ(dos::TOOLASK("What pathname? "), "e:\\u");
    EXPECT_EQ(Row(0), "What pathname? e:\\u");
    EXPECT_EQ(dos::TOOLASK("Next? "), "n");
    EXPECT_EQ(Row(1), "Next? n");
}

TEST_F(ToolTest, PauseEndsOnAKey)
{
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    dos::TOOLPAUSE(5);  // 5 s of program time, 50 ms here
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(45));
    bios::KEYPUSH('x');
    bios::KEYPUSH('y');
    dos::TOOLPAUSE(1000);  // a key ends it at once and is used up
    EXPECT_EQ(bios::KEYREAD() & 0xFF, 'y');
}

TEST_F(ToolTest, ChildrenPrintWhereTheToolPrints)
{
    // A command line's program never takes the terminal itself, and a headless tool passes
    // its output on to standard output.
    const std::string comspec = Dir + "/comspec";
    std::ofstream(comspec) << "#!/bin/sh\necho \"[$PC_CONSOLE] $2\"\n";
    ::chmod(comspec.c_str(), 0755);
    ::setenv("COMSPEC", comspec.c_str(), 1);
    const int savedIn = ::dup(0), savedOut = ::dup(1);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::close(null);
    const int out = ::open((Dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::close(out);
    dos::TOOLSTART();                  // headless: decided once, from PC_CONSOLE=none
    ::setenv("PC_CONSOLE", "tty", 1);  // what the child would otherwise inherit
    EXPECT_EQ(dos::SHELL("hopdirx E:\\UTILS IN 0"), 0);
    ::setenv("PC_CONSOLE", "none", 1);
    ::dup2(savedIn, 0);
    ::dup2(savedOut, 1);
    ::close(savedIn);
    ::close(savedOut);
    std::ifstream f(Dir + "/out");
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), "[none] hopdirx E:\\UTILS IN 0\n");
}

TEST_F(ToolTest, ReadOnlyDirectoryTakesNoNewFile)
{
    const std::string cd = Dir + "/cd";
    fs::create_directories(cd + "/UTILS");
    std::ofstream(cd + "/UTILS/OLD.LST") << "x";
    ::setenv("PC_DRIVE_E", cd.c_str(), 1);
    char* argv[] = {const_cast<char*>("tooltest"), nullptr};
    dos::STARTUP(1, argv);
    ::chmod((cd + "/UTILS/OLD.LST").c_str(), 0444);
    ::chmod((cd + "/UTILS").c_str(), 0555);
    for (auto mode : {dos::OpenMode::Append, dos::OpenMode::Output, dos::OpenMode::Binary})
        EXPECT_FALSE(dos::TRYOPEN(1, "E:\\UTILS\\DIRX.LST", mode));
    EXPECT_EQ(dos::LASTERROR().Code, dos::ErrAccessDenied);
    EXPECT_FALSE(dos::TRYOPEN(1, "E:\\UTILS\\OLD.LST", dos::OpenMode::Append));
    EXPECT_FALSE(fs::exists(cd + "/UTILS/DIRX.LST"));
    ASSERT_TRUE(dos::TRYOPEN(1, "E:\\UTILS\\OLD.LST", dos::OpenMode::Input));  // reading is fine
    dos::CLOSE(1);
    ::chmod((cd + "/UTILS").c_str(), 0755);
    ::unsetenv("PC_DRIVE_E");
}

}  // namespace
