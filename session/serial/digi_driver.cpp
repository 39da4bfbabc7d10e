// The DigiBoard back end: commands through the card's command queue, bytes through the
// channel's transmit and receive rings in the shared memory window, the window's page chosen
// through the card's I/O port. No interrupt is used.
#include <algorithm>
#include <cstdint>

#include "pc/hw/hw.h"
#include "session/serial/digi_driver.h"
#include "session/serial/serial.h"

uint16_t DigiMemSeg = 0;
uint16_t DigiIoPort = 0;
uint16_t ChannelBlock = 0;

namespace {

// Position of a rate in this table is the rate index of command 17h.
constexpr int32_t DigiRates[19] = {57600, 110, 150, 300,  600,  1200, 2400, 4800,  9600, 50,
                                   75,    134, 200, 1800, 2000, 3600, 7200, 19200, 38400};

uint8_t cardByte(uint16_t off) { return hw::PEEKB(DigiMemSeg, off); }
uint16_t cardWord(uint16_t off) { return hw::PEEKW(DigiMemSeg, off); }
void setCardByte(uint16_t off, uint8_t v) { hw::POKEB(DigiMemSeg, off, v); }
void setCardWord(uint16_t off, uint16_t v) { hw::POKEW(DigiMemSeg, off, v); }

// A pointer that the card moves, read until two reads in a row agree, so that a read torn
// by the card's own write is never used.
uint16_t steady(uint16_t off)
{
    uint16_t a = cardWord(off);
    for (long n = 0; n < DigiTries; n++) {
        uint16_t b = cardWord(off);
        if (a == b) return a;
        a = b;
    }
    return a;
}

// A card answers behind the window and the port: the port reads other than FFh (an empty
// bus), the command queue lies past the control area (from 5E8h, within the segment) and
// both queue pointers are entries of it. An empty window (FFh everywhere) or plain memory
// fails this, so no command is written into memory that is not the card's.
bool cardThere()
{
    if (hw::INP(DigiIoPort) == 0xFF) return false;
    uint16_t first = cardWord(DigiQFirst), last = cardWord(DigiQLast);
    uint16_t put = cardWord(DigiQPut), get = steady(DigiQGet);
    if (first < DigiQLast + 2 || first > last || uint32_t(last) + 3 > 0xFFFF) return false;
    return put >= first && put <= last && get >= first && get <= last && (put - first) % 4 == 0 &&
           (get - first) % 4 == 0;
}

}  // namespace

int16_t DIGIOPEN(int16_t memseg, int16_t ioport, int16_t channel, int32_t rate, int16_t parity,
                 int16_t databits, int16_t stopbits)
{
    ActiveBackend = 0;
    DigiMemSeg = uint16_t(memseg);
    DigiIoPort = uint16_t(ioport);
    ExtPort = channel;

    // A channel past the card's blocks would put its block over the command queue.
    if (channel < 0 || channel >= hw::DigiChannels) return 1;
    if (!cardThere()) return 2;

    int32_t r = TABLERATE(rate, DigiRates, 19);
    if (r == 0) return 3;
    int index = 0;
    while (DigiRates[index] != r) index++;

    int line = databits - 5;
    if (stopbits == 2) line += 0x04;
    if (parity == 1) line += 0x08;
    if (parity == 2) line += 0x18;

    const int commands[5][3] = {
        {0x17, index, line},                      // speed and line format
        {0x1B, 0x0E, 0x00},  {0x19, 0x03, 0x00},  // raise DTR and RTS
        {0x10, 0x00, 0x10},  {0x11, 0x80, 0x1B},
    };
    for (const auto& c : commands)
        if (DIGICMD(c[0], c[1], c[2]) != 0) return 3;

    ChannelBlock = uint16_t(DigiBlocks + DigiBlockSize * channel);
    ActiveBackend = 1;
    PortIsOpen = 1;
    return 0;
}

int16_t DIGICMD(int code, int a, int b)
{
    uint16_t p = cardWord(DigiQPut);
    setCardByte(p, uint8_t(code));
    setCardByte(uint16_t(p + 1), uint8_t(ExtPort & 0xFF));
    setCardByte(uint16_t(p + 2), uint8_t(a));
    setCardByte(uint16_t(p + 3), uint8_t(b));
    uint16_t q = uint16_t(p + 4);
    if (q > cardWord(DigiQLast)) q = cardWord(DigiQFirst);
    if (q == steady(DigiQGet)) return 1;  // full: the card never sees the four bytes
    setCardWord(DigiQPut, q);
    return 0;
}

int16_t DIGIPAGE()
{
    uint8_t page = cardByte(uint16_t(ChannelBlock + BlkPage));
    if ((hw::INP(DigiIoPort) & 0x0F) == page) return 0;
    long n = 0;
    while (cardByte(DigiPageReq) != 0)
        if (++n >= DigiTries) return 1;
    setCardByte(DigiPageReq, 1);
    setCardByte(DigiPageNum, page);
    hw::OUTP(DigiIoPort, 0x00);
    hw::OUTP(DigiIoPort, 0x80);
    for (n = 0; n < DigiTries; n++)
        if ((hw::INP(DigiIoPort) & 0x0F) == page) return 0;
    return 1;
}

void DIGITXBYTE(uint8_t byte)
{
    if (DIGIPAGE() != 0) return;
    const uint16_t blk = ChannelBlock;
    uint16_t p = cardWord(uint16_t(blk + BlkTxPut));
    setCardByte(p, byte);
    uint16_t q = uint16_t(p + 1);
    if (q > cardWord(uint16_t(blk + BlkTxLast))) q = cardWord(uint16_t(blk + BlkTxFirst));
    for (long n = 1; steady(uint16_t(blk + BlkTxGet)) == q; n++) {
        // The card sends nothing on: a caller who reads nothing ends the session in time.
        TXSTALL();
        if (n >= DigiTries) return;  // the ring stays full: the byte is dropped
    }
    setCardWord(uint16_t(blk + BlkTxPut), q);
    TXTAKEN();
}

void DIGITXSTR(const uint8_t* data, size_t n)
{
    if (DIGIPAGE() != 0) return;  // no page: every byte would be dropped
    const uint16_t blk = ChannelBlock;
    const uint16_t first = cardWord(uint16_t(blk + BlkTxFirst)),
                   last = cardWord(uint16_t(blk + BlkTxLast));
    size_t i = 0;
    while (i < n) {
        uint16_t p = cardWord(uint16_t(blk + BlkTxPut));
        uint16_t g = steady(uint16_t(blk + BlkTxGet));
        // Entries free (one stays empty: equal pointers mean an empty ring), and the run
        // up to the ring's last offset.
        long size = long(last) - first + 1;
        long used = ((long(p) - g) % size + size) % size;
        long room = size - 1 - used;
        long run = long(last) - p + 1;
        if (first > last || p < first || p > last || room <= 0) {
            DIGITXBYTE(data[i++]);  // full (or odd pointers): the one-byte road waits or drops
            continue;
        }
        size_t take = size_t(std::min({room, run, long(n - i)}));
        hw::MOVSB(DigiMemSeg, p, data + i, take);
        i += take;
        uint16_t q = uint16_t(p + take);
        if (q > last) q = first;
        setCardWord(uint16_t(blk + BlkTxPut), q);
        TXTAKEN();
    }
}

int16_t DIGIRXPEEK()
{
    const uint16_t blk = ChannelBlock;
    uint16_t g = cardWord(uint16_t(blk + BlkRxGet));
    if (steady(uint16_t(blk + BlkRxPut)) == g) return -1;
    if (DIGIPAGE() != 0) return -1;
    return cardByte(g);
}

int16_t DIGIRXBYTE()
{
    const uint16_t blk = ChannelBlock;
    uint16_t g = cardWord(uint16_t(blk + BlkRxGet));
    if (steady(uint16_t(blk + BlkRxPut)) == g) return -1;
    if (DIGIPAGE() != 0) return -1;
    uint8_t c = cardByte(g);
    g = uint16_t(g + 2);
    if (g >= cardWord(uint16_t(blk + BlkRxEnd))) g = cardWord(uint16_t(blk + BlkRxFirst));
    if (steady(uint16_t(blk + BlkRxPut)) == g) {
        // The last entry: the empty mark and the new get pointer with no interrupt between.
        hw::CLI();
        setCardByte(uint16_t(blk + BlkEmptyMark), 0xFF);
        setCardWord(uint16_t(blk + BlkRxGet), g);
        hw::STI();
    } else {
        setCardWord(uint16_t(blk + BlkRxGet), g);
    }
    return c;
}

int16_t DIGIRXCOUNT()
{
    const uint16_t blk = ChannelBlock;
    uint16_t g = cardWord(uint16_t(blk + BlkRxGet));
    uint16_t p = steady(uint16_t(blk + BlkRxPut));
    if (p == g) return 0;
    // What the receive could not take now is not counted, so a count is always followed
    // by a byte.
    if (DIGIPAGE() != 0) return 0;
    int size = cardWord(uint16_t(blk + BlkRxEnd)) - cardWord(uint16_t(blk + BlkRxFirst));
    if (size <= 0) return 1;
    int waiting = ((p - g) % size + size) % size / 2;
    return int16_t(waiting > 0 ? waiting : 1);
}

uint8_t DIGISTATUS() { return cardByte(uint16_t(ChannelBlock + BlkModem)); }
