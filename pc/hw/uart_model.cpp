// The 8250/16550 UART model. Its other side is a host line endpoint: received bytes enter
// the receive FIFO (16 bytes with the FIFO on, one holding byte without) only as there is
// room, so the host keeps the rest, as a modem's buffer would; sent bytes go out through
// the endpoint's buffer at once. CTS drops while the endpoint cannot take more output, and
// carrier detect follows the endpoint's carrier.
#include <string>

#include "pc/host/line.h"
#include "pc/hw/devices.h"
#include "pc/hw/hw.h"

namespace hw {
namespace {

enum : uint8_t {
    IerRx = 0x01,
    IerTx = 0x02,
    IerLine = 0x04,
    IerModem = 0x08,
    LcrDlab = 0x80,
    McrDtr = 0x01,
    McrRts = 0x02,
    McrOut2 = 0x08,
    LsrDr = 0x01,
    LsrOe = 0x02,
    LsrThre = 0x20,
    LsrTemt = 0x40,
    MsrCts = 0x10,
    MsrDsr = 0x20,
    MsrRi = 0x40,
    MsrDcd = 0x80,
};

class Uart : public Device {
public:
    Uart(uint16_t base, int irq, std::string name, std::string spec)
        : Device(base, 8), Irq(irq), Name(std::move(name)), Spec(std::move(spec))
    {
    }
    Uart(uint16_t base, int irq, std::unique_ptr<host::Line> line)
        : Device(base, 8), Irq(irq), Opened(true), LinePtr(std::move(line))
    {
        MsrLast = Modem();
    }
    ~Uart() override
    {
        if (Intr) LOWERIRQ(Irq);
    }

    uint8_t Read(uint16_t offset) override;
    void Write(uint16_t offset, uint8_t value) override;
    size_t WriteString(uint16_t offset, const uint8_t* data, size_t n) override
    {
        if (offset != 0 || (Lcr & LcrDlab) || !Present()) {
            return Device::WriteString(offset, data, n);
        }
        // The holding register empties at once, so the pace is clear to send alone.
        size_t done = LinePtr->WriteRun(data, n);
        if (done) TxPending = true;
        Update();
        return done;
    }
    void Poll(bool host) override;
    bool More() override { return MoreHost; }

private:
    bool Present();
    void Receive();
    uint8_t Modem();
    uint8_t SampleModem();
    uint8_t Ident();
    void Update();

    const int Irq;
    std::string Name, Spec;
    bool Opened = false;
    std::unique_ptr<host::Line> LinePtr;

    uint8_t Fifo[16] = {};
    int FifoHead = 0, FifoCount = 0;
    uint8_t LastRx = 0;
    uint8_t Ier = 0, Lcr = 0, Mcr = 0, Scr = 0, Dll = 0x0C, Dlm = 0;
    bool FifoOn = false;
    int Trigger = 1;
    bool TxPending = false;  // transmit holding register empty interrupt
    bool Overrun = false;
    bool Quiet = true;      // nothing more arrived since the FIFO was last fed
    bool MoreHost = false;  // the last feed filled the FIFO: the host may hold more
    uint8_t MsrLast = 0, MsrDelta = 0;
    bool Intr = false;
    int FormatBps = 0, FormatBits = 0, FormatParity = -1, FormatStop = 0;
};

bool Uart::Present()
{
    if (!Opened) {
        Opened = true;
        std::string why;
        LinePtr = host::OPENLINE(Name, Spec, &why);
        if (!LinePtr) SETLINEERROR(Name + " (" + Spec + "): " + why);
        MsrLast = LinePtr ? Modem() : 0;
    }
    return LinePtr != nullptr;
}

uint8_t Uart::Modem()
{
    if (!LinePtr) return 0;
    host::Line& l = *LinePtr;
    uint8_t m = 0;
    if (l.Cts()) m |= MsrCts;
    if (l.Dsr()) m |= MsrDsr;
    if (l.Ring()) m |= MsrRi;
    if (l.Carrier()) m |= MsrDcd;
    return m;
}

void Uart::Receive()
{
    int cap = FifoOn ? 16 : 1;
    int room = cap - FifoCount;
    if (room <= 0 || host::LINEHELD()) {
        MoreHost = false;
        return;
    }
    uint8_t buf[16];
    size_t n = LinePtr->Read(buf, size_t(room));
    for (size_t i = 0; i < n; i++) Fifo[(FifoHead + FifoCount++) % 16] = buf[i];
    MoreHost = int(n) == room;
    Quiet = int(n) < room;
}

void Uart::Poll(bool host)
{
    if (!Opened || !LinePtr) return;
    if (host) {
        LinePtr->Poll();
        SampleModem();
    } else if (!MoreHost) {
        return;
    }
    Receive();
    Update();
}

// The modem lines now, with their changes since the last sample added to the delta bits
// (a ring counts when it ends, the trailing edge).
uint8_t Uart::SampleModem()
{
    uint8_t now = Modem();
    uint8_t changed = now ^ MsrLast;
    if (changed & MsrCts) MsrDelta |= 0x01;
    if (changed & MsrDsr) MsrDelta |= 0x02;
    if ((changed & MsrRi) && !(now & MsrRi)) MsrDelta |= 0x04;
    if (changed & MsrDcd) MsrDelta |= 0x08;
    MsrLast = now;
    return now;
}

// Interrupt identification: the highest-priority condition that is enabled.
uint8_t Uart::Ident()
{
    uint8_t fifoBits = FifoOn ? 0xC0 : 0x00;
    if ((Ier & IerLine) && Overrun) return fifoBits | 0x06;
    if ((Ier & IerRx) && FifoCount > 0) {
        if (!FifoOn || FifoCount >= Trigger) return fifoBits | 0x04;
        if (Quiet) return fifoBits | 0x0C;  // character timeout
    }
    if ((Ier & IerTx) && TxPending) return fifoBits | 0x02;
    if ((Ier & IerModem) && MsrDelta) return fifoBits | 0x00;
    return fifoBits | 0x01;
}

// The UART's interrupt output reaches the controller only through OUT2.
void Uart::Update()
{
    bool on = !(Ident() & 0x01) && (Mcr & McrOut2);
    if (on == Intr) return;
    Intr = on;
    if (on)
        RAISEIRQ(Irq);
    else
        LOWERIRQ(Irq);
}

uint8_t Uart::Read(uint16_t offset)
{
    if (!Present()) return 0xFF;
    uint8_t v = 0;
    switch (offset) {
    case 0:
        if (Lcr & LcrDlab) {
            v = Dll;
            break;
        }
        if (FifoCount > 0) {
            LastRx = Fifo[FifoHead];
            FifoHead = (FifoHead + 1) % 16;
            FifoCount--;
        }
        v = LastRx;
        break;
    case 1: v = (Lcr & LcrDlab) ? Dlm : Ier; break;
    case 2:
        v = Ident();
        if ((v & 0x0F) == 0x02) TxPending = false;
        break;
    case 3: v = Lcr; break;
    case 4: v = Mcr; break;
    case 5:
        v = LsrThre | LsrTemt;
        if (FifoCount > 0) v |= LsrDr;
        if (Overrun) v |= LsrOe;
        Overrun = false;
        break;
    case 6:
        v = SampleModem();  // before the delta bits: the sample adds to them
        v |= MsrDelta;
        MsrDelta = 0;
        break;
    case 7: v = Scr; break;
    }
    Update();
    return v;
}

void Uart::Write(uint16_t offset, uint8_t value)
{
    if (!Present()) return;
    switch (offset) {
    case 0:
        if (Lcr & LcrDlab) {
            Dll = value;
        } else {
            LinePtr->Write(value);
            TxPending = true;  // sent at once: the holding register is empty again
        }
        break;
    case 1:
        if (Lcr & LcrDlab) {
            Dlm = value;
        } else {
            if ((value & IerTx) && !(Ier & IerTx)) TxPending = true;
            Ier = value & 0x0F;
        }
        break;
    case 2: {
        bool on = value & 0x01;
        if (on != FifoOn || (value & 0x02)) {  // switching the FIFO clears it
            FifoCount = 0;
            FifoHead = 0;
        }
        FifoOn = on;
        static constexpr int Levels[4] = {1, 4, 8, 14};
        Trigger = on ? Levels[value >> 6] : 1;
        break;
    }
    case 3: {
        Lcr = value;
        if (value & LcrDlab) break;
        int div = Dll | (Dlm << 8);
        int bps = div ? 115200 / div : 0;
        int bits = (value & 0x03) + 5;
        int parity = (value & 0x08) ? ((value & 0x10) ? 2 : 1) : 0;
        int stop = (value & 0x04) ? 2 : 1;
        if (bps != FormatBps || bits != FormatBits || parity != FormatParity ||
            stop != FormatStop) {
            FormatBps = bps, FormatBits = bits, FormatParity = parity, FormatStop = stop;
            LinePtr->SetFormat(bps, bits, parity, stop);
        }
        break;
    }
    case 4: {
        uint8_t old = Mcr;
        Mcr = value & 0x1F;
        if ((old ^ Mcr) & (McrDtr | McrRts)) LinePtr->SetModem(Mcr & McrDtr, Mcr & McrRts);
        break;
    }
    case 7: Scr = value; break;
    default: break;  // the status registers take no writes
    }
    Update();
}

}  // namespace

std::unique_ptr<Device> MAKEUART(uint16_t base, int irq, std::string name, std::string spec)
{
    return std::make_unique<Uart>(base, irq, std::move(name), std::move(spec));
}

std::unique_ptr<Device> MAKEUART(uint16_t base, int irq, std::unique_ptr<host::Line> line)
{
    return std::make_unique<Uart>(base, irq, std::move(line));
}

}  // namespace hw
