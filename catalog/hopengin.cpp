// HOPENGIN, the listing batch engine.
#include "catalog/hopengin.h"

#include "catalog/toolbits.h"
#include "pc/dos/dos.h"
#include "pc/dos/tool.h"

using catalog::FAIL;
using catalog::RTRIM;
using catalog::UPCASE;

namespace {

constexpr size_t MaxValues = 200;

void RUN() {
    const std::vector<std::string> values = HOPDIRXCONFIG();
    auto value = [&](size_t i) { return i < values.size() ? values[i] : std::string(); };
    const std::string base = value(0);
    const std::string layout = UPCASE(value(1));
    const std::string dlc = value(2);
    const bool remove = !value(3).empty() && UPCASE(value(3).substr(0, 1)) == "Y";

    for (size_t i = 4; i < values.size(); ++i) {
        const std::string dir = base + "\\" + values[i];
        dos::TOOLPRINT("");
        dos::TOOLPRINT("Working on: " + dir + " as an " + layout + " with dlc=" + dlc);
        if (remove) {
            // The old innie listing goes first; one that is not there needs no deleting.
            const std::string old = dir + "\\dirx.lst";
            if (dos::EXISTS(old) && !dos::KILL(old)) FAIL("cannot delete " + old);
        }
        const int level = dos::SHELL("hopdirx " + dir + " " + layout + " " + dlc);
        if (level < 0) FAIL("the command interpreter cannot be started");
        if (level != 0) dos::TOOLPRINT("HOPDIRX could not make the listing of " + dir + ".");
    }
    dos::TOOLPRINT("");
    dos::TOOLPRINT("HopDirx Engine signing off! :-)");
}

}  // namespace

std::vector<std::string> HOPDIRXCONFIG() {
    std::vector<std::string> values;
    const int f = dos::FREEFILE();
    dos::OPEN(f, "HopDirx.cfg", dos::OpenMode::Input);
    std::string line;
    while (dos::LINEINPUT(f, line)) {
        if (!line.empty() && line[0] == ';') continue;
        if (values.size() == MaxValues) {
            dos::CLOSE(f);
            FAIL("HopDirx.cfg holds more than 200 values");
        }
        values.push_back(RTRIM(line));
    }
    dos::CLOSE(f);
    return values;
}

void HOPENGIN() {
    dos::TOOLSTART();
    try {
        RUN();
    } catch (const std::exception& e) {
        dos::TOOLBEEP();
        dos::TOOLPRINT("Ooops.... an error.");
        dos::TOOLPRINT("");
        dos::TOOLPRINT("You must have a HOPDIRX.CFG in an appropriate structure to use ");
        dos::TOOLPRINT("HopEngine.  Hopdirx.exe must also be in HOPENGINE's same subdirectory.");
        dos::TRACE(e.what());
        dos::CLOSEALL();
    }
}
