// The serial interface and the standard UART back end, over the UART and PIC models.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/hw/fake_line.h"
#include "pc/hw/hw.h"
#include "session/serial/serial.h"
#include "session/session.h"

namespace {

using hw::test::FakeState;

void marker() {}  // a vector value that is not the back end's handler

// Tests drive both ends of the line. ADDFAKEUART supplies the far end, line->Send puts bytes into
// it, Settle gives the models time to raise the interrupt that runs UARTISR, and the COM calls
// then take from RxRing. What the program sends collects in line->Out.
class Serial : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int n = 1; n <= 4; n++) unsetenv(("PC_COM" + std::to_string(n)).c_str());
        hw::RESET();
        // The serial state is program-wide, so a port that one test leaves open would still count
        // as open in the next.
        ActiveBackend = PortIsOpen = 0;
        RxHead = RxTail = 0;
        SavedVector = nullptr;
        while (bios::KEYPEEK() != 0) bios::KEYREAD();
        Session.LocalMode = 0;
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test body before its own TRACEPORTS(nullptr), while the trace
        // still points at a log vector local to that body. It is detached here before the reset.
        hw::TRACEPORTS(nullptr);
        hw::RESET();
    }
    // COM1 at its standard place, opened with 8N1 at 38400.
    std::shared_ptr<FakeState> OpenCom1()
    {
        auto line = hw::test::ADDFAKEUART(0x3F8, 4);
        // UARTOPEN must come first, since UARTLINE refuses a closed port, and no byte reaches the
        // ring until UARTLINE enables the received-data interrupt. These are EXPECTs because an
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(UARTOPEN(0, 38400, 0, 0), 0);
        EXPECT_EQ(UARTLINE(0, 8), 0);
        return line;
    }
    // Lets the models move every byte the endpoint holds into the ring.
    static void Settle(const std::shared_ptr<FakeState>& line)
    {
        // The bound makes an endpoint that never empties fail a later comparison instead of
        // hanging the test.
        for (int i = 0; i < 1000 && !line->In.empty(); i++) hw::test::SETTLE(1);
        hw::test::SETTLE();
    }
    static std::string TakeAll()
    {
        std::string got;
        // The int keeps byte 255 apart from the -1 that ends the loop, and a NUL is kept as data.
        // COMGETCHAR tests the carrier on each call, so the carrier must be up here.
        for (int c; (c = COMGETCHAR()) >= 0;) got.push_back(char(c));
        return got;
    }
};

// Vector and masks follow from the IRQ. For IRQ 5 the vector is 5 + 8 = 0x0D, the disable mask is
// 1 << 5 = 0x20 and the enable mask is its complement, 0xDF.
TEST_F(Serial, PortTable)
{
    struct Row {
        int16_t index, irq, base;
        uint16_t ioBase;
        int16_t vector;
        uint8_t enable, disable;
    } rows[] = {
        {0, 0, 0, 0x3F8, 0x0C, 0xEF, 0x10},
        {1, 0, 0, 0x2F8, 0x0B, 0xF7, 0x08},
        {0, 7, 0x2E8, 0x3F8, 0x0C, 0xEF, 0x10},  // COM1 ignores the configured IRQ and base
        {2, 5, 0x3E8, 0x3E8, 0x0D, 0xDF, 0x20},
        {3, 3, 0x2E8, 0x2E8, 0x0B, 0xF7, 0x08},
        {2, 7, 0x3E8, 0x3E8, 0x0F, 0x7F, 0x80},
        {3, 2, 0x2E8, 0x2E8, 0x0A, 0xFB, 0x04},  // IRQ 2 on the only controller
    };
    for (const Row& r : rows) {
        hw::RESET();
        PortIsOpen = 0;
        auto line = hw::test::ADDFAKEUART(r.ioBase, r.vector - 8);
        hw::SETVECT(r.vector, marker);
        // Read before the open, so that the later comparison shows that only the bit of this IRQ
        // was cleared and the other lines kept their state.
        uint8_t mask = hw::INP(0x21);
        ASSERT_EQ(UARTOPEN(r.index, 2400, r.irq, r.base), 0) << r.index << " " << r.irq;
        EXPECT_EQ(IoBase, r.ioBase);
        EXPECT_EQ(IrqVector, r.vector);
        EXPECT_EQ(PicEnableMask, r.enable);
        EXPECT_EQ(PicDisableMask, r.disable);
        EXPECT_EQ(hw::GETVECT(r.vector), &UARTISR);
        EXPECT_EQ(SavedVector, &marker);
        EXPECT_EQ(hw::INP(0x21), mask & r.enable);
        EXPECT_EQ(PortIsOpen, 1);
        EXPECT_EQ(ActiveBackend, 0);
        COMCLOSE();
    }
}

// "Nothing" means the ports, the vectors and the PIC mask. UARTOPEN stores the index and rate and
// empties the ring even when it refuses.
TEST_F(Serial, RefusedOpensTouchNothing)
{
    struct Row {
        const char* what;
        int16_t index, irq, base;
    } rows[] = {
        {"COM3 on IRQ 0", 2, 0, 0x3E8},
        {"COM3 on IRQ 8", 2, 8, 0x3E8},
        {"COM3 on IRQ 1", 2, 1, 0x3E8},
        {"COM3 without a base", 2, 5, 0},
        {"COM5", 4, 4, 0x3F8},
        {"a negative index", -1, 4, 0x3F8},
        {"COM2 where no UART answers", 1, 0, 0},
    };
    // UARTs answer at these three bases, so the COM3, COM5 and negative-index rows are refused for
    // their arguments and not for want of a device. Only 0x2F8 stays unoccupied, for the COM2 row.
    auto line = hw::test::ADDFAKEUART(0x3F8, 4);
    auto com3 = hw::test::ADDFAKEUART(0x3E8, 5);
    auto com4 = hw::test::ADDFAKEUART(0x2E8, 3);
    for (const Row& r : rows) {
        for (int v = 8; v < 16; v++) hw::SETVECT(v, marker);
        uint8_t mask = hw::INP(0x21);
        std::vector<hw::PortAccess> log;
        hw::TRACEPORTS(&log);
        EXPECT_EQ(UARTOPEN(r.index, 2400, r.irq, r.base), 1) << r.what;
        hw::TRACEPORTS(nullptr);
        // The COM2 row gets as far as UARTPROBE, which writes the line control register at 0x2F8 +
        // 3 = 0x2FB. The other rows return before any port access.
        for (const auto& a : log)
            EXPECT_TRUE(!a.Write || a.Port == 0x2FB) << r.what << " wrote " << std::hex << a.Port;
        for (int v = 8; v < 16; v++) EXPECT_EQ(hw::GETVECT(v), &marker) << r.what;
        EXPECT_EQ(hw::INP(0x21), mask) << r.what;
        EXPECT_EQ(PortIsOpen, 0) << r.what;
    }
}

TEST_F(Serial, ExactRegisterWritesAtOpenLineAndClose)
{
    auto line = hw::test::ADDFAKEUART(0x3F8, 4);
    hw::SETVECT(0x0C, marker);
    // 0xB8 has bit 4 set, so IRQ 4 starts masked. The open gives 0xB8 & 0xEF = 0xA8 and the close
    // gives 0xA8 | 0x10 = 0xB8.
    hw::OUTP(0x21, 0xB8);
    std::vector<hw::PortAccess> log;
    hw::TRACEPORTS(&log);
    ASSERT_EQ(UARTOPEN(0, 38400, 0, 0), 0);
    ASSERT_EQ(UARTLINE(0, 8), 0);
    COMCLOSE();
    hw::TRACEPORTS(nullptr);
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    for (const auto& a : log)
        if (a.Write) writes.push_back({a.Port, a.Value});
    // The order matters as much as the values. While line control holds 0x80, ports 0x3F8 and
    // 0x3F9 reach the divisor, here 115200 / 38400 = 3, low byte first. The same 0x3F9 is the
    // interrupt enable register before and after that.
    std::vector<std::pair<uint16_t, uint8_t>> expected = {
        // open: the probe (LCR with bits 0-1 set, then as it was), FIFO, modem control, mask
        {0x3FB, 0x03},
        {0x3FB, 0x00},
        {0x3FA, 0xC1},
        {0x3FC, 0x0B},
        {0x21, 0xA8},
        // line: the probe again, then the format with the receive interrupt off meanwhile
        {0x3FB, 0x03},
        {0x3FB, 0x00},
        {0x3F9, 0x00},
        {0x3FB, 0x80},
        {0x3F8, 0x03},
        {0x3F9, 0x00},
        {0x3FB, 0x03},
        {0x3F9, 0x01},
        // close: interrupts and FIFO off, IRQ 4 masked again
        {0x3F9, 0x00},
        {0x3FA, 0x00},
        {0x21, 0xB8},
    };
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(hw::GETVECT(0x0C), &marker);
    EXPECT_EQ(hw::INP(0x21), 0xB8);
    EXPECT_EQ(hw::INP(0x3FC), 0x0B);  // DTR and RTS stay up: the caller stays connected
    EXPECT_EQ(line->Bps, 38400);
    // A second close does nothing.
    hw::TRACEPORTS(&log);
    log.clear();
    COMCLOSE();
    hw::TRACEPORTS(nullptr);
    EXPECT_TRUE(log.empty());
}

// UARTCLOSE ORs in the IRQ bit and does not restore the mask found at open: 0x00 stays 0x00
// through the open and becomes 0x10.
TEST_F(Serial, CloseMasksTheLineEvenWhenItWasUnmasked)
{
    auto line = hw::test::ADDFAKEUART(0x3F8, 4);
    hw::OUTP(0x21, 0x00);
    OpenCom1();
    COMCLOSE();
    EXPECT_EQ(hw::INP(0x21), 0x10);
}

// Rate 2 is the lowest allowed because 115200 / 2 = 57600 still fits the 16-bit divisor, while
// rate 1 would need 115200. The format is data bits minus 5, plus 0x18 for even parity, so 7 bits
// with even parity give 0x1A.
TEST_F(Serial, DivisorsAndLineBytes)
{
    struct Row {
        int32_t rate;
        int16_t parity, bits;
        int16_t rc;
        uint16_t divisor;
        uint8_t format;
    } rows[] = {
        {38400, 0, 8, 0, 3, 0x03}, {115200, 0, 8, 0, 1, 0x03}, {57600, 0, 8, 0, 2, 0x03},
        {2400, 0, 8, 0, 48, 0x03}, {300, 0, 8, 0, 384, 0x03},  {2, 0, 8, 0, 57600, 0x03},
        {19200, 1, 7, 0, 6, 0x1A}, {9600, 0, 5, 0, 12, 0x00},  {9600, 1, 8, 0, 12, 0x1B},
        {14400, 0, 8, 0, 8, 0x03}, {0, 0, 8, 2, 0, 0},         {1, 0, 8, 2, 0, 0},
        {115201, 0, 8, 2, 0, 0},   {9600, 2, 8, 2, 0, 0},      {9600, 0, 4, 2, 0, 0},
        {9600, 0, 9, 2, 0, 0},     {9600, -1, 8, 2, 0, 0},
    };
    for (const Row& r : rows) {
        hw::RESET();
        PortIsOpen = 0;
        auto line = hw::test::ADDFAKEUART(0x3F8, 4);
        // The open succeeds even for rates such as 0 or 115201, since UARTOPEN only stores the
        // rate and UARTLINE checks it.
        ASSERT_EQ(UARTOPEN(0, r.rate, 0, 0), 0);
        std::vector<hw::PortAccess> log;
        hw::TRACEPORTS(&log);
        EXPECT_EQ(UARTLINE(r.parity, r.bits), r.rc) << r.rate << " " << r.parity << r.bits;
        hw::TRACEPORTS(nullptr);
        if (r.rc != 0) {
            // UARTLINE checks its arguments before it probes, so a refused format leaves even the
            // line control register alone.
            for (const auto& a : log) EXPECT_FALSE(a.Write) << r.rate;
        } else {
            // Bit 7 of line control must be set to read the divisor back, and cleared again before
            // 0x3F9 can be read as the interrupt enable register below.
            hw::OUTP(0x3FB, uint8_t(hw::INP(0x3FB) | 0x80));
            uint16_t div = uint16_t(hw::INP(0x3F8) | hw::INP(0x3F9) << 8);
            hw::OUTP(0x3FB, uint8_t(hw::INP(0x3FB) & 0x7F));
            EXPECT_EQ(div, r.divisor) << r.rate;
            EXPECT_EQ(hw::INP(0x3FB), r.format) << r.rate;
            EXPECT_EQ(hw::INP(0x3F9), 0x01) << r.rate;
        }
        COMCLOSE();
    }
}

TEST_F(Serial, LineWithoutOpenPortChangesNothing)
{
    auto line = hw::test::ADDFAKEUART(0x3F8, 4);
    std::vector<hw::PortAccess> log;
    hw::TRACEPORTS(&log);
    EXPECT_NE(UARTLINE(0, 8), 0);
    hw::TRACEPORTS(nullptr);
    EXPECT_TRUE(log.empty());
}

// A device at the base that is no UART: a register that keeps no bits, or an
// identification register with bits 4-5 set.
TEST_F(Serial, ProbeTellsAUartFromOtherDevices)
{
    struct Row {
        const char* what;
        uint8_t lcr, iir;
        int16_t rc;
    } rows[] = {
        {"16550", 0xFF, 0xC1, 0},
        {"8250", 0xFF, 0x01, 0},
        {"line control keeps no bits", 0x00, 0x01, 1},
        {"bit 4 of identification", 0xFF, 0x11, 1},
        {"bit 5 of identification", 0xFF, 0x21, 1},
    };
    for (const Row& r : rows) {
        hw::RESET();
        uint8_t lcr = r.lcr, iir = r.iir;
        uint8_t stored = 0;
        // The lcr value acts as a mask on what the register keeps: 0xFF echoes the probe's two
        // bits, 0x00 loses them. The handlers refer to locals of this pass, so the probe has to
        // run within it.
        hw::MAPPORTS({0x3F8, 8,
                      [&](uint16_t off) -> uint8_t {
                          if (off == 3) return uint8_t(stored & lcr);
                          if (off == 2) return iir;
                          return 0;
                      },
                      [&](uint16_t off, uint8_t v) {
                          if (off == 3) stored = v;
                      }});
        IoBase = 0x3F8;
        EXPECT_EQ(UARTPROBE(), r.rc) << r.what;
    }
    hw::RESET();
    IoBase = 0x2F8;
    EXPECT_EQ(UARTPROBE(), 1) << "nothing at the base";
}

// Equal positions mean an empty ring, so one of the 2400 slots stays unused. With RxTail at 0 and
// RxHead at 2399, the next position wraps to 0, meets RxTail, and the 2400th byte is dropped.
TEST_F(Serial, RingHolds2399AndDropsTheRest)
{
    auto line = OpenCom1();
    std::string sent;
    for (int i = 0; i < 2400; i++) sent.push_back(char('A' + i % 26));
    line->Send(sent);
    Settle(line);
    EXPECT_EQ(COMINEMPTY(), 0);
    EXPECT_EQ(TakeAll(), sent.substr(0, 2399));
    EXPECT_EQ(COMINEMPTY(), 1);
    EXPECT_EQ(COMGETCHAR(), -1);
}

TEST_F(Serial, RingWrapsKeepingOrder)
{
    auto line = OpenCom1();
    std::string all;
    int next = 0;
    auto make = [&](int n) {
        std::string s;
        // A period of 251 does not divide the ring size, so a stale byte from an earlier lap would
        // not match the expected one.
        for (int i = 0; i < n; i++) s.push_back(char(next++ % 251));
        return s;
    };
    // Rounds of receiving and taking move both positions around the ring several times.
    for (int round = 0; round < 7; round++) {
        std::string chunk = make(1700);
        line->Send(chunk);
        Settle(line);
        std::string got = TakeAll();
        EXPECT_EQ(got, chunk) << round;
    }
    // Full after a wrap: exactly 2399 again.
    std::string big = make(3000);
    line->Send(big);
    Settle(line);
    EXPECT_EQ(TakeAll(), big.substr(0, 2399));
}

TEST_F(Serial, InputPending)
{
    auto line = OpenCom1();
    line->Send("x");
    Settle(line);
    EXPECT_EQ(INPUTPENDING(), 120);  // no key: the byte in the ring, left there
    EXPECT_EQ(RxHead - RxTail, 1);
    bios::KEYPUSH(0x3B00);  // F1: no character code
    // The key word 0x3B00 is not zero, so the local key wins and its low byte, 0, is returned. The
    // "x" in the ring stays hidden until the key is read.
    EXPECT_EQ(INPUTPENDING(), 0);
    bios::KEYREAD();
    bios::KEYPUSH(0x1E61);  // "a"
    EXPECT_EQ(INPUTPENDING(), 97);
    EXPECT_EQ(bios::KEYPEEK(), 0x1E61);
    bios::KEYREAD();
    EXPECT_EQ(COMGETCHAR(), 'x');
    EXPECT_EQ(INPUTPENDING(), 0);
    COMCLOSE();
    bios::KEYPUSH(0x1E61);
    EXPECT_EQ(INPUTPENDING(), 97);  // local keys count without a port
    bios::KEYREAD();
    EXPECT_EQ(INPUTPENDING(), 0);
}

TEST_F(Serial, NoPortOpen)
{
    auto line = hw::test::ADDFAKEUART(0x3F8, 4);
    // With the carrier down, a call that got past its PortIsOpen test to CARRIERCHECK would end
    // the session, so reaching the end of this test is part of the result.
    line->Carrier = false;
    COMPUTSTR("hello");
    COMPUTCHAR('x');
    EXPECT_EQ(COMINEMPTY(), 1);
    EXPECT_EQ(COMGETCHAR(), -1);
    COMCLOSE();
    EXPECT_EQ(line->Out, "");
}

TEST_F(Serial, SendsEveryByteInOrder)
{
    auto line = OpenCom1();
    std::string text;
    for (int i = 0; i < 256; i++) text.push_back(char(i));
    COMPUTSTR(text);
    COMPUTCHAR(7);
    COMPUTSTR("");
    EXPECT_EQ(line->Out, text + "\x07");
}

TEST_F(Serial, ReceivedNulTakenAsByteZero)
{
    auto line = OpenCom1();
    // The explicit length is needed because a plain C string would end at the leading NUL.
    line->Send(std::string("\0\xff", 2));
    Settle(line);
    EXPECT_EQ(COMINEMPTY(), 0);
    EXPECT_EQ(COMGETCHAR(), 0);
    EXPECT_EQ(COMGETCHAR(), 255);
}

TEST_F(Serial, CarrierTestsOnlyWhereTheySendOrTake)
{
    auto line = OpenCom1();
    line->Send("q");
    Settle(line);
    line->Carrier = false;
    EXPECT_EQ(INPUTPENDING(), 'q');  // peeks and the empty test make no carrier test
    EXPECT_EQ(COMINEMPTY(), 0);
    // The ring is emptied by hand because COMGETCHAR would test the carrier, which is down, and
    // end the session.
    RxTail = RxHead;
    EXPECT_EQ(COMINEMPTY(), 1);
    EXPECT_EQ(INPUTPENDING(), 0);
}

// Clear to send drops in the middle of a string: the send waits there, then goes on with
// the next byte, nothing lost or doubled.
TEST_F(Serial, CtsLowWaitsWhileCarrierStaysUp)
{
    auto line = OpenCom1();
    line->CtsDropsAt = 5;
    // Clear to send stays low until the third poll after five bytes have gone out, then SIZE_MAX
    // moves the drop beyond reach and the waiting send goes on.
    hw::ONPOLL([line, n = 0](bool) mutable {
        if (line->Out.size() >= 5 && ++n == 3) line->CtsDropsAt = SIZE_MAX;
    });
    std::vector<hw::PortAccess> log;
    hw::TRACEPORTS(&log);
    COMPUTSTR("hello, world");
    hw::TRACEPORTS(nullptr);
    EXPECT_EQ(line->Out, "hello, world");
    // Every byte went out after a modem status read that showed clear to send.
    bool cts = false;
    int sent = 0;
    for (const auto& a : log) {
        if (!a.Write && a.Port == 0x3FE) cts = a.Value & 0x10;
        if (a.Write && a.Port == 0x3F8) {
            // Only the first byte is held to the status read. Later ones may leave through
            // hw::OUTSB, without a read by UARTSEND before each.
            EXPECT_TRUE(cts || sent > 0) << sent;
            sent++;
        }
    }
    EXPECT_EQ(sent, 12);
}

TEST_F(Serial, CtsLowForAMinuteEndsTheSessionAsALostLine)
{
    // Runs in the child process of EXPECT_EXIT, so the environment change and the ended session do
    // not touch the other tests.
    auto run = [&] {
        setenv("PC_CLOCK_SCALE", "1000", 1);
        char prog[] = "serial_test";
        char* argv[] = {prog, nullptr};
        dos::STARTUP(1, argv);
        auto line = OpenCom1();
        line->Cts = false;
        COMPUTSTR("never sent");
        // Reached only if COMPUTSTR returns. Status 0 therefore shows that the session ended
        // inside the send, where UARTSEND calls TXSTALL until StallSeconds have passed with the
        // carrier still up.
        std::exit(3);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
