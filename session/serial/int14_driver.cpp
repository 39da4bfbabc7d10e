// The INT 14h back end: every operation is one call of the resident serial driver, with the
// port number in DX.
#include <cstdint>

#include "pc/hw/hw.h"
#include "session/serial/int14_driver.h"
#include "session/serial/serial.h"
#include "session/session.h"

namespace {

constexpr int32_t Int14Rates[9] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr uint8_t Int14Codes[9] = {0x02, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0C};

hw::Regs int14Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0)
{
    hw::Regs r;
    r.AX = ax;
    r.BX = bx;
    r.CX = cx;
    r.DX = uint16_t(ExtPort);
    hw::INT14(r);
    return r;
}

}  // namespace

int16_t INT14OPEN(int16_t port, int32_t rate, int16_t parity, int16_t databits, int16_t stopbits)
{
    ActiveBackend = 0;
    ExtPort = port;
    hw::Regs r = int14Call(0x0600);
    if (r.AX == 0x0600 || r.AH() == 0xFF) return 1;
    r = int14Call(0xF400);
    if (r.AX == 0xF400 || r.AH() == 0xFF) return 2;
    if (INT14RATE(rate, parity, databits, stopbits) != 0) return 3;
    int14Call(0x2000);
    int14Call(0x1E00, 0x0012, 0x0000);
    int14Call(0x0900);
    int14Call(0xFB13);
    ActiveBackend = 2;
    PortIsOpen = 1;
    return 0;
}

int16_t INT14RATE(int32_t rate, int16_t parity, int16_t databits, int16_t stopbits)
{
    int32_t r = TABLERATE(rate, Int14Rates, 9);
    if (r == 0) return 3;
    int i = 0;
    while (Int14Rates[i] != r) i++;
    int14Call(0x0400, uint16_t(((parity & 0xFF) << 8) | ((stopbits - 1) & 0xFF)),
              uint16_t((((databits - 5) & 0xFF) << 8) | Int14Codes[i]));
    return 0;
}

uint8_t INT14STATUS() { return int14Call(0x0300).AL(); }

namespace {
// Whether the last byte sent was dropped: a refusal right after it goes on with the same
// stall, any other begins a new one.
bool LastDropped = false;

// The tries after a refused first one; true when the byte is dropped. after: the byte
// before this one was dropped (the line has taken nothing since that stall began).
[[gnu::noinline]] bool txRetry(uint8_t byte, bool after)
{
    if (!after) TXTAKEN();
    for (long n = 1;; n++) {
        // Refused: with the carrier gone the caller has left, and the session ends here
        // rather than calling on for every byte that follows.
        if (!(INT14STATUS() & 0x80)) CARRIERLOST();
        // With the carrier up a caller who reads nothing ends the session in time.
        TXSTALL();
        if (n >= Int14Tries) return true;
        if (!(int14Call(uint16_t(0x0100 | byte)).AH() & 0x80)) {
            TXTAKEN();
            return false;
        }
    }
}

// The send call with its registers in place: AH is read back where the call wrote AX, never
// through a copy of all four, which would stall every byte on a store not yet forwarded.
// True when the driver took the byte at once.
inline bool sendByte(uint8_t byte)
{
    hw::Regs r;
    r.AX = uint16_t(0x0100 | byte);
    r.DX = uint16_t(ExtPort);
    hw::INT14(r);
    return !(r.AH() & 0x80);
}
}  // namespace

void INT14TXBYTE(uint8_t byte)
{
    LastDropped = sendByte(byte) ? false : txRetry(byte, LastDropped);
}

void INT14TXSTR(const uint8_t* data, size_t n)
{
    // Kept in a register: the loop stores nothing for a byte the driver takes at once.
    bool dropped = LastDropped;
    for (size_t i = 0; i < n; i++) {
        if (sendByte(data[i])) [[likely]] {
            dropped = false;
            continue;
        }
        dropped = txRetry(data[i], dropped);
    }
    LastDropped = dropped;
}

int16_t INT14RXCOUNT()
{
    uint16_t n = int14Call(0x0A00).AX;
    return int16_t(n > 0x7FFF ? 0x7FFF : n);
}

int16_t INT14RXPEEK()
{
    hw::Regs r = int14Call(0x0800);
    return r.AH() == 0xFF ? -1 : r.AL();
}

int16_t INT14RXBYTE()
{
    hw::Regs r = int14Call(0xFC00);
    return (r.AH() & 0x80) ? -1 : r.AL();
}
