// The request queue and the request configuration.
#include "requests/queue.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "pc/dos/dos.h"
#include "session/values.h"

namespace {

// The lowest free file number (each job opens its file with it).
int FREECHAN() { return dos::FREEFILE(); }

// The length is tested first because the subtraction would wrap for a line shorter than the tail;
// an empty line ends in neither result.
bool endsWith(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Writes the lines as the whole content of the copy. A fault in writing or committing still closes
// the file and then goes on to CHANGEQUEUE, which drops the copy instead of renaming it.
void writeLines(std::string_view copy, const std::vector<std::string>& lines)
{
    int f = FREECHAN();
    dos::OPEN(f, copy, dos::OpenMode::Output);
    try {
        for (const std::string& l : lines) dos::PRINTTO(f, l, true);
        dos::COMMIT(f);
    } catch (...) {
        dos::CLOSE(f);
        throw;
    }
    dos::CLOSE(f);
}

}  // namespace

// "ANN|D|Games|A.ZIP|BADOK" gives Status "BADOK", while "ANN|D" fills Owner and Date and leaves
// the other three empty.
RequestRecord SPLITREQUEST(std::string_view line)
{
    RequestRecord r;
    // The order of these pointers is the order of the fields in the line.
    std::string* fields[] = {&r.Owner, &r.Date, &r.CdTitle, &r.FileName, &r.Status};
    size_t from = 0;
    for (int i = 0; i < 5; ++i) {
        size_t bar = line.find('|', from);
        // The last turn of the loop, reached at a missing separator or at the fifth field. Only
        // the fifth field stops at a further "|"; otherwise the field takes the rest of the line.
        if (bar == std::string_view::npos || i == 4) {
            size_t end = i == 4 && bar != std::string_view::npos ? bar : line.size();
            *fields[i] = std::string(line.substr(from, end - from));
            break;
        }
        *fields[i] = std::string(line.substr(from, bar - from));
        from = bar + 1;
    }
    return r;
}

// Looks at the raw end of the line, not at the Status field, so a trailing blank would hide a
// result: callers strip the line first. "BADOK" is Ready, "OKBAD" is NotFound.
RequestState REQUESTSTATE(std::string_view line)
{
    if (endsWith(line, "OK")) return RequestState::Ready;
    if (endsWith(line, "BAD")) return RequestState::NotFound;
    return RequestState::Pending;
}

// Checks nothing itself: a "|" in an argument would shift the later fields, so callers test them
// beforehand. The closing "|" matters, since APPLYFILLS appends its result directly behind it:
// "A.ZIP|" becomes "A.ZIP|OK".
std::string REQUESTLINE(std::string_view owner, std::string_view date, std::string_view title,
                        std::string_view file)
{
    // The queue is shown to the sysop, and the owner is a caller's name.
    std::string l = BLANKCONTROLS(owner) + '|';
    for (std::string_view f : {date, title, file}) {
        l += f;
        l += '|';
    }
    return l;
}

// Only the space character counts as a blank. The stripped line is the key by which records are
// matched across two readings of the queue.
std::string STRIPREQUEST(std::string_view line)
{
    size_t b = 0, e = line.size();
    while (b < e && line[b] == ' ') ++b;
    while (e > b && line[e - 1] == ' ') --e;
    return std::string(line.substr(b, e - b));
}

bool CALLERREQUEST(std::string_view line, std::string_view name)
{
    const std::string s = STRIPREQUEST(line);
    size_t bar = s.find('|');
    return bar != std::string::npos &&
           BLANKCONTROLS(std::string_view(s).substr(0, bar)) == BLANKCONTROLS(name);
}

bool REQUESTNAMEOK(std::string_view name) { return dos::PLAINNAME(name); }

// A title "Games|2" would make "2" the file name and push the real name into the status.
bool REQUESTFIELDOK(std::string_view text)
{
    return text.find_first_of("|\r\n") == std::string_view::npos;
}

// A failed open or no free file number also gives an empty list; the caller cannot tell these from
// a queue without lines.
std::vector<std::string> READQUEUE()
{
    std::vector<std::string> lines;
    int f = FREECHAN();
    if (f == 0 || !dos::TRYOPEN(f, QueueFile, dos::OpenMode::Input)) return lines;
    std::string l;
    while (dos::LINEINPUT(f, l)) lines.push_back(l);
    dos::CLOSE(f);
    return lines;
}

// Counts records in every state, so filled and not-found ones take up room until they are purged.
int COUNTREQUESTS(std::string_view name)
{
    const std::string key = BLANKCONTROLS(name);
    int n = 0;
    for (const std::string& l : READQUEUE())
        if (BLANKCONTROLS(std::string_view(l).substr(0, key.size())) == key) ++n;
    return n;
}

void CHANGEQUEUE(std::string_view copy,
                 const std::function<std::vector<std::string>(std::vector<std::string>)>& change,
                 const std::function<void()>& done)
{
    // Taken before the queue is read: a list read earlier could miss a line the other program adds
    // meanwhile, and the rename would then lose it.
    dos::SharedLock lock;
    lock.Take(QueueLockFile);
    if (dos::EXISTS(copy)) dos::KILL(copy);
    const std::vector<std::string> lines = change(READQUEUE());
    try {
        writeLines(copy, lines);
        dos::REPLACEFILE(copy, QueueFile);
    } catch (...) {
        if (dos::EXISTS(copy)) dos::KILL(copy);
        throw;
    }
    // Outside the try block, because the new queue already stands and a fault in done must not be
    // handled as a failed write.
    if (done) done();
}

void MAKEQUEUE()
{
    if (dos::EXISTS(QueueFile)) return;
    // The lines are passed through unchanged instead of writing an empty file, so a queue created
    // between the test and the lock keeps its records.
    CHANGEQUEUE(DoorQueueCopy, [](std::vector<std::string> lines) { return lines; });
}

void ADDREQUEST(std::string_view owner, std::string_view title, std::string_view file)
{
    const std::string line = REQUESTLINE(owner, dos::DATESTR(), title, file);
    CHANGEQUEUE(DoorQueueCopy, [&](std::vector<std::string> lines) {
        lines.push_back(line);
        return lines;
    });
}

void PURGECOLLECTED(std::string_view name, const std::vector<std::string>& done)
{
    CHANGEQUEUE(DoorQueueCopy, [&](std::vector<std::string> lines) {
        // Counts per line, because identical records can occur: with a line twice in done and
        // three times in the queue, two are dropped and the third stays.
        std::map<std::string, int> left;
        for (const std::string& m : done) ++left[STRIPREQUEST(m)];
        std::vector<std::string> keep;
        for (const std::string& l : lines) {
            std::string s = STRIPREQUEST(l);
            if (s.empty()) continue;
            // The state is judged again under the lock. A record that became ready after the
            // door's pass is not in done and therefore stays.
            if (CALLERREQUEST(s, name)) {
                RequestState st = REQUESTSTATE(s);
                if (st == RequestState::NotFound) continue;
                if (st == RequestState::Ready) {
                    auto it = left.find(s);
                    if (it != left.end() && it->second > 0) {
                        --it->second;
                        continue;
                    }
                }
            }
            keep.push_back(std::move(s));
        }
        return keep;
    });
}

void RETURNREQUESTS(const std::vector<std::string>& lines)
{
    if (lines.empty()) return;
    CHANGEQUEUE(DoorQueueCopy, [&](std::vector<std::string> queue) {
        std::map<std::string, int> there;
        for (const std::string& l : queue) ++there[STRIPREQUEST(l)];
        for (const std::string& l : lines) {
            const std::string s = STRIPREQUEST(l);
            // A line the queue lacks starts at 0 and is appended. If a line is given twice and the
            // queue holds it once, the first uses up that count and the second is appended.
            int& n = there[s];
            if (n > 0) {
                --n;  // still there (the purge that would have dropped it never ran)
                continue;
            }
            queue.push_back(s);
        }
        return queue;
    });
}

void PURGENOTFOUND(std::string_view name)
{
    if (!dos::EXISTS(QueueFile)) return;
    CHANGEQUEUE(DoorQueueCopy, [&](std::vector<std::string> lines) {
        std::vector<std::string> keep;
        for (std::string& l : lines) {
            if (CALLERREQUEST(l, name) && endsWith(STRIPREQUEST(l), "BAD")) continue;
            keep.push_back(std::move(l));
        }
        return keep;
    });
}

void APPLYFILLS(const std::vector<std::pair<std::string, std::string>>& results,
                std::string_view holdingDir)
{
    std::set<std::string> unclaimed;  // files copied for records that are gone, upper-cased
    CHANGEQUEUE(
        FillerQueueCopy,
        [&](std::vector<std::string> lines) {
            // Results wait in order per stripped line, so two identical records served "BAD" then
            // "OK" get them in that order.
            std::map<std::string, std::deque<std::string>> pending;
            for (const auto& [line, result] : results)
                pending[STRIPREQUEST(line)].push_back(result);
            for (std::string& l : lines) {
                auto it = pending.find(STRIPREQUEST(l));
                if (it == pending.end() || it->second.empty()) continue;
                l += it->second.front();
                it->second.pop_front();
            }
            // What is left are the fills of records that are gone; a copy made for one of
            // them stays only while a record of the queue names the same file.
            for (const auto& [line, left] : pending)
                if (std::find(left.begin(), left.end(), "OK") != left.end())
                    unclaimed.insert(UPPERCASE(SPLITREQUEST(line).FileName));
            // Runs over the whole new queue, whatever state a record is in, so a file still wanted
            // by a pending request is kept.
            for (const std::string& l : lines)
                unclaimed.erase(UPPERCASE(SPLITREQUEST(STRIPREQUEST(l)).FileName));
            return lines;
        },
        [&] {
            // Runs only after the rename: if the queue cannot be written, no held file is deleted.
            if (holdingDir.empty()) return;
            for (const std::string& file : unclaimed) {
                const std::string held = REQUESTPATH(holdingDir, file);
                // The name comes from queue text, so it must pass as a plain name before anything
                // is deleted under it.
                if (REQUESTNAMEOK(file) && dos::EXISTS(held) && !dos::ISDIR(held)) dos::KILL(held);
            }
        });
}

std::optional<std::string> READREQUESTCONFIG()
{
    int f = FREECHAN();
    if (f == 0 || !dos::TRYOPEN(f, RequestConfigFile, dos::OpenMode::Input)) return std::nullopt;
    std::string line;
    if (!dos::LINEINPUT(f, line)) line.clear();
    dos::CLOSE(f);
    return line;
}

std::string REQUESTPATH(std::string_view dir, std::string_view name)
{
    // An empty dir gives "\A.ZIP", a path at the root; APPLYFILLS returns before calling this with
    // an empty directory.
    std::string p(dir);
    if (p.empty() || p.back() != '\\') p += '\\';
    return p + std::string(name);
}
