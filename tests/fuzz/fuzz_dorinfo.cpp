// DORINFOx.DEF as the converter reads it, and the door.sys it makes: whatever the lines hold,
// door.sys has its 52 lines and the door reads the caller's name, node and ANSI flag from
// them exactly.
#include "pc/dos/dos.h"
#include "session/session.h"
#include "tests/fuzz/fuzzhome.h"
#include "utilities/converter.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::HOME();
    const std::string file = fuzz::WRITE("DORINFO1.DEF", data, size);
    DorinfoLines d;
    try {
        d = READDORINFO(file, 13);
    } catch (const std::runtime_error&) {
        return 0;   // fewer than 13 lines: the usage screen's case
    }
    const ConverterArgs args = CONVERTERARGS(d[0]);
    DORINFONODE(args.DorinfoFile);
    const std::vector<std::string> lines = DOORSYSLINES(args, d, 1, "PW", "21:51");
    fuzz::CHECK(lines.size() == 52, "door.sys has 52 lines");
    WRITEDOORSYS(lines);
    Session = DoorSession{};
    Session.DoorSysDir = "C:";
    fuzz::CHECK(READDOORSYS() == 0, "the door reads door.sys");
    fuzz::CHECK(Session.UserName == d[6] + " " + d[7], "the caller's name reads back");
    fuzz::CHECK(Session.NodeNumber == 1, "the node reads back");
    fuzz::CHECK(Session.AnsiOn == (d[9] == "1" || d[9] == "2" || d[9] == "3" ? 1 : 0),
                "the ANSI flag follows the graphics mode");
    dos::CLOSEALL();
    return 0;
}
