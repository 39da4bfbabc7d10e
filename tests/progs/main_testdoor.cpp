// A tiny door program for the session layer's end-to-end tests. It opens a session from the
// session configuration named on its command line, prints a line, and then does what line 9
// of that configuration says:
//   END           return to the BBS
//   CHAIN <name>  hand the session to program <name>
//   FAULT         an error that no handler of the program catches
//   FLOOD         print lines until the caller's line goes away
//   WAITKEY       wait for a key from the caller or the sysop (the session layer's limits
//                 apply; a status bar page switch is no key), then END
//   CLOCK         print the session clock, wait 2 seconds, print it again, then END
//   OUTPUT        one call of each output routine, then END
#include <stdexcept>
#include <string>

#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/session.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    READDOORCFG(dos::COMMANDTAIL());
    OPENDOOR();
    std::string action;
    dos::LINEINPUT(SessionCfgFile, action);
    PRINTLINE(
        "Test door for " + Session.FirstName + " on node " + std::to_string(Session.NodeNumber), 0,
        1);
    if (action.rfind("CHAIN ", 0) == 0) HANDOVER(action.substr(6));
    if (action == "FAULT") throw std::runtime_error("Test Fault");
    if (action == "FLOOD") {
        for (int i = 0;; ++i) PRINTLINE("Flood line " + std::to_string(i), 0, 1);
    }
    if (action == "WAITKEY") {
        PRINTLINE("Press a key", 0, 1);
        LastKeyTime = LIMITSECONDS();
        while (GETKEY() <= 0) {
            IDLECHECK();
            dos::SLEEPMS(10);
        }
    }
    if (action == "OUTPUT") {
        LOCATEXY(5, 40);
        CONPRINT("Hi");
        CLEAREOL();
        BACKSPACES(3);
        ANSIPRINT("\x1b[0;1;31m");
        PRINTLINE("Beep", 1, 1);
        PRINTLINE("", 0, 0);
        LOCATEPRINT(2, 3, "At");
        NEWLINES(2);
        CLEARSCREEN();
    }
    if (action == "CLOCK") {
        int32_t a = NOWSECONDS();
        WAITSECS(2);
        int32_t b = NOWSECONDS();
        PRINTLINE("Clock " + std::to_string(a) + " " + std::to_string(b) + " waited " +
                      std::to_string(b - a),
                  0, 1);
    }
    RETURNTOBBS();
}
