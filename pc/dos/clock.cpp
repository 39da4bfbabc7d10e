// The program's clock as DOS gives it: date and time, program seconds, sleeps and the idle
// call, each a safe point. The clock itself is the host's.
#include <cstdio>

#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"
#include "pc/host/host.h"

namespace dos {

using detail::SAFE;

namespace detail {
void INITCLOCK() { host::CLOCKSTART(); }
}  // namespace detail

int CLOCKSCALE() { return host::CLOCKSCALE(); }

double MONOSECONDS()
{
    SAFE();
    return host::CLOCKSECONDS();
}

LocalTime NOW()
{
    SAFE();
    const host::ClockTime t = host::CLOCKNOW();
    return LocalTime{t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.Weekday, t.Hundredth};
}

std::string DATESTR()
{
    LocalTime t = NOW();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.Month, t.Day, t.Year);
    return buf;
}

std::string TIMESTR()
{
    LocalTime t = NOW();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
    return buf;
}

uint64_t SLEEPS() { return host::CLOCKSLEEPS(); }

void SLEEPMS(int ms)
{
    if (ms <= 0) return;
    SAFE();
    host::CLOCKSLEEP(ms);
    SAFE();
}

void RELEASESLICE(int ms)
{
    SAFE();
    host::IDLE(ms < 0 ? -1 : host::REALMS(ms));
    SAFE();
}

}  // namespace dos
