// The machine: I/O port bus, the master 8259, the interrupt vector table, delivery of
// interrupts at safe points, and the serial ports the environment configures.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/host/host.h"
#include "pc/host/line.h"
#include "pc/hw/devices.h"
#include "pc/hw/hw.h"
#include "pc/hw/int14_model.h"

namespace hw {
namespace {

// ---- the 8259 ----
struct PicState {
    uint8_t Imr = PicMaskAtStart;
    uint8_t Isr = 0;
    uint8_t Irr = 0;       // lines currently raised
    int Holders[8] = {};   // devices holding each line
    bool ReadIsr = false;  // OCW3: port 20h reads ISR instead of IRR
};

// A device made from PortDevice functions (MAPPORTS).
class FunctionDevice : public Device {
public:
    explicit FunctionDevice(const PortDevice& d) : Device(d.Base, d.Count), D(d) {}
    uint8_t Read(uint16_t offset) override { return D.Read ? D.Read(offset) : 0xFF; }
    void Write(uint16_t offset, uint8_t value) override
    {
        if (D.Write) D.Write(offset, value);
    }
    PortDevice D;
};

struct Machine {
    bool Booted = false;
    bool InInterrupt = false;
    int Cli = 0;  // CLI depth: no safe point while interrupts are off
    bool PollDue = false;
    bool More = false;  // a device's host had more than it took
    unsigned Tick = 0;
    int64_t LastHostUs = 0;
    PicState Pic;
    Handler Vectors[256] = {};
    std::vector<std::unique_ptr<Device>> Devices;
    std::vector<std::function<void(bool)>> Polls;
    std::vector<MemoryDevice*> Windows;  // owned through Devices
    MemoryDevice* LastWindow = nullptr;
    std::unique_ptr<Int14Driver> Int14;  // the resident INT 14h driver (polled after Devices)
    std::function<void(Regs&)> Int14Hook;
    std::vector<PortAccess>* Trace = nullptr;
    std::string LineError;
};

Machine& TheMachine = *new Machine;  // outlives static destructors (exit paths poll too)
inline Machine& machine() { return TheMachine; }

constexpr int64_t HostIntervalUs = 1000;
constexpr int MaxRounds = 16;

// An endpoint variable's value, checked; "" when unset or malformed (with a reason kept).
std::string endpointVar(const std::string& var)
{
    const auto v = host::ENVVAR(var);
    if (!v || v->empty()) return "";
    host::LineSpec ls;
    if (!host::PARSELINESPEC(*v, ls)) {
        SETLINEERROR(var + ": endpoint wants fd:N, fd:R,W or a path");
        return "";
    }
    return *v;
}

bool parseHex(std::string_view s, uint16_t& out)
{
    std::string t(s);
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (t.size() > 1 && (t.back() == 'h' || t.back() == 'H')) t.pop_back();
    if (t.empty() || t.size() > 4 ||
        t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    out = uint16_t(std::stoul(t, nullptr, 16));
    return true;
}

void addWindow(std::unique_ptr<DigiDevice> card)
{
    Machine& m = machine();
    m.Windows.push_back(card.get());
    m.Devices.push_back(std::move(card));
}

// The send call's short way (hw::INT14) goes to the driver while no handler replaces it.
void int14Sender()
{
    Machine& m = machine();
    detail::Int14Sender = m.Int14Hook ? nullptr : m.Int14.get();
}

void addDriver(std::unique_ptr<Int14Driver> driver)
{
    machine().Int14 = std::move(driver);
    int14Sender();
}

[[gnu::noinline]] void bootNow()
{
    Machine& m = machine();
    m.Booted = true;
    m.PollDue = true;
    for (const ComConfig& c : COMCONFIG())
        m.Devices.push_back(MAKEUART(c.Base, c.Irq, "COM" + std::to_string(c.Com), c.Line));

    std::vector<std::string> digi;
    bool card = false;
    for (int ch = 0; ch < DigiChannels; ch++) {
        digi.push_back(endpointVar("PC_DIGI" + std::to_string(ch)));
        card = card || !digi.back().empty();
    }
    if (card) {
        uint16_t seg = DigiDefaultSeg, port = DigiDefaultPort;
        if (const auto v = host::ENVVAR("PC_DIGIBOARD"); v && !v->empty()) {
            std::string_view s(*v);
            size_t comma = s.find(',');
            uint16_t a = 0, b = 0;
            if (comma != std::string_view::npos && parseHex(s.substr(0, comma), a) &&
                parseHex(s.substr(comma + 1), b) && a != 0 && b != 0)
                seg = a, port = b;
            else
                SETLINEERROR("PC_DIGIBOARD wants <segment>,<port> in hexadecimal");
        }
        addWindow(MAKEDIGIBOARD(seg, port, std::move(digi), {}));
    }

    std::vector<std::string> int14;
    bool driver = false;
    for (int n = 0; n < 16; n++) {
        int14.push_back(endpointVar("PC_INT14_" + std::to_string(n)));
        driver = driver || !int14.back().empty();
    }
    if (driver)
        addDriver(std::make_unique<Int14Driver>(std::move(int14),
                                                std::vector<std::unique_ptr<host::Line>>()));
}

inline void boot()
{
    if (!machine().Booted) bootNow();
}

Device* findDevice(uint16_t port)
{
    for (auto& d : machine().Devices)
        if (port >= d->Base && port < d->Base + d->Count) return d.get();
    return nullptr;
}

void eoi(uint8_t command)
{
    PicState& p = machine().Pic;
    if ((command & 0xE0) == 0x60) {  // specific end of interrupt
        p.Isr &= uint8_t(~(1u << (command & 7)));
        return;
    }
    for (int i = 0; i < 8; i++)  // non-specific: the highest priority in service
        if (p.Isr & (1u << i)) {
            p.Isr &= uint8_t(~(1u << i));
            return;
        }
}

uint8_t picRead(uint16_t port)
{
    PicState& p = machine().Pic;
    if (port == 0x21) return p.Imr;
    return p.ReadIsr ? p.Isr : p.Irr;
}

void picWrite(uint16_t port, uint8_t value)
{
    PicState& p = machine().Pic;
    if (port == 0x21) {
        p.Imr = value;
        return;
    }
    if (value & 0x10) return;      // initialisation words: the BIOS's setup stays
    if ((value & 0x18) == 0x08) {  // OCW3
        if (value & 0x02) p.ReadIsr = value & 0x01;
        return;
    }
    if ((value & 0x18) == 0x00 && (value & 0x20)) eoi(value);  // OCW2 with EOI
}

// Runs the handlers of pending unmasked lines, highest priority first; a line in service
// holds back itself and every lower priority until its end of interrupt.
void deliver()
{
    Machine& m = machine();
    for (int round = 0; round < 8; round++) {
        PicState& p = m.Pic;
        uint8_t pending = uint8_t(p.Irr & ~p.Imr);
        int irq = -1;
        for (int i = 0; i < 8; i++) {
            uint8_t bit = uint8_t(1u << i);
            if (p.Isr & bit) break;
            if (pending & bit) {
                irq = i;
                break;
            }
        }
        if (irq < 0) return;
        p.Isr |= uint8_t(1u << irq);
        Handler h = m.Vectors[8 + irq];
        if (!h) {
            p.Isr &= uint8_t(~(1u << irq));
            return;  // nobody serves it: taken and ended, nothing more this time
        }
        m.InInterrupt = true;
        h();
        m.InInterrupt = false;
    }
}

inline void recordAccess(uint16_t port, uint8_t value, bool write)
{
    Machine& m = machine();
    if (m.Trace) [[unlikely]]
        m.Trace->push_back({port, value, write, m.InInterrupt});
}

[[gnu::noinline]] void pollDevices(bool hostDue)
{
    Machine& m = machine();
    if (hostDue) {
        m.PollDue = false;
        m.LastHostUs = host::MONOUS();
    }
    // Input that came in since the last look arrives in a few FIFO loads at once, as it
    // would have at line speed meanwhile.
    for (int round = 0; round < MaxRounds; round++) {
        bool more = false;
        for (auto& d : m.Devices) {
            d->Poll(hostDue);
            more = more || d->More();
        }
        if (m.Int14) m.Int14->Poll(hostDue);
        for (auto& p : m.Polls) p(hostDue);
        if (m.Pic.Irr & ~m.Pic.Imr) deliver();
        m.More = more;
        if (!more) break;
        hostDue = false;
    }
}

}  // namespace

void SAFEPOINT()
{
    Machine& m = machine();
    if (!m.Booted || m.InInterrupt || m.Cli) return;
    if (host::LinePollWanted) {
        host::LinePollWanted = false;
        m.PollDue = true;
    }
    bool hostDue = m.PollDue;
    if (!hostDue && (++m.Tick & 63) == 0 && host::MONOUS() - m.LastHostUs >= HostIntervalUs)
        hostDue = true;
    if (hostDue || m.More || !m.Polls.empty())
        pollDevices(hostDue);
    else if (m.Pic.Irr & ~m.Pic.Imr)
        deliver();
}

namespace {
size_t stringOut(uint16_t port, const uint8_t* data, size_t n)
{
    Device* d = findDevice(port);
    if (!d) return n;  // nothing there: the bytes go nowhere, as on the bus
    return d->WriteString(uint16_t(port - d->Base), data, n);
}
}  // namespace

size_t OUTSB(uint16_t port, const uint8_t* data, size_t n)
{
    boot();
    SAFEPOINT();
    Machine& m = machine();
    if (m.Trace) [[unlikely]] {
        size_t done = 0;  // recorded byte by byte
        for (; done < n; done++) {
            if (stringOut(port, data + done, 1) == 0) break;
            recordAccess(port, data[done], true);
        }
        return done;
    }
    return stringOut(port, data, n);
}

uint8_t INP(uint16_t port)
{
    boot();
    SAFEPOINT();
    uint8_t v;
    if (port == 0x20 || port == 0x21) {
        v = picRead(port);
    } else {
        Device* d = findDevice(port);
        v = d ? d->Read(uint16_t(port - d->Base)) : 0xFF;
    }
    recordAccess(port, v, false);
    return v;
}

void OUTP(uint16_t port, uint8_t value)
{
    boot();
    SAFEPOINT();
    recordAccess(port, value, true);
    if (port == 0x20 || port == 0x21) {
        picWrite(port, value);
        return;
    }
    if (Device* d = findDevice(port)) d->Write(uint16_t(port - d->Base), value);
}

// ---- memory ----
namespace {
MemoryDevice* windowAt(uint16_t seg, uint16_t off, uint32_t& at)
{
    Machine& m = machine();
    uint32_t linear = uint32_t(seg) * 16 + off;
    MemoryDevice* w = m.LastWindow;
    if (w && linear - w->MemBase < w->MemSize) {
        at = linear - w->MemBase;
        return w;
    }
    for (MemoryDevice* d : m.Windows)
        if (linear - d->MemBase < d->MemSize) {
            m.LastWindow = d;
            at = linear - d->MemBase;
            return d;
        }
    return nullptr;
}
}  // namespace

uint8_t PEEKB(uint16_t seg, uint16_t off)
{
    boot();
    SAFEPOINT();
    uint32_t at;
    MemoryDevice* d = windowAt(seg, off, at);
    return d ? d->ReadB(at) : 0xFF;
}

uint16_t PEEKW(uint16_t seg, uint16_t off)
{
    boot();
    SAFEPOINT();
    uint32_t at;
    MemoryDevice* d = windowAt(seg, off, at);
    if (d && at + 1 < d->MemSize) return d->ReadW(at);
    return uint16_t(PEEKB(seg, off) | (PEEKB(seg, uint16_t(off + 1)) << 8));
}

void POKEB(uint16_t seg, uint16_t off, uint8_t value)
{
    boot();
    SAFEPOINT();
    uint32_t at;
    if (MemoryDevice* d = windowAt(seg, off, at)) d->WriteB(at, value);
}

void POKEW(uint16_t seg, uint16_t off, uint16_t value)
{
    boot();
    SAFEPOINT();
    uint32_t at;
    MemoryDevice* d = windowAt(seg, off, at);
    if (d && at + 1 < d->MemSize) {
        d->WriteW(at, value);
        return;
    }
    POKEB(seg, off, uint8_t(value & 0xFF));
    POKEB(seg, uint16_t(off + 1), uint8_t(value >> 8));
}

void MOVSB(uint16_t seg, uint16_t off, const uint8_t* data, size_t n)
{
    boot();
    SAFEPOINT();
    if (n > size_t(0x10000 - off)) n = size_t(0x10000 - off);
    uint32_t at;
    MemoryDevice* d = windowAt(seg, off, at);
    if (d && at + n <= d->MemSize) {
        d->WriteBlock(at, data, n);
        return;
    }
    for (size_t i = 0; i < n; i++) {  // across a window's edge: byte by byte
        uint32_t a;
        if (MemoryDevice* w = windowAt(seg, uint16_t(off + i), a)) w->WriteB(a, data[i]);
    }
}

void CLI() { machine().Cli++; }
void STI()
{
    if (machine().Cli > 0) machine().Cli--;
}

// ---- INT 14h ----
namespace detail {
Int14Driver* Int14Sender = nullptr;
unsigned Int14Sends = 0;

void INT14CALL(Regs& r)
{
    boot();
    SAFEPOINT();
    Machine& m = machine();
    if (m.Int14Hook) {
        m.Int14Hook(r);
    } else if (m.Int14) {
        m.Int14->Call(r);
    } else if (r.AH() <= 0x03) {
        r.AX = 0x8000;  // the BIOS: no UART answers, time-out
    }
}
}  // namespace detail

void SETINT14(std::function<void(Regs&)> handler)
{
    boot();
    machine().Int14Hook = std::move(handler);
    int14Sender();
}

// ---- the lines as a whole ----
namespace {
// True while a device still holds bytes that its host had no room for.
bool flushDevices()
{
    Machine& m = machine();
    bool held = false;
    for (auto& d : m.Devices) held = d->Flush() || held;
    if (m.Int14) held = m.Int14->Flush() || held;
    return held;
}

// Writes out what the devices and their hosts hold, for at most timeout_ms. A device keeps
// what its host's full queue did not take (the INT 14h driver's transmit buffer, a DigiBoard
// ring): once the host has written its queue, the device hands the rest over, and so on
// until nothing is left, so no byte stays behind in a device when the program ends.
void drain(int timeout_ms)
{
    const int64_t end = host::MONOUS() + int64_t(timeout_ms) * 1000;
    while (true) {
        const bool held = flushDevices();
        const int64_t left = end - host::MONOUS();
        host::LINEDRAIN(left > 0 ? int((left + 999) / 1000) : 0);
        if (!held || left <= 0) return;
        // The host had no room a moment ago: it has written since, or (a modem holding clear
        // to send low) nothing could go, and a short wait keeps this from spinning.
        host::LINEWAIT(1);
    }
}
}  // namespace

void LINEBURSTEND()
{
    flushDevices();
    host::LINEBURSTEND();
}
void LINEDRAIN(int timeout_ms) { drain(timeout_ms); }
void LINEWAIT(int max_ms)
{
    flushDevices();
    host::LINEWAIT(max_ms);
}
void LINEHOLD(bool held)
{
    // What was sent reaches the caller before another program takes the line.
    if (held) drain(2000);
    flushDevices();
    host::LINEHOLD(held);
}

Handler GETVECT(int vector)
{
    boot();
    return machine().Vectors[vector & 0xFF];
}

void SETVECT(int vector, Handler handler)
{
    boot();
    machine().Vectors[vector & 0xFF] = handler;
}

void MAPPORTS(const PortDevice& device)
{
    boot();
    machine().Devices.push_back(std::make_unique<FunctionDevice>(device));
}

void ONPOLL(std::function<void(bool host)> poll)
{
    boot();
    machine().Polls.push_back(std::move(poll));
}

void RAISEIRQ(int irq)
{
    if (irq < 0 || irq > 7) return;
    PicState& p = machine().Pic;
    if (p.Holders[irq]++ == 0) p.Irr |= uint8_t(1u << irq);
}

void LOWERIRQ(int irq)
{
    if (irq < 0 || irq > 7) return;
    PicState& p = machine().Pic;
    if (p.Holders[irq] > 0 && --p.Holders[irq] == 0) p.Irr &= uint8_t(~(1u << irq));
}

void POLLNOW() { machine().PollDue = true; }

void TRACEPORTS(std::vector<PortAccess>* log) { machine().Trace = log; }

void RESET()
{
    Machine& m = machine();
    m.Devices.clear();
    m.Windows.clear();
    m.LastWindow = nullptr;
    m.Int14.reset();
    m.Int14Hook = nullptr;
    detail::Int14Sender = nullptr;
    m.Cli = 0;
    m.Polls.clear();
    m.Pic = PicState{};
    for (auto& v : m.Vectors) v = nullptr;
    m.Booted = false;
    m.InInterrupt = false;
    m.More = false;
    m.PollDue = false;
    m.Trace = nullptr;
    m.LineError.clear();
}

void ADDUART(uint16_t base, int irq, std::unique_ptr<host::Line> line)
{
    boot();
    machine().Devices.insert(machine().Devices.begin(), MAKEUART(base, irq, std::move(line)));
}

void ADDDIGIBOARD(uint16_t seg, uint16_t port, std::vector<std::unique_ptr<host::Line>> lines)
{
    boot();
    addWindow(MAKEDIGIBOARD(seg, port, {}, std::move(lines)));
    // The newest card answers first.
    Machine& m = machine();
    std::rotate(m.Windows.rbegin(), m.Windows.rbegin() + 1, m.Windows.rend());
    m.LastWindow = nullptr;
    auto last = std::prev(m.Devices.end());
    std::rotate(m.Devices.begin(), last, m.Devices.end());
}

void DIGISERVE(bool on)
{
    boot();
    for (MemoryDevice* w : machine().Windows) w->Serve(on);
}

void ADDINT14(std::vector<std::unique_ptr<host::Line>> lines)
{
    boot();
    addDriver(std::make_unique<Int14Driver>(std::vector<std::string>{}, std::move(lines)));
}

const std::string& LINEERROR() { return machine().LineError; }
void SETLINEERROR(std::string reason) { machine().LineError = std::move(reason); }

// ---- configuration ----
namespace {
constexpr uint16_t DefaultBase[5] = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int DefaultIrq[5] = {0, 4, 3, 4, 3};

bool fail(std::string* error, std::string reason)
{
    if (error) *error = std::move(reason);
    return false;
}
}  // namespace

bool PARSECOM(int com, std::string_view value, ComConfig& out, std::string* error)
{
    if (com < 1 || com > 4) return fail(error, "only COM1-COM4 exist");
    out = ComConfig{};
    out.Com = com;
    out.Base = DefaultBase[com];
    out.Irq = DefaultIrq[com];
    // Options come last: ",base=HEX" and ",irq=N". "fd:R,W" keeps its second number.
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t comma = value.find(',', start);
        parts.emplace_back(value.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    std::string spec = parts[0];
    size_t i = 1;
    if (spec.rfind("fd:", 0) == 0 && i < parts.size() && !parts[i].empty() &&
        parts[i].find_first_not_of("0123456789") == std::string::npos) {
        spec += "," + parts[i];
        i++;
    }
    for (; i < parts.size(); i++) {
        const std::string& opt = parts[i];
        if (opt.rfind("base=", 0) == 0) {
            std::string hex = opt.substr(5);
            if (hex.size() > 1 && (hex.back() == 'h' || hex.back() == 'H')) hex.pop_back();
            if (hex.empty() || hex.size() > 4 ||
                hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return fail(error, "base= wants a hexadecimal port address");
            unsigned long b = std::stoul(hex, nullptr, 16);
            if (b < 0x100 || b > 0xFFF8) return fail(error, "base= is outside 100h-FFF8h");
            out.Base = uint16_t(b);
        } else if (opt.rfind("irq=", 0) == 0) {
            std::string n = opt.substr(4);
            if (n.size() != 1 || n[0] < '2' || n[0] > '7')
                return fail(error, "irq= wants a number 2-7");
            out.Irq = n[0] - '0';
        } else {
            return fail(error, "unknown option \"" + opt + "\"");
        }
    }
    host::LineSpec ls;
    if (spec.empty() || !host::PARSELINESPEC(spec, ls))
        return fail(error, "endpoint wants fd:N, fd:R,W or a path");
    out.Line = spec;
    return true;
}

std::vector<ComConfig> COMCONFIG()
{
    std::vector<ComConfig> all;
    for (int n = 1; n <= 4; n++) {
        std::string var = "PC_COM" + std::to_string(n);
        const auto v = host::ENVVAR(var);
        if (!v || v->empty()) continue;
        ComConfig c;
        std::string why;
        if (PARSECOM(n, *v, c, &why))
            all.push_back(c);
        else
            SETLINEERROR(var + ": " + why);
    }
    return all;
}

int COMATBASE(uint16_t base)
{
    for (const ComConfig& c : COMCONFIG())
        if (c.Base == base) return c.Com;
    return 0;
}

}  // namespace hw
