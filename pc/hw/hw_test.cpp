// The machine's models: port bus, 8250/16550, 8259, vectors and delivery at safe points.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pc/hw/fake_line.h"
#include "pc/hw/hw.h"

namespace {

using hw::INP;
using hw::OUTP;
using hw::test::FakeState;

constexpr uint16_t B = 0x3F8;

class Machine : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int n = 1; n <= 4; n++) unsetenv(("PC_COM" + std::to_string(n)).c_str());
        hw::RESET();
        Handled = 0;
        Taken.clear();
    }
    void TearDown() override { hw::RESET(); }

    // Fills the UART's FIFO from the endpoint and delivers what is due.
    static void Settle() { hw::test::SETTLE(); }

    static inline int Handled = 0;
    static inline std::string Taken;
    // A handler as a driver writes it: drain while data is ready, then end the interrupt.
    static void Drain()
    {
        Handled++;
        while (INP(B + 5) & 1) Taken.push_back(char(INP(B)));
        OUTP(0x20, 0x20);
    }
    static void NoEoi()
    {
        Handled++;
        while (INP(B + 5) & 1) INP(B);
    }
    // Opens COM1 for receive interrupts: FIFO as given, OUT2, IRQ 4 unmasked.
    static void Arm(uint8_t fcr, hw::Handler h)
    {
        hw::SETVECT(0x0C, h);
        OUTP(B + 2, fcr);
        OUTP(B + 4, 0x0B);
        OUTP(B + 1, 0x01);
        OUTP(0x21, INP(0x21) & 0xEF);
    }
};

TEST_F(Machine, DivisorLatchAndRegistersReadBack)
{
    auto line = hw::test::ADDFAKEUART(B, 4);
    OUTP(B + 3, 0x80);
    OUTP(B + 0, 0x03);
    OUTP(B + 1, 0x00);
    EXPECT_EQ(INP(B + 0), 0x03);
    EXPECT_EQ(INP(B + 1), 0x00);
    OUTP(B + 3, 0x03);
    EXPECT_EQ(INP(B + 3), 0x03);
    EXPECT_EQ(line->Bps, 38400);
    EXPECT_EQ(line->Bits, 8);
    EXPECT_EQ(line->Parity, 0);
    EXPECT_EQ(line->Stop, 1);
    OUTP(B + 1, 0xFF);  // only four interrupt enable bits exist
    EXPECT_EQ(INP(B + 1), 0x0F);
    OUTP(B + 7, 0x5A);
    EXPECT_EQ(INP(B + 7), 0x5A);
    OUTP(B + 4, 0xFB);
    EXPECT_EQ(INP(B + 4), 0x1B);
    EXPECT_TRUE(line->Dtr);
    EXPECT_TRUE(line->Rts);
    // Bytes written to the holding register reach the endpoint; not while the latch is open.
    OUTP(B + 0, 'A');
    OUTP(B + 3, 0x83);
    OUTP(B + 0, 0x0C);
    OUTP(B + 3, 0x1B);  // 7 data bits, even parity, 2 stop bits at 9600
    EXPECT_EQ(line->Out, "A");
    EXPECT_EQ(line->Bps, 9600);
    EXPECT_EQ(line->Bits, 8);
    EXPECT_EQ(line->Parity, 2);
    EXPECT_EQ(line->Stop, 1);
}

TEST_F(Machine, NothingAnswersWhereNoUartIsConfigured)
{
    for (uint16_t base : {0x3F8, 0x2F8, 0x3E8, 0x2E8})
        for (uint16_t off = 0; off < 8; off++) EXPECT_EQ(INP(base + off), 0xFF) << base;
}

TEST_F(Machine, UartWithAnEndpointThatCannotOpenIsAbsent)
{
    setenv("PC_COM2", "/nonexistent/tty", 1);
    hw::RESET();
    EXPECT_EQ(INP(0x2FB), 0xFF);
    EXPECT_NE(hw::LINEERROR().find("COM2"), std::string::npos);
    unsetenv("PC_COM2");
}

TEST_F(Machine, ReceiveFifoHoldsSixteenAndIdentifiesData)
{
    auto line = hw::test::ADDFAKEUART(B, 4);
    OUTP(B + 2, 0xC1);
    line->Send("abcdefghijklmnopqrst");  // 20 bytes
    Settle();
    EXPECT_EQ(INP(B + 5) & 0x61, 0x61);  // data ready, holding and shift registers empty
    OUTP(B + 1, 0x01);
    EXPECT_EQ(INP(B + 2), 0xC4);  // FIFO on, received data at the trigger level
    std::string got;
    while (INP(B + 5) & 1) got.push_back(char(INP(B)));
    EXPECT_EQ(got, "abcdefghijklmnop");  // the rest stays with the host
    EXPECT_EQ(line->In.size(), 4u);
    Settle();
    EXPECT_EQ(INP(B + 2), 0xCC);  // below the trigger, nothing more coming: timeout
    while (INP(B + 5) & 1) got.push_back(char(INP(B)));
    EXPECT_EQ(got, "abcdefghijklmnopqrst");
    EXPECT_EQ(INP(B + 2), 0xC1);  // nothing pending
}

TEST_F(Machine, WithoutFifoOneByteAtATime)
{
    auto line = hw::test::ADDFAKEUART(B, 4);
    line->Send("xyz");
    Settle();
    OUTP(B + 1, 0x01);
    EXPECT_EQ(INP(B + 2), 0x04);
    EXPECT_EQ(INP(B), 'x');
    EXPECT_EQ(INP(B + 5) & 1, 0);
    Settle();
    EXPECT_EQ(INP(B), 'y');
}

TEST_F(Machine, ReceiveInterruptReachesTheHandlerAtSafePoints)
{
    auto line = hw::test::ADDFAKEUART(B, 4);
    Arm(0xC1, Drain);
    line->Send("hello");
    EXPECT_EQ(Handled, 0);  // nothing happens between safe points
    Settle();
    EXPECT_EQ(Handled, 1);
    EXPECT_EQ(Taken, "hello");
    EXPECT_EQ(INP(0x20) & 0x10, 0);  // no request left
}

// What keeps an interrupt from the handler: each row leaves one condition out.
TEST_F(Machine, InterruptNeedsEnableOut2AndUnmaskedLine)
{
    struct Row {
        const char* what;
        uint8_t ier, mcr, maskOr;
        int handled;
    } rows[] = {
        {"all set", 0x01, 0x0B, 0x00, 1},
        {"receive interrupt disabled", 0x00, 0x0B, 0x00, 0},
        {"OUT2 off", 0x01, 0x03, 0x00, 0},
        {"IRQ 4 masked", 0x01, 0x0B, 0x10, 0},
        {"another line masked", 0x01, 0x0B, 0x08, 1},
    };
    for (const Row& r : rows) {
        hw::RESET();
        Handled = 0;
        Taken.clear();
        auto line = hw::test::ADDFAKEUART(B, 4);
        hw::SETVECT(0x0C, Drain);
        OUTP(B + 2, 0xC1);
        OUTP(B + 4, r.mcr);
        OUTP(B + 1, r.ier);
        OUTP(0x21, uint8_t((INP(0x21) & 0xEF) | r.maskOr));
        line->Send("k");
        Settle();
        EXPECT_EQ(Handled, r.handled) << r.what;
    }
}

TEST_F(Machine, LineInServiceWaitsForEndOfInterrupt)
{
    auto line = hw::test::ADDFAKEUART(B, 4);
    Arm(0xC1, NoEoi);
    line->Send("1");
    Settle();
    EXPECT_EQ(Handled, 1);
    OUTP(0x20, 0x0B);  // read the in-service register
    EXPECT_EQ(INP(0x20), 0x10);
    line->Send("2");
    Settle();
    EXPECT_EQ(Handled, 1);  // held back until the end of interrupt
    OUTP(0x20, 0x20);
    Settle();
    EXPECT_EQ(Handled, 2);
}

TEST_F(Machine, HandlerPortAccessesAreNotSafePoints)
{
    auto line = hw::test::ADDFAKEUART(B, 4);
    std::vector<hw::PortAccess> log;
    Arm(0xC1, Drain);
    hw::TRACEPORTS(&log);
    line->Send(std::string(40, 'z'));
    for (int i = 0; i < 20; i++) Settle();
    hw::TRACEPORTS(nullptr);
    EXPECT_EQ(Taken, std::string(40, 'z'));
    // One interrupt per FIFO load: each takes at most 16 bytes, none nested in another.
    EXPECT_EQ(Handled, 3);
    for (const auto& a : log) EXPECT_TRUE(a.InHandler);
}

// String output stops at the first byte the UART cannot take without waiting.
TEST_F(Machine, StringOutputIsPacedByClearToSend)
{
    auto line = hw::test::ADDFAKEUART(B, 4);
    line->CtsDropsAt = 4;
    const uint8_t text[] = {'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(hw::OUTSB(B, text, 6), 4u);
    EXPECT_EQ(line->Out, "abcd");
    EXPECT_EQ(INP(B + 6) & 0x10, 0);
    line->CtsDropsAt = SIZE_MAX;
    EXPECT_EQ(hw::OUTSB(B, text + 4, 2), 2u);
    EXPECT_EQ(line->Out, "abcdef");
    OUTP(B + 3, 0x80);  // with the latch open the bytes are the divisor
    EXPECT_EQ(hw::OUTSB(B, text, 1), 1u);
    EXPECT_EQ(INP(B), 'a');
    EXPECT_EQ(line->Out, "abcdef");
    EXPECT_EQ(hw::OUTSB(0x2F8, text, 6), 6u);  // nothing there: the bytes go nowhere
}

TEST_F(Machine, ModemStatusFollowsTheEndpoint)
{
    auto line = hw::test::ADDFAKEUART(B, 4);
    EXPECT_EQ(INP(B + 6) & 0xF0, 0xB0);  // CTS, DSR, carrier
    line->Carrier = false;
    EXPECT_EQ(INP(B + 6), 0x38);  // carrier gone, with its delta bit
    EXPECT_EQ(INP(B + 6), 0x30);  // the delta is cleared by the read
    line->Cts = false;
    EXPECT_EQ(INP(B + 6), 0x21);
    line->Cts = true;
    line->Carrier = true;
    EXPECT_EQ(INP(B + 6), 0xB9);
}

TEST_F(Machine, ControllerMaskAndVectors)
{
    EXPECT_EQ(INP(0x21), hw::PicMaskAtStart);
    OUTP(0x21, 0x42);
    EXPECT_EQ(INP(0x21), 0x42);
    EXPECT_EQ(hw::GETVECT(0x0C), nullptr);
    hw::SETVECT(0x0C, Drain);
    EXPECT_EQ(hw::GETVECT(0x0C), &Drain);
}

TEST_F(Machine, TwoUartsShareOneLine)
{
    auto com1 = hw::test::ADDFAKEUART(0x3F8, 4);
    auto com3 = hw::test::ADDFAKEUART(0x3E8, 4);
    OUTP(0x3E9, 0x01);
    OUTP(0x3EC, 0x08);
    OUTP(0x3F9, 0x01);
    OUTP(0x3FC, 0x08);
    OUTP(0x21, INP(0x21) & 0xEF);
    com1->Send("a");
    com3->Send("b");
    hw::SETVECT(0x0C, Drain);  // drains COM1 only: COM3 still holds the line up
    hw::test::SETTLE(1);
    EXPECT_GE(Handled, 1);
    EXPECT_EQ(INP(0x20) & 0x10, 0x10);
    OUTP(0x3EC, 0x00);  // COM3's OUT2 off lets the line go
    EXPECT_EQ(INP(0x20) & 0x10, 0x00);
}

TEST(ComConfig, ParsesEndpointsAndOptions)
{
    struct Row {
        int com;
        const char* value;
        bool ok;
        const char* line;
        uint16_t base;
        int irq;
    } rows[] = {
        {1, "fd:3", true, "fd:3", 0x3F8, 4},
        {2, "fd:0,1", true, "fd:0,1", 0x2F8, 3},
        {3, "/dev/ttyS2", true, "/dev/ttyS2", 0x3E8, 4},
        {4, "/dev/pts/7", true, "/dev/pts/7", 0x2E8, 3},
        {3, "/dev/ttyS2,base=2E8,irq=5", true, "/dev/ttyS2", 0x2E8, 5},
        {1, "fd:5,6,irq=7", true, "fd:5,6", 0x3F8, 7},
        {4, "fd:4,base=3e8h", true, "fd:4", 0x3E8, 3},
        {1, "fd:3,irq=8", false, "", 0, 0},
        {1, "fd:3,irq=1", false, "", 0, 0},
        {1, "fd:3,base=zz", false, "", 0, 0},
        {1, "fd:3,speed=9600", false, "", 0, 0},
        {1, "fd:x", false, "", 0, 0},
        {1, "", false, "", 0, 0},
        {5, "fd:3", false, "", 0, 0},
    };
    for (const Row& r : rows) {
        hw::ComConfig c;
        std::string why;
        bool ok = hw::PARSECOM(r.com, r.value, c, &why);
        EXPECT_EQ(ok, r.ok) << r.value;
        if (!r.ok) {
            EXPECT_FALSE(why.empty()) << r.value;
            continue;
        }
        if (!ok) continue;
        EXPECT_EQ(c.Line, r.line) << r.value;
        EXPECT_EQ(c.Base, r.base) << r.value;
        EXPECT_EQ(c.Irq, r.irq) << r.value;
    }
}

TEST(ComConfig, FindsThePortAtABase)
{
    setenv("PC_COM1", "fd:3", 1);
    setenv("PC_COM4", "fd:4,base=2F8", 1);
    EXPECT_EQ(hw::COMATBASE(0x3F8), 1);
    EXPECT_EQ(hw::COMATBASE(0x2F8), 4);
    EXPECT_EQ(hw::COMATBASE(0x3E8), 0);
    unsetenv("PC_COM1");
    unsetenv("PC_COM4");
}

}  // namespace
