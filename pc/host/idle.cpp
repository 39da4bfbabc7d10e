// Waiting without spinning: IDLE sleeps in one poll() on the console and on what the line
// endpoints name, until input, a hang-up, room for queued output (written, and the wait goes
// on), a signal or the time-out.
#include "pc/host/host.h"

#include "pc/host/console.h"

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

bool HUNG(int fd) { return std::find(Hung.begin(), Hung.end(), fd) != Hung.end(); }
}  // namespace

void ONWAIT(WaitHook fill, FlushHook write) {
    for (const Waiter& w : Waiters)
        if (w.Fill == fill && w.Write == write) return;
    Waiters.push_back({fill, write});
}

void ONFLUSH(FlushHook hook) {
    if (hook && std::find(Hooks.begin(), Hooks.end(), hook) == Hooks.end()) Hooks.push_back(hook);
}

void FLUSHALL() {
    for (FlushHook h : Hooks) h();
}

void IDLE(int max_ms, unsigned wake) {
    FLUSHALL();
    DRAWSCREEN();
    const bool onKeys = (wake & WakeKeys) != 0, onLine = (wake & WakeLine) != 0;
    if (onKeys && KEYSWAITING() > 0) return;
    using Clock = std::chrono::steady_clock;
    const bool forever = max_ms < 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : max_ms);
    bool keys = false;
    std::vector<pollfd> fds;
    for (;;) {
        WaitSet ws;
        for (const Waiter& w : Waiters)
            if (w.Fill) w.Fill(ws);
        // A hung descriptor its owner no longer names is forgotten.
        Hung.erase(std::remove_if(Hung.begin(), Hung.end(), [&](int fd) {
                       return std::find(ws.In.begin(), ws.In.end(), fd) == ws.In.end();
                   }), Hung.end());
        fds.clear();
        const int con = onKeys ? CONSOLEPOLLFD() : -1;
        if (con >= 0) fds.push_back({con, POLLIN, 0});
        const size_t firstIn = fds.size();
        if (onLine)
            for (int fd : ws.In)
                if (!HUNG(fd)) fds.push_back({fd, POLLIN, 0});
        const size_t firstOut = fds.size();
        for (int fd : ws.Out) fds.push_back({fd, POLLOUT, 0});

        int timeout = -1;
        if (!forever) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            timeout = int(std::max<int64_t>(0, left.count()));
        }
        auto shorten = [&](int ms) {
            if (ms >= 0 && (timeout < 0 || ms < timeout)) timeout = ms;
        };
        shorten(ws.MaxMs);
        if (con >= 0) shorten(CONSOLEKEYWAIT());

        // The request to end must not come between the look and the sleep: it is blocked
        // for the look and let in only inside the sleep (ppoll), which it then ends.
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
        if (n <= 0) {
            // The time-out, or a signal: the program looks at what it means.
            if (con >= 0 && CONSOLEKEYWAIT() >= 0) keys = true;  // an unfinished key is due
            break;
        }
        bool done = false, writable = false;
        for (size_t i = 0; i < fds.size(); ++i) {
            const pollfd& p = fds[i];
            if (!p.revents) continue;
            if (i < firstIn) {  // the console: a key, or its hang-up for the pump to notice
                keys = true;
                done = true;
            } else if (i < firstOut) {
                if (!(p.revents & POLLIN)) Hung.push_back(p.fd);
                done = true;
            } else {
                writable = true;
            }
        }
        if (writable)
            for (const Waiter& w : Waiters)
                if (w.Write) w.Write();
        if (done) break;
        if (!forever && Clock::now() >= deadline) break;
    }
    if (keys) CONSOLEPUMP();
}

}  // namespace host
