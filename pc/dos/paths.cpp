// Drives, DOS paths, names, directories and files by name.
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"
#include "pc/host/fs.h"
#include "pc/host/host.h"

namespace dos {

namespace {
DosError LastError;
DosError LastCritical;

bool allowedChar(unsigned char c)
{
    if (c >= 0x80) return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= 'a' && c <= 'z') return true;
    if (c >= '0' && c <= '9') return true;
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}
std::string_view trim(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return trimRight(s);
}

// Exact 8.3 form (no cutting): base 1-8, optional extension 1-3, allowed characters.
bool exact83(std::string_view name)
{
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
    for (unsigned char c : base)
        if (!allowedChar(c)) return false;
    for (unsigned char c : ext)
        if (!allowedChar(c)) return false;
    return true;
}

bool isDirPath(const std::string& path)
{
    host::FileInfo st;
    return host::PATHINFO(path, st) == 0 && st.IsDir;
}

std::string join(const std::string& dir, const std::string& name)
{
    if (dir == "/") return "/" + name;
    return dir + "/" + name;
}
}  // namespace

std::string DEVICEOF(std::string_view dospath)
{
    if (dospath.size() >= 2 && dospath[1] == ':') {
        char l = dospath[0];
        if (l >= 'a' && l <= 'z') l = static_cast<char>(l - 'a' + 'A');
        return std::string(1, l) + ":";
    }
    return std::string(1, GETDRIVE()) + ":";
}

const DosError& LASTERROR() { return LastError; }
void SETERROR(int code, std::string device)
{
    if (code >= 19 && code <= 31) LastCritical = {code - 19, device};
    LastError.Code = code;
    LastError.Device = std::move(device);
}
const DosError& LASTCRITICAL() { return LastCritical; }

namespace detail {

State& S()
{
    static State state;
    if (!state.Ready) {
        state.Ready = true;
        INITPATHS();
        INITCLOCK();
    }
    return state;
}

std::string UPPER(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string LOWER(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool VISIBLE(std::string_view name) { return exact83(name); }

std::optional<std::string> CUT83(std::string_view part)
{
    size_t dot = part.find('.');
    std::string_view base = trimRight(part.substr(0, dot));
    std::string_view ext;
    if (dot != std::string_view::npos) {
        ext = trimRight(part.substr(dot + 1));
        if (ext.find('.') != std::string_view::npos) return std::nullopt;
    }
    if (base.empty()) return std::nullopt;
    for (unsigned char c : base)
        if (!allowedChar(c)) return std::nullopt;
    for (unsigned char c : ext)
        if (!allowedChar(c)) return std::nullopt;
    std::string r(base.substr(0, 8));
    if (!ext.empty()) {
        r += '.';
        r += ext.substr(0, 3);
    }
    return r;
}

std::string DEVICE(int drive) { return std::string(1, static_cast<char>('A' + drive)) + ":"; }

int ERRNOCODE(int err)
{
    switch (err) {
    case ENOENT: return ErrFileNotFound;
    case ENOTDIR: return ErrPathNotFound;
    case EMFILE:
    case ENFILE: return ErrTooManyFiles;
    case ENOSPC:
    case EDQUOT: return ErrDiskFull;
    case EEXIST: return ErrFileExists;
    case EIO: return ErrReadFault;
    default: return ErrAccessDenied;
    }
}

bool HOSTREADONLY(const std::string& path)
{
    host::FileInfo st;
    if (host::PATHINFO(path, st) != 0) return false;
    return HOSTREADONLY(path, st);
}

bool HOSTREADONLY(const std::string& path, const host::FileInfo& st)
{
    if (!st.Writable) return true;
    return host::ONREADONLYMOUNT(path, st.Device);
}

std::optional<Split> SPLITPATH(std::string_view dospath, bool pattern)
{
    State& st = S();
    std::string_view p = dospath;
    while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
    if (!pattern) p = trimRight(p);
    Split out;
    out.Drive = st.Current;
    if (p.size() >= 2 && p[1] == ':') {
        char l = p[0];
        if (l >= 'a' && l <= 'z') l = static_cast<char>(l - 'a' + 'A');
        if (l < 'A' || l > 'Z') {
            SETERROR(ErrInvalidDrive, std::string(p.substr(0, 2)));
            return std::nullopt;
        }
        out.Drive = l - 'A';
        p.remove_prefix(2);
    }
    if (!st.Drives[out.Drive].Mounted) {
        SETERROR(ErrInvalidDrive, DEVICE(out.Drive));
        return std::nullopt;
    }
    bool absolute = !p.empty() && (p.front() == '\\' || p.front() == '/');
    std::vector<std::string> parts;
    if (!absolute) parts = st.Drives[out.Drive].Cwd;
    // Components, either separator; empty ones (a doubled backslash) read as nothing.
    std::vector<std::string_view> raw;
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find_first_of("\\/", i);
        if (j == std::string_view::npos) j = p.size();
        raw.push_back(p.substr(i, j - i));
        i = j + 1;
    }
    for (size_t k = 0; k < raw.size(); ++k) {
        bool last = k + 1 == raw.size();
        std::string_view c = raw[k];
        if (pattern && last) {
            out.Last = std::string(trimRight(c));
            break;
        }
        std::string_view t = trimRight(c);
        if (t.empty() || t == ".") continue;
        if (t == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        auto cut = CUT83(t);
        if (!cut) {
            SETERROR(ErrBadName, DEVICE(out.Drive));
            return std::nullopt;
        }
        parts.push_back(*cut);
    }
    out.Parts = std::move(parts);
    return out;
}

namespace {
// The spellings of the last few directories listed, DOS name to the host name a lookup takes.
// Hits are taken from them only after a stat. A miss is never taken from them: a name
// missing at the last listing only makes the lookup list the directory afresh first, which
// spares the stats of its spellings when it is still missing. The program's own creates and
// deletes are noted in them, so that this guess stays right for its working files.
struct DirCache {
    std::string Dir;
    std::unordered_map<std::string, std::string> Best;
    uint64_t Used = 0;
};
// Slots are reused least recently used first; CacheClock grows with each use and stamps Used, and
// 0 is left to free slots.
std::array<DirCache, 4> Caches;
uint64_t CacheClock = 0;

DirCache* cached(const std::string& hostdir)
{
    for (DirCache& c : Caches)
        if (!c.Dir.empty() && c.Dir == hostdir) {
            c.Used = ++CacheClock;
            return &c;
        }
    return nullptr;
}

void keep(DirCache& c, std::string_view n)
{
    std::string up = UPPER(n);
    auto [it, fresh] = c.Best.try_emplace(up, n);
    if (!fresh && n < it->second) it->second = std::string(n);
}

// Lists hostdir afresh (one open, getdents until the end, one close). nullptr when it
// cannot be listed (then nothing of it is kept).
DirCache* scan(const std::string& hostdir)
{
    DirCache* c = cached(hostdir);
    if (!c) {
        c = &Caches[0];
        for (DirCache& e : Caches)
            if (e.Used < c->Used) c = &e;
        c->Dir = hostdir;
        c->Used = ++CacheClock;
    }
    c->Best.clear();
    const int got = host::LISTDIR(hostdir, [c](std::string_view n) {
        if (VISIBLE(n)) keep(*c, n);
    });
    if (got < 0) {
        c->Dir.clear();
        c->Best.clear();
        c->Used = 0;
        return nullptr;
    }
    return c;
}

// The program itself made (present) or removed a host name: the listings follow.
void noteName(const std::string& host, bool present)
{
    const size_t slash = host.find_last_of('/');
    if (slash == std::string::npos) return;
    DirCache* c = cached(slash == 0 ? "/" : host.substr(0, slash));
    if (!c) return;
    std::string_view n = std::string_view(host).substr(slash + 1);
    if (!VISIBLE(n)) return;
    if (present)
        keep(*c, n);
    else
        c->Best.erase(UPPER(n));
}
}  // namespace

void NOTECREATED(const std::string& host) { noteName(host, true); }

bool STATINMOUNT(const std::string& root, const std::string& path, host::FileInfo& st)
{
    if (host::LINKINFO(path, st) != 0) return false;
    if (!st.IsLink) return true;
    // A link: only a target inside the mount is there (the one cost that links pay).
    const std::string target = host::REALPATH(path);
    if (target.empty()) return false;
    const bool inside = root == "/" || target == root ||
                        (target.size() > root.size() && target.compare(0, root.size(), root) == 0 &&
                         target[root.size()] == '/');
    return inside && host::PATHINFO(target, st) == 0;
}

std::optional<std::string> LOOKUP(const std::string& hostdir, const std::string& name, bool* isDir,
                                  const std::string* root, host::FileInfo* found)
{
    // The stat that finds the name also tells whether it is a directory, so callers need
    // no second one.
    host::FileInfo stbuf;
    auto here = [&](const std::string& n) {
        const std::string path = join(hostdir, n);
        if (root ? !STATINMOUNT(*root, path, stbuf) : host::PATHINFO(path, stbuf) != 0)
            return false;
        if (isDir) *isDir = stbuf.IsDir;
        if (found) *found = stbuf;
        return true;
    };
    std::string up = UPPER(name), low = LOWER(name);
    bool listed = false;
    if (up != low && VISIBLE(name)) {
        if (DirCache* c = cached(hostdir); c && c->Best.count(up) == 0) {
            // Missing at the last listing: most likely a name about to be created. A fresh
            // listing that lacks it answers alone; one that holds it leaves the usual order.
            DirCache* fresh = scan(hostdir);
            if (fresh && fresh->Best.count(up) == 0) return std::nullopt;
            listed = fresh != nullptr;
        }
    }
    if (here(name)) return name;
    if (up != name && here(up)) return up;
    if (low != name && here(low)) return low;
    if (up == low) return std::nullopt;
    if (!listed) {
        if (DirCache* c = cached(hostdir)) {
            auto it = c->Best.find(up);
            if (it != c->Best.end() && here(it->second)) return it->second;
        }
    }
    DirCache* c = listed ? cached(hostdir) : scan(hostdir);
    if (!c) return std::nullopt;
    auto it = c->Best.find(up);
    if (it == c->Best.end()) return std::nullopt;
    // Found by the scan: a name gone since then, or a link that leads out of the mount, is
    // not there.
    if (!here(it->second)) return std::nullopt;
    return it->second;
}

std::optional<std::string> WALKDIRS(int drive, const std::vector<std::string>& parts, size_t count,
                                    host::FileInfo* last)
{
    const std::string& root = S().Drives[drive].Root;
    std::string host = root;
    const size_t n = std::min(count, parts.size());
    for (size_t k = 0; k < n; ++k) {
        bool isDir = false;
        auto found = LOOKUP(host, parts[k], &isDir, &root, last);
        if (!found || !isDir) {
            SETERROR(ErrPathNotFound, DEVICE(drive));
            return std::nullopt;
        }
        host = join(host, *found);
    }
    return host;
}

std::optional<Resolved> RESOLVE(std::string_view dospath, bool existing)
{
    auto sp = SPLITPATH(dospath);
    if (!sp) return std::nullopt;
    Resolved r;
    r.Drive = sp->Drive;
    if (sp->Parts.empty()) {
        r.Host = S().Drives[sp->Drive].Root;
        r.Exists = r.IsDir = r.IsRoot = true;
        return r;
    }
    r.HaveDirSt = sp->Parts.size() > 1;
    auto dir = WALKDIRS(sp->Drive, sp->Parts, sp->Parts.size() - 1, &r.DirSt);
    if (!dir) return std::nullopt;
    const std::string& last = sp->Parts.back();
    bool isDir = false;
    auto found = LOOKUP(*dir, last, &isDir, &S().Drives[sp->Drive].Root, &r.St);
    if (found) {
        r.Host = join(*dir, *found);
        r.Exists = true;
        r.IsDir = isDir;
        return r;
    }
    if (existing) {
        SETERROR(ErrFileNotFound, DEVICE(sp->Drive));
        return std::nullopt;
    }
    r.Host = join(*dir, last);
    return r;
}

namespace {
// The host directory relative to a mount root as DOS components, when every one is a
// name DOS can show.
std::optional<std::vector<std::string>> relParts(const std::string& root, const std::string& host)
{
    std::string prefix = root == "/" ? "/" : root + "/";
    std::vector<std::string> parts;
    if (host == root) return parts;
    if (host.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::string_view rest = std::string_view(host).substr(prefix.size());
    while (!rest.empty()) {
        size_t j = rest.find('/');
        std::string_view c = rest.substr(0, j);
        if (!VISIBLE(c)) return std::nullopt;
        parts.push_back(UPPER(c));
        if (j == std::string_view::npos) break;
        rest.remove_prefix(j + 1);
    }
    return parts;
}

// The drives PC_DRIVE_A to PC_DRIVE_Z mount. A mount given counts even when its directory
// is missing: that drive is then not there, and C: never stands in for it at the program's
// own directory. With no mounts given, drive C is the host directory the program was
// started in (cwd).
void mountDrives(State& st, const std::string& cwd)
{
    bool any = false;
    for (int d = 0; d < 26; ++d) {
        std::string var = std::string("PC_DRIVE_") + static_cast<char>('A' + d);
        const auto v = host::ENVVAR(var);
        if (!v || v->empty()) continue;
        any = true;
        std::string root = host::REALPATH(*v);
        if (root.empty() || !isDirPath(root)) continue;
        st.Drives[d].Mounted = true;
        st.Drives[d].Root = root;
    }
    if (!any && !cwd.empty()) {
        st.Drives[2].Mounted = true;
        st.Drives[2].Root = cwd;
    }
}

// A drive's current directory as a parent left it in PC_CWD_<letter> ("D:\GAMES\ARCADE",
// either slash, "." and ".." followed), when every part is a DOS name and the directory is
// there; nullopt otherwise.
std::optional<std::vector<std::string>> inheritedCwd(State& st, int d, std::string_view t)
{
    if (t.size() >= 2 && t[1] == ':') t.remove_prefix(2);
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= t.size()) {
        size_t j = t.find_first_of("\\/", i);
        if (j == std::string_view::npos) j = t.size();
        std::string_view c = trimRight(t.substr(i, j - i));
        i = j + 1;
        if (c.empty() || c == ".") continue;
        if (c == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        auto cut = CUT83(c);
        if (!cut) return std::nullopt;
        parts.push_back(UPPER(*cut));
    }
    const int saved = st.Current;
    st.Current = d;
    const bool there = WALKDIRS(d, parts, parts.size()).has_value();
    st.Current = saved;
    if (!there) return std::nullopt;
    return parts;
}

// The drive the program starts on: the one PC_CURDRIVE names, else the deepest mount that
// holds the host directory it was started in (cwdDrive), else C:, else the first mounted.
int startDrive(const State& st, int cwdDrive)
{
    if (const auto v = host::ENVVAR("PC_CURDRIVE"); v && !v->empty()) {
        char l = (*v)[0];
        if (l >= 'a' && l <= 'z') l = static_cast<char>(l - 'a' + 'A');
        if (l >= 'A' && l <= 'Z' && st.Drives[l - 'A'].Mounted) return l - 'A';
    }
    if (cwdDrive >= 0) return cwdDrive;
    if (st.Drives[2].Mounted) return 2;
    for (int d = 0; d < 26; ++d)
        if (st.Drives[d].Mounted) return d;
    return 2;
}

}  // namespace

void INITPATHS()
{
    State& st = S();
    st.Drives = {};
    const std::string cwd = host::REALPATH(".");
    mountDrives(st, cwd);
    // Each drive's current directory: the one a parent left, else where the host directory
    // the program was started in lies on it.
    int cwdDrive = -1;
    size_t cwdDepth = 0;
    for (int d = 0; d < 26; ++d) {
        Drive& dr = st.Drives[d];
        if (!dr.Mounted) continue;
        std::string var = std::string("PC_CWD_") + static_cast<char>('A' + d);
        const auto v = host::ENVVAR(var);
        bool set = false;
        if (v && !v->empty()) {
            if (auto parts = inheritedCwd(st, d, *v)) {
                dr.Cwd = *parts;
                set = true;
            }
        }
        if (cwd.empty()) continue;
        if (auto rel = relParts(dr.Root, cwd)) {
            if (!set) dr.Cwd = *rel;
            if (cwdDrive < 0 || dr.Root.size() > cwdDepth) {
                cwdDrive = d;
                cwdDepth = dr.Root.size();
            }
        }
    }
    st.Current = startDrive(st, cwdDrive);
    SYNCENV();
}

void SYNCENV()
{
    State& st = S();
    host::SETENVVAR("PC_CURDRIVE", std::string(1, static_cast<char>('A' + st.Current)));
    for (int d = 0; d < 26; ++d) {
        const Drive& dr = st.Drives[d];
        if (!dr.Mounted) continue;
        std::string var = std::string("PC_CWD_") + static_cast<char>('A' + d);
        std::string val = "\\";
        for (size_t k = 0; k < dr.Cwd.size(); ++k) {
            if (k) val += '\\';
            val += dr.Cwd[k];
        }
        host::SETENVVAR(var, val);
    }
    if (st.Drives[st.Current].Mounted) {
        const Drive& dr = st.Drives[st.Current];
        if (auto host = WALKDIRS(st.Current, dr.Cwd, dr.Cwd.size())) {
            if (host::CHANGEDIR(*host) != 0) {
                // The directory vanished under us; the host cwd stays where it was.
            }
        }
    }
}

}  // namespace detail

using namespace detail;

// ---- names ------------------------------------------------------------------------------

bool PLAINNAME(std::string_view name)
{
    if (name == "." || name == "..") return false;
    return exact83(name);
}

bool PLAINDIR(std::string_view path)
{
    std::string_view p = trim(path);
    if (p.size() >= 2 && p[1] == ':') {
        char l = p[0];
        if (!((l >= 'A' && l <= 'Z') || (l >= 'a' && l <= 'z'))) return false;
        p.remove_prefix(2);
    }
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find('\\', i);
        if (j == std::string_view::npos) j = p.size();
        std::string_view c = trimRight(p.substr(i, j - i));
        i = j + 1;
        if (c.empty()) continue;
        if (!PLAINNAME(c)) return false;
    }
    return true;
}

std::optional<std::string> HOSTPATH(std::string_view dospath, bool existing)
{
    auto r = RESOLVE(dospath, existing);
    if (!r) return std::nullopt;
    return r->Host;
}

std::optional<std::string> FULLPATH(std::string_view dospath)
{
    auto sp = SPLITPATH(dospath);
    if (!sp) return std::nullopt;
    std::string out = DEVICE(sp->Drive) + "\\";
    for (size_t k = 0; k < sp->Parts.size(); ++k) {
        if (k) out += '\\';
        out += UPPER(sp->Parts[k]);
    }
    return out;
}

// ---- drives and directories -----------------------------------------------------------

char GETDRIVE() { return static_cast<char>('A' + S().Current); }

bool DRIVEVALID(char letter)
{
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return letter >= 'A' && letter <= 'Z' && S().Drives[letter - 'A'].Mounted;
}

std::string DRIVEMAP(char letter)
{
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return "no drive " + std::string(1, letter);
    const std::string var = std::string("PC_DRIVE_") + letter;
    const std::string name = std::string(1, letter) + ":";
    const std::string v = host::ENVVAR(var).value_or("");
    const Drive& dr = S().Drives[letter - 'A'];
    if (dr.Mounted && !v.empty()) return name + " is " + var + "=" + v;
    if (dr.Mounted)
        return name + " is the directory the program started in, " + dr.Root +
               " (no PC_DRIVE_<letter> is set)";
    if (v.empty()) return var + " is not set";
    host::FileInfo st;
    if (const int rc = host::PATHINFO(v, st); rc != 0)
        return var + "=" + v + (rc == -ENOENT ? " does not exist" : " cannot be reached");
    return var + "=" + v + " is not a directory";
}

bool SETDRIVE(char letter)
{
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (!DRIVEVALID(letter)) {
        SETERROR(ErrInvalidDrive, std::string(1, letter) + ":");
        return false;
    }
    // Selecting the current drive changes nothing, as in DOS (no environment rewrite, no
    // host chdir: SHELL and CHAIN bring both up to date before a child starts anyway).
    if (S().Current == letter - 'A') return true;
    S().Current = letter - 'A';
    SYNCENV();
    return true;
}

std::string GETDIR(char letter)
{
    State& st = S();
    int d = st.Current;
    if (letter) {
        if (!DRIVEVALID(letter)) {
            SETERROR(ErrInvalidDrive, std::string(1, letter) + ":");
            return "";
        }
        d = UPPER(std::string(1, letter))[0] - 'A';
    }
    std::string out;
    for (size_t k = 0; k < st.Drives[d].Cwd.size(); ++k) {
        if (k) out += '\\';
        out += st.Drives[d].Cwd[k];
    }
    return out;
}

bool CHDIR(std::string_view path)
{
    auto sp = SPLITPATH(path);
    if (!sp) return false;
    if (!WALKDIRS(sp->Drive, sp->Parts, sp->Parts.size())) return false;
    std::vector<std::string> up;
    for (auto& c : sp->Parts) up.push_back(UPPER(c));
    S().Drives[sp->Drive].Cwd = std::move(up);
    SYNCENV();
    return true;
}

bool MKDIR(std::string_view path)
{
    auto r = RESOLVE(path, false);
    if (!r) return false;
    if (r->Exists) {
        SETERROR(ErrAccessDenied, DEVICE(r->Drive));
        return false;
    }
    if (const int rc = host::MAKEDIR(r->Host); rc != 0) {
        SETERROR(ERRNOCODE(-rc), DEVICE(r->Drive));
        return false;
    }
    noteName(r->Host, true);
    return true;
}

bool RMDIR(std::string_view path)
{
    auto r = RESOLVE(path, true);
    if (!r) {
        if (LASTERROR().Code == ErrFileNotFound) SETERROR(ErrPathNotFound, LASTERROR().Device);
        return false;
    }
    if (!r->IsDir || r->IsRoot) {
        SETERROR(r->IsDir ? ErrAccessDenied : ErrPathNotFound, DEVICE(r->Drive));
        return false;
    }
    // DOS refuses to remove a directory that is some drive's current directory (or holds one).
    State& st = S();
    for (int d = 0; d < 26; ++d) {
        if (!st.Drives[d].Mounted) continue;
        int saved = st.Current;
        auto cur = WALKDIRS(d, st.Drives[d].Cwd, st.Drives[d].Cwd.size());
        st.Current = saved;
        if (cur && (*cur == r->Host || cur->compare(0, r->Host.size() + 1, r->Host + "/") == 0)) {
            SETERROR(ErrAccessDenied, DEVICE(r->Drive));
            return false;
        }
    }
    if (const int rc = host::REMOVEDIR(r->Host); rc != 0) {
        SETERROR(rc == -ENOENT ? ErrPathNotFound : ErrAccessDenied, DEVICE(r->Drive));
        return false;
    }
    noteName(r->Host, false);
    return true;
}

int64_t HOSTFREE(const std::string& hostdir)
{
    const int64_t bytes = host::FREEBYTES(hostdir);
    return bytes < 0 ? -1 : bytes;
}

int64_t FREECLAMP(int64_t bytes)
{
    if (bytes < 0) return -1;
    return std::min<int64_t>(bytes, INT32_MAX);
}

int64_t FREESPACE(char letter)
{
    if (!DRIVEVALID(letter)) {
        SETERROR(ErrInvalidDrive, std::string(1, letter) + ":");
        return -1;
    }
    int d = UPPER(std::string(1, letter))[0] - 'A';
    int64_t f = HOSTFREE(S().Drives[d].Root);
    if (f < 0) SETERROR(ErrInvalidDrive, DEVICE(d));
    return FREECLAMP(f);
}

// ---- files by name -----------------------------------------------------------------------

bool EXISTS(std::string_view path)
{
    auto r = RESOLVE(path, true);
    if (!r) return false;
    if (r->IsDir) {
        SETERROR(ErrFileNotFound, DEVICE(r->Drive));
        return false;
    }
    return true;
}

bool ISDIR(std::string_view path)
{
    auto r = RESOLVE(path, true);
    if (!r) return false;
    if (!r->IsDir) {
        SETERROR(ErrPathNotFound, DEVICE(r->Drive));
        return false;
    }
    return true;
}

bool KILL(std::string_view path)
{
    auto r = RESOLVE(path, true);
    if (!r) return false;
    if (r->IsDir || HOSTREADONLY(r->Host, r->St)) {
        SETERROR(r->IsDir ? ErrFileNotFound : ErrAccessDenied, DEVICE(r->Drive));
        return false;
    }
    if (const int rc = host::REMOVEFILE(r->Host); rc != 0) {
        SETERROR(ERRNOCODE(-rc), DEVICE(r->Drive));
        return false;
    }
    noteName(r->Host, false);
    return true;
}

bool RENAME(std::string_view from, std::string_view to)
{
    auto a = RESOLVE(from, true);
    if (!a) return false;
    auto b = RESOLVE(to, false);
    if (!b) return false;
    if (a->Drive != b->Drive) {
        SETERROR(ErrNotSameDevice, DEVICE(b->Drive));
        return false;
    }
    if (a->IsRoot) {
        SETERROR(ErrAccessDenied, DEVICE(a->Drive));
        return false;
    }
    if (b->Exists && b->Host != a->Host) {
        SETERROR(ErrAccessDenied, DEVICE(b->Drive));
        return false;
    }
    // The host refuses to replace an existing target here, so a target created meanwhile
    // by another node is never lost.
    if (b->Host == a->Host) return true;
    if (const int rc = host::RENAMENEW(a->Host, b->Host); rc != 0) {
        SETERROR(rc == -EEXIST ? ErrAccessDenied : ERRNOCODE(-rc), DEVICE(b->Drive));
        return false;
    }
    noteName(a->Host, false);
    noteName(b->Host, true);
    return true;
}

int64_t FILELEN(std::string_view path)
{
    auto r = RESOLVE(path, true);
    if (!r) return -1;
    if (r->IsDir) {
        SETERROR(ErrFileNotFound, DEVICE(r->Drive));
        return -1;
    }
    return r->St.Size;
}

bool READONLY(std::string_view path)
{
    auto r = RESOLVE(path, true);
    if (!r) return false;
    return r->IsRoot ? HOSTREADONLY(r->Host) : HOSTREADONLY(r->Host, r->St);
}

}  // namespace dos
