// The program's clock: local date and time from a start moment plus scaled monotonic time.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"
#include "pc/host/host.h"

namespace dos {

using detail::SAFE;

namespace {
struct Clock {
    bool Ready = false;
    double StartWall = 0;     // epoch seconds at the program's start
    timespec StartMono{};
    int Scale = 1;
};
Clock C;

// Real, unscaled seconds since StartMono. The nanosecond part may be negative and still adds up:
// from 10.9 to 12.1 is 2 - 0.8 = 1.2.
double MONONOW() {
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec - C.StartMono.tv_sec) +
           static_cast<double>(t.tv_nsec - C.StartMono.tv_nsec) / 1e9;
}

// Sets the clock up on first use. NOW and MONOSECONDS call it before MONONOW, which would
// otherwise measure from a zero StartMono.
Clock& CLK() {
    if (!C.Ready) detail::INITCLOCK();
    return C;
}
}  // namespace

namespace detail {
void INITCLOCK() {
    // Starts from defaults, so a repeated call drops the earlier start moment and scale.
    C = Clock{};
    C.Ready = true;
    ::clock_gettime(CLOCK_MONOTONIC, &C.StartMono);
    timespec w;
    ::clock_gettime(CLOCK_REALTIME, &w);
    C.StartWall = static_cast<double>(w.tv_sec) + static_cast<double>(w.tv_nsec) / 1e9;
    if (const char* v = std::getenv("PC_CLOCK_START"); v && *v) {
        char* end = nullptr;
        double s = std::strtod(v, &end);
        // The whole text must be a finite number of at least 0; otherwise the real time read above
        // stays.
        if (end && *end == 0 && std::isfinite(s) && s >= 0) C.StartWall = s;
    }
    if (const char* v = std::getenv("PC_CLOCK_SCALE"); v && *v) {
        char* end = nullptr;
        long s = std::strtol(v, &end, 10);
        // The lower bound keeps the divisions by Scale valid, and a number too big for strtol
        // fails the upper one.
        if (end && *end == 0 && s >= 1 && s <= 1000000) C.Scale = static_cast<int>(s);
    }
}
}  // namespace detail

int CLOCKSCALE() { return CLK().Scale; }

double MONOSECONDS() {
    SAFE();
    Clock& c = CLK();
    return MONONOW() * c.Scale;
}

LocalTime NOW() {
    SAFE();
    Clock& c = CLK();
    // With a start of 1000, 2.5 real seconds and scale 10, the program's time is 1025.
    double t = c.StartWall + MONONOW() * c.Scale;
    double whole = std::floor(t);
    time_t secs = static_cast<time_t>(whole);
    std::tm tm{};
    ::localtime_r(&secs, &tm);
    int hundredth = std::clamp(static_cast<int>((t - whole) * 100), 0, 99);
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min,         tm.tm_sec,     tm.tm_wday, hundredth};
}

std::string DATESTR() {
    LocalTime t = NOW();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.Month, t.Day, t.Year);
    return buf;
}

std::string TIMESTR() {
    // One reading serves all fields, so the text cannot mix two moments, such as an old minute
    // with a new second.
    LocalTime t = NOW();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
    return buf;
}

namespace {
// Real milliseconds for ms of program time: at least 1 for any positive ms, so that a short
// wait at a high clock scale still sleeps.
int REALMS(int ms) {
    int scale = CLK().Scale;
    // Rounds up: at scale 100, 250 ms becomes 3 and 5 ms becomes 1. The 64-bit sum cannot overflow
    // for a large ms.
    return static_cast<int>((static_cast<int64_t>(ms) + scale - 1) / scale);
}
}  // namespace

namespace {
uint64_t Sleeps = 0;
}  // namespace

uint64_t SLEEPS() { return Sleeps; }

void SLEEPMS(int ms) {
    if (ms <= 0) return;
    ++Sleeps;
    SAFE();
    double until = MONONOW() + static_cast<double>(ms) / 1000.0 / CLK().Scale;
    for (;;) {
        double left = until - MONONOW();
        if (left <= 0) break;
        // The loop measures again after each return, so an early wake-up does not shorten the
        // sleep. Rounding up asks for at least 1 ms, not 0, when a fraction is left.
        host::IDLE(static_cast<int>(std::ceil(left * 1000.0)), 0);
    }
    SAFE();
}

void RELEASESLICE(int ms) {
    SAFE();
    // A negative ms must bypass REALMS, which would turn -1 at scale 100 into 0 and lose the
    // meaning that nothing is due.
    host::IDLE(ms < 0 ? -1 : REALMS(ms));
    SAFE();
}

}  // namespace dos
