// The INT 14h back end: the calls it makes with their registers, answered by a scripted
// driver, and the driver model itself behind it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "pc/hw/fake_line.h"
#include "pc/hw/hw.h"
#include "session/serial/serial.h"
#include "session/session.h"

namespace {

class Int14 : public ::testing::Test {
protected:
    void SetUp() override
    {
        hw::RESET();
        ActiveBackend = PortIsOpen = 0;
        Session.LocalMode = 0;
        Calls.clear();
    }
    void TearDown() override { hw::RESET(); }

    // A driver that records every call and answers through answer (AX 0000h by default for
    // the presence tests, nothing changed for the rest).
    void Script(std::function<void(hw::Regs&)> answer = nullptr)
    {
        hw::SETINT14([this, answer](hw::Regs& r) {
            Calls.push_back(r);
            if (answer) {
                answer(r);
            } else if (r.AH() == 0x06 || r.AH() == 0xF4) {
                r.AX = 0;
            }
        });
    }
    std::vector<hw::Regs> Calls;
};

TEST_F(Int14, RegistersOfTheOpen)
{
    Script();
    ASSERT_EQ(INT14OPEN(3, 57600, 0, 8, 1), 0);
    EXPECT_EQ(ActiveBackend, 2);
    EXPECT_EQ(PortIsOpen, 1);
    EXPECT_EQ(ExtPort, 3);
    ASSERT_EQ(Calls.size(), 7u);
    for (const hw::Regs& r : Calls) EXPECT_EQ(r.DX, 3);
    EXPECT_EQ(Calls[0].AX, 0x0600);
    EXPECT_EQ(Calls[1].AX, 0xF400);
    // Extended initialisation: AL 00h, BH parity, BL stop bits - 1, CH data bits - 5, CL code.
    EXPECT_EQ(Calls[2].AX, 0x0400);
    EXPECT_EQ(Calls[2].BX, 0x0000);
    EXPECT_EQ(Calls[2].CX, 0x030A);
    EXPECT_EQ(Calls[3].AX, 0x2000);
    EXPECT_EQ(Calls[4].AH(), 0x1E);
    EXPECT_EQ(Calls[4].BX, 0x0012);
    EXPECT_EQ(Calls[4].CX, 0x0000);
    EXPECT_EQ(Calls[5].AH(), 0x09);
    EXPECT_EQ(Calls[6].AX, 0xFB13);
}

TEST_F(Int14, OtherLineFormats)
{
    Script();
    ASSERT_EQ(INT14OPEN(0, 2400, 2, 7, 2), 0);
    EXPECT_EQ(Calls[2].BX, 0x0201);
    EXPECT_EQ(Calls[2].CX, 0x0205);
}

TEST_F(Int14, PresenceTests)
{
    struct Row {
        const char* what;
        std::function<void(hw::Regs&)> answer;
        int16_t rc;
        size_t calls;
    } rows[] = {
        {"call 06h returns without changing AX", [](hw::Regs&) {}, 1, 1},
        {"call 06h answers AH FFh", [](hw::Regs& r) { r.AX = 0xFF00; }, 1, 1},
        {"call F4h answers F400h", [](hw::Regs& r) { r.AX = r.AH() == 0x06 ? 0x0000 : r.AX; }, 2,
         2},
        {"call F4h answers AH FFh", [](hw::Regs& r) { r.AX = r.AH() == 0x06 ? 0x1954 : 0xFF00; }, 2,
         2},
        {"both answer", [](hw::Regs& r) { r.AX = 0x1954; }, 0, 7},
    };
    for (const Row& r : rows) {
        Calls.clear();
        ActiveBackend = PortIsOpen = 0;
        Script(r.answer);
        EXPECT_EQ(INT14OPEN(0, 38400, 0, 8, 1), r.rc) << r.what;
        EXPECT_EQ(Calls.size(), r.calls) << r.what;
        EXPECT_EQ(PortIsOpen, r.rc == 0 ? 1 : 0) << r.what;
        EXPECT_EQ(ActiveBackend, r.rc == 0 ? 2 : 0) << r.what;
    }
    // No driver resident at all: the BIOS leaves AX as it was.
    hw::RESET();
    PortIsOpen = 0;
    EXPECT_EQ(INT14OPEN(0, 38400, 0, 8, 1), 1);
    // The driver resident without an endpoint for the port.
    auto line = hw::test::ADDFAKEINT14(0);
    EXPECT_EQ(INT14OPEN(1, 38400, 0, 8, 1), 1);
}

// The rate codes; a connect rate above 9600 that the table lacks opens at the next higher
// rate the table has; the others have no code.
TEST_F(Int14, RateCodes)
{
    struct Row {
        int32_t rate;
        int16_t rc;
        uint8_t code;
    } rows[] = {
        {300, 0, 0x02},   {1200, 0, 0x04},  {2400, 0, 0x05},  {4800, 0, 0x06},   {9600, 0, 0x07},
        {19200, 0, 0x08}, {38400, 0, 0x09}, {57600, 0, 0x0A}, {115200, 0, 0x0C}, {14400, 0, 0x08},
        {28800, 0, 0x09}, {76800, 0, 0x0C}, {600, 3, 0},      {110, 3, 0},       {150, 3, 0},
        {7200, 3, 0},     {230400, 3, 0},
    };
    for (const Row& r : rows) {
        Calls.clear();
        PortIsOpen = 0;
        Script();
        EXPECT_EQ(INT14OPEN(0, r.rate, 0, 8, 1), r.rc) << r.rate;
        if (r.rc == 0) {
            ASSERT_GE(Calls.size(), 3u);
            EXPECT_EQ(Calls[2].CX & 0xFF, r.code) << r.rate;
        } else {
            EXPECT_EQ(Calls.size(), 2u) << r.rate;  // no initialisation, no opening calls
            EXPECT_EQ(ActiveBackend, 0);
        }
    }
}

// Only bit 7 of AH tells the receive that nothing waits: a byte 00h is returned as 0.
TEST_F(Int14, ReceiveAndPeekAnswers)
{
    uint16_t next = 0x0000;
    Script([&next](hw::Regs& r) {
        if (r.AH() == 0x06 || r.AH() == 0xF4)
            r.AX = 0;
        else if (r.AH() == 0xFC || r.AH() == 0x08)
            r.AX = uint16_t(next);
        else if (r.AH() == 0x03)
            r.AX = 0x6080;
    });
    ASSERT_EQ(INT14OPEN(0, 38400, 0, 8, 1), 0);
    EXPECT_EQ(COMGETCHAR(), 0);
    next = 0x8041;
    EXPECT_EQ(COMGETCHAR(), -1);
    next = 0x7F41;
    EXPECT_EQ(COMGETCHAR(), 0x41);
    next = 0xFF41;
    EXPECT_EQ(COMRXPEEK(), -1);
    next = 0x0041;
    EXPECT_EQ(COMRXPEEK(), 0x41);
}

// A refused byte is sent again; with the carrier gone the session ends at once instead of
// calling on 65536 times for every byte.
TEST_F(Int14, RefusedSendWithCarrierDownEndsTheSession)
{
    // The carrier test before the string passes; the send is refused and the status then
    // shows no carrier.
    auto runDropping = [this] {
        int sends = 0, status = 0;
        Script([&](hw::Regs& r) {
            if (r.AH() == 0x06 || r.AH() == 0xF4) r.AX = 0;
            if (r.AH() == 0x03) r.AX = ++status == 1 ? 0x6080 : 0x6000;
            if (r.AH() == 0x01) {
                if (++sends > 1) std::exit(5);
                r.AX = 0xE000 | r.AL();
            }
        });
        if (INT14OPEN(0, 38400, 0, 8, 1) != 0) std::exit(4);
        COMPUTSTR("abc");
        std::exit(3);
    };
    EXPECT_EXIT(runDropping(), ::testing::ExitedWithCode(0), "");
}

// With the carrier up a refused byte is tried 65536 times in all, then dropped; the session
// goes on with the next byte.
TEST_F(Int14, RefusedSendWithCarrierUpIsDroppedAfterTheTries)
{
    long refused = 0;
    std::string sent;
    Script([&](hw::Regs& r) {
        if (r.AH() == 0x06 || r.AH() == 0xF4) r.AX = 0;
        if (r.AH() == 0x03) r.AX = 0x6080;
        if (r.AH() == 0x01) {
            if (r.AL() == 'x') {
                refused++;
                r.AX = 0xE000 | r.AL();
            } else {
                sent.push_back(char(r.AL()));
                r.AX = 0x6000 | r.AL();
            }
        }
    });
    ASSERT_EQ(INT14OPEN(0, 38400, 0, 8, 1), 0);
    COMPUTSTR("axb");
    EXPECT_EQ(refused, 65536);
    EXPECT_EQ(sent, "ab");
}

// The driver model: count, peek and receive agree with what the endpoint sent.
TEST_F(Int14, DriverModel)
{
    auto line = hw::test::ADDFAKEINT14(2);
    ASSERT_EQ(INT14OPEN(2, 19200, 0, 8, 1), 0);
    EXPECT_EQ(line->Bps, 19200);
    line->Send(std::string("k\0", 2));
    hw::test::SETTLE();
    EXPECT_EQ(COMRXCOUNT(), 2);
    EXPECT_EQ(COMRXPEEK(), 'k');
    EXPECT_EQ(COMGETCHAR(), 'k');
    EXPECT_EQ(COMRXCOUNT(), 1);
    EXPECT_EQ(COMGETCHAR(), 0);
    EXPECT_EQ(COMRXCOUNT(), 0);
    EXPECT_EQ(COMRXPEEK(), -1);
    COMPUTSTR("out");
    EXPECT_EQ(line->Out, "out");
    EXPECT_EQ(COMSTATUS() & 0x80, 0x80);
    line->Carrier = false;
    EXPECT_EQ(COMSTATUS() & 0x80, 0);
}

// The send call's answers (AH: 60h, bit 0 with a byte waiting, bit 7 refused) and a run of
// sends longer than the driver's buffer, all reaching the endpoint in order.
TEST_F(Int14, SendCallAnswers)
{
    auto line = hw::test::ADDFAKEINT14(3);
    ASSERT_EQ(INT14OPEN(3, 19200, 0, 8, 1), 0);
    auto send = [](uint8_t byte) {
        hw::Regs r;
        r.AX = uint16_t(0x0100 | byte);
        r.DX = 3;
        hw::INT14(r);
        return r.AX;
    };
    EXPECT_EQ(send('a'), 0x6061);
    line->Send("k");
    hw::test::SETTLE();
    EXPECT_EQ(send('b'), 0x6162);
    EXPECT_EQ(COMGETCHAR(), 'k');
    EXPECT_EQ(send('c'), 0x6063);
    std::string run;
    for (int i = 0; i < 10000; i++) run.push_back(char('A' + i % 26));
    COMPUTSTR(run);
    EXPECT_EQ(line->Out, "abc" + run);
    line->Carrier = false;
    EXPECT_EQ(COMSTATUS() & 0x80, 0);
    EXPECT_EQ(send('d'), 0xE064);
    hw::Regs other;
    other.AX = 0x0165;
    other.DX = 4;  // a port without an endpoint
    hw::INT14(other);
    EXPECT_EQ(other.AX, 0xFFFF);
}

}  // namespace
