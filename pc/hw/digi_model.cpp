// The DigiBoard card model: an intelligent multiport card that shares a 32 KiB memory window
// with the PC and has one I/O port for paging it.
//
// Window layout as this card builds it (offsets from the window's start, words little-endian):
//   0000h-0FFFh  control memory, the same in every page:
//     420h, 421h   page request flag and the page asked for
//     460h + 30h * ch  channel ch's block (ch 0-7): ring pointers, the rings' page, modem status
//     5E0h-5E7h    command queue put, get, first and last offsets; the queue is 600h-7FFh
//   1000h-7FFFh  the page the port shows: page 0 holds the rings of channels 0-3, page 1 those
//                of channels 4-7 (each a 2 KiB transmit ring, one byte per entry, and a
//                4 KiB receive ring, two bytes per entry: the character, then 00h)
// The port reads the shown page in bits 0-3 (bits 4-7 are 0); writing 00h and then 80h makes
// the card serve the page request in 420h-421h (it shows the page and clears 420h).
//
// The card moves bytes as the program touches the window: a store of a transmit put pointer
// hands the new bytes to the channel's endpoint (as far as it takes them), a read of a
// receive put pointer first takes in what the endpoint has, a read of the modem status byte
// mirrors the endpoint's carrier (bit 7), DSR (bit 5) and CTS (bit 4), and a store of the
// queue's put pointer carries out the queued commands: 17h speed and line format, 19h
// modem control lines (DTR bit 0, RTS bit 1: the first argument raises, the second lowers);
// the others are taken without effect. While the transmit ring is full and the endpoint
// takes nothing, each read of its get pointer waits up to a millisecond for the host, as the
// card's own sending would take its time.
#include <cstring>
#include <string>

#include "pc/host/line.h"
#include "pc/hw/devices.h"
#include "pc/hw/hw.h"

namespace hw {
namespace {

constexpr uint32_t WindowSize = 0x8000;
constexpr uint32_t PageStart = 0x1000;
constexpr uint32_t PageSize = WindowSize - PageStart;
constexpr int Pages = 2;
constexpr int ChannelsPerPage = 4;
constexpr uint16_t TxSize = 0x0800, RxSize = 0x1000;

constexpr uint16_t PageReq = 0x420, PageNum = 0x421;
constexpr uint16_t Blocks = 0x460, BlockSize = 0x30;
constexpr uint16_t QPut = 0x5E0, QGet = 0x5E2, QFirst = 0x5E4, QLast = 0x5E6;
constexpr uint16_t QueueFirst = 0x600, QueueLast = 0x7FC;

enum : uint16_t {
    TxPut = 0x00,
    TxGet = 0x02,
    TxFirst = 0x04,
    TxLast = 0x06,
    RxPut = 0x08,
    RxGet = 0x0A,
    RxFirst = 0x0C,
    RxEnd = 0x0E,
    RingPage = 0x18,
    EmptyMark = 0x20,
    ModemStatus = 0x24,
};

// Rate index of command 17h.
constexpr int Rates[19] = {57600, 110, 150, 300,  600,  1200, 2400, 4800,  9600, 50,
                           75,    134, 200, 1800, 2000, 3600, 7200, 19200, 38400};

class Card : public DigiDevice {
public:
    Card(uint16_t seg, uint16_t port, std::vector<std::string> specs,
         std::vector<std::unique_ptr<host::Line>> lines)
        : DigiDevice(seg, port, WindowSize)
    {
        std::memset(Common, 0, sizeof Common);
        for (auto& p : PageMem) std::memset(p, 0, sizeof p);
        for (int ch = 0; ch < DigiChannels; ch++) {
            Channel& c = Ch[ch];
            c.Name = "DIGI" + std::to_string(ch);
            if (size_t(ch) < specs.size()) c.Spec = specs[size_t(ch)];
            if (size_t(ch) < lines.size() && lines[size_t(ch)]) {
                c.L = std::move(lines[size_t(ch)]);
                c.Opened = true;
            }
            uint16_t b = BlockOf(ch);
            uint16_t tx = uint16_t(PageStart + (ch % ChannelsPerPage) * (TxSize + RxSize));
            uint16_t rx = uint16_t(tx + TxSize);
            SetWord(b + TxPut, tx);
            SetWord(b + TxGet, tx);
            SetWord(b + TxFirst, tx);
            SetWord(b + TxLast, uint16_t(tx + TxSize - 1));
            SetWord(b + RxPut, rx);
            SetWord(b + RxGet, rx);
            SetWord(b + RxFirst, rx);
            SetWord(b + RxEnd, uint16_t(rx + RxSize));
            Common[b + RingPage] = uint8_t(ch / ChannelsPerPage);
        }
        SetWord(QPut, QueueFirst);
        SetWord(QGet, QueueFirst);
        SetWord(QFirst, QueueFirst);
        SetWord(QLast, QueueLast);
    }

    // ---- the I/O port ----
    uint8_t Read(uint16_t) override { return uint8_t(Shown & 0x0F); }
    void Write(uint16_t, uint8_t value) override
    {
        if (value == 0x80 && LastPort == 0x00 && Serving && Common[PageReq] == 1) {
            Shown = uint8_t(Common[PageNum] & 0x0F);
            Common[PageReq] = 0;
        }
        LastPort = value;
    }

    // ---- the window ----
    uint8_t ReadB(uint32_t off) override
    {
        if (off < PageStart) {
            BeforeRead(off);
            return Common[off];
        }
        uint8_t* p = ShownAt(off);
        return p ? *p : 0xFF;
    }
    uint16_t ReadW(uint32_t off) override
    {
        if (off + 1 < PageStart) {
            BeforeRead(off);
            return uint16_t(Common[off] | (Common[off + 1] << 8));
        }
        return MemoryDevice::ReadW(off);
    }
    void WriteB(uint32_t off, uint8_t value) override
    {
        if (off < PageStart) {
            Common[off] = value;
            AfterWrite(off);
            return;
        }
        if (uint8_t* p = ShownAt(off)) *p = value;
    }
    void WriteW(uint32_t off, uint16_t value) override
    {
        if (off + 1 < PageStart) {
            Common[off] = uint8_t(value & 0xFF);
            Common[off + 1] = uint8_t(value >> 8);
            AfterWrite(off);
            return;
        }
        MemoryDevice::WriteW(off, value);
    }

    void WriteBlock(uint32_t off, const uint8_t* data, size_t n) override
    {
        if (off >= PageStart && Shown < Pages && off + n <= WindowSize) {
            std::memcpy(&PageMem[Shown][off - PageStart], data, n);
            return;
        }
        MemoryDevice::WriteBlock(off, data, n);
    }

    void Serve(bool on) override { Serving = on; }

    bool Flush() override
    {
        if (!Serving) return false;
        bool held = false;
        for (int ch = 0; ch < DigiChannels; ch++) {
            uint16_t first, last, put, get;
            if (!Ch[ch].Opened || !Ch[ch].L) continue;
            Transmit(ch);
            held = held || (TxRing(ch, first, last, put, get) && put != get);
        }
        return held;
    }

    void Poll(bool host) override
    {
        if (!host || !Serving) return;
        for (int ch = 0; ch < DigiChannels; ch++) {
            Channel& c = Ch[ch];
            if (!c.Opened || !c.L) continue;
            c.L->Poll();
            Receive(ch);
            Transmit(ch);
            Modem(ch);
        }
    }

private:
    struct Channel {
        std::string Name, Spec;
        bool Opened = false;
        std::unique_ptr<host::Line> L;
        bool Dtr = false, Rts = false;
    };

    static uint16_t BlockOf(int ch) { return uint16_t(Blocks + BlockSize * ch); }
    uint16_t Word(uint32_t off) const { return uint16_t(Common[off] | (Common[off + 1] << 8)); }
    void SetWord(uint32_t off, uint16_t v)
    {
        Common[off] = uint8_t(v & 0xFF);
        Common[off + 1] = uint8_t(v >> 8);
    }
    uint8_t* ShownAt(uint32_t off)
    {
        if (off < PageStart || off >= WindowSize || Shown >= Pages) return nullptr;
        return &PageMem[Shown][off - PageStart];
    }
    // The card reaches its own memory whatever the window shows.
    uint8_t* RingAt(int ch, uint32_t off)
    {
        return &PageMem[ch / ChannelsPerPage][off - PageStart];
    }
    static bool InPage(uint32_t off) { return off >= PageStart && off < WindowSize; }

    host::Line* LineOf(int ch)
    {
        Channel& c = Ch[ch];
        if (!c.Opened) {
            c.Opened = true;
            if (c.Spec.empty()) {
                SETLINEERROR("DigiBoard channel " + std::to_string(ch) + " has no endpoint (PC_" +
                             c.Name + ")");
            } else {
                std::string why;
                c.L = host::OPENLINE(c.Name, c.Spec, &why);
                if (!c.L) SETLINEERROR(c.Name + " (" + c.Spec + "): " + why);
            }
        }
        return c.L.get();
    }

    // Which channel block field an offset falls on; -1 outside the blocks.
    static int ChannelOf(uint32_t off, uint16_t& field)
    {
        if (off < Blocks || off >= Blocks + BlockSize * DigiChannels) return -1;
        field = uint16_t((off - Blocks) % BlockSize);
        return int((off - Blocks) / BlockSize);
    }

    void BeforeRead(uint32_t off)
    {
        uint16_t field;
        int ch = ChannelOf(off, field);
        if (ch < 0 || !Serving) return;
        switch (field) {
        case TxGet:
            Transmit(ch);
            if (Full(ch)) {
                if (host::Line* l = LineOf(ch)) l->WaitOutput(1);
                Transmit(ch);
            }
            break;
        case RxPut: Receive(ch); break;
        case ModemStatus: LineOf(ch), Modem(ch); break;
        default: break;
        }
    }

    void AfterWrite(uint32_t off)
    {
        if (!Serving) return;
        if (off == QPut || off == QPut + 1) {
            Commands();
            return;
        }
        uint16_t field;
        int ch = ChannelOf(off, field);
        if (ch >= 0 && (field == TxPut || field == TxPut + 1)) Transmit(ch);
    }

    bool TxRing(int ch, uint16_t& first, uint16_t& last, uint16_t& put, uint16_t& get) const
    {
        uint16_t b = BlockOf(ch);
        first = Word(b + TxFirst), last = Word(b + TxLast), put = Word(b + TxPut),
        get = Word(b + TxGet);
        return InPage(first) && InPage(last) && first <= last && put >= first && put <= last &&
               get >= first && get <= last;
    }

    bool Full(int ch) const
    {
        uint16_t first, last, put, get;
        if (!TxRing(ch, first, last, put, get)) return false;
        uint16_t next = put + 1 > last ? first : uint16_t(put + 1);
        return next == get;
    }

    // Hands what the transmit ring holds to the endpoint, as far as it takes it.
    void Transmit(int ch)
    {
        uint16_t first, last, put, get;
        if (!TxRing(ch, first, last, put, get) || put == get) return;
        host::Line* l = LineOf(ch);
        uint16_t start = get;
        while (get != put) {
            // The run up to the put pointer or the ring's last offset.
            size_t run = put > get ? size_t(put - get) : size_t(last - get + 1);
            size_t took = l ? l->WriteRun(RingAt(ch, get), run) : run;
            get = uint16_t(get + took);
            if (get > last) get = first;
            if (took < run) break;
        }
        if (get != start) SetWord(BlockOf(ch) + TxGet, get);
    }

    // Takes in what the endpoint has, as far as the receive ring has room.
    void Receive(int ch)
    {
        Channel& c = Ch[ch];
        if (!c.Opened || !c.L) return;
        uint16_t b = BlockOf(ch);
        uint16_t first = Word(b + RxFirst), end = Word(b + RxEnd);
        uint16_t put = Word(b + RxPut), get = Word(b + RxGet);
        if (!InPage(first) || end <= first || end > WindowSize || put < first || put >= end ||
            get < first || get >= end || (end - first) % 2 || (put - first) % 2)
            return;
        uint16_t size = uint16_t(end - first);
        uint16_t start = put;
        while (true) {
            int used = (put - get + size) % size;
            int room = (size - used) / 2 - 1;  // one entry stays free: equal pointers are empty
            if (room <= 0) break;
            uint8_t buf[512];
            size_t want = size_t(room < 512 ? room : 512);
            size_t n = c.L->Read(buf, want);
            for (size_t i = 0; i < n; i++) {
                *RingAt(ch, put) = buf[i];
                *RingAt(ch, put + 1u) = 0;
                put = put + 2 >= end ? first : uint16_t(put + 2);
            }
            if (n < want) break;
        }
        if (put != start) SetWord(b + RxPut, put);
    }

    void Modem(int ch)
    {
        host::Line* l = Ch[ch].L.get();
        uint8_t m = 0;
        if (l) {
            if (l->Carrier()) m |= 0x80;
            if (l->Dsr()) m |= 0x20;
            if (l->Cts()) m |= 0x10;
        }
        Common[BlockOf(ch) + ModemStatus] = m;
    }

    // Carries out the commands between the queue's get and put pointers.
    void Commands()
    {
        uint16_t first = Word(QFirst), last = Word(QLast), put = Word(QPut), get = Word(QGet);
        if (first > last || last + 3u >= PageStart || put < first || put > last || get < first ||
            get > last)
            return;
        for (int n = 0; get != put && n < 4096; n++) {
            Command(Common[get], Common[get + 1u], Common[get + 2u], Common[get + 3u]);
            get = get + 4 > last ? first : uint16_t(get + 4);
        }
        SetWord(QGet, get);
    }

    void Command(uint8_t code, uint8_t ch, uint8_t a, uint8_t b)
    {
        if (ch >= DigiChannels) return;
        host::Line* l = LineOf(ch);
        Channel& c = Ch[ch];
        switch (code) {
        case 0x17:
            if (l && a < 19) {
                int bits = (b & 0x03) + 5;
                int stop = (b & 0x04) ? 2 : 1;
                int parity = (b & 0x08) ? ((b & 0x10) ? 2 : 1) : 0;
                l->SetFormat(Rates[a], bits, parity, stop);
            }
            break;
        case 0x19:
            c.Dtr = (c.Dtr || (a & 0x01)) && !(b & 0x01);
            c.Rts = (c.Rts || (a & 0x02)) && !(b & 0x02);
            if (l) l->SetModem(c.Dtr, c.Rts);
            break;
        default: break;
        }
        Modem(ch);
    }

    uint8_t Common[PageStart];
    uint8_t PageMem[Pages][PageSize];
    uint8_t Shown = 0;
    uint8_t LastPort = 0xFF;
    bool Serving = true;
    Channel Ch[DigiChannels];
};

}  // namespace

std::unique_ptr<DigiDevice> MAKEDIGIBOARD(uint16_t seg, uint16_t port,
                                          std::vector<std::string> specs,
                                          std::vector<std::unique_ptr<host::Line>> lines)
{
    return std::make_unique<Card>(seg, port, std::move(specs), std::move(lines));
}

}  // namespace hw
