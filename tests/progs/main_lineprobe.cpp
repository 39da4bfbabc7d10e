// A door program for the caller's-line tests. It opens a session from the session
// configuration named on its command line, says "Line probe ready", and then does what
// line 9 of that configuration says:
//   ECHO   shows every key GETKEY gives as "Key <code>" until Q, then returns to the BBS
//   SLEEP  does not read for 3 seconds (safe points go on), then takes everything waiting
//          and shows "Got <count> <FNV-1a hash in hex>", then ECHO
//   CHAIN  the first run hands the session to itself (a flag file tells the runs apart);
//          the second says "Second run" and does ECHO
//   FLOOD  says "Flooding", then sends numbered lines until the session ends
#include <cstdio>
#include <string>

#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/serial/serial.h"
#include "session/session.h"

namespace {

[[noreturn]] void echo()
{
    while (true) {
        int k = GETKEY();
        if (k == 0) continue;
        if (k == 'Q') RETURNTOBBS();
        PRINTLINE("Key " + std::to_string(k), 0, 1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    READDOORCFG(dos::COMMANDTAIL());
    OPENDOOR();
    std::string action;
    dos::LINEINPUT(SessionCfgFile, action);
    PRINTLINE("Line probe ready", 0, 1);
    if (action == "SLEEP") {
        PRINTLINE("Sleeping", 0, 1);
        double until = dos::MONOSECONDS() + 3;
        while (dos::MONOSECONDS() < until) dos::SLEEPMS(20);
        uint32_t hash = 2166136261u;
        int count = 0;
        while (COMINEMPTY() == 0) {
            int c = COMGETCHAR();
            if (c < 0) break;
            hash = (hash ^ uint8_t(c)) * 16777619u;
            count++;
        }
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", hash);
        PRINTLINE("Got " + std::to_string(count) + " " + hex, 0, 1);
    }
    if (action == "FLOOD") {
        PRINTLINE("Flooding", 0, 1);
        for (long n = 1;; n++)
            PRINTLINE("Line " + std::to_string(n) + " " + std::string(60, '='), 0, 1);
    }
    if (action == "CHAIN") {
        if (!dos::EXISTS("CHAINED.FLG")) {
            int f = dos::FREEFILE();
            dos::OPEN(f, "CHAINED.FLG", dos::OpenMode::Output);
            dos::CLOSE(f);
            PRINTLINE("First run", 0, 1);
            HANDOVER("lineprobe");
        }
        PRINTLINE("Second run", 0, 1);
    }
    echo();
}
