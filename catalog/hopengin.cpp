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

// The values of HopDirx.cfg: the base, the layout, the counter width, whether old innie
// listings are deleted first, and the directories below the base.
struct EngineJob {
    std::string Layout;
    std::string Dlc;
    bool Remove = false;
    std::vector<std::string> Dirs;  // base + "\" + each directory
};

EngineJob readJob()
{
    const std::vector<std::string> values = HOPDIRXCONFIG();
    auto value = [&](size_t i) { return i < values.size() ? values[i] : std::string(); };
    EngineJob job;
    const std::string base = value(0);
    job.Layout = UPCASE(value(1));
    job.Dlc = value(2);
    job.Remove = !value(3).empty() && UPCASE(value(3).substr(0, 1)) == "Y";
    for (size_t i = 4; i < values.size(); ++i) job.Dirs.push_back(base + "\\" + values[i]);
    return job;
}

// Outtie listings are named after the last directory of each path: the directories that
// would append to one listing are named before the run, with the one that is listed.
void showSharedListings(const std::vector<std::string>& dirs, const std::vector<size_t>& sharer)
{
    bool shown = false;
    for (size_t i = 0; i < dirs.size(); ++i) {
        std::vector<size_t> others;
        for (size_t j = i + 1; j < dirs.size(); ++j)
            if (sharer[j] == i) others.push_back(j);
        if (sharer[i] != i || others.empty()) continue;
        if (!shown) {
            dos::TOOLPRINT("");
            dos::TOOLPRINT(
                "These directories would share one outtie listing; the first of each is listed:");
            shown = true;
        }
        dos::TOOLPRINT(DIRECTORYNAME(dirs[i]) + ".lst: " + dirs[i]);
        for (size_t j : others) dos::TOOLPRINT("    not listed: " + dirs[j]);
    }
}

// HOPDIRX run on one directory; "" when it made the listing, else why not (for the end).
std::string listDir(const EngineJob& job, const std::string& dir)
{
    dos::TOOLPRINT("Working on: " + dir + " as an " + job.Layout + " with dlc=" + job.Dlc);
    // HOPDIRX's command tail as it arrives (the interpreter trims it); DOS would cut a
    // longer one, and a cut tail lists the wrong way or the wrong directory.
    const std::string tail = catalog::TRIM(dir + " " + job.Layout + " " + job.Dlc);
    if (!dos::TAILFITS(tail)) {
        dos::TOOLPRINT("Its command line is " + std::to_string(tail.size()) +
                       " characters long, more than DOS takes (" + std::to_string(dos::MaxTail) +
                       "): not run.");
        dos::TOOLPRINT("HOPDIRX could not make the listing of " + dir + ".");
        return dir + " (command line too long)";
    }
    if (job.Remove) {
        // The old innie listing goes first; one that is not there needs no deleting.
        const std::string old = dir + "\\dirx.lst";
        if (dos::EXISTS(old) && !dos::KILL(old)) FAIL("cannot delete " + old);
    }
    const int level = dos::SHELL("hopdirx " + tail);
    if (level < 0) FAIL("the command interpreter cannot be started");
    if (level == 0) return "";
    dos::TOOLPRINT("HOPDIRX could not make the listing of " + dir + ".");
    return dir + " (HOPDIRX failed)";
}

void run()
{
    const EngineJob job = readJob();
    const std::vector<std::string>& dirs = job.Dirs;
    const std::vector<size_t> sharer = SHAREDLISTINGS(dirs, job.Layout == "OUT");
    showSharedListings(dirs, sharer);

    // HOPDIRX's screens scroll them away: what was not listed is named again at the end.
    std::vector<std::string> notListed;
    for (size_t i = 0; i < dirs.size(); ++i) {
        const std::string& dir = dirs[i];
        dos::TOOLPRINT("");
        std::string why;
        if (sharer[i] != i) {
            why =
                dir + " (its listing " + DIRECTORYNAME(dir) + ".lst is " + dirs[sharer[i]] + "'s)";
            dos::TOOLPRINT("Not listed: " + why);
        } else {
            why = listDir(job, dir);
        }
        if (!why.empty()) notListed.push_back(why);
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

std::vector<size_t> SHAREDLISTINGS(const std::vector<std::string>& dirs, bool outtie)
{
    std::vector<size_t> first(dirs.size());
    std::map<std::string, size_t> seen;  // listing name as DOS matches it -> first directory
    for (size_t i = 0; i < dirs.size(); ++i) {
        first[i] = i;
        if (!outtie) continue;
        const auto [at, fresh] = seen.emplace(UPCASE(DIRECTORYNAME(dirs[i])), i);
        if (!fresh) first[i] = at->second;
    }
    return first;
}

std::vector<std::string> HOPDIRXCONFIG()
{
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

void HOPENGIN()
{
    dos::TOOLSTART();
    try {
        run();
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
