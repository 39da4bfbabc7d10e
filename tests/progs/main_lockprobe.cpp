// A node in tests of the node lock: takes the lock in the door's way (NODEWAIT, NODELOCK),
// shows LOCKED on the local screen's first row, holds the lock while the file named by
// argument 1 (default hold.fla) is in its home directory (the current directory), then
// releases it (NODEFREE) and shows FREED. The home drive and directory are the current ones;
// argument 2 "NONE" switches the lock off.
#include <string>

#include "door/config.h"
#include "door/services.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/session.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    Session.CrLf = "\r\n";
    DoorConfig.HomeDrive = std::string(1, dos::GETDRIVE()) + ":";
    DoorConfig.HomeDir = DoorConfig.HomeDrive + "\\" + dos::GETDIR();
    const std::string hold = argc > 1 ? argv[1] : "hold.fla";
    if (argc > 2) DoorConfig.NodeLockMode = argv[2];

    CLEARALL();
    LOCATEPRINT(1, 1, "lockprobe waiting");
    bios::REFRESH();
    NODEWAIT();
    NODELOCK();
    LOCATEPRINT(1, 1, "lockprobe LOCKED ");
    bios::REFRESH();
    while (dos::EXISTS(hold)) dos::SLEEPMS(50);
    NODEFREE();
    LOCATEPRINT(1, 1, "lockprobe FREED  ");
    bios::REFRESH();
    WAITSECS(1);
    return 0;
}
