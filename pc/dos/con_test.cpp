// The console tools' console, headless: plain text on standard output, lines and key waits
// from standard input; and a read-only directory that takes no new file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/dos/con.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"

namespace {

namespace fs = std::filesystem;

// Swaps standard input for a pipe and standard output for a file while a test runs.
class ConTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("PC_CONSOLE", "none", 1);
        ::setenv("PC_CLOCK_SCALE", "100", 1);
        char* argv[] = {const_cast<char*>("contest"), nullptr};
        dos::STARTUP(1, argv);
        char tmpl[] = "/tmp/contestXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        SavedIn = ::dup(0);
        SavedOut = ::dup(1);
        int p[2];
        ASSERT_EQ(::pipe(p), 0);
        ::dup2(p[0], 0);
        ::close(p[0]);
        In = p[1];
        int out = ::open((Dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::close(out);
        dos::detail::CONRESET();
    }
    void TearDown() override {
        if (In >= 0) ::close(In);
        ::dup2(SavedIn, 0);
        ::dup2(SavedOut, 1);
        ::close(SavedIn);
        ::close(SavedOut);
        dos::detail::CONRESET();
        fs::remove_all(Dir);
    }
    void Type(std::string_view s) { ASSERT_EQ(::write(In, s.data(), s.size()), ssize_t(s.size())); }
    void EndInput() { ::close(In); In = -1; }
    std::string Out() {
        std::ifstream f(Dir + "/out", std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    std::string Dir;
    int SavedIn = -1, SavedOut = -1, In = -1;
};

TEST_F(ConTest, HeadlessOutputIsPlainText) {
    dos::CONCLS();
    dos::CONCOLOR(15);
    dos::CONLINE("Shelfgen");
    dos::CONBEEP();
    dos::CONWRITE("a\x1b[");        // a sequence split over two writes
    dos::CONWRITE("0;1;31mb\x1b" "7c\tend\r\n");
    dos::CONLINE("\x82t\xE9");      // CP437 bytes go out as they are
    EXPECT_EQ(Out(), "Shelfgen\nab" "c\tend\n\x82t\xE9\n");
}

TEST_F(ConTest, HeadlessLinesComeFromStandardInput) {
    Type("c:\\max\\file\\bbs\r\n  in \nlast");
    EndInput();
    std::string line;
    ASSERT_TRUE(dos::CONINPUT(line));
    EXPECT_EQ(line, "c:\\max\\file\\bbs");
    ASSERT_TRUE(dos::CONINPUT(line));
    EXPECT_EQ(line, "  in ");
    ASSERT_TRUE(dos::CONINPUT(line, 3));
    EXPECT_EQ(line, "las");            // the last line needs no line end; cut to maxlen
    // The end of input is an empty answer, every time.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(dos::CONINPUT(line));
        EXPECT_EQ(line, "");
    }
}

TEST_F(ConTest, HeadlessKeyWaitTakesOneLine) {
    using Clock = std::chrono::steady_clock;
    // Nothing typed yet: the wait runs its time (5 s of program time, 50 ms here).
    auto t0 = Clock::now();
    EXPECT_FALSE(dos::CONWAIT(5000));
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(40));
    // A line ends the wait and is used up by it.
    Type("\nanswer\n");
    EXPECT_TRUE(dos::CONWAIT(-1));
    std::string line;
    ASSERT_TRUE(dos::CONINPUT(line));
    EXPECT_EQ(line, "answer");
    // The end of input ends every wait at once, even one without a limit.
    EndInput();
    t0 = Clock::now();
    EXPECT_TRUE(dos::CONWAIT(-1));
    EXPECT_TRUE(dos::CONWAIT(100000));
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(500));
}

TEST_F(ConTest, ToolsChildrenPrintWhereTheToolPrints) {
    // A command line's program never takes the terminal itself; a headless tool passes its
    // output on to standard output.
    const std::string comspec = Dir + "/comspec";
    std::ofstream(comspec) << "#!/bin/sh\necho \"[$PC_CONSOLE] $2\"\n";
    ::chmod(comspec.c_str(), 0755);
    ::setenv("COMSPEC", comspec.c_str(), 1);
    dos::CONSOLETOOL();                  // headless: decided once, from PC_CONSOLE=none
    ::setenv("PC_CONSOLE", "tty", 1);    // what the child would otherwise inherit
    EXPECT_EQ(dos::SHELL("hopdirx E:\\UTILS IN 0"), 0);
    ::setenv("PC_CONSOLE", "none", 1);
    EXPECT_EQ(Out(), "[none] hopdirx E:\\UTILS IN 0\n");
}

TEST_F(ConTest, ReadOnlyDirectoryTakesNoNewFile) {
    const std::string cd = Dir + "/cd";
    fs::create_directories(cd + "/UTILS");
    std::ofstream(cd + "/UTILS/OLD.LST") << "x";
    ::setenv("PC_DRIVE_E", cd.c_str(), 1);
    char* argv[] = {const_cast<char*>("contest"), nullptr};
    dos::STARTUP(1, argv);
    ::chmod((cd + "/UTILS/OLD.LST").c_str(), 0444);
    ::chmod((cd + "/UTILS").c_str(), 0555);
    for (auto mode : {dos::OpenMode::Append, dos::OpenMode::Output, dos::OpenMode::Binary})
        EXPECT_FALSE(dos::TRYOPEN(1, "E:\\UTILS\\DIRX.LST", mode));
    EXPECT_EQ(dos::LASTERROR().Code, dos::ErrAccessDenied);
    EXPECT_FALSE(dos::TRYOPEN(1, "E:\\UTILS\\OLD.LST", dos::OpenMode::Append));
    EXPECT_FALSE(fs::exists(cd + "/UTILS/DIRX.LST"));
    // Reading is fine.
    ASSERT_TRUE(dos::TRYOPEN(1, "E:\\UTILS\\OLD.LST", dos::OpenMode::Input));
    dos::CLOSE(1);
    ::chmod((cd + "/UTILS").c_str(), 0755);
    ::unsetenv("PC_DRIVE_E");
}

}  // namespace
