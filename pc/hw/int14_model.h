// Inside the hardware layer: the resident INT 14h driver model (int14_model.cpp) and the
// machine's INT 14h call (hw::INT14, declared in hw.h). The send call is the one call per byte of
// output, so the call and the driver's answer to a byte that its buffer takes are inline
// here, compiled into the back end's send loop; every other call, and a send that finds the
// buffer full or the carrier down, goes the long way (int14_model.cpp, machine.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "pc/hw/hw.h"

namespace host {
class Line;
}

namespace hw {

// Ports 0-15 (DX). specs[n] is port n's endpoint spec ("" none), opened at the first call that
// names the port; or the endpoints given (lines[n], tests).
class Int14Driver {
public:
    static constexpr int Ports = 16;
    static constexpr uint16_t TxSize = 4096;

    Int14Driver(std::vector<std::string> specs, std::vector<std::unique_ptr<host::Line>> lines);
    ~Int14Driver();
    Int14Driver(const Int14Driver&) = delete;
    Int14Driver& operator=(const Int14Driver&) = delete;

    // One INT 14h call (see int14_model.cpp for the functions and their answers).
    void Call(Regs& r)
    {
        if (r.AH() == 0x01 && r.DX < Ports) [[likely]] {
            Sender& s = S[r.DX];
            const size_t n = s.N;
            if (n < s.Room) [[likely]] {
                // Bit 7 (refused) is never answered here; saying so lets the compiler drop
                // the caller's test of it from the send loop.
                const uint16_t ax = uint16_t(((s.Line & 0x7F) << 8) | r.AL());
                s.N = n + 1;
                s.Buf[n] = uint8_t(ax);
                r.AX = ax;
                return;
            }
        }
        LongCall(r);
    }
    // The machine's polls: host is true when the driver may look at its endpoints.
    void Poll(bool host);
    // Hands every port's transmit buffer to its endpoint (the end of a burst, a drain), as far
    // as it takes it; true while bytes are left (as Device::Flush).
    bool Flush();

private:
    // What the send call's short way needs of a port.
    struct Sender {
        uint16_t Room = 0;    // TxSize while the carrier is up, else 0 (the long way)
        uint8_t Line = 0x60;  // the line status a send answers: 61h while bytes wait
        // Bytes in the buffer. Loaded and stored by every send, so a full word of its own: a
        // 16-bit count costs the send loop a third more time.
        size_t N = 0;
        uint8_t Buf[TxSize];  // the transmit buffer
    };
    struct Port;

    [[gnu::noinline]] void LongCall(Regs& r);
    void Send(int n, Regs& r);
    void TxFlush(int n);
    void Up(int n, bool up);
    void RxChanged(int n);
    host::Line* LineOf(int n);
    [[gnu::noinline]] host::Line* OpenPort(int n);
    void Fill(int n);
    void Status(int n, Regs& r);

    std::unique_ptr<Sender[]> S;
    std::unique_ptr<Port[]> P;
};

namespace detail {
extern Int14Driver* Int14Sender;  // the resident driver while no handler replaces it
extern unsigned Int14Sends;       // send calls so far, for their safe points
void INT14CALL(Regs& r);          // the call with its safe point (machine.cpp)
}  // namespace detail

// The send call (AH 01h) to the resident driver is a safe point only every 64th time, as a
// string to a UART makes one safe point per run: the host looks stay about a millisecond
// apart, and every other call still makes one.
inline void INT14(Regs& r)
{
    Int14Driver* d = detail::Int14Sender;
    if (r.AH() == 0x01 && d && (++detail::Int14Sends & 63) != 0) [[likely]] {
        d->Call(r);
        return;
    }
    detail::INT14CALL(r);
}

}  // namespace hw
