// Waiting without spinning: IDLE sleeps in one poll() on the console and on what the line
// endpoints name, until input, a hang-up, room for queued output (written, and the wait goes
// on), a signal or the time-out.
#include "pc/host/host.h"

#include "pc/host/terminal.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace host {

namespace {
struct Waiter {
    WaitHook Fill;
    FlushHook Write;
};
std::vector<Waiter> Waiters;
std::vector<FlushHook> Hooks;
// Descriptors that reported a hang-up: each ends one wait, then is left out until its owner
// stops naming it (it noticed), so a dead line never makes waits spin.
std::vector<int> Hung;

bool hung(int fd) { return std::find(Hung.begin(), Hung.end(), fd) != Hung.end(); }

// The descriptors of one sleep, in three runs: the console (when keys wake the wait), the
// line endpoints' input (when the line does; a hung one left out), and the output that
// waits for room.
struct PollSet {
    std::vector<pollfd> Fds;
    int Console = -1;
    size_t FirstIn = 0, FirstOut = 0;
};

void fillPollSet(PollSet& ps, const WaitSet& ws, bool onKeys, bool onLine)
{
    ps.Fds.clear();
    ps.Console = onKeys ? CONSOLEPOLLFD() : -1;
    if (ps.Console >= 0) ps.Fds.push_back({ps.Console, POLLIN, 0});
    ps.FirstIn = ps.Fds.size();
    if (onLine)
        for (int fd : ws.In)
            if (!hung(fd)) ps.Fds.push_back({fd, POLLIN, 0});
    ps.FirstOut = ps.Fds.size();
    for (int fd : ws.Out) ps.Fds.push_back({fd, POLLOUT, 0});
}

// One sleep of at most timeout ms (-1: no end) in ppoll; its answer, 0 when an end was asked
// already. The request to end must not come between the look and the sleep: it is blocked
// for the look and let in only inside the sleep, which it then ends.
int sleepInPoll(std::vector<pollfd>& fds, int timeout)
{
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, &before);
    int n = 0;
    if (!TERMINATENEWS()) {
        timespec ts{timeout / 1000, (timeout % 1000) * 1000000L};
        n = ppoll(fds.data(), fds.size(), timeout < 0 ? nullptr : &ts, &before);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return n;
}

// What one sleep's events say.
struct Woken {
    bool Keys = false;      // the console has a key, or its hang-up for the pump to notice
    bool Done = false;      // the wait ends: the console or a line endpoint answered
    bool Writable = false;  // queued output has room
};

// Reads the events of a sleep; a line endpoint that answered without input has hung up.
Woken readEvents(const PollSet& ps)
{
    Woken w;
    for (size_t i = 0; i < ps.Fds.size(); ++i) {
        const pollfd& p = ps.Fds[i];
        if (!p.revents) continue;
        if (i < ps.FirstIn) {
            w.Keys = true;
            w.Done = true;
        } else if (i < ps.FirstOut) {
            if (!(p.revents & POLLIN)) Hung.push_back(p.fd);
            w.Done = true;
        } else {
            w.Writable = true;
        }
    }
    return w;
}
}  // namespace

void ONWAIT(WaitHook fill, FlushHook write)
{
    for (const Waiter& w : Waiters)
        if (w.Fill == fill && w.Write == write) return;
    Waiters.push_back({fill, write});
}

void ONFLUSH(FlushHook hook)
{
    if (hook && std::find(Hooks.begin(), Hooks.end(), hook) == Hooks.end()) Hooks.push_back(hook);
}

void FLUSHALL()
{
    for (FlushHook h : Hooks) h();
}

void IDLE(int max_ms, unsigned wake)
{
    FLUSHALL();
    DRAWSCREEN();
    const bool onKeys = (wake & WakeKeys) != 0, onLine = (wake & WakeLine) != 0;
    if (onKeys && KEYSWAITING() > 0) return;
    using Clock = std::chrono::steady_clock;
    const bool forever = max_ms < 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : max_ms);
    bool keys = false;
    PollSet ps;
    for (;;) {
        WaitSet ws;
        for (const Waiter& w : Waiters)
            if (w.Fill) w.Fill(ws);
        // A hung descriptor its owner no longer names is forgotten.
        Hung.erase(
            std::remove_if(
                Hung.begin(), Hung.end(),
                [&](int fd) { return std::find(ws.In.begin(), ws.In.end(), fd) == ws.In.end(); }),
            Hung.end());
        fillPollSet(ps, ws, onKeys, onLine);

        int timeout = -1;
        if (!forever) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            timeout = int(std::max<int64_t>(0, left.count()));
        }
        auto shorten = [&](int ms) {
            if (ms >= 0 && (timeout < 0 || ms < timeout)) timeout = ms;
        };
        shorten(ws.MaxMs);
        if (ps.Console >= 0) shorten(CONSOLEKEYWAIT());

        if (sleepInPoll(ps.Fds, timeout) <= 0) {
            // The time-out, or a signal: the program looks at what it means.
            if (ps.Console >= 0 && CONSOLEKEYWAIT() >= 0) keys = true;  // an unfinished key is due
            break;
        }
        const Woken w = readEvents(ps);
        keys = keys || w.Keys;
        if (w.Writable)
            for (const Waiter& waiter : Waiters)
                if (waiter.Write) waiter.Write();
        if (w.Done) break;
        if (!forever && Clock::now() >= deadline) break;
    }
    if (keys) CONSOLEPUMP();
}

}  // namespace host
