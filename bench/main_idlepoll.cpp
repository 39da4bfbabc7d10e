// Benchmark: what a door costs while it waits at a prompt. Polls GETKEY the way the prompt
// loops do (GETKEY, then IDLECHECK) for a few seconds with nothing arriving, and reports the
// CPU time used as a share of one core and the polls per second.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/session.h"

namespace {
double CPUSECONDS()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv)
{
    setenv("PC_CONSOLE", "none", 0);
    dos::STARTUP(argc, argv);
    double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    Session.CrLf = "\r\n";
    Session.LocalMode = 1;
    Session.MinutesAtEntry = 600;
    LOCALFLAGREF(&Session.LocalMode);
    SessionOpen = 1;
    Session.StartTime = NOWSECONDS();

    auto start = std::chrono::steady_clock::now();
    double cpu0 = CPUSECONDS();
    long polls = 0;
    for (;;) {
        LastKeyTime = NOWSECONDS();
        IDLECHECK();
        (void)GETKEY();
        ++polls;
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (wall >= seconds) {
            double cpu = CPUSECONDS() - cpu0;
            std::printf("idle prompt: %.2f s, %ld polls (%.0f/s), CPU %.3f s = %.2f%% of a core\n",
                        wall, polls, polls / wall, cpu, 100.0 * cpu / wall);
            return 0;
        }
    }
}
