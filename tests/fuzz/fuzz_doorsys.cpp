// DOOR.SYS as the session start reads it from the BBS's directory.
#include "session/session.h"
#include "tests/fuzz/fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::HOME();
    fuzz::WRITE("DOOR.SYS", data, size);
    Session = DoorSession{};
    Session.DoorSysDir = "C:";
    READDOORSYS();
    return 0;
}
