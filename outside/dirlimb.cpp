// The tree lister (see dirlimb.h).
#include "outside/dirlimb.h"

#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "outside/tools.h"
#include "pc/dos/dos.h"

namespace outside {
namespace {

using Seen = std::set<std::pair<dev_t, ino_t>>;

// The directories directly inside dir ("X:\" or "X:\A\B"), in name order.
std::vector<std::string> subDirs(const std::string& dir)
{
    std::vector<std::string> out;
    std::string spec = dir;
    // The root already ends in a backslash, so "C:\" gives "C:\*.*" and "C:\UTILS" gives
    // "C:\UTILS\*.*"; dir must not be empty.
    if (spec.back() != '\\') spec += '\\';
    spec += "*.*";
    dos::FindRecord rec{};
    for (int rc = dos::FINDFIRST(spec, dos::AttrDirectory, rec); rc == 0; rc = dos::FINDNEXT(rec)) {
        std::string name(rec.Name, strnlen(rec.Name, sizeof rec.Name));
        // The directory attribute widens a DOS search instead of limiting it, so plain files are
        // dropped here; "." and ".." would lead the walk back to itself or its parent.
        if (!(rec.Attr & dos::AttrDirectory) || name == "." || name == "..") continue;
        out.push_back(name);
    }
    return out;
}

// Prints what lies below dir, never dir itself, which the caller has already written; seen is
// shared by the whole recursion.
void walk(const std::string& dir, Seen& seen)
{
    // A directory reached twice (a host link back up the tree) is listed once, not followed.
    auto host = dos::HOSTPATH(dir, true);
    struct stat st;
    if (!host || ::stat(host->c_str(), &st) != 0) return;
    if (!seen.insert({st.st_dev, st.st_ino}).second) return;
    for (const std::string& name : subDirs(dir)) {
        std::string sub = dir.back() == '\\' ? dir + name : dir + "\\" + name;
        OUTLINE(sub);
        walk(sub, seen);
    }
}

}  // namespace

int DIRLIMBMAIN(int argc, char** argv)
{
    std::string arg(TRIM(RAWTAIL(argc, argv)));
    std::string up = UPPER(arg);
    // The length is tested first, so up[1] and up[2] exist when read: "c:" and "C:\" pass, "C:\X"
    // does not.
    bool ok = (up.size() == 2 || (up.size() == 3 && up[2] == '\\')) && up[1] == ':' &&
              up[0] >= 'A' && up[0] <= 'Z';
    if (!ok) {
        ERRLINE("Usage: dirlimb X:   (lists every directory of drive X)");
        return 1;
    }
    if (!dos::DRIVEVALID(up[0])) {
        ERRLINE("Invalid drive");
        return 1;
    }
    // Both accepted forms become "X:\" here.
    std::string root = up.substr(0, 2) + "\\";
    OUTLINE(root);
    Seen seen;
    walk(root, seen);
    return 0;
}

}  // namespace outside
