// Test program: opens a door session on the door's configuration and runs one of the
// viewers. VIEWPROBE=text:<file> or zip:<source>|<copy>; VIEWPROBE_WAIT=1 first waits until
// a key or a caller byte is pending (left unread).
#include <cstdlib>
#include <string>

#include "door/config.h"
#include "door/zipview.h"
#include "pc/dos/dos.h"
#include "session/serial/serial.h"
#include "session/session.h"
#include "session/viewer.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    READDOORCFG(dos::COMMANDTAIL());
    OPENDOOR();
    READSESSIONLINES(SessionCfgFile);
    READDOORCONFIG(SessionConfig.DoorConfigPath);
    DoorConfig.TempDirSpec = NODEDIRFOR(DoorConfig.TempDirSpec, Session.NodeNumber);
    ENTERHOME();

    const char* wait = std::getenv("VIEWPROBE_WAIT");
    if (wait && std::string(wait) == "1") {
        PRINTLINE("WAITING", 0, 1);
        while (INPUTPENDING() == 0) dos::RELEASESLICE(-1);
    }
    const std::string what = std::getenv("VIEWPROBE") ? std::getenv("VIEWPROBE") : "";
    if (what.rfind("text:", 0) == 0) {
        SHOWTEXTFILE(what.substr(5));
    } else if (what.rfind("zip:", 0) == 0) {
        const std::string rest = what.substr(4);
        const size_t bar = rest.find('|');
        VIEWZIP(rest.substr(0, bar), bar == std::string::npos ? "" : rest.substr(bar + 1));
    }
    PRINTLINE("VIEWPROBE DONE", 0, 1);
    RETURNTOBBS();
}
