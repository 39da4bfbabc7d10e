// The standard UART back end: an 8250/16450/16550 driven by port I/O, its received-data
// interrupt filling the receive ring, sends one byte at a time.
#include <cstdint>
#include <string_view>

#include "pc/hw/hw.h"
#include "session/serial/serial.h"
#include "session/serial/uart_driver.h"
#include "session/session.h"

namespace {

enum : uint16_t { Rbr = 0, Ier = 1, Iir = 2, Fcr = 2, Lcr = 3, Mcr = 4, Lsr = 5, Msr = 6 };
constexpr uint16_t PicCommand = 0x20, PicMask = 0x21;

uint8_t readReg(uint16_t reg) { return hw::INP(uint16_t(IoBase + reg)); }
void writeReg(uint16_t reg, uint8_t v) { hw::OUTP(uint16_t(IoBase + reg), v); }

}  // namespace

int16_t UARTOPEN(int16_t index, int32_t rate, int16_t irq, int16_t base)
{
    ActiveBackend = 0;
    UartIndex = index;
    UartRate = rate;
    RxHead = RxTail = 0;

    uint16_t port;
    int line;
    switch (index) {
    case 0: port = 0x3F8, line = 4; break;
    case 1: port = 0x2F8, line = 3; break;
    case 2:
    case 3:
        if (irq < 2 || irq > 7 || base == 0) return 1;
        port = uint16_t(base), line = irq;
        break;
    default: return 1;
    }
    IoBase = port;
    IrqVector = int16_t(line + 8);
    PicEnableMask = uint8_t(~(1u << line));
    PicDisableMask = uint8_t(1u << line);

    if (UARTPROBE() != 0) return 1;

    SavedVector = hw::GETVECT(IrqVector);
    hw::SETVECT(IrqVector, UARTISR);
    writeReg(Fcr, 0xC1);  // FIFO on, trigger level 14
    writeReg(Mcr, 0x0B);  // DTR, RTS, OUT2
    // The received-data interrupt is enabled by UARTLINE, once the line format is set.
    hw::OUTP(PicMask, uint8_t(hw::INP(PicMask) & PicEnableMask));
    PortIsOpen = 1;
    return 0;
}

int16_t UARTPROBE()
{
    uint8_t before = readReg(Lcr);
    writeReg(Lcr, uint8_t(before | 0x03));
    uint8_t back = readReg(Lcr);
    writeReg(Lcr, before);
    if ((back & 0x03) == 0) return 1;
    if (readReg(Iir) & 0x30) return 1;
    return 0;
}

int16_t UARTLINE(int16_t parity, int16_t databits)
{
    if (!PortIsOpen || ActiveBackend != 0) return 1;
    if ((parity != 0 && parity != 1) || databits < 5 || databits > 8 || UartRate < 2 ||
        UartRate > 115200)
        return 2;
    if (UARTPROBE() != 0) return 1;
    uint8_t format = uint8_t((parity == 1 ? 0x18 : 0x00) + (databits - 5));
    uint16_t divisor = uint16_t(115200 / UartRate);
    // No receive interrupt while the divisor latch is open: it would read the latch as data.
    writeReg(Ier, 0x00);
    writeReg(Lcr, 0x80);
    writeReg(Rbr, uint8_t(divisor & 0xFF));
    writeReg(Ier, uint8_t(divisor >> 8));
    writeReg(Lcr, format);
    writeReg(Ier, 0x01);  // received-data interrupt only
    return 0;
}

void UARTISR()
{
    // Takes bytes only while the line status says one is ready (a FIFO holds up to 16).
    while (readReg(Lsr) & 0x01) {
        uint8_t b = readReg(Rbr);
        int16_t next = int16_t(RxHead + 1 == RxRingSize ? 0 : RxHead + 1);
        if (next != RxTail) {  // a full ring drops the byte
            RxRing[RxHead] = b;
            RxHead = next;
        }
    }
    hw::OUTP(PicCommand, 0x20);  // non-specific end of interrupt
}

uint8_t UARTMODEMSTATUS() { return readReg(Msr); }

void UARTSEND(uint8_t byte)
{
    while (true) {
        uint8_t msr = readReg(Msr);
        if (!(msr & 0x80)) CARRIERLOST();
        if (msr & 0x10) break;
        // Clear to send stays low: wait for the line, but not for ever.
        TXSTALL();
        hw::LINEWAIT(50);
    }
    TXTAKEN();
    while (!(readReg(Lsr) & 0x20))
        if (!(readReg(Msr) & 0x80)) CARRIERLOST();
    writeReg(Rbr, byte);
}

void UARTSENDSTR(std::string_view text)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = 0, n = text.size();
    while (i < n) {
        UARTSEND(p[i++]);
        // The bytes that follow go out as one string output for as long as the UART takes
        // them without a wait; at the first that would wait, the loop above waits for it.
        if (i < n) i += hw::OUTSB(IoBase, p + i, n - i);
    }
}

int16_t UARTRXEMPTY()
{
    hw::SAFEPOINT();  // what arrived is in the ring now
    return RxHead == RxTail ? 1 : 0;
}

void UARTCLOSE()
{
    writeReg(Ier, 0x00);
    writeReg(Fcr, 0x00);
    hw::OUTP(PicMask, uint8_t(hw::INP(PicMask) | PicDisableMask));
    hw::SETVECT(IrqVector, SavedVector);
}
