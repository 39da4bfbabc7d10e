// The node lock: an OS lock on w.lck (never deleted) for the exclusion, w.now as the marker.
#include <cstdlib>

#include "door/config.h"
#include "door/services.h"
#include "door/workfiles.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/console/console_driver.h"
#include "session/serial/serial.h"
#include "session/session.h"

const char* const NodeWaitText = "  Please wait while other node is done.";

namespace {

dos::SharedLock NodeLock;

// Every way out of the program (the copy's refusal for space, the error exit, a lost
// carrier) passes std::exit: the marker of a lock still held goes with it.
void freeAtExit()
{
    try {
        NODEFREE();
    } catch (...) {
    }
}

bool lockOff() { return DoorConfig.NodeLockMode == "NONE"; }
std::string lockFile() { return HOMEPATH("w.lck"); }
std::string markFile() { return HOMEPATH("w.now"); }

}  // namespace

bool NODEHELD() { return NodeLock.Held(); }

void NODEWAIT()
{
    if (lockOff() || NodeLock.Held()) return;
    const std::string lck = lockFile();
    if (NodeLock.TryTake(lck)) return;
    // The wait text goes to row 23; afterwards the cursor goes back where the caller's
    // output was, or the next lines (a listing page) would start on row 23 and scroll.
    const int pos = GETCURSOR();
    LOCATEPRINT(23, 1, NodeWaitText);
    // The lock is tried every 2 seconds; in between, a remote caller's carrier is checked
    // every 200 ms, so that a caller who hangs up here ends the session at once.
    do {
        bios::REFRESH();  // the sysop sees the wait text too
        for (int step = 0; step < 10; ++step) {
            ENDCHECK();
            dos::SLEEPMS(200);
        }
    } while (!NodeLock.TryTake(lck));
    BACKSPACES(39);
    LOCATEXY((pos >> 8) + 1, (pos & 0xFF) + 1);
}

void NODELOCK()
{
    if (lockOff()) return;
    if (!NodeLock.Held()) NODEWAIT();
    static const bool hooked = std::atexit(freeAtExit) == 0;
    (void)hooked;
    const std::string mark = markFile();
    // Holding the OS lock, any w.now still there was left by a node that died holding it:
    // it is removed and made anew. The usual case, no w.now, costs one lookup.
    int f = FREECHAN();
    if (!dos::TRYOPEN(f, mark, dos::OpenMode::CreateNew)) {
        // One that cannot be removed (read-only) faults here as access denied.
        dos::KILL(mark);  // refuses a missing name or a directory by itself
        dos::OPEN(f, mark, dos::OpenMode::Append);
    }
    dos::PRINTTO(f, "Wait", true);
    dos::CLOSE(f);
}

void NODEFREE()
{
    if (lockOff() || !NodeLock.Held()) return;
    dos::KILL(markFile());  // false when it is gone already
    NodeLock.Release();
}

std::string NODEINUSEFILE() { return NODEFILE("inuse.lck"); }

void NODECLAIM()
{
    const std::string lock = HOMEPATH(NODEINUSEFILE());
    if (dos::HOLDLOCK(lock)) return;
    const std::string node = NODEDIGITS(Session.NodeNumber);
    dos::TRACE("Node " + node + " is in use (" + lock +
               " is held by another door program): " + "this start was refused.");
    PRINTLINE("Node " + node + " is in use by another caller.", 0, 1);
    RETURNTOBBS();
}

void LOCKEDCOPY(std::string_view source, std::string_view destination, bool workCopy)
{
    if (workCopy) NOTEWORKCOPY(destination);
    NODEWAIT();
    NODELOCK();
    try {
        COPYFILE(source, destination);
    } catch (...) {
        NODEFREE();
        throw;
    }
    NODEFREE();
}
