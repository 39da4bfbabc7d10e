// Waiting without spinning: IDLE sleeps in poll() on the console and the watched descriptors.
#include "pc/host/host.h"

#include "pc/bios/bios.h"
#include "pc/host/console.h"

#include <algorithm>
#include <cerrno>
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
    std::vector<pollfd> fds;
    int con = CONSOLEPOLLFD();
    if (con >= 0) fds.push_back({con, POLLIN, 0});
    for (int fd : Watched) fds.push_back({fd, POLLIN, 0});
    int timeout = std::max(0, max_ms);
    int keywait = CONSOLEKEYWAIT();
    if (keywait >= 0) timeout = std::min(timeout, keywait);
    int n = poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno != EINTR) return;
    if (con >= 0 && (fds[0].revents != 0 || keywait >= 0)) CONSOLEPUMP();
}

}  // namespace host
