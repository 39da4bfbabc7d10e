// Waiting without spinning: IDLE sleeps in poll() on the console and the watched descriptors.
#include "pc/host/host.h"

#include "pc/bios/bios.h"
#include "pc/host/console.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <vector>

namespace host {

namespace {
std::vector<int> Watched;
std::vector<FlushHook> Hooks;
}  // namespace

void WATCHFD(int fd) {
    if (fd >= 0 && std::find(Watched.begin(), Watched.end(), fd) == Watched.end())
        Watched.push_back(fd);
}

void UNWATCHFD(int fd) {
    Watched.erase(std::remove(Watched.begin(), Watched.end(), fd), Watched.end());
}

void ONFLUSH(FlushHook hook) {
    if (hook && std::find(Hooks.begin(), Hooks.end(), hook) == Hooks.end()) Hooks.push_back(hook);
}

void FLUSHALL() {
    for (FlushHook h : Hooks) h();
}

void IDLE(int max_ms) {
    FLUSHALL();
    bios::REFRESH();
    using Clock = std::chrono::steady_clock;
    std::vector<pollfd> fds;
    int con = CONSOLEPOLLFD();
    if (con >= 0) fds.push_back({con, POLLIN, 0});
    for (int fd : Watched) fds.push_back({fd, POLLIN, 0});
    int timeout = std::max(0, max_ms);
    int keywait = CONSOLEKEYWAIT();
    if (keywait >= 0) timeout = std::min(timeout, keywait);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout);
    bool keys = keywait >= 0;
    for (;;) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - Clock::now()).count());
        int n = poll(fds.data(), fds.size(), std::max(0, left));
        if (n < 0 && errno != EINTR) break;
        if (n <= 0) break;
        // Input ends the wait. A descriptor that hung up or failed is left out for the rest
        // of this wait instead: its owner notices on its next read, and the wait never spins.
        bool input = false;
        for (pollfd& p : fds) {
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                if (p.fd == con) keys = true;  // the console's pump notices the hang-up
                p.fd = -1;
            } else if (p.revents & POLLIN) {
                input = true;
                if (p.fd == con) keys = true;
            }
        }
        if (input || left <= 0) break;
    }
    if (con >= 0 && keys) CONSOLEPUMP();
}

}  // namespace host
