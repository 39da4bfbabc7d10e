// Find first / find next over a host directory, as DOS shows it.
#include <algorithm>
#include <cstring>

#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"
#include "pc/host/fs.h"
#include "pc/host/host.h"

namespace dos {

using namespace detail;

namespace {

// The 8+3 blank-padded form DOS compares, '?' standing for any character.
struct Fcb {
    // Neither array is terminated: FIELD fills both to the full width with blanks, so two names
    // can be compared place by place without lengths.
    char Name[8];
    char Ext[3];
};

void field(std::string_view s, char* out, size_t width)
{
    std::memset(out, ' ', width);
    size_t j = 0;
    for (char c : s) {
        if (j >= width) break;
        if (c == '*') {
            std::memset(out + j, '?', width - j);
            break;
        }
        out[j++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
}

Fcb patternFcb(std::string_view pattern)
{
    Fcb f;
    if (pattern == "." || pattern == "..") {
        field(pattern, f.Name, 8);
        field("", f.Ext, 3);
        return f;
    }
    size_t dot = pattern.find('.');
    std::string_view base = pattern.substr(0, dot);
    field(base, f.Name, 8);
    if (dot != std::string_view::npos)
        field(pattern.substr(dot + 1), f.Ext, 3);
    else if (base.find('*') != std::string_view::npos)
        // A star in a name without an extension takes any extension ("dir*" finds DIRX.LST).
        field("*", f.Ext, 3);
    else
        field("", f.Ext, 3);
    return f;
}

bool fcbMatch(const Fcb& pat, const Fcb& name)
{
    for (int i = 0; i < 8; ++i)
        if (pat.Name[i] != '?' && pat.Name[i] != name.Name[i]) return false;
    for (int i = 0; i < 3; ++i)
        if (pat.Ext[i] != '?' && pat.Ext[i] != name.Ext[i]) return false;
    return true;
}

struct Search {
    bool Active = false;
    int Drive = 0;
    std::string HostDir;
    // The names are settled by FINDFIRST; NEXTMATCH stats each one when its turn comes. Files made
    // during the walk are not seen, removed ones are skipped.
    std::vector<std::pair<std::string, std::string>> Entries;  // DOS name, host name
    size_t Next = 0;
    int Attr = 0;
    Fcb Pattern{};
};
// The one walk of the program: FINDFIRST replaces it, even when it then fails, and FINDNEXT goes
// on from it without reading the caller's record.
Search Walk;

uint16_t dosDate(const host::ClockTime& t)
{
    if (t.Year < 1980) return (0 << 9) | (1 << 5) | 1;
    if (t.Year > 2107) return static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    return static_cast<uint16_t>(((t.Year - 1980) << 9) | (t.Month << 5) | t.Day);
}

uint16_t dosTime(const host::ClockTime& t)
{
    if (t.Year < 1980) return 0;
    return static_cast<uint16_t>((t.Hour << 11) | (t.Minute << 5) | (std::min(t.Second, 59) / 2));
}

// Fills rec with the next entry of the walk that passes the attribute mask.
int nextMatch(FindRecord& rec)
{
    while (Walk.Active && Walk.Next < Walk.Entries.size()) {
        size_t idx = Walk.Next++;
        const auto& [dosname, hostname] = Walk.Entries[idx];
        std::string host = Walk.HostDir == "/" ? "/" + hostname : Walk.HostDir + "/" + hostname;
        host::FileInfo st;
        // Gone since the walk began, or a link that leads out of the drive's mount.
        if (!STATINMOUNT(S().Drives[Walk.Drive].Root, host, st)) continue;
        bool dir = st.IsDir;
        if (dir && !(Walk.Attr & AttrDirectory)) continue;
        if (!dir && !st.IsFile) continue;
        std::memset(&rec, 0, sizeof rec);
        rec.State[0] = static_cast<uint8_t>(Walk.Drive + 1);
        std::memcpy(rec.State + 1, Walk.Pattern.Name, 8);
        std::memcpy(rec.State + 9, Walk.Pattern.Ext, 3);
        rec.State[12] = static_cast<uint8_t>(Walk.Attr);
        rec.State[13] = static_cast<uint8_t>(Walk.Next & 0xFF);
        rec.State[14] = static_cast<uint8_t>((Walk.Next >> 8) & 0xFF);
        uint8_t attr = dir ? AttrDirectory : AttrArchive;
        if (!dir && HOSTREADONLY(host, st)) attr |= AttrReadOnly;
        rec.Attr = attr;
        const host::ClockTime t = host::LOCALTIMEOF(st.Modified);
        uint16_t tm = dosTime(t), dt = dosDate(t);
        uint32_t size = dir ? 0 : static_cast<uint32_t>(std::min<int64_t>(st.Size, UINT32_MAX));
        // The record's words are little-endian, as DOS writes them.
        uint8_t* p = reinterpret_cast<uint8_t*>(&rec);
        p[22] = tm & 0xFF;
        p[23] = tm >> 8;
        p[24] = dt & 0xFF;
        p[25] = dt >> 8;
        for (int i = 0; i < 4; ++i) p[26 + i] = static_cast<uint8_t>(size >> (8 * i));
        std::memcpy(rec.Name, dosname.data(), std::min<size_t>(dosname.size(), 12));
        return 0;
    }
    Walk.Active = false;
    SETERROR(ErrNoMoreFiles, DEVICE(Walk.Drive));
    return ErrNoMoreFiles;
}

Fcb nameFcb(std::string_view name)
{
    Fcb f;
    if (name == "." || name == "..") {
        field(name, f.Name, 8);
        field("", f.Ext, 3);
        return f;
    }
    size_t dot = name.find('.');
    field(name.substr(0, dot), f.Name, 8);
    field(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1), f.Ext, 3);
    return f;
}

}  // namespace

bool WILDMATCH(std::string_view pattern, std::string_view name)
{
    if (name != "." && name != ".." && !VISIBLE(name)) return false;
    return fcbMatch(patternFcb(pattern), nameFcb(name));
}

namespace {

// A plain name without wildcards: the entry the whole listing would keep for it is the
// upper-case spelling, else the lower-case one, when either is there. False when neither
// is (only a name in mixed case needs the whole directory).
bool plainEntry(const std::string& dir, const std::string& name)
{
    host::FileInfo info;
    for (const std::string& spelling : {UPPER(name), LOWER(name)}) {
        const std::string path = dir == "/" ? "/" + spelling : dir + "/" + spelling;
        if (host::LINKINFO(path, info) != 0) continue;
        Walk.Entries.emplace_back(UPPER(name), spelling);
        return true;
    }
    return false;
}

// One entry per DOS name of the directory, in DOS name order: the exact upper-case spelling
// first, then the lower, then the first other spelling in byte order (as lookups choose).
// With dots, "." and ".." come first.
std::vector<std::pair<std::string, std::string>> dosEntries(const std::string& dir, bool dots)
{
    std::vector<std::pair<std::string, std::string>> all;
    host::LISTDIR(dir, [&](std::string_view n) {
        if (VISIBLE(n)) all.emplace_back(UPPER(n), std::string(n));
    });
    auto rank = [](const std::pair<std::string, std::string>& e) {
        if (e.second == e.first) return 0;
        return e.second == LOWER(e.first) ? 1 : 2;
    };
    std::sort(all.begin(), all.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        int ra = rank(a), rb = rank(b);
        if (ra != rb) return ra < rb;
        return a.second < b.second;
    });
    std::vector<std::pair<std::string, std::string>> entries;
    if (dots) {
        entries.emplace_back(".", ".");
        entries.emplace_back("..", "..");
    }
    for (size_t i = 0; i < all.size(); ++i) {
        if (i > 0 && all[i].first == all[i - 1].first) continue;
        entries.push_back(all[i]);
    }
    return entries;
}

}  // namespace

int FINDFIRST(std::string_view spec, int attr, FindRecord& rec)
{
    SAFE();
    Walk = Search{};
    auto sp = SPLITPATH(spec, true);
    if (!sp) return LASTERROR().Code == ErrInvalidDrive ? ErrInvalidDrive : ErrPathNotFound;
    auto dir = WALKDIRS(sp->Drive, sp->Parts, sp->Parts.size());
    if (!dir) return ErrPathNotFound;
    if (sp->Last.empty() || attr == AttrVolume) {
        SETERROR(ErrNoMoreFiles, DEVICE(sp->Drive));
        return ErrNoMoreFiles;
    }
    Walk.Drive = sp->Drive;
    Walk.HostDir = *dir;
    Walk.Attr = attr;
    Walk.Pattern = patternFcb(sp->Last);
    if (sp->Last.find_first_of("*?") == std::string::npos && PLAINNAME(sp->Last) &&
        plainEntry(*dir, sp->Last)) {
        Walk.Active = true;
        return nextMatch(rec);
    }
    for (auto& e : dosEntries(*dir, (attr & AttrDirectory) && !sp->Parts.empty()))
        if (fcbMatch(Walk.Pattern, nameFcb(e.first))) Walk.Entries.push_back(std::move(e));
    Walk.Active = true;
    return nextMatch(rec);
}

int FINDNEXT(FindRecord& rec)
{
    SAFE();
    if (!Walk.Active) {
        SETERROR(ErrNoMoreFiles, DEVICE(Walk.Drive));
        return ErrNoMoreFiles;
    }
    return nextMatch(rec);
}

}  // namespace dos
