// HOPENGIN, the listing batch engine.
#include "catalog/hopengin.h"

#include <map>

#include "catalog/hopdirx.h"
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
    std::vector<std::string> dirs;
    for (size_t i = 4; i < values.size(); ++i) dirs.push_back(base + "\\" + values[i]);

    // Outtie listings are named after the last directory of each path: directories that
    // would append to one listing are named now, and only the first of them is listed.
    const std::vector<size_t> sharer = SHAREDLISTINGS(dirs, layout == "OUT");
    bool shown = false;
    for (size_t i = 0; i < dirs.size(); ++i) {
        std::vector<size_t> others;
        for (size_t j = i + 1; j < dirs.size(); ++j)
            if (sharer[j] == i) others.push_back(j);
        if (sharer[i] != i || others.empty()) continue;
        if (!shown) {
            dos::TOOLPRINT("");
            dos::TOOLPRINT("These directories would share one outtie listing; the first of each is listed:");
            shown = true;
        }
        dos::TOOLPRINT(DIRECTORYNAME(dirs[i]) + ".lst: " + dirs[i]);
        for (size_t j : others) dos::TOOLPRINT("    not listed: " + dirs[j]);
    }

    // HOPDIRX's screens scroll them away: what was not listed is named again at the end.
    std::vector<std::string> notListed;
    for (size_t i = 0; i < dirs.size(); ++i) {
        const std::string& dir = dirs[i];
        dos::TOOLPRINT("");
        if (sharer[i] != i) {
            const std::string why = dir + " (its listing " + DIRECTORYNAME(dir) + ".lst is " +
                                    dirs[sharer[i]] + "'s)";
            dos::TOOLPRINT("Not listed: " + why);
            notListed.push_back(why);
            continue;
        }
        dos::TOOLPRINT("Working on: " + dir + " as an " + layout + " with dlc=" + dlc);
        // HOPDIRX's command tail as it arrives (the interpreter trims it); DOS would cut a
        // longer one, and a cut tail lists the wrong way or the wrong directory.
        const std::string tail = catalog::TRIM(dir + " " + layout + " " + dlc);
        if (!dos::TAILFITS(tail)) {
            dos::TOOLPRINT("Its command line is " + std::to_string(tail.size()) +
                           " characters long, more than DOS takes (" + std::to_string(dos::MaxTail) +
                           "): not run.");
            dos::TOOLPRINT("HOPDIRX could not make the listing of " + dir + ".");
            notListed.push_back(dir + " (command line too long)");
            continue;
        }
        if (remove) {
            // The old innie listing goes first; one that is not there needs no deleting.
            const std::string old = dir + "\\dirx.lst";
            if (dos::EXISTS(old) && !dos::KILL(old)) FAIL("cannot delete " + old);
        }
        const int level = dos::SHELL("hopdirx " + tail);
        if (level < 0) FAIL("the command interpreter cannot be started");
        if (level != 0) {
            dos::TOOLPRINT("HOPDIRX could not make the listing of " + dir + ".");
            notListed.push_back(dir + " (HOPDIRX failed)");
        }
    }
    dos::TOOLPRINT("");
    if (!notListed.empty()) {
        dos::TOOLPRINT("Not listed: " + std::to_string(notListed.size()) + " of " +
                       std::to_string(dirs.size()) + " directories:");
        for (const std::string& n : notListed) dos::TOOLPRINT("  " + n);
        dos::TOOLPRINT("");
    }
    dos::TOOLPRINT("HopDirx Engine signing off! :-)");
}

}  // namespace

std::vector<size_t> SHAREDLISTINGS(const std::vector<std::string>& dirs, bool outtie) {
    std::vector<size_t> first(dirs.size());
    std::map<std::string, size_t> seen;   // listing name as DOS matches it -> first directory
    for (size_t i = 0; i < dirs.size(); ++i) {
        first[i] = i;
        if (!outtie) continue;
        const auto [at, fresh] = seen.emplace(UPCASE(DIRECTORYNAME(dirs[i])), i);
        if (!fresh) first[i] = at->second;
    }
    return first;
}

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
