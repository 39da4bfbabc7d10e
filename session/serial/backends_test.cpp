// The serial interface on each of its three back ends, over the machine's device models
// with an endpoint in memory: what the rest of the session layer relies on is alike on all.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/hw/fake_line.h"
#include "pc/hw/hw.h"
#include "session/serial/serial.h"
#include "session/session.h"

namespace {

using hw::test::FakeState;

enum class Backend { Uart, Digi, Int14 };

std::string name(const ::testing::TestParamInfo<Backend>& i)
{
    switch (i.param) {
    case Backend::Uart: return "Uart";
    case Backend::Digi: return "DigiBoard";
    default: return "Int14";
    }
}

void PrintTo(Backend b, std::ostream* os) { *os << name({b, 0}); }

class OnEachBackend : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        hw::RESET();
        ActiveBackend = PortIsOpen = 0;
        RxHead = RxTail = 0;
        while (bios::KEYPEEK() != 0) bios::KEYREAD();
        Session.LocalMode = 0;
    }
    void TearDown() override { hw::RESET(); }

    // Opens the back end as the session's start does, at 38400 8N1.
    std::shared_ptr<FakeState> Open()
    {
        std::shared_ptr<FakeState> line;
        switch (GetParam()) {
        case Backend::Uart:
            line = hw::test::ADDFAKEUART(0x3F8, 4);
            EXPECT_EQ(UARTOPEN(0, 38400, 0, 0), 0);
            EXPECT_EQ(UARTLINE(0, 8), 0);
            break;
        case Backend::Digi:
            line = hw::test::ADDFAKEDIGI(3);
            EXPECT_EQ(DIGIOPEN(int16_t(0xD000), 0x324, 3, 38400, 0, 8, 1), 0);
            EXPECT_EQ(ActiveBackend, 1);
            break;
        case Backend::Int14:
            line = hw::test::ADDFAKEINT14(1);
            EXPECT_EQ(INT14OPEN(1, 38400, 0, 8, 1), 0);
            EXPECT_EQ(ActiveBackend, 2);
            break;
        }
        EXPECT_EQ(PortIsOpen, 1);
        return line;
    }
    static void Settle(const std::shared_ptr<FakeState>& line)
    {
        for (int i = 0; i < 100 && !line->In.empty(); i++) hw::test::SETTLE(1);
        hw::test::SETTLE();
    }
};

TEST_P(OnEachBackend, SendsEveryByteInOrderAndSetsTheLine)
{
    auto line = Open();
    std::string text;
    for (int i = 0; i < 256; i++) text.push_back(char(i));
    COMPUTSTR(text);
    COMPUTCHAR(7);
    COMPUTSTR("");
    EXPECT_EQ(line->Out, text + "\x07");
    EXPECT_EQ(line->Bps, 38400);
    EXPECT_EQ(line->Bits, 8);
    EXPECT_EQ(line->Parity, 0);
    EXPECT_EQ(line->Stop, 1);
}

TEST_P(OnEachBackend, ReceivesInOrderAndCountAndReceiveAgree)
{
    auto line = Open();
    std::string sent;
    for (int i = 0; i < 1500; i++) sent.push_back(char((i * 37) % 256));
    line->Send(sent);
    Settle(line);
    std::string got;
    // Whenever the empty test says a byte waits, the receive hands one on.
    for (int guard = 0; guard < 5000 && got.size() < sent.size(); guard++) {
        if (COMINEMPTY() == 1) {
            hw::test::SETTLE(1);
            continue;
        }
        int c = COMGETCHAR();
        ASSERT_GE(c, 0) << "after " << got.size() << " bytes";
        got.push_back(char(c));
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(COMINEMPTY(), 1);
    EXPECT_EQ(COMGETCHAR(), -1);
}

// Telnet sends CR NUL for Enter: a NUL at the head of what was received is pending input
// too, so a stop key behind it is seen.
TEST_P(OnEachBackend, AWaitingNulIsPendingInput)
{
    auto line = Open();
    line->Send(std::string("\r\0\x18", 3));
    Settle(line);
    EXPECT_EQ(INPUTPENDING(), '\r');
    EXPECT_EQ(COMGETCHAR(), '\r');
    EXPECT_EQ(INPUTPENDING(), PendingNul);
    EXPECT_EQ(INPUTPENDING(), PendingNul);  // a peek takes nothing
    EXPECT_EQ(COMINEMPTY(), 0);
    EXPECT_EQ(COMGETCHAR(), 0);
    EXPECT_EQ(INPUTPENDING(), 24);
    EXPECT_EQ(COMGETCHAR(), 24);
    EXPECT_EQ(INPUTPENDING(), 0);
    EXPECT_EQ(COMINEMPTY(), 1);
}

TEST_P(OnEachBackend, LocalKeyComesBeforeTheLineInThePeek)
{
    auto line = Open();
    line->Send("x");
    Settle(line);
    bios::KEYPUSH(0x1E61);
    EXPECT_EQ(INPUTPENDING(), 97);
    bios::KEYREAD();
    bios::KEYPUSH(0x3B00);  // F1: no character code
    EXPECT_EQ(INPUTPENDING(), 0);
    bios::KEYREAD();
    EXPECT_EQ(INPUTPENDING(), 'x');
}

TEST_P(OnEachBackend, CarrierTestsOnlyWhereItSendsOrTakes)
{
    auto line = Open();
    line->Send("q");
    Settle(line);
    line->Carrier = false;
    hw::test::SETTLE();
    EXPECT_EQ(INPUTPENDING(), 'q');
    EXPECT_EQ(COMINEMPTY(), 0);
}

// Every way the carrier test ends the session: the program ends with exit code 0.
TEST_P(OnEachBackend, LostCarrierEndsTheProgram)
{
    struct Row {
        const char* what;
        void (*act)();
    } rows[] = {
        {"take from an empty line", [] { COMGETCHAR(); }},
        {"send an empty string", [] { COMPUTSTR(""); }},
        {"send a string", [] { COMPUTSTR("abc"); }},
        {"send a byte", [] { COMPUTCHAR('a'); }},
    };
    for (const Row& r : rows) {
        auto run = [&] {
            auto line = Open();
            line->Carrier = false;
            // No poll of the models between the drop and the test: the back end reads the
            // carrier as it stands when it tests it.
            r.act();
            std::exit(3);  // not reached: the session ends first
        };
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "") << r.what;
    }
}

// A caller who stays connected but takes nothing (each look for room waits its millisecond,
// as on a host endpoint): the send gives up after StallSeconds of session time, as a lost
// carrier, with a line for the sysop. On the clock scaled 1000 times the minute is 60 ms.
TEST_P(OnEachBackend, ACallerWhoReadsNothingEndsTheSessionAfterAMinute)
{
    auto run = [&] {
        setenv("PC_CLOCK_SCALE", "1000", 1);
        char prog[] = "backends_test";
        char* argv[] = {prog, nullptr};
        dos::STARTUP(1, argv);
        auto line = Open();
        line->Cts = false;
        // More than the card's transmit ring and the driver's buffer hold.
        COMPUTSTR(std::string(8192, 'x'));
        std::exit(3);  // not reached: the session ends first
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                "has taken no output for 60 seconds; the session ends as a lost carrier");
}

// Closing marks the port closed and leaves the line up: nothing more goes out.
TEST_P(OnEachBackend, CloseLeavesTheLineUp)
{
    auto line = Open();
    COMCLOSE();
    EXPECT_EQ(PortIsOpen, 0);
    COMPUTSTR("after");
    EXPECT_EQ(line->Out, "");
    EXPECT_TRUE(line->Dtr);
    EXPECT_TRUE(line->Rts);
}

// A caller slower than the door, on a real host endpoint (a pipe of one page): when the port
// closes, the host's queue is full and the device still holds what the host had no room for
// (the INT 14h driver's buffer, the card's ring). The close's drain writes every byte.
TEST_P(OnEachBackend, CloseWritesEverythingToASlowCaller)
{
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    fcntl(out[1], F_SETPIPE_SZ, 4096);
    std::string why;
    std::unique_ptr<host::Line> endpoint = hw::test::FDLINE(in[0], out[1], &why);
    ASSERT_TRUE(endpoint) << why;
    switch (GetParam()) {
    case Backend::Uart:
        hw::ADDUART(0x3F8, 4, std::move(endpoint));
        ASSERT_EQ(UARTOPEN(0, 38400, 0, 0), 0);
        ASSERT_EQ(UARTLINE(0, 8), 0);
        break;
    case Backend::Digi: {
        std::vector<std::unique_ptr<host::Line>> lines(hw::DigiChannels);
        lines[3] = std::move(endpoint);
        hw::ADDDIGIBOARD(hw::DigiDefaultSeg, hw::DigiDefaultPort, std::move(lines));
        ASSERT_EQ(DIGIOPEN(int16_t(0xD000), 0x324, 3, 38400, 0, 8, 1), 0);
        break;
    }
    case Backend::Int14: {
        std::vector<std::unique_ptr<host::Line>> lines(2);
        lines[1] = std::move(endpoint);
        hw::ADDINT14(std::move(lines));
        ASSERT_EQ(INT14OPEN(1, 38400, 0, 8, 1), 0);
        break;
    }
    }
    std::string text;
    for (int i = 0; i < 200 * 1024; i++) text.push_back(char('A' + i % 23));
    // The caller takes 1 KiB a millisecond, until it has everything or nothing came for 3 s.
    std::string got;
    std::thread caller([&] {
        char buf[1024];
        pollfd p = {out[0], POLLIN, 0};
        while (got.size() < text.size() && poll(&p, 1, 3000) > 0) {
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, size_t(n));
            usleep(1000);
        }
    });
    COMPUTSTR(text);
    COMCLOSE();
    caller.join();
    EXPECT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text);
    hw::RESET();
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
}

INSTANTIATE_TEST_SUITE_P(All, OnEachBackend,
                         ::testing::Values(Backend::Uart, Backend::Digi, Backend::Int14), name);

}  // namespace
