// The resident INT 14h driver model with extended functions, serving ports 0-15 (DX). Each
// port's other side is its host endpoint, opened at the first call that names the port; a
// port without one answers every call with AX FFFFh (no such port).
//
//   AH 06h, F4h   presence: AX 0000h
//   AH 04h        extended initialisation: AL break, BH parity (0 none, 1 odd, 2 even),
//                 BL stop bits - 1, CH data bits - 5, CL rate code; AX the port status
//   AH 00h, 09h, 1Eh, 20h, FBh  taken without effect; AX the port status
//   AH 03h        status: AH line status (bit 0 data ready, bits 5-6 transmitter empty,
//                 bit 7 time-out), AL modem status (bit 4 CTS, bit 5 DSR, bit 7 carrier)
//   AH 01h        send AL: AH the line status, bit 7 set when the byte was refused (no
//                 carrier, or the host took nothing within a millisecond)
//   AH 0Ah        AX = received bytes waiting
//   AH 08h        peek: AH FFh nothing waits, else AH 00h and AL the byte (left)
//   AH FCh        receive: AH 80h nothing waits, else AH 00h and AL the byte (taken)
// Other functions leave AX as it was. The driver keeps up to 4 KiB of received bytes; the
// host keeps the rest, so the count and the receive always agree. Bytes sent wait in a
// 4 KiB transmit buffer that goes to the host when it fills, at every other call, at each
// host look and at the end of each burst of output (hw::LINEBURSTEND and the other line
// calls), so none stays there past the string that sent it.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "pc/host/line.h"
#include "pc/hw/devices.h"
#include "pc/hw/hw.h"
#include "pc/hw/int14_model.h"

namespace hw {
namespace {

constexpr size_t RxSize = 4096;

int rateOf(uint8_t code)
{
    switch (code) {
    case 0x00: return 110;
    case 0x01: return 150;
    case 0x02: return 300;
    case 0x03: return 600;
    case 0x04: return 1200;
    case 0x05: return 2400;
    case 0x06: return 4800;
    case 0x07: return 9600;
    case 0x08: return 19200;
    case 0x09: return 38400;
    case 0x0A: return 57600;
    case 0x0B: return 76800;
    case 0x0C: return 115200;
    default: return 0;
    }
}

}  // namespace

struct Int14Driver::Port {
    std::string Name, Spec;
    bool Opened = false, Raised = false;
    bool Up = false;  // carrier as last seen (never true without an endpoint)
    std::unique_ptr<host::Line> L;
    std::deque<uint8_t> Rx;
};

Int14Driver::Int14Driver(std::vector<std::string> specs,
                         std::vector<std::unique_ptr<host::Line>> lines)
    : S(std::make_unique<Sender[]>(Ports)), P(std::make_unique<Port[]>(Ports))
{
    for (int n = 0; n < Ports; n++) {
        Port& p = P[n];
        p.Name = "INT14_" + std::to_string(n);
        if (size_t(n) < specs.size()) p.Spec = specs[size_t(n)];
        if (size_t(n) < lines.size() && lines[size_t(n)]) {
            p.L = std::move(lines[size_t(n)]);
            p.Opened = true;
            Up(n, p.L->Carrier());
        }
    }
}

Int14Driver::~Int14Driver() = default;

void Int14Driver::Poll(bool host)
{
    if (!host) return;
    for (int n = 0; n < Ports; n++) {
        Port& p = P[n];
        if (!p.Opened || !p.L) continue;
        TxFlush(n);
        p.L->Poll();
        Up(n, p.L->Carrier());
        Fill(n);
    }
}

bool Int14Driver::Flush()
{
    bool held = false;
    for (int n = 0; n < Ports; n++) {
        if (S[n].N) TxFlush(n);
        held = held || S[n].N;
    }
    return held;
}

void Int14Driver::LongCall(Regs& r)
{
    host::Line* l = r.DX < Ports ? LineOf(r.DX) : nullptr;
    if (!l) {
        r.AX = 0xFFFF;
        return;
    }
    const int n = r.DX;
    Port& p = P[n];
    if (r.AH() == 0x01) {  // the busy call first, without a look at the host
        Send(n, r);
        return;
    }
    TxFlush(n);
    switch (r.AH()) {
    case 0x06:
    case 0xF4: r.AX = 0x0000; break;
    case 0x04: {
        int bps = rateOf(uint8_t(r.CX & 0xFF));
        int bits = ((r.CX >> 8) & 0x03) + 5;
        int parity = (r.BX >> 8) <= 2 ? (r.BX >> 8) : 0;
        int stop = (r.BX & 0xFF) ? 2 : 1;
        if (bps) l->SetFormat(bps, bits, parity, stop);
        if (!p.Raised) {
            p.Raised = true;
            l->SetModem(true, true);
        }
        Status(n, r);
        break;
    }
    case 0x00:
    case 0x09:
    case 0x1E:
    case 0x20:
    case 0xFB: Status(n, r); break;
    case 0x03: Status(n, r); break;
    case 0x0A:
        Fill(n);
        r.AX = uint16_t(p.Rx.size());
        break;
    case 0x08:
        Fill(n);
        if (p.Rx.empty()) {
            r.AX = 0xFF00;
        } else {
            r.AX = p.Rx.front();
        }
        break;
    case 0xFC:
        Fill(n);
        if (p.Rx.empty()) {
            r.AX = 0x8000;
        } else {
            r.AX = p.Rx.front();
            p.Rx.pop_front();
            RxChanged(n);
        }
        break;
    default: break;
    }
}

// Send AL: into the transmit buffer, refused without carrier or when the buffer stays
// full (the host took nothing within a millisecond).
void Int14Driver::Send(int n, Regs& r)
{
    Port& p = P[n];
    Sender& s = S[n];
    uint8_t byte = r.AL();
    bool sent = false;
    if (s.N == TxSize) {
        TxFlush(n);
        if (s.N == TxSize && p.Up) {
            p.L->WaitOutput(1);
            TxFlush(n);
        }
    }
    if (p.Up && s.N < TxSize) {
        s.Buf[s.N++] = byte;
        sent = true;
    }
    r.AX = uint16_t(((s.Line | (sent ? 0x00 : 0x80)) << 8) | byte);
}

void Int14Driver::TxFlush(int n)
{
    Port& p = P[n];
    Sender& s = S[n];
    if (s.N) {
        size_t took = std::min<size_t>(p.L->WriteRun(s.Buf, s.N), s.N);
        if (took < s.N) std::memmove(s.Buf, s.Buf + took, s.N - took);
        s.N -= took;
    }
    Up(n, p.L->Carrier());
    if (!p.Up) s.N = 0;  // for a caller who is gone
}

void Int14Driver::Up(int n, bool up)
{
    P[n].Up = up;
    S[n].Room = up ? TxSize : 0;
}

void Int14Driver::RxChanged(int n) { S[n].Line = P[n].Rx.empty() ? 0x60 : 0x61; }

host::Line* Int14Driver::LineOf(int n)
{
    Port& p = P[n];
    return p.Opened ? p.L.get() : OpenPort(n);
}

host::Line* Int14Driver::OpenPort(int n)
{
    Port& p = P[n];
    p.Opened = true;
    if (p.Spec.empty()) {
        SETLINEERROR("INT 14h port " + std::to_string(n) + " has no endpoint (PC_" + p.Name + ")");
    } else {
        std::string why;
        p.L = host::OPENLINE(p.Name, p.Spec, &why);
        if (!p.L) SETLINEERROR(p.Name + " (" + p.Spec + "): " + why);
    }
    if (p.L) Up(n, p.L->Carrier());
    return p.L.get();
}

void Int14Driver::Fill(int n)
{
    Port& p = P[n];
    while (p.Rx.size() < RxSize) {
        uint8_t buf[512];
        size_t want = std::min(sizeof buf, RxSize - p.Rx.size());
        size_t got = p.L->Read(buf, want);
        p.Rx.insert(p.Rx.end(), buf, buf + got);
        if (got < want) break;
    }
    RxChanged(n);
}

void Int14Driver::Status(int n, Regs& r)
{
    Fill(n);
    host::Line& l = *P[n].L;
    uint8_t modem = 0;
    if (l.Cts()) modem |= 0x10;
    if (l.Dsr()) modem |= 0x20;
    if (l.Carrier()) modem |= 0x80;
    r.AX = uint16_t((S[n].Line << 8) | modem);
}

}  // namespace hw
