// users.dat: reading, the start-up and download rewrites, and the locked file round.
#include "door/userday.h"

#include <cmath>

#include "door/config.h"
#include "door/transfer.h"
#include "pc/dos/dos.h"
#include "session/session.h"
#include "session/values.h"

namespace {

// Keeps one count of kilobytes per caller and day in a text file that several nodes share. Pure
// planning functions turn the old lines into the new ones, and a single locked routine does the
// reading, writing and renaming around them, so the rules can be followed without the file. The
// start-up round brings the stored count into the session, and the credit round adds a sent file
// to it. The file names carry no path, so the right directory must be current before either round;
// RECORDOK enters the home directory first.
constexpr const char* DayFile = "users.dat";
constexpr const char* DayTemp = "users.tmp";
constexpr const char* DayLock = "users.lck";

std::string trimmed(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

// Rounds to a whole number and clamps before the cast, since converting a double outside the
// 32-bit range is undefined in C++. A field of 3000000000 becomes 2147483647.
int32_t kValue(std::string_view s)
{
    double v = std::nearbyint(LEADVALUE(s));
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

// The key must already have gone through DAYNAME; the record's name is converted here, so the
// stored form may differ in case.
bool isCaller(const UserDayRecord& r, const std::string& key) { return DAYNAME(r.Name) == key; }

// The file's lines, read in binary: a ^Z inside a record (a name from a drop file) is data
// like any other byte, so no later record is ever lost.
std::vector<std::string> readLines(std::string_view name)
{
    std::vector<std::string> lines;
    // A missing file counts as an empty one, so the first round creates it.
    if (!dos::EXISTS(name)) return lines;
    int f = dos::FREEFILE();
    dos::OPEN(f, name, dos::OpenMode::BinaryRead);
    std::string l;
    while (dos::LINEINPUT(f, l)) lines.push_back(l);
    dos::CLOSE(f);
    return lines;
}

// The locked round: a leftover users.tmp is dealt with, users.dat is read, changed by plan
// and replaced through users.tmp with one rename.
template <class Plan> void rewriteDayFile(Plan plan)
{
    dos::SharedLock lock;
    // The lock comes before the look at users.tmp. Without it, the file found there could be one
    // that another node is still writing.
    lock.Take(DayLock);
    if (dos::EXISTS(DayTemp)) {
        // Nobody rewrites without the lock, so a users.tmp is what an interrupted rewrite
        // left. Beside a users.dat it is unfinished and discarded; alone it is what an old
        // rewrite had completed before it deleted users.dat, and it takes that name.
        if (dos::EXISTS(DayFile))
            dos::KILL(DayTemp);
        else
            dos::REPLACEFILE(DayTemp, DayFile);
    }
    // The plan runs inside the lock on lines read inside the lock, so a figure it computes cannot
    // be overtaken by another node's rewrite. Callers therefore do their arithmetic in the plan
    // and not beforehand.
    std::vector<std::string> lines = plan(readLines(DayFile));
    int f = dos::FREEFILE();
    dos::OPEN(f, DayTemp, dos::OpenMode::Output);
    for (const std::string& l : lines) dos::PRINTTO(f, l, true);
    dos::COMMIT(f);
    dos::CLOSE(f);
    dos::REPLACEFILE(DayTemp, DayFile);
}

}  // namespace

std::string DAYNAME(std::string_view userName) { return UPPERCASE(BLANKCONTROLS(userName)); }

// Quotes inside a field are doubled so that PARSEDAYRECORD reads the same text back: the name A"B
// is written as "A""B".
std::string FORMATDAYRECORD(const UserDayRecord& r)
{
    std::string line = "\"";
    for (char c : r.Name) {
        if (c == '"') line += '"';
        line += c;
    }
    line += "\",\"";
    for (char c : r.Date) {
        if (c == '"') line += '"';
        line += c;
    }
    line += "\",";
    line += std::to_string(r.K);
    return line;
}

// Accepts exactly three comma-separated fields, quoted or bare, the last one starting like a
// number. Both plans copy a line that gives nullopt unchanged, so foreign or damaged lines survive
// each rewrite.
std::optional<UserDayRecord> PARSEDAYRECORD(std::string_view line)
{
    std::vector<std::string> fields;
    size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::string v;
        if (i < line.size() && line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        v += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                v += line[i++];
            }
            if (!closed) return std::nullopt;
            // After the closing quote, nothing but blanks may come before the comma; "AB"C is
            // refused.
            while (i < line.size() && line[i] != ',') {
                if (line[i] != ' ' && line[i] != '\t') return std::nullopt;
                ++i;
            }
        } else {
            size_t b = i;
            while (i < line.size() && line[i] != ',') ++i;
            v = trimmed(line.substr(b, i - b));
        }
        fields.push_back(std::move(v));
        // The end is tested before the comma is skipped, so a trailing comma yields one more,
        // empty field. "A","D",5, therefore has four fields and is refused.
        if (i >= line.size()) break;
        ++i;  // the comma
    }
    if (fields.size() != 3) return std::nullopt;
    const std::string& k = fields[2];
    size_t j = !k.empty() && (k[0] == '+' || k[0] == '-') ? 1 : 0;
    // An optional sign must be followed by a digit or a point. This also refuses an empty field
    // and a lone sign.
    if (j >= k.size() || !((k[j] >= '0' && k[j] <= '9') || k[j] == '.')) return std::nullopt;
    UserDayRecord r;
    r.Name = fields[0];
    r.Date = trimmed(fields[1]);
    r.K = kValue(k);
    return r;
}

DayStart DAYSTARTPLAN(const std::vector<std::string>& lines, std::string_view userName,
                      std::string_view today, int32_t kToday)
{
    const std::string key = DAYNAME(userName);
    DayStart out;
    out.KToday = kToday;
    bool found = false;
    for (const std::string& l : lines) {
        auto r = PARSEDAYRECORD(l);
        if (!r || !isCaller(*r, key)) {
            out.Lines.push_back(l);
            continue;
        }
        if (found) continue;  // a further record of this caller is dropped
        found = true;
        // Today's record overrides the kToday passed in, and its line is kept exactly as read. A
        // record of another date restarts at 0 under today's date.
        if (r->Date == today) {
            out.KToday = r->K;
            out.Lines.push_back(l);
        } else {
            out.Lines.push_back(FORMATDAYRECORD({key, std::string(today), 0}));
        }
    }
    if (!found) out.Lines.push_back(FORMATDAYRECORD({key, std::string(today), kToday}));
    return out;
}

DayCredit DAYCREDITPLAN(const std::vector<std::string>& lines, std::string_view userName,
                        std::string_view today, int32_t sessionK, int64_t bytes)
{
    const std::string key = DAYNAME(userName);
    int32_t base = sessionK;
    for (const std::string& l : lines) {
        auto r = PARSEDAYRECORD(l);
        // The larger of the session's count and today's stored count is the base, so credits from
        // another node are kept. With a session count of 100, a stored 250 and 2048 bytes sent,
        // the result is 252. Records of other dates do not raise the base.
        if (r && isCaller(*r, key) && r->Date == today && r->K > base) base = r->K;
    }
    DayCredit out;
    out.K = KCREDIT(base, bytes);
    out.Lines.reserve(lines.size());
    for (const std::string& l : lines) {
        auto r = PARSEDAYRECORD(l);
        // Each record of this caller gets the same new total. No line is added when there is none,
        // so storing the credit relies on the record that DAYSTARTPLAN puts in.
        if (r && isCaller(*r, key))
            out.Lines.push_back(FORMATDAYRECORD({key, std::string(today), out.K}));
        else
            out.Lines.push_back(l);
    }
    return out;
}

void DAYRECORDSTART()
{
    int32_t k = Session.KToday;
    rewriteDayFile([&](const std::vector<std::string>& lines) {
        DayStart s = DAYSTARTPLAN(lines, Session.UserName, dos::DATESTR(), Session.KToday);
        k = s.KToday;
        return s.Lines;
    });
    // Set after the rewrite has returned, so an exception on the way leaves the session's count
    // alone.
    Session.KToday = k;
}

// Returns the new total without touching the session; RECORDOK stores it in Session.KToday.
int32_t DAYRECORDCREDIT(int64_t bytes)
{
    int32_t k = Session.KToday;
    rewriteDayFile([&](const std::vector<std::string>& lines) {
        DayCredit c = DAYCREDITPLAN(lines, Session.UserName, dos::DATESTR(), Session.KToday, bytes);
        k = c.K;
        return c.Lines;
    });
    return k;
}
