// The program a test door hands the session to: it opens the session again from its own
// command line and shows what it was given (tail, current drive and directory).
#include <string>

#include "pc/dos/dos.h"
#include "session/session.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    READDOORCFG(dos::COMMANDTAIL());
    OPENDOOR();
    PRINTLINE("Second door", 0, 1);
    PRINTLINE("TAIL=[" + dos::COMMANDTAIL() + "]", 0, 1);
    PRINTLINE("LEN=" + std::to_string(dos::COMMANDTAIL().size()), 0, 1);
    PRINTLINE(std::string("DRIVE=") + dos::GETDRIVE() + " DIR=[" + dos::GETDIR() + "]", 0, 1);
    RETURNTOBBS();
}
