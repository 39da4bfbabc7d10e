// The program's clock: local date and time from a start moment plus scaled monotonic time.
#include "pc/host/host.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace host {

namespace {

// Keeps one shared clock state, C, from which program time is worked out as real monotonic time
// multiplied by Scale. CLOCKSTART fills it from the environment, and theClock calls that on first
// use, so no explicit start is needed. CLOCKSECONDS, CLOCKNOW and CLOCKSLEEP measure through
// monoNow; at Scale 100, 50 ms of real time count as 5 s. MONOUS and LOCALTIMEOF do not touch the
// state.
struct Clock {
    bool Ready = false;
    double StartWall = 0;  // epoch seconds at the program's start
    timespec StartMono{};
    int Scale = 1;
    uint64_t Sleeps = 0;
};
Clock C;

Clock& theClock()
{
    if (!C.Ready) CLOCKSTART();
    return C;
}

// Real seconds since the start.
double monoNow()
{
    const Clock& c = theClock();
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec - c.StartMono.tv_sec) +
           static_cast<double>(t.tv_nsec - c.StartMono.tv_nsec) / 1e9;
}

}  // namespace

void CLOCKSTART()
{
    // The sleep count outlives a restart, while the reset below clears the rest.
    const uint64_t sleeps = C.Sleeps;
    C = Clock{};
    C.Ready = true;
    C.Sleeps = sleeps;
    ::clock_gettime(CLOCK_MONOTONIC, &C.StartMono);
    timespec w;
    ::clock_gettime(CLOCK_REALTIME, &w);
    C.StartWall = static_cast<double>(w.tv_sec) + static_cast<double>(w.tv_nsec) / 1e9;
    if (const char* v = std::getenv("PC_CLOCK_START"); v && *v) {
        char* end = nullptr;
        double s = std::strtod(v, &end);
        // The whole text must be a finite number of at least 0; "12x" leaves the wall clock in
        // place.
        if (end && *end == 0 && std::isfinite(s) && s >= 0) C.StartWall = s;
    }
    if (const char* v = std::getenv("PC_CLOCK_SCALE"); v && *v) {
        char* end = nullptr;
        long s = std::strtol(v, &end, 10);
        // The lower bound of 1 also keeps the divisions in REALMS and CLOCKSLEEP from dividing by
        // zero.
        if (end && *end == 0 && s >= 1 && s <= 1000000) C.Scale = static_cast<int>(s);
    }
}

int CLOCKSCALE() { return theClock().Scale; }

double CLOCKSECONDS() { return monoNow() * theClock().Scale; }

ClockTime LOCALTIMEOF(int64_t epochSeconds)
{
    const time_t secs = static_cast<time_t>(epochSeconds);
    std::tm tm{};
    ::localtime_r(&secs, &tm);
    return ClockTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min,         tm.tm_sec,     tm.tm_wday, 0};
}

ClockTime CLOCKNOW()
{
    const Clock& c = theClock();
    double t = c.StartWall + monoNow() * c.Scale;
    double whole = std::floor(t);
    ClockTime now = LOCALTIMEOF(static_cast<int64_t>(whole));
    now.Hundredth = std::clamp(static_cast<int>((t - whole) * 100), 0, 99);
    return now;
}

int64_t MONOUS()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int REALMS(int ms)
{
    int scale = theClock().Scale;
    // Rounds up in 64 bits, so a large ms cannot overflow: at scale 100, 250 gives 349 / 100 = 3.
    return static_cast<int>((static_cast<int64_t>(ms) + scale - 1) / scale);
}

void CLOCKSLEEP(int ms)
{
    if (ms <= 0) return;
    ++C.Sleeps;
    double until = monoNow() + static_cast<double>(ms) / 1000.0 / theClock().Scale;
    // IDLE may return early on a signal, so the time left is measured again against a fixed end.
    for (;;) {
        double left = until - monoNow();
        if (left <= 0) break;
        // Rounding up turns 0.4 ms into 1; a time-out of 0 would make this loop spin.
        IDLE(static_cast<int>(std::ceil(left * 1000.0)), 0);
    }
}

uint64_t CLOCKSLEEPS() { return C.Sleeps; }

}  // namespace host
