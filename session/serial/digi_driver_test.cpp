// The DigiBoard back end over the card model: the rate table, the opening commands, the
// command queue's wrap and refusal, the receive ring, page selection and the refused opens.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pc/hw/fake_line.h"
#include "pc/hw/hw.h"
#include "session/serial/serial.h"
#include "session/session.h"

namespace {

using hw::test::FakeState;

constexpr uint16_t Seg = 0xD000, Port = 0x324;

uint8_t cardByte(uint16_t off) { return hw::PEEKB(Seg, off); }
uint16_t cardWord(uint16_t off) { return hw::PEEKW(Seg, off); }

class Digi : public ::testing::Test {
protected:
    void SetUp() override
    {
        hw::RESET();
        ActiveBackend = PortIsOpen = 0;
        Session.LocalMode = 0;
    }
    void TearDown() override { hw::RESET(); }
    static std::shared_ptr<FakeState> Open(int ch, int32_t rate = 38400)
    {
        auto line = hw::test::ADDFAKEDIGI(ch);
        EXPECT_EQ(DIGIOPEN(int16_t(Seg), Port, int16_t(ch), rate, 0, 8, 1), 0);
        return line;
    }
    static std::vector<uint8_t> Bytes(uint16_t from, int n)
    {
        std::vector<uint8_t> v;
        for (int i = 0; i < n; i++) v.push_back(cardByte(uint16_t(from + i)));
        return v;
    }
};

// The rate index sent with command 17h; a connect rate above 9600 that the table lacks opens
// at the next higher rate the table has.
TEST_F(Digi, RateTable)
{
    struct Row {
        int32_t rate;
        int16_t rc;
        int index, bps;
    } rows[] = {
        {19200, 0, 17, 19200}, {57600, 0, 0, 57600},  {38400, 0, 18, 38400}, {2400, 0, 6, 2400},
        {300, 0, 3, 300},      {600, 0, 4, 600},      {50, 0, 9, 50},        {7200, 0, 16, 7200},
        {14400, 0, 17, 19200}, {28800, 0, 18, 38400}, {12000, 0, 17, 19200}, {33600, 0, 18, 38400},
        {115200, 3, 0, 0},     {1000, 3, 0, 0},       {0, 3, 0, 0},
    };
    for (const Row& r : rows) {
        hw::RESET();
        PortIsOpen = 0;
        auto line = hw::test::ADDFAKEDIGI(0);
        EXPECT_EQ(DIGIOPEN(int16_t(Seg), Port, 0, r.rate, 0, 8, 1), r.rc) << r.rate;
        if (r.rc != 0) {
            EXPECT_EQ(cardWord(0x5E0), 0x600) << "nothing queued at " << r.rate;
            EXPECT_EQ(ActiveBackend, 0);
            EXPECT_EQ(PortIsOpen, 0);
            continue;
        }
        EXPECT_EQ(cardByte(0x600), 0x17);
        EXPECT_EQ(cardByte(0x602), r.index) << r.rate;
        EXPECT_EQ(cardByte(0x603), 0x03);
        EXPECT_EQ(line->Bps, r.bps) << r.rate;
    }
}

// Channel 2: its block at 4C0h, the exact twenty bytes of the five opening commands, each
// naming the channel, and the card carrying out speed and modem lines.
TEST_F(Digi, OpeningCommandsOnChannel2)
{
    auto line = Open(2, 19200);
    EXPECT_EQ(ChannelBlock, 0x4C0);
    EXPECT_EQ(ExtPort, 2);
    EXPECT_EQ(ActiveBackend, 1);
    EXPECT_EQ(PortIsOpen, 1);
    std::vector<uint8_t> want = {0x17, 0x02, 0x11, 0x03, 0x1B, 0x02, 0x0E, 0x00, 0x19, 0x02,
                                 0x03, 0x00, 0x10, 0x02, 0x00, 0x10, 0x11, 0x02, 0x80, 0x1B};
    EXPECT_EQ(Bytes(0x600, 20), want);
    EXPECT_EQ(cardWord(0x5E0), 0x614);
    EXPECT_EQ(cardWord(0x5E2), 0x614);  // the card took them all
    EXPECT_EQ(line->Bps, 19200);
    EXPECT_EQ(line->Bits, 8);
    EXPECT_EQ(line->Parity, 0);
    EXPECT_EQ(line->Stop, 1);
    EXPECT_TRUE(line->Dtr);
    EXPECT_TRUE(line->Rts);
}

TEST_F(Digi, LineBytes)
{
    struct Row {
        int16_t parity, bits, stop;
        uint8_t line;
    } rows[] = {
        {0, 8, 1, 0x03}, {0, 7, 2, 0x06}, {1, 7, 1, 0x0A}, {2, 8, 2, 0x1F}, {0, 5, 1, 0x00}};
    for (const Row& r : rows) {
        hw::RESET();
        auto line = hw::test::ADDFAKEDIGI(1);
        ASSERT_EQ(DIGIOPEN(int16_t(Seg), Port, 1, 9600, r.parity, r.bits, r.stop), 0);
        EXPECT_EQ(cardByte(0x603), r.line) << r.parity << r.bits << r.stop;
        EXPECT_EQ(line->Bits, r.bits);
        EXPECT_EQ(line->Parity, r.parity);
        EXPECT_EQ(line->Stop, r.stop);
    }
}

// A put pointer past the last offset wraps to the first; when that is the card's get
// pointer the queue is full: refused with 1, the put pointer kept.
TEST_F(Digi, CommandQueueWrapsAndRefusesWhenFull)
{
    Open(1);
    hw::DIGISERVE(false);
    hw::POKEW(Seg, 0x5E4, 0x600);
    hw::POKEW(Seg, 0x5E6, 0x60C);
    hw::POKEW(Seg, 0x5E2, 0x604);
    hw::POKEW(Seg, 0x5E0, 0x60C);
    EXPECT_EQ(DIGICMD(0x19, 0x01, 0x02), 0);
    EXPECT_EQ(cardWord(0x5E0), 0x600);
    EXPECT_EQ(Bytes(0x60C, 4), (std::vector<uint8_t>{0x19, 0x01, 0x01, 0x02}));
    EXPECT_EQ(DIGICMD(0x10, 0, 0), 1);  // 600h -> 604h would be the get pointer: full
    EXPECT_EQ(cardWord(0x5E0), 0x600);
    // The open refuses with 3 when the queue is full.
    ActiveBackend = PortIsOpen = 0;
    EXPECT_EQ(DIGIOPEN(int16_t(Seg), Port, 1, 38400, 0, 8, 1), 3);
    EXPECT_EQ(ActiveBackend, 0);
    EXPECT_EQ(PortIsOpen, 0);
}

// The card's get pointer read while the card rewrites it: only a value that two reads in a
// row agree on is used, so a passing value never makes the queue look full.
TEST_F(Digi, QueueGetPointerReadUntilTwoReadsAgree)
{
    for (int phase = 0; phase < 2; phase++) {
        hw::RESET();
        Open(1);
        hw::DIGISERVE(false);
        hw::POKEW(Seg, 0x5E0, 0x600);
        hw::POKEW(Seg, 0x5E2, 0x608);
        int calls = phase;
        hw::ONPOLL([&calls](bool) {
            int n = calls++;
            if (n > 41) return;
            hw::CLI();  // the card's own store: no safe point inside it
            hw::POKEW(Seg, 0x5E2, n < 40 && n % 2 == 0 ? 0x604 : 0x608);
            hw::STI();
        });
        EXPECT_EQ(DIGICMD(0x10, 0, 0x10), 0) << phase;
        EXPECT_EQ(cardWord(0x5E0), 0x604) << phase;
    }
}

// Three entries: each receive takes the first byte of its two-byte entry and moves the get
// pointer by 2; the third, which empties the ring, writes FFh to block byte 20h. Peeks and
// counts move nothing.
TEST_F(Digi, ThreeReceivesAndTheEmptyMark)
{
    auto line = Open(2);
    const uint16_t blk = 0x4C0;
    line->Send("abc");
    hw::test::SETTLE();
    uint16_t g = cardWord(blk + 0x0A);
    EXPECT_EQ(cardWord(blk + 0x08), g + 6);
    EXPECT_EQ(COMRXCOUNT(), 3);
    EXPECT_EQ(COMRXPEEK(), 'a');
    EXPECT_EQ(COMRXPEEK(), 'a');
    EXPECT_EQ(cardWord(blk + 0x0A), g);
    EXPECT_EQ(COMGETCHAR(), 'a');
    EXPECT_EQ(cardWord(blk + 0x0A), g + 2);
    EXPECT_NE(cardByte(blk + 0x20), 0xFF);
    EXPECT_EQ(COMGETCHAR(), 'b');
    EXPECT_NE(cardByte(blk + 0x20), 0xFF);
    EXPECT_EQ(COMGETCHAR(), 'c');
    EXPECT_EQ(cardByte(blk + 0x20), 0xFF);
    EXPECT_EQ(cardWord(blk + 0x0A), g + 6);
    EXPECT_EQ(COMRXCOUNT(), 0);
    EXPECT_EQ(COMGETCHAR(), -1);
}

// The receive ring's get pointer wraps at the ring's end; the transmit ring's put pointer
// past its last offset.
TEST_F(Digi, RingsWrap)
{
    auto line = Open(0);
    const uint16_t blk = 0x460;
    std::string all, got;
    for (int round = 0; round < 5; round++) {
        std::string chunk;
        for (int i = 0; i < 1500; i++) chunk.push_back(char((round * 1500 + i) % 253));
        all += chunk;
        line->Send(chunk);
        hw::test::SETTLE();
        for (int c; (c = COMGETCHAR()) >= 0;) got.push_back(char(c));
        COMPUTSTR(chunk);
    }
    EXPECT_EQ(got, all);
    EXPECT_EQ(line->Out, all);
    uint16_t first = cardWord(blk + 0x04), last = cardWord(blk + 0x06);
    uint16_t put = cardWord(blk + 0x00);
    EXPECT_GE(put, first);
    EXPECT_LE(put, last);
    EXPECT_EQ(put - first, (5 * 1500) % (last - first + 1));
}

// The window shows channel 4's page only after a page request; with the request byte stuck
// at 1 selection gives up: a receive returns -1, a peek and a count give 0, a send drops its
// byte, and no pointer moves.
TEST_F(Digi, PageSelection)
{
    auto line = Open(4);
    const uint16_t blk = 0x460 + 4 * 0x30;
    EXPECT_EQ(cardByte(blk + 0x18), 1);
    EXPECT_EQ(hw::INP(Port) & 0x0F, 0);
    line->Send("xy");
    hw::test::SETTLE();
    EXPECT_EQ(COMGETCHAR(), 'x');
    EXPECT_EQ(hw::INP(Port) & 0x0F, 1);
    EXPECT_EQ(cardByte(0x420), 0);
    EXPECT_EQ(cardByte(0x421), 1);

    // Another page shown, and the request byte held at 1.
    hw::POKEB(Seg, 0x420, 1);
    hw::POKEB(Seg, 0x421, 0);
    hw::OUTP(Port, 0x00);
    hw::OUTP(Port, 0x80);
    ASSERT_EQ(hw::INP(Port) & 0x0F, 0);
    hw::POKEB(Seg, 0x420, 1);
    uint16_t txPut = cardWord(blk + 0x00), rxGet = cardWord(blk + 0x0A);
    EXPECT_EQ(COMGETCHAR(), -1);
    EXPECT_EQ(COMRXCOUNT(), 0);
    EXPECT_EQ(COMINEMPTY(), 1);
    EXPECT_EQ(INPUTPENDING(), 0);
    COMPUTCHAR('z');
    EXPECT_EQ(cardWord(blk + 0x00), txPut);
    EXPECT_EQ(cardWord(blk + 0x0A), rxGet);
    EXPECT_EQ(line->Out, "");
    // Released: the byte waiting is there again.
    hw::POKEB(Seg, 0x420, 0);
    EXPECT_EQ(COMGETCHAR(), 'y');
}

// The transmit ring full: the byte is dropped after the reads, the put pointer kept.
TEST_F(Digi, FullTransmitRingDropsTheByte)
{
    auto line = Open(1);
    const uint16_t blk = 0x490;
    hw::DIGISERVE(false);
    int size = cardWord(blk + 0x06) - cardWord(blk + 0x04) + 1;
    std::string text(size_t(size), 'k');
    COMPUTSTR(text);
    uint16_t put = cardWord(blk + 0x00);
    EXPECT_EQ(put - cardWord(blk + 0x04), size - 1);  // one entry stays free
    hw::DIGISERVE(true);
    COMPUTCHAR('!');
    EXPECT_EQ(line->Out, std::string(size_t(size - 1), 'k') + "!");
}

TEST_F(Digi, RefusedOpensWriteNothing)
{
    struct Row {
        const char* what;
        uint16_t seg, port;
        int16_t channel;
        int16_t rc;
    } rows[] = {
        {"channel 8 would overwrite the command queue", Seg, Port, 8, 1},
        {"channel 40", Seg, Port, 40, 1},
        {"a negative channel", Seg, Port, -1, 1},
        {"no card behind the window", 0xE000, Port, 0, 2},
        {"a window one segment off", 0xD010, Port, 0, 2},
        {"no card at the port", Seg, 0x300, 0, 2},
    };
    for (const Row& r : rows) {
        hw::RESET();
        ActiveBackend = PortIsOpen = 0;
        auto line = hw::test::ADDFAKEDIGI(0);
        EXPECT_EQ(DIGIOPEN(int16_t(r.seg), int16_t(r.port), r.channel, 38400, 0, 8, 1), r.rc)
            << r.what;
        EXPECT_EQ(cardWord(0x5E0), 0x600) << r.what;
        EXPECT_EQ(cardByte(0x600), 0) << r.what;
        EXPECT_EQ(ActiveBackend, 0) << r.what;
        EXPECT_EQ(PortIsOpen, 0) << r.what;
    }
    // Memory that holds no queue (all zero) is no card either.
    hw::RESET();
    auto line = hw::test::ADDFAKEDIGI(0);
    hw::DIGISERVE(false);
    for (uint16_t off : {0x5E0, 0x5E2, 0x5E4, 0x5E6}) hw::POKEW(Seg, off, 0);
    EXPECT_EQ(DIGIOPEN(int16_t(Seg), Port, 0, 38400, 0, 8, 1), 2);
    EXPECT_EQ(cardByte(0x0000), 0);
}

// The carrier is block byte 24h, bit 7, mirrored from the endpoint.
TEST_F(Digi, CarrierMirroredIntoTheBlock)
{
    auto line = Open(5);
    const uint16_t blk = 0x460 + 5 * 0x30;
    EXPECT_EQ(cardByte(blk + 0x24) & 0x80, 0x80);
    line->Carrier = false;
    EXPECT_EQ(cardByte(blk + 0x24) & 0x80, 0);
    EXPECT_EXIT(COMPUTSTR("x"), ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// The card as the environment configures it: PC_DIGI<ch> makes it, PC_DIGIBOARD places it.
TEST(DigiEnvironment, CardWhereTheVariablesSay)
{
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    host::NOTEHANDEDFDS();  // as if the program had been handed them
    const std::string spec = "fd:" + std::to_string(sv[0]);
    struct Row {
        const char* board;
        uint16_t seg, port;
    } rows[] = {{"", 0xD000, 0x324}, {"C800,300", 0xC800, 0x300}, {"E000h,2A0h", 0xE000, 0x2A0}};
    for (const Row& r : rows) {
        setenv("PC_DIGI1", spec.c_str(), 1);
        setenv("PC_DIGIBOARD", r.board, 1);
        hw::RESET();
        PortIsOpen = 0;
        EXPECT_EQ(DIGIOPEN(int16_t(r.seg), int16_t(r.port), 1, 38400, 0, 8, 1), 0) << r.board;
        EXPECT_EQ(DIGIOPEN(int16_t(0xD800), int16_t(r.port), 1, 38400, 0, 8, 1), 2) << r.board;
        EXPECT_EQ(DIGIOPEN(int16_t(r.seg), int16_t(r.port), 1, 38400, 0, 8, 1), 0) << r.board;
        Session.LocalMode = 0;
        COMPUTSTR("hi");
        hw::LINEDRAIN(100);
        char buf[8] = {};
        EXPECT_EQ(read(sv[1], buf, sizeof buf), 2) << r.board;
        EXPECT_EQ(std::string(buf, 2), "hi");
    }
    unsetenv("PC_DIGI1");
    unsetenv("PC_DIGIBOARD");
    hw::RESET();
    // Without any PC_DIGI<ch> there is no card.
    EXPECT_EQ(DIGIOPEN(int16_t(0xD000), 0x324, 1, 38400, 0, 8, 1), 2);
    close(sv[1]);
}

}  // namespace
