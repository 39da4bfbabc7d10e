// A line endpoint in memory, for tests of the device models and the serial back ends.
#pragma once

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pc/host/line.h"
#include "pc/hw/hw.h"

namespace hw::test {

struct FakeState {
    std::deque<uint8_t> In;  // bytes the caller sent, not yet taken by the UART
    std::string Out;         // bytes the UART sent
    bool Carrier = true;
    bool Cts = true;
    size_t CtsDropsAt = SIZE_MAX;  // clear to send drops once this many bytes were sent
    int Polls = 0;
    bool Dtr = false, Rts = false;
    int Bps = 0, Bits = 0, Parity = -1, Stop = 0;
    void Send(std::string_view s) { In.insert(In.end(), s.begin(), s.end()); }
};

class FakeLine : public host::Line {
public:
    explicit FakeLine(std::shared_ptr<FakeState> s) : S(std::move(s)) {}
    void Poll() override { S->Polls++; }
    size_t Read(uint8_t* buf, size_t max) override
    {
        size_t n = 0;
        while (n < max && !S->In.empty()) {
            buf[n++] = S->In.front();
            S->In.pop_front();
        }
        return n;
    }
    void Write(uint8_t byte) override { S->Out.push_back(char(byte)); }
    void Flush() override {}
    void Drain(int) override {}
    // As a host endpoint whose peer takes nothing: the wait for room lasts its time.
    void WaitOutput(int max_ms) override
    {
        if (!Cts() && max_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(max_ms));
    }
    bool Carrier() override { return S->Carrier; }
    bool Cts() override { return S->Cts && S->Out.size() < S->CtsDropsAt; }
    void SetModem(bool dtr, bool rts) override { S->Dtr = dtr, S->Rts = rts; }
    void SetFormat(int bps, int bits, int parity, int stop) override
    {
        S->Bps = bps, S->Bits = bits, S->Parity = parity, S->Stop = stop;
    }
    std::shared_ptr<FakeState> S;
};

// Puts a UART with a fake endpoint on the bus and returns the endpoint's state.
inline std::shared_ptr<FakeState> ADDFAKEUART(uint16_t base, int irq)
{
    auto s = std::make_shared<FakeState>();
    ADDUART(base, irq, std::make_unique<FakeLine>(s));
    return s;
}

// A DigiBoard card at D000h/324h with a fake endpoint on channel ch.
inline std::shared_ptr<FakeState> ADDFAKEDIGI(int ch, uint16_t seg = DigiDefaultSeg,
                                              uint16_t port = DigiDefaultPort)
{
    auto s = std::make_shared<FakeState>();
    std::vector<std::unique_ptr<host::Line>> lines(DigiChannels);
    lines[size_t(ch)] = std::make_unique<FakeLine>(s);
    ADDDIGIBOARD(seg, port, std::move(lines));
    return s;
}

// The INT 14h driver resident with a fake endpoint on port n.
inline std::shared_ptr<FakeState> ADDFAKEINT14(int n)
{
    auto s = std::make_shared<FakeState>();
    std::vector<std::unique_ptr<host::Line>> lines(size_t(n) + 1);
    lines[size_t(n)] = std::make_unique<FakeLine>(s);
    ADDINT14(std::move(lines));
    return s;
}

// A real host endpoint on descriptors r and w (fd:R,W), for tests that need the host's own
// queue and drain; nullptr (with the reason in why) when it cannot be opened. The test's
// descriptors stand for ones the program was handed. Leaves no PC_LINE_FD behind for later
// tests.
inline std::unique_ptr<host::Line> FDLINE(int r, int w, std::string* why)
{
    host::NOTEHANDEDFDS();
    auto l = host::OPENLINE("TEST", "fd:" + std::to_string(r) + "," + std::to_string(w), why);
    unsetenv("PC_LINE_FD");
    unsetenv("PC_LINE_FOR");
    return l;
}

// Safe points until the models have moved everything (each one looks at the host).
inline void SETTLE(int rounds = 4)
{
    for (int i = 0; i < rounds; i++) {
        POLLNOW();
        SAFEPOINT();
    }
}

}  // namespace hw::test
