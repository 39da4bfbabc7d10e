// Test program: opens a door session and exercises the key and prompt routines, reporting
// what they gave on both screens. KEYPROBE selects what it does:
//   keys    every non-zero GETKEY code as "KEY <code> LEFT <minutes> ADJ <adjust>"; with
//           KEYPROBE_BOTH=1 it first waits, taking nothing, until a caller byte and a local
//           key both wait
//   field   input fields of KEYPROBE_WIDTH (8) as "GOT [<text>] LEFT <minutes>"; QUIT ends
//   anykey  any-key prompts, each followed by "ANY DONE"
//   more    KEYPROBE_LINES (200) lines with MORE prompts (MoreStyle KEYPROBE_STYLE), the
//           answers as "STOPPED", "REDISPLAY", then "DONE"; then input fields
//   pause   WAITSECS of KEYPROBE_SECS (10), then "PAUSED <n>" with the program seconds it
//           took on the monotonic clock; then as keys
#include <cmath>
#include <cstdlib>
#include <string>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/serial/serial.h"
#include "session/session.h"

namespace {

int envNum(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

std::string left()
{
    return " LEFT " + std::to_string(Session.MinutesLeft) + " ADJ " +
           std::to_string(Session.MinutesAdjust);
}

[[noreturn]] void fields()
{
    int width = envNum("KEYPROBE_WIDTH", 8);
    for (;;) {
        PRINTLINE("FIELD>", 0, 0);
        std::string field(static_cast<size_t>(width), ' ');
        INPUTLINE(field);
        TIMECHECK();
        PRINTLINE("GOT [" + field + "]" + left(), 0, 1);
        if (field == "QUIT") RETURNTOBBS();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    READDOORCFG(dos::COMMANDTAIL());
    if (SessionCfgFile != 0) dos::CLOSE(SessionCfgFile);
    SessionCfgFile = 0;
    OPENDOOR();

    std::string mode = std::getenv("KEYPROBE") ? std::getenv("KEYPROBE") : "keys";
    PRINTLINE("PROBE " + mode, 0, 1);
    if (mode == "field") fields();
    if (mode == "anykey") {
        for (;;) {
            ANYKEY();
            PRINTLINE("ANY DONE", 0, 1);
        }
    }
    if (mode == "more") {
        Session.MoreEnabled = 1;
        MoreStyle = static_cast<int16_t>(envNum("KEYPROBE_STYLE", 0));
        NonStop = StopReq = RedisplayReq = 0;
        Session.LineCount = 0;
        int lines = envNum("KEYPROBE_LINES", 200);
        for (int i = 1; i <= lines; ++i) {
            PRINTLINE("LINE " + std::to_string(i), 0, 1);
            if (StopReq == 1) {
                StopReq = 0;
                PRINTLINE("STOPPED", 0, 1);
                break;
            }
            if (RedisplayReq == 1) {
                RedisplayReq = 0;
                PRINTLINE("REDISPLAY", 0, 1);
            }
        }
        Session.MoreEnabled = 0;
        PRINTLINE("DONE", 0, 1);
        fields();
    }
    if (mode == "pause") {
        double before = dos::MONOSECONDS();
        WAITSECS(envNum("KEYPROBE_SECS", 10));
        PRINTLINE("PAUSED " + std::to_string(std::lround(dos::MONOSECONDS() - before)), 0, 1);
    }
    if (envNum("KEYPROBE_BOTH", 0) == 1) {
        PRINTLINE("PAUSING", 0, 1);
        while (bios::KEYPEEK() == 0 || COMINEMPTY() == 1) dos::RELEASESLICE(20);
    }
    for (;;) {
        int k = GETKEY();
        if (k == 0) continue;
        TIMECHECK();
        PRINTLINE("KEY " + std::to_string(k) + left(), 0, 1);
    }
}
