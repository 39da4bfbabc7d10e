// The node tag list: its lines, appends, reading, the rewrite with removal marks.
#include "door/taglist.h"

#include "door/config.h"
#include "door/doorutil.h"
#include "door/services.h"
#include "pc/dos/dos.h"

// Keeps the caller's tagged files as text lines and takes single entries out by marking their
// lines, not by deleting them. One test of a line's first character decides which lines are live,
// and parsing, storing and numbering all go through it, so an entry's number means the same to the
// editor's display and to the rewrite. Appends go straight to the list, while a rewrite builds a
// separate copy and swaps it in at the end.
int TaglistEmpty = 0;

namespace {

bool hasBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

bool TAGLIVE(std::string_view line) { return !line.empty() && line[0] != '+'; }

std::optional<TaglistEntry> PARSETAGLINE(std::string_view line)
{
    if (!TAGLIVE(line)) return std::nullopt;
    TaglistEntry e;
    size_t a = line.find(TagSeparator);
    if (a == std::string_view::npos) {
        e.Name = std::string(line);
        return e;
    }
    e.Name = std::string(line.substr(0, a));
    size_t b = line.find(TagSeparator, a + 1);
    if (b == std::string_view::npos) {
        e.SendPath = std::string(line.substr(a + 1));
        return e;
    }
    e.SendPath = std::string(line.substr(a + 1, b - a - 1));
    // Everything after the second separator lands here, further separators included: A|B|C|D gives
    // C|D.
    e.SourcePath = std::string(line.substr(b + 1));
    return e;
}

std::string TAGLINE(const TaglistEntry& e)
{
    return e.Name + TagSeparator + e.SendPath + TagSeparator + e.SourcePath;
}

bool TAGSTORABLE(const TaglistEntry& e)
{
    for (const std::string* f : {&e.Name, &e.SendPath, &e.SourcePath}) {
        // A separator inside a field would shift the fields on reading back, and a line break
        // would split the entry in two and renumber the ones after it.
        if (f->find(TagSeparator) != std::string::npos || hasBreak(*f)) return false;
    }
    // A line that begins with "+" or is empty would not read back as this entry.
    return TAGLIVE(TAGLINE(e));
}

std::string TAGREMOVED(std::string_view line)
{
    size_t b = 0, e = line.size();
    while (b < e && line[b] == ' ') ++b;
    while (e > b && line[e - 1] == ' ') --e;
    return "+" + std::string(line.substr(b, e - b));
}

std::string TAGLISTPATH() { return HOMEPATH(NODETAGLIST()); }
std::string RTAGLISTPATH() { return HOMEPATH(NODEFILE("rtaglist.dat")); }
std::string EXTREQPATH() { return HOMEPATH(NODEEXTREQ()); }

bool TAGSEXIST() { return dos::EXISTS(TAGLISTPATH()); }

bool APPENDTAG(const TaglistEntry& e)
{
    if (!TAGSTORABLE(e)) return false;
    if (!dos::APPENDLINE(TAGLISTPATH(), TAGLINE(e))) return false;
    // Cleared after the write, so a failed append leaves the flag as it was.
    TaglistEmpty = 0;
    return true;
}

std::vector<std::string> READTAGLINES()
{
    std::vector<std::string> lines;
    int f = FREECHAN();
    if (f == 0 || !dos::TRYOPEN(f, TAGLISTPATH(), dos::OpenMode::Input)) return lines;
    std::string l;
    try {
        while (dos::LINEINPUT(f, l)) {
            READINGCHECK();
            lines.push_back(l);
        }
    } catch (...) {
        dos::CLOSE(f);
        throw;
    }
    dos::CLOSE(f);
    return lines;
}

std::vector<TaglistEntry> READTAGS()
{
    std::vector<TaglistEntry> out;
    for (const std::string& l : READTAGLINES()) {
        if (auto e = PARSETAGLINE(l)) out.push_back(std::move(*e));
    }
    return out;
}

void REWRITETAGS(const std::function<bool(int number)>& remove)
{
    if (!TAGSEXIST()) return;
    const std::vector<std::string> lines = READTAGLINES();
    const std::string copy = RTAGLISTPATH();
    int f = FREECHAN();
    dos::OPEN(f, copy, dos::OpenMode::Output);
    int number = 0;
    try {
        for (const std::string& l : lines) {
            // The number advances for live lines alone, because && skips the increment for the
            // others. With lines A, +B, C the entry C is number 2, as in READTAGS. Once an entry
            // is marked, the live ones after it move down by one.
            if (TAGLIVE(l) && remove(++number))
                dos::PRINTTO(f, TAGREMOVED(l), true);
            else
                dos::PRINTTO(f, l, true);
        }
        dos::COMMIT(f);
    } catch (...) {
        // The list itself has not been touched at this point, so dropping the half-written copy
        // leaves it as it was. The copy must be closed before it is deleted.
        dos::CLOSE(f);
        dos::KILL(copy);
        throw;
    }
    dos::CLOSE(f);
    dos::REPLACEFILE(copy, TAGLISTPATH());
}

void DELETETAGS()
{
    const std::string p = TAGLISTPATH();
    if (dos::EXISTS(p)) dos::KILL(p);
}

bool APPENDEXTREQ(std::string_view line) { return dos::APPENDLINE(EXTREQPATH(), line); }
