// Line endpoints: the host side of a serial device (the caller's line).
//
// An endpoint is one of
//   fd:N       an inherited descriptor (a socket or a tty), read and written both
//   fd:R,W     a pair (e.g. fd:0,1 when the caller comes on standard input and output)
//   <path>     a serial tty or a pty, opened raw, without HUPCL (DTR never drops)
// Device models move bytes through it without ever waiting: reads take only what the host
// already has, writes are buffered and flushed in few large writes. Carrier is the modem's
// DCD on a real serial tty, and "the peer is still there" on a pty, socket or pipe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace host {

class Line {
public:
    virtual ~Line() = default;
    // Looks at the host (no wait): takes in what arrived, notices a peer that left, pushes
    // out buffered output. Device models call it about once a millisecond and after waits.
    virtual void Poll() = 0;
    // Takes up to max bytes that already arrived; 0 when none (never waits).
    virtual size_t Read(uint8_t* buf, size_t max) = 0;
    // Queues one byte for sending.
    virtual void Write(uint8_t byte) = 0;
    // Queues bytes while clear to send holds; returns how many were taken.
    virtual size_t WriteRun(const uint8_t* data, size_t n)
    {
        size_t i = 0;
        for (; i < n && Cts(); i++) Write(data[i]);
        return i;
    }
    // Writes what is queued as far as the host takes it now (no wait).
    virtual void Flush() = 0;
    // Writes what is queued, waiting at most timeout_ms for a slow peer.
    virtual void Drain(int timeout_ms) = 0;
    // Sleeps at most max_ms until the host takes more output (or the peer is gone).
    virtual void WaitOutput(int max_ms) {}
    virtual bool Carrier() = 0;
    // Clear to send: the host takes more output (and the modem's CTS on a serial tty).
    virtual bool Cts() = 0;
    virtual bool Dsr() { return true; }
    virtual bool Ring() { return false; }
    // Modem control and line format as the UART sets them (a real serial tty follows them).
    virtual void SetModem(bool dtr, bool rts) {}
    virtual void SetFormat(int bps, int databits, int parity, int stopbits) {}
    // The descriptor whose readability means input (for the idle wait), -1 none.
    virtual int WaitFd() { return -1; }
};

// Opens an endpoint by its spec (see above). name is the device it serves ("COM1"): an
// endpoint that a chained program inherited for that name (PC_LINE_FD) is taken over as it
// is. Descriptors on 0-2 are moved away first (standard I/O then reads /dev/null). The
// endpoint's descriptors are inherited by children, and PC_LINE_FD=<r>,<w> tells them
// where it is. Returns nullptr with a reason in error when it cannot be opened.
std::unique_ptr<Line> OPENLINE(std::string_view name, std::string_view spec, std::string* error);

// A line on descriptors (fd:N, fd:R,W, PC_LINE_FD) is only ever one the program was handed:
// open when it started and still the same file, and a terminal, a socket or a pipe. Which
// descriptors those are is noted before main; a test that makes descriptors of its own for
// a line notes them with this.
void NOTEHANDEDFDS();

// Parses "fd:N", "fd:R,W" (descriptors) or a path. False for a malformed fd: form.
struct LineSpec {
    bool IsFd = false;
    int ReadFd = -1, WriteFd = -1;
    std::string Path;
};
bool PARSELINESPEC(std::string_view spec, LineSpec& out);

// Output of every open endpoint: now (as far as the host takes it), or at the end of a
// burst (a string): written at once unless a write went out in the last 2 ms, in which case
// the next poll writes it, so that a screen drawn in one go costs a few writes.
void LINEFLUSH();
void LINEBURSTEND();
// Writes every endpoint's output, waiting at most timeout_ms for slow peers (before the
// program ends, chains or runs a child).
void LINEDRAIN(int timeout_ms);
// While held (a child such as the transfer program owns the line), nothing is read from
// any endpoint.
void LINEHOLD(bool held);
bool LINEHELD();
// True when the peer of an open endpoint is gone (the caller hung up), looked at without
// reading or writing: usable while a child owns the line.
bool LINEGONE();

// Sleeps at most max_ms real milliseconds, or until an endpoint can take more output, has
// input or has lost its peer (a send waiting for clear to send).
void LINEWAIT(int max_ms);

// Set when the endpoints should be looked at at the next safe point (a wait is about to
// begin); the machine clears it.
extern bool LinePollWanted;

}  // namespace host
