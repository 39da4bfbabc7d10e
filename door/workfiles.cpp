// The node's working files and the start-up clean-up.
#include "door/workfiles.h"

#include <set>
#include <vector>

#include "door/config.h"
#include "door/services.h"
#include "door/taglist.h"
#include "pc/dos/dos.h"

const char* const ViewCopyName = "VIEW.TMP";
const char* const UnzipDirName = "UNZIP.TMP";

namespace {

std::string copiesList() { return HOMEPATH(NODEFILE("copies.lst")); }

// The canonical form of a path, "" when it has none.
std::string canonical(std::string_view path)
{
    auto full = dos::FULLPATH(path);
    return full ? *full : std::string();
}

// True when the canonical path lies in the node directory.
bool inNodeDir(const std::string& full)
{
    const std::string dir = canonical(NODEDIR());
    return !dir.empty() && full.size() > dir.size() + 1 && full.compare(0, dir.size(), dir) == 0 &&
           full[dir.size()] == '\\';
}

void killIfThere(const std::string& path)
{
    if (dos::EXISTS(path)) dos::KILL(path);
}

}  // namespace

std::string NODEPATH(std::string_view name)
{
    std::string p = NODEDIR();
    if (p.empty() || p.back() != '\\') p += '\\';
    return p + std::string(name);
}

void NOTEWORKCOPY(std::string_view destination)
{
    const std::string full = canonical(destination);
    if (full.empty() || !inNodeDir(full)) return;
    dos::APPENDLINE(copiesList(), full);  // a note that cannot be written costs only the clean-up
}

void REMOVEWORKDIR(std::string_view dir)
{
    if (!dos::ISDIR(dir)) return;
    const std::string d(dir);
    std::vector<std::string> names;
    dos::FindRecord rec;
    for (int rc = dos::FINDFIRST(d + "\\*.*", 0, rec); rc == 0; rc = dos::FINDNEXT(rec))
        names.emplace_back(rec.Name);
    for (const std::string& n : names) dos::KILL(d + "\\" + n);
    dos::RMDIR(d);
}

void NODECLEANUP()
{
    // What may be left: the copies noted as they were made, and the viewers' working files.
    std::vector<std::string> found;
    const std::string copies = copiesList();
    if (dos::EXISTS(copies)) {
        const int f = FREECHAN();
        if (f > 0 && dos::TRYOPEN(f, copies, dos::OpenMode::Input)) {
            std::string l;
            while (dos::LINEINPUT(f, l)) {
                const std::string full = canonical(l);
                if (!full.empty() && inNodeDir(full) && dos::EXISTS(full)) found.push_back(full);
            }
            dos::CLOSE(f);
        }
    }
    for (const char* name : {"tempo.zip", "tmp.txt", "temp.txt", ViewCopyName}) {
        const std::string p = NODEPATH(name);
        if (dos::EXISTS(p)) found.push_back(canonical(p));
    }
    if (!found.empty()) {
        // Files that a tag list kept for the next download (the request door's) still send
        // from the node directory.
        std::set<std::string> keep;
        if (dos::EXISTS(EXTREQPATH()))
            for (const TaglistEntry& e : READTAGS()) keep.insert(canonical(e.SourcePath));
        for (const std::string& full : found)
            if (!keep.count(full)) killIfThere(full);
    }
    if (dos::EXISTS(copies)) dos::KILL(copies);
    REMOVEWORKDIR(NODEPATH(UnzipDirName));
    for (const char* name : {"dn.bat", "ok.fla", "pmnd.bat"}) killIfThere(HOMEPATH(NODEFILE(name)));
    killIfThere(RTAGLISTPATH());
}
