// The signals the programs care about: a hang-up, a vanished peer, the request to end
// (SIGTERM), Ctrl-C and Ctrl-Break.
#include <csignal>

#include "pc/host/host.h"

namespace host {

namespace {

volatile std::sig_atomic_t HungUp = 0;
volatile std::sig_atomic_t EndAsked = 0;

void onHangUp(int) { HungUp = 1; }
void onTerminate(int) { EndAsked = 1; }
void onIgnored(int) {}

// Handlers rather than SIG_IGN, so that programs started from here get the defaults back.
void catchSignal(int sig, void (*fn)(int))
{
    struct sigaction sa {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void WATCHHANGUP()
{
    catchSignal(SIGPIPE, onIgnored);
    catchSignal(SIGHUP, onHangUp);
}

bool HANGUPCAME()
{
    if (HungUp == 0) return false;
    HungUp = 0;
    return true;
}

void WATCHTERMINATE()
{
    // Waits (poll, sleeps) end early on it whatever SA_RESTART says; file I/O goes on.
    catchSignal(SIGTERM, onTerminate);
}

bool TERMINATED() { return EndAsked != 0; }

bool TERMINATENEWS()
{
    static bool seen = false;
    if (EndAsked == 0 || seen) return false;
    seen = true;
    return true;
}

void IGNOREBREAK()
{
    catchSignal(SIGINT, onIgnored);
    catchSignal(SIGQUIT, onIgnored);
}

}  // namespace host
