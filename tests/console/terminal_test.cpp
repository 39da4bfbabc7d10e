// The console on a real terminal: a pty that a terminal emulator (libvterm) reads back, and
// keys typed into it. Each test runs in a process of its own (the console opens once).
#include "pc/bios/bios.h"
#include "pc/host/host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

namespace {

class Terminal : public ::testing::Test {
protected:
    int Master = -1, Slave = -1;
    VTerm* Vt = nullptr;
    VTermScreen* Vs = nullptr;
    int Rows = 25, Cols = 80;

    void Open(int rows, int cols)
    {
        Rows = rows;
        Cols = cols;
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        ASSERT_EQ(openpty(&Master, &Slave, nullptr, nullptr, &ws), 0);
        setenv("PC_CONSOLE", ttyname(Slave), 1);
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        Vt = vterm_new(rows, cols);
        vterm_set_utf8(Vt, 1);
        Vs = vterm_obtain_screen(Vt);
        vterm_screen_enable_altscreen(Vs, 1);
        vterm_screen_reset(Vs, 1);
        bios::RESETSCREEN();
        ASSERT_TRUE(host::CONSOLEOPEN());
        ASSERT_FALSE(host::HEADLESS());
    }
    void TearDown() override
    {
        if (Vt) vterm_free(Vt);
        if (Slave >= 0) close(Slave);
        if (Master >= 0) close(Master);
    }
    // Reads what the console sent until it has been quiet for a moment.
    void Settle()
    {
        char buf[4096];
        for (;;) {
            pollfd p{Master, POLLIN, 0};
            if (poll(&p, 1, 150) <= 0) break;
            ssize_t n = read(Master, buf, sizeof buf);
            if (n <= 0) break;
            vterm_input_write(Vt, buf, size_t(n));
        }
    }
    VTermScreenCell Cell(int row, int col)
    {
        VTermScreenCell c;
        vterm_screen_get_cell(Vs, VTermPos{row, col}, &c);
        return c;
    }
    static int ColourIndex(const VTermColor& c)
    {
        if (!VTERM_COLOR_IS_INDEXED(&c)) return -1;
        return c.indexed.idx;
    }
    void Type(const std::string& bytes)
    {
        ASSERT_EQ(write(Master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Waits (sleeping in IDLE) until a key is there, then reads it.
    uint16_t NextKey(int timeout_ms = 3000)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (bios::KEYPEEK() == 0 && std::chrono::steady_clock::now() < until) host::IDLE(50);
        return bios::KEYPEEK() ? bios::KEYREAD() : 0;
    }
};

TEST_F(Terminal, DrawsCp437ArtInColour)
{
    Open(25, 80);
    // Bright yellow on blue blocks, a red frame corner, a plain line, and the status bar.
    bios::CONOUT("\x1b[0;1;33;44m\xdb\xdc\xdf\xb0\xb1\xb2\x1b[0;31m\xc9\xcd\xbb\x1b[0m ok\r\n");
    bios::CONOUT("\x03\x18\x19\x80\xe1\x1b[5mB");
    bios::SCROLLUP(23, 0, 24, 79, 0, 0x70);
    bios::SETCURSORPOS(24, 75);
    bios::WRITECHAR('Z', 1);
    bios::SETCURSORPOS(1, 6);
    bios::REFRESH();
    Settle();

    const char32_t top[] = {U'\u2588', U'\u2584', U'\u2580', U'\u2591', U'\u2592', U'\u2593',
                            U'\u2554', U'\u2550', U'\u2557', U' ',      U'o',      U'k'};
    for (int c = 0; c < 12; ++c) EXPECT_EQ(Cell(0, c).chars[0], uint32_t(top[c])) << c;
    const char32_t second[] = {U'\u2665', U'\u2191', U'\u2193', U'\u00C7', U'\u00DF', U'B'};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(Cell(1, c).chars[0], uint32_t(second[c])) << c;

    VTermScreenCell block = Cell(0, 0);
    EXPECT_EQ(ColourIndex(block.fg), 11);  // bright yellow
    EXPECT_EQ(ColourIndex(block.bg), 4);   // blue
    VTermScreenCell corner = Cell(0, 6);
    EXPECT_EQ(ColourIndex(corner.fg), 1);  // red
    EXPECT_EQ(ColourIndex(corner.bg), 0);
    EXPECT_TRUE(Cell(1, 5).attrs.blink);

    // The status bar: black on light grey, drawn on row 25.
    VTermScreenCell bar = Cell(24, 75);
    EXPECT_EQ(bar.chars[0], uint32_t('Z'));
    EXPECT_EQ(ColourIndex(bar.fg), 0);
    EXPECT_EQ(ColourIndex(bar.bg), 7);

    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(Vt), &cursor);
    EXPECT_EQ(cursor.row, 1);
    EXPECT_EQ(cursor.col, 6);

    // Only what changed is sent again, and it lands where it belongs.
    bios::CONOUT("\x1b[10;20HNEW");
    bios::REFRESH();
    Settle();
    EXPECT_EQ(Cell(9, 19).chars[0], uint32_t('N'));
    EXPECT_EQ(Cell(9, 21).chars[0], uint32_t('W'));
    EXPECT_EQ(Cell(0, 0).chars[0], uint32_t(U'\u2588'));
}

TEST_F(Terminal, SmallerTerminalShowsTheTopLeft)
{
    Open(20, 60);
    bios::CONOUT("\x1b[1;1HTOPLEFT\x1b[20;55Hedge+beyond");
    bios::CONOUT("\x1b[23;1Hhidden");
    bios::REFRESH();
    Settle();
    EXPECT_EQ(Cell(0, 0).chars[0], uint32_t('T'));
    EXPECT_EQ(Cell(19, 54).chars[0], uint32_t('e'));
    EXPECT_EQ(Cell(19, 59).chars[0], uint32_t('b'));
    // Drawing again with the cursor outside the terminal does not disturb it.
    bios::CONOUT("x");
    bios::REFRESH();
    Settle();
    EXPECT_EQ(Cell(0, 0).chars[0], uint32_t('T'));
}

TEST_F(Terminal, KeysTypedAreBiosKeys)
{
    Open(25, 80);
    struct K {
        std::string Bytes;
        uint16_t Key;
    };
    const K keys[] = {
        {"\x1bOP", 0x3B00},     {"\x1b[15~", 0x3F00}, {"\x1b[19~", 0x4200}, {"\x1b[21~", 0x4400},
        {"\x1b[21;5~", 0x6700}, {"\x1b[H", 0x4700},   {"\x1b[F", 0x4F00},   {"\x1b[6~", 0x5100},
        {"\x1b[A", 0x4800},     {"\x1b[B", 0x5000},   {"\r", 0x1C0D},       {"\x7f", 0x0E08},
        {"\x0b", 0x250B},       {"y", 0x1579},        {"\xc3\xa9", 0x0082},
    };
    for (const K& k : keys) {
        Type(k.Bytes);
        EXPECT_EQ(NextKey(), k.Key) << k.Bytes.substr(1);
    }
    // A lone Escape is taken as Escape once no more bytes follow.
    Type("\x1b");
    EXPECT_EQ(NextKey(), 0x011B);
    // A sequence that arrives in two pieces is one key.
    Type("\x1b[2");
    host::IDLE(5);
    Type("1;5~");
    EXPECT_EQ(NextKey(), 0x6700);
    EXPECT_EQ(bios::KEYPEEK(), 0);
}

TEST_F(Terminal, IdleSleepsUntilAKeyOrTheTimeout)
{
    Open(25, 80);
    auto t0 = std::chrono::steady_clock::now();
    host::IDLE(200);
    auto slept = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(slept, std::chrono::milliseconds(150));
    Type("k");
    t0 = std::chrono::steady_clock::now();
    host::IDLE(5000);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(4000));
    EXPECT_EQ(bios::KEYREAD(), 0x256B);
}

TEST_F(Terminal, SuspendLeavesTheTerminalAndResumeRedraws)
{
    Open(25, 80);
    bios::CONOUT("\x1b[3;3HSCREEN");
    bios::REFRESH();
    Settle();
    host::CONSOLESUSPEND();
    Settle();
    // The child (a DOS shell) writes on the terminal.
    const char shell[] = "\x1b[H\x1b[2Jshell output";
    ASSERT_GT(write(Slave, shell, sizeof shell - 1), 0);
    Settle();
    host::CONSOLERESUME();
    Settle();
    EXPECT_EQ(Cell(2, 2).chars[0], uint32_t('S'));
    uint32_t gone = Cell(0, 0).chars[0];  // the shell's text is painted over
    EXPECT_TRUE(gone == 0 || gone == ' ') << gone;
}

TEST(Headless, NoneDrawsNothingAndKeepsTheModel)
{
    setenv("PC_CONSOLE", "none", 1);
    EXPECT_TRUE(host::HEADLESS());
    EXPECT_EQ(host::CONSOLEFD(), -1);
    bios::RESETSCREEN();
    bios::CONOUT("still here");
    bios::REFRESH();
    host::IDLE(1);
    EXPECT_EQ(bios::READCELL(0, 0).Ch, 's');
}

// Descriptors a test's endpoint names to the waits, as the line endpoints do.
std::vector<int> TestIn, TestOut;
int TestWrites = 0;
void testFill(host::WaitSet& ws)
{
    ws.In.insert(ws.In.end(), TestIn.begin(), TestIn.end());
    ws.Out.insert(ws.Out.end(), TestOut.begin(), TestOut.end());
}
void testWrite()
{
    ++TestWrites;
    TestOut.clear();  // all written
}

TEST(Headless, InputOnANamedDescriptorEndsIdle)
{
    setenv("PC_CONSOLE", "none", 1);
    host::ONWAIT(testFill, testWrite);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    TestIn = {p[0]};
    ASSERT_EQ(write(p[1], "x", 1), 1);
    auto t0 = std::chrono::steady_clock::now();
    host::IDLE(5000);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(4000));
    // A wait that wakes on keys only sleeps on.
    t0 = std::chrono::steady_clock::now();
    host::IDLE(200, host::WakeKeys);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
    TestIn.clear();
    close(p[0]);
    close(p[1]);
}

TEST(Headless, AHangUpEndsOneWaitThenWaitsSleep)
{
    // A line whose other side is gone reports a hang-up on every poll: the first wait ends
    // so that its owner notices; later ones must still sleep rather than spin.
    setenv("PC_CONSOLE", "none", 1);
    host::ONWAIT(testFill, testWrite);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    close(p[1]);
    TestIn = {p[0]};
    auto t0 = std::chrono::steady_clock::now();
    host::IDLE(5000);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(4000));
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) host::IDLE(50);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(180));
    TestIn.clear();
    close(p[0]);
}

TEST(Headless, QueuedOutputIsWrittenAndTheWaitGoesOn)
{
    setenv("PC_CONSOLE", "none", 1);
    host::ONWAIT(testFill, testWrite);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    TestOut = {p[1]};  // an empty pipe takes more at once
    TestWrites = 0;
    auto t0 = std::chrono::steady_clock::now();
    host::IDLE(200);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
    EXPECT_EQ(TestWrites, 1);
    close(p[0]);
    close(p[1]);
}

TEST(Headless, AQueuedKeyEndsIdleAtOnce)
{
    setenv("PC_CONSOLE", "none", 1);
    bios::KEYPUSH(0x1C0D);
    auto t0 = std::chrono::steady_clock::now();
    host::IDLE(-1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
    EXPECT_EQ(bios::KEYREAD(), 0x1C0D);
}

int Flushes = 0;
TEST(Headless, IdleFlushesTheEndpointsFirst)
{
    setenv("PC_CONSOLE", "none", 1);
    host::ONFLUSH([] { ++Flushes; });
    host::IDLE(0);
    EXPECT_EQ(Flushes, 1);
    host::FLUSHALL();
    EXPECT_EQ(Flushes, 2);
}

// Without PC_CONSOLE the console is the controlling terminal, unless the caller's line is on it.
TEST(DefaultConsole, ControllingTerminalUnlessTheCallersLineIsOnIt)
{
    struct Case {
        const char* Com1;
        const char* LineFd;
        bool Headless;
    };
    const Case cases[] = {{nullptr, nullptr, false},
                          {"slave", nullptr, true},
                          {"fd:slave", nullptr, true},
                          {nullptr, "slave", true},
                          {"/dev/null", nullptr, false}};
    for (const Case& t : cases) {
        SCOPED_TRACE(std::string(t.Com1 ? t.Com1 : "-") + " " + (t.LineFd ? t.LineFd : "-"));
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        int m, s;
        ASSERT_EQ(openpty(&m, &s, nullptr, nullptr, &ws), 0);
        std::string path = ttyname(s);
        std::string fdspec = std::to_string(s);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(m);
            setsid();
            ioctl(s, TIOCSCTTY, 0);
            unsetenv("PC_CONSOLE");
            unsetenv("PC_LINE_FD");
            unsetenv("PC_COM1");
            setenv("TERM", "xterm-256color", 1);
            auto spec = [&](const char* v) {
                std::string x = v;
                if (x == "slave") return path;
                if (x == "fd:slave") return "fd:" + fdspec;
                return x;
            };
            if (t.Com1) setenv("PC_COM1", spec(t.Com1).c_str(), 1);
            if (t.LineFd) setenv("PC_LINE_FD", (fdspec + "," + fdspec).c_str(), 1);
            _exit(host::HEADLESS() ? 1 : 0);
        }
        close(s);
        int status = 0;
        char buf[1024];
        while (waitpid(pid, &status, WNOHANG) == 0) {
            pollfd p{m, POLLIN, 0};
            if (poll(&p, 1, 20) > 0 && read(m, buf, sizeof buf) <= 0) usleep(10000);
        }
        close(m);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), t.Headless ? 1 : 0);
    }
}

}  // namespace
