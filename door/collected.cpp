// The collected offline requests of the node and their way back.
#include "door/collected.h"

#include <exception>
#include <optional>

#include "door/config.h"
#include "door/services.h"
#include "pc/dos/dos.h"
#include "requests/queue.h"

namespace {

// Empty stands for a path that cannot be resolved. COLLECTEDDONE stops when its source gives this,
// so two unresolvable paths never count as a match.
std::string canonical(std::string_view path)
{
    const std::optional<std::string> full = dos::FULLPATH(path);
    return full ? *full : std::string();
}

std::string upperCase(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Paths such as the request door writes them: a drive, then plain names, the two ending in
// the same plain file name. A line that is not is left alone.
bool usable(const CollectedEntry& e)
{
    auto absolute = [](const std::string& p) {
        // The length test comes first because it guards p[1] and p[2], and it also demands
        // something after the root, so "C:\" alone fails.
        return p.size() > 3 && p[1] == ':' && p[2] == '\\' && dos::PLAINDIR(p);
    };
    if (!absolute(e.HeldPath) || !absolute(e.CopyPath)) return false;
    const std::string name = e.CopyPath.substr(e.CopyPath.rfind('\\') + 1);
    const std::string held = e.HeldPath.substr(e.HeldPath.rfind('\\') + 1);
    return dos::PLAINNAME(name) && upperCase(name) == upperCase(held);
}

// Writes the list anew (through a copy and one rename), or removes it when nothing is left.
void writeCollected(const std::vector<CollectedEntry>& entries)
{
    const std::string list = COLLECTEDPATH();
    if (entries.empty()) {
        if (dos::EXISTS(list)) dos::KILL(list);
        return;
    }
    // The new list is written under another name and committed before it replaces the old one. A
    // failure while writing therefore leaves the old list as it was.
    const std::string copy = HOMEPATH(NODEFILE("collect.tmp"));
    const int f = FREECHAN();
    dos::OPEN(f, copy, dos::OpenMode::Output);
    try {
        for (const CollectedEntry& e : entries) dos::PRINTTO(f, COLLECTEDLINE(e), true);
        dos::COMMIT(f);
    } catch (...) {
        dos::CLOSE(f);
        throw;
    }
    dos::CLOSE(f);
    dos::REPLACEFILE(copy, list);
}

// For clean-up that must not stop the caller: a failed delete is swallowed, so the file may still
// be there afterwards.
void killQuietly(const std::string& path)
{
    try {
        if (dos::EXISTS(path)) dos::KILL(path);
    } catch (const std::exception&) {
    }
}

// Puts the copy back at the held path; true when the held file is there afterwards (put
// back whole, or there already).
bool putBack(const CollectedEntry& e)
{
    // With the copy gone, a held file that is present counts as put back. This lets an entry be
    // processed again after its file was returned but its line stayed in the list.
    if (!dos::EXISTS(e.CopyPath)) return dos::EXISTS(e.HeldPath);
    if (!dos::EXISTS(e.HeldPath)) {
        try {
            COPYFILENOCHECK(e.CopyPath, e.HeldPath);
        } catch (const std::exception&) {
        }
        // A fault in the copying was swallowed above, so the lengths decide. Anything but a
        // full-length held file is removed, and the copy stays for another try.
        const int64_t want = dos::FILELEN(e.CopyPath);
        if (want < 0 || dos::FILELEN(e.HeldPath) != want) {
            killQuietly(e.HeldPath);
            return false;
        }
    }
    // The copy may go only now that the held file is known to be there.
    killQuietly(e.CopyPath);
    return true;
}

}  // namespace

std::string COLLECTEDPATH() { return HOMEPATH(NODEFILE("collect.lst")); }

std::string COLLECTEDLINE(const CollectedEntry& e)
{
    return e.HeldPath + "|" + e.CopyPath + "|" + e.Record;
}

bool PARSECOLLECTED(std::string_view line, CollectedEntry& e)
{
    // Only the first two bars divide the line, so a bar inside Record survives the round trip
    // through COLLECTEDLINE. When false is returned, e is unchanged.
    const size_t a = line.find('|');
    if (a == std::string_view::npos) return false;
    const size_t b = line.find('|', a + 1);
    if (b == std::string_view::npos) return false;
    e.HeldPath = std::string(line.substr(0, a));
    e.CopyPath = std::string(line.substr(a + 1, b - a - 1));
    e.Record = std::string(line.substr(b + 1));
    return true;
}

std::vector<CollectedEntry> READCOLLECTED()
{
    std::vector<CollectedEntry> entries;
    const int f = FREECHAN();
    // A list that cannot be opened reads the same as an empty one.
    if (f <= 0 || !dos::TRYOPEN(f, COLLECTEDPATH(), dos::OpenMode::Input)) return entries;
    std::string line;
    CollectedEntry e;
    while (dos::LINEINPUT(f, line))
        if (PARSECOLLECTED(line, e)) entries.push_back(e);
    dos::CLOSE(f);
    return entries;
}

bool NOTECOLLECTED(const CollectedEntry& e)
{
    // Only the two paths are checked, because everything after the second bar belongs to Record.
    return REQUESTFIELDOK(e.HeldPath) && REQUESTFIELDOK(e.CopyPath) &&
           dos::APPENDLINE(COLLECTEDPATH(), COLLECTEDLINE(e));
}

void COLLECTEDDONE(const TaglistEntry& e)
{
    if (!dos::EXISTS(COLLECTEDPATH())) return;
    const std::string source = canonical(e.SourcePath);
    if (source.empty()) return;
    std::vector<CollectedEntry> entries = READCOLLECTED();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // Full paths are compared, so a relative and an absolute spelling of one file can match.
        if (canonical(it->CopyPath) != source) continue;
        // Erasing invalidates the iterator, so the loop must not continue after it. One call
        // removes at most one entry.
        entries.erase(it);
        writeCollected(entries);
        return;
    }
}

// Files go back first, then their records go to the queue, and the list is rewritten last. A
// record is thus returned only when its held file is in place. Standard exceptions are traced and
// do not reach the caller.
void RETURNCOLLECTED()
{
    try {
        if (!dos::EXISTS(COLLECTEDPATH())) return;
        if (!GOHOME()) {
            dos::TRACE(
                "Collected requests: the home directory cannot be entered; they stay listed");
            return;
        }
        // An entry ends in back when its held file is there, in keep when only the copy is, and in
        // neither when it is dropped.
        std::vector<CollectedEntry> keep, back;
        for (const CollectedEntry& e : READCOLLECTED()) {
            if (!usable(e)) {
                dos::TRACE("Collected requests: a line that names no usable paths is dropped: " +
                           COLLECTEDLINE(e));
            } else if (putBack(e)) {
                back.push_back(e);
            } else if (dos::EXISTS(e.CopyPath)) {
                keep.push_back(e);  // the holding directory took no copy: another try later
            } else {
                dos::TRACE("Collected requests: " + e.CopyPath +
                           " is gone; its request is dropped");
            }
        }
        std::vector<std::string> records;
        for (const CollectedEntry& e : back) records.push_back(e.Record);
        try {
            RETURNREQUESTS(records);
        } catch (const std::exception& x) {
            // The files are held again; their records go back at the next try.
            dos::TRACE(std::string("Collected requests: the queue took nothing back: ") + x.what());
            // At the next try putBack normally finds the copy gone and the held file present, so
            // these entries land in back again and only the records remain to be returned.
            keep.insert(keep.end(), back.begin(), back.end());
        }
        writeCollected(keep);
    } catch (const std::exception& x) {
        dos::TRACE(std::string("Collected requests: ") + x.what());
    }
}

bool COLLECTEDLEFT() { return !READCOLLECTED().empty(); }

// The return has to run before the two deletions. Without a collected list nothing is deleted, so
// the files at TAGLISTPATH and EXTREQPATH stay.
void ENDCOLLECTED()
{
    if (!dos::EXISTS(COLLECTEDPATH())) return;
    RETURNCOLLECTED();
    killQuietly(TAGLISTPATH());
    killQuietly(EXTREQPATH());
}
