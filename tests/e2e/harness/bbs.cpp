// The BBS stand-in: the temporary home tree, DOOR.SYS and the session configuration file,
// and the CP437 table.
#include "tests/e2e/harness/harness.h"

#include "pc/host/host.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace e2e {

// The scale can only lengthen the wait: std::max holds it at 1 or more, so 0.5, or text that atof
// reads as 0, still gives 15000 ms, while 2.5 gives 37500 ms. The variable is read anew at each
// call.
Ms DEFAULTTIMEOUT()
{
    double scale = 1;
    if (const char* s = std::getenv("E2E_TIMEOUT_SCALE")) scale = std::max(1.0, std::atof(s));
    return Ms(static_cast<int64_t>(15000 * scale));
}

std::string BIN(std::string_view name) { return std::string(BIN_DIR) + "/" + std::string(name); }
std::string TESTBIN(std::string_view name)
{
    return std::string(TEST_BIN_DIR) + "/" + std::string(name);
}
std::string SOURCEPATH(std::string_view rel)
{
    return std::string(SOURCE_DIR) + "/" + std::string(rel);
}

// ---- CP437 ----
namespace {
// The position is the mapping: entry i belongs to byte 128 + i, so an entry added or dropped
// shifts the glyphs of all bytes after it.
const char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
}  // namespace

// Byte 128 takes entry 0 (0x00C7) and byte 255 entry 127 (0x00A0).
char32_t CP437CHAR(uint8_t ch) { return ch < 128 ? ch : kHigh[ch - 128]; }

// The terminal's UTF-8 is the host's encoder; the table above stays the tests' own.
std::string UTF8(char32_t cp)
{
    std::string out;
    host::APPENDUTF8(out, cp);
    return out;
}

// Control bytes stay control characters here (CR remains CR, ESC remains ESC), since bytes below
// 128 map to themselves. The reserve is a lower bound: a byte from 128 up becomes two or three
// UTF-8 bytes.
std::string CP437TOUTF8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) out += UTF8(CP437CHAR(c));
    return out;
}

// ---- DOOR.SYS ----
DoorSys::DoorSys()
{
    Lines = {
        "COM1:",                // 1 port
        "19200",                // 2 connect baud
        "8",                    // 3 data bits
        "1",                    // 4 node
        "19200",                // 5 port rate
        "Y",                    // 6 screen on
        "N",                    // 7 printer
        "Y",                    // 8 page bell
        "Y",                    // 9 caller alarm
        "JOHN SMITH",           // 10 user name
        "SPRINGFIELD, IL",      // 11 city
        "217-555-0101",         // 12 home phone
        "217-555-0102",         // 13 data phone
        "SECRET",               // 14 password
        "20",                   // 15 security level
        "12",                   // 16 times on
        "12-01-26",             // 17 last call date
        "3600",                 // 18 seconds left
        "60",                   // 19 minutes left
        "GR",                   // 20 graphics
        "23",                   // 21 page length
        "N",                    // 22 expert mode
        "1,2,3",                // 23 conferences
        "1",                    // 24 conference exited from
        "12-31-99",             // 25 expiry date
        "5",                    // 26 user record
        "Z",                    // 27 default protocol
        "3",                    // 28 uploads
        "10",                   // 29 downloads
        "0",                    // 30 K today
        "9999",                 // 31 K daily limit
        "01-01-70",             // 32 birth date
        "C:\\BBS",              // 33 main path
        "C:\\BBS\\GEN",         // 34 general path
        "Sam Sysop",            // 35 sysop name
        "JSMITH",               // 36 alias
        "02:00",                // 37 event time
        "Y",                    // 38 error-correcting
        "N",                    // 39 ANSI in plain mode
        "Y",                    // 40 record locking
        "7",                    // 41 default colour
        "0",                    // 42 time credits
        "12-01-26",             // 43 last new-files scan
        "20:49",                // 44 time of this call
        "19:30",                // 45 time of last call
        "50",                   // 46 max daily files
        "0",                    // 47 files today
        "100",                  // 48 K uploaded
        "500",                  // 49 K downloaded
        "Harness test caller",  // 50 comment
        "3",                    // 51 doors opened
        "7",                    // 52 messages left
    };
}

DoorSys DoorSys::Local()
{
    DoorSys d;
    d.Set(ds::ComPort, "COM0:");
    return d;
}

namespace {
// Shared by both Set methods; it returns self so that calls can be chained. A line of 0 or less
// throws.
template <class T> T& setLine(T& self, std::vector<std::string>& lines, int line, std::string value)
{
    if (line < 1) throw std::invalid_argument("line numbers start at 1");
    if (static_cast<size_t>(line) > lines.size()) lines.resize(line);
    lines[line - 1] = std::move(value);
    return self;
}
// Returns a reference, so a line out of range needs the static empty string to refer to. For a
// line in range the reference points into the vector, and a later Set, Extend or Truncate can
// invalidate it.
const std::string& getLine(const std::vector<std::string>& lines, int line)
{
    static const std::string empty;
    if (line < 1 || static_cast<size_t>(line) > lines.size()) return empty;
    return lines[line - 1];
}
// The last line gets its CR LF too; no lines at all give an empty text.
std::string joinCrLf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}
}  // namespace

DoorSys& DoorSys::Set(int line, std::string value)
{
    return setLine(*this, Lines, line, std::move(value));
}
const std::string& DoorSys::Get(int line) const { return getLine(Lines, line); }
// Only shortens: a negative count, or one at or above the present size, changes nothing.
// Truncate(0) leaves an empty file.
DoorSys& DoorSys::Truncate(int count)
{
    if (count >= 0 && static_cast<size_t>(count) < Lines.size()) Lines.resize(count);
    return *this;
}
DoorSys& DoorSys::Extend(int count)
{
    while (static_cast<int>(Lines.size()) < count)
        Lines.push_back("EXTRA LINE " + std::to_string(Lines.size() + 1));
    return *this;
}
std::string DoorSys::Text() const { return joinCrLf(Lines); }

// ---- session configuration ----
SessionCfg::SessionCfg()
{
    Lines = {
        "C:\\BBS",                 // 1 directory of DOOR.SYS
        "Harness Test BBS",        // 2 BBS name
        "0",                       // 3 IRQ of COM3/COM4
        "0",                       // 4 base of COM3/COM4
        "STANDARD",                // 5 interface
        "D000",                    // 6 DigiBoard memory segment
        "324",                     // 7 DigiBoard I/O port
        "0",                       // 8 DigiBoard channel / INT 14h port
        " 3F8",                    // 9 DSZ port (first character unused)
        "4",                       // 10 DSZ IRQ
        "C:\\DOOR\\TARN2DOR.CFG",  // 11 door configuration
    };
}
SessionCfg& SessionCfg::Set(int line, std::string value)
{
    return setLine(*this, Lines, line, std::move(value));
}
const std::string& SessionCfg::Get(int line) const { return getLine(Lines, line); }
SessionCfg& SessionCfg::Truncate(int count)
{
    if (count >= 0 && static_cast<size_t>(count) < Lines.size()) Lines.resize(count);
    return *this;
}
std::string SessionCfg::Text() const { return joinCrLf(Lines); }

// ---- the home ----
BbsHome::BbsHome()
{
    // An empty TMPDIR counts as unset.
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/e2e-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a null; root_
    // then takes the finished name from that buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
    root_ = buf.data();
    // The drive must be mounted before the MakeDir calls, because Host asks DriveDir, which throws
    // for a letter not in drives_.
    AddDrive('C');
    MakeDir("BBS");
    MakeDir("DOOR");
    CurDir['C'] = "\\DOOR";
}

BbsHome::~BbsHome()
{
    // The variable's presence is what counts, even with an empty value.
    if (std::getenv("E2E_KEEP")) {
        std::fprintf(stderr, "e2e: home kept in %s\n", root_.c_str());
        return;
    }
    // The error code keeps a failed removal from throwing out of the destructor. Only the tree
    // under root_ goes; a directory mounted from elsewhere by MountDrive stays.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

std::string BbsHome::DriveDir(char letter) const
{
    // Keys of drives_ are upper case, so either case of the letter finds the drive. The cast to
    // unsigned char is needed because toupper is undefined for negative values.
    auto it = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    if (it == drives_.end())
        throw std::invalid_argument(std::string("drive not mounted: ") + letter);
    return it->second;
}

std::string BbsHome::AddDrive(char letter)
{
    // The key is upper case and the host directory lower case: 'd' is stored under 'D' and lives
    // in <root>/d.
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    std::string dir =
        root_ + "/" + static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    fs::create_directories(dir);
    drives_[letter] = dir;
    return dir;
}

// The directory is neither created nor checked, and a letter already mounted now points to the new
// one.
void BbsHome::MountDrive(char letter, const std::string& hostDir)
{
    drives_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = hostDir;
}

// Splits rel at either separator and drops empty parts, so a leading, doubled or trailing
// separator has no effect and "" gives the drive's own directory. The parts are then resolved one
// by one from there: with DOOR on disk, "door\\new.txt" becomes <root>/c/DOOR/new.txt.
std::string BbsHome::Host(std::string_view rel, char drive) const
{
    std::string path = DriveDir(drive);
    std::string part;
    std::vector<std::string> parts;
    for (char c : rel) {
        if (c == '/' || c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    for (const auto& p : parts) {
        std::string exact = path + "/" + p;
        std::error_code ec;
        // An exact match wins; the directory is searched only without one, and the first name that
        // differs just in case is taken.
        if (!fs::exists(exact, ec)) {
            // With the error code a directory that is missing or unreadable yields no entries
            // instead of throwing, so the remaining parts keep the spelling given.
            for (const auto& e : fs::directory_iterator(path, ec)) {
                std::string name = e.path().filename().string();
                if (strcasecmp(name.c_str(), p.c_str()) == 0) {
                    exact = path + "/" + name;
                    break;
                }
            }
        }
        path = exact;
    }
    return path;
}

// The path is always taken from the drive's root: "C:BBS" and "C:\\BBS" give the same result, and
// CurDir is not consulted.
std::string BbsHome::HostOfDos(std::string_view dosPath) const
{
    if (dosPath.size() < 2 || dosPath[1] != ':')
        throw std::invalid_argument("DOS path without a drive: " + std::string(dosPath));
    return Host(dosPath.substr(2), dosPath[0]);
}

// Since Host ignores case, writing "bbs/door.sys" replaces an existing BBS/DOOR.SYS and makes no
// second file beside it.
void BbsHome::WriteFile(std::string_view rel, std::string_view content, char drive)
{
    std::string p = Host(rel, drive);
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    // One check covers both failures, as writing to a stream that did not open fails as well.
    if (!f) throw std::runtime_error("cannot write " + p);
}

// nullopt means the file could not be opened; an empty file gives an empty string.
std::optional<std::string> BbsHome::ReadFile(std::string_view rel, char drive) const
{
    std::ifstream f(Host(rel, drive), std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// An error while looking counts as false, but a drive that is not mounted still throws, from
// DriveDir.
bool BbsHome::Exists(std::string_view rel, char drive) const
{
    std::error_code ec;
    return fs::exists(Host(rel, drive), ec);
}

bool BbsHome::IsDir(std::string_view rel, char drive) const
{
    std::error_code ec;
    return fs::is_directory(Host(rel, drive), ec);
}

void BbsHome::MakeDir(std::string_view rel, char drive)
{
    fs::create_directories(Host(rel, drive));
}

// A missing path is no error. An empty rel names the drive's directory itself, so the whole
// drive's tree would go.
void BbsHome::Remove(std::string_view rel, char drive)
{
    std::error_code ec;
    fs::remove_all(Host(rel, drive), ec);
}

std::vector<std::string> BbsHome::ListDir(std::string_view rel, char drive) const
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Host(rel, drive), ec))
        names.push_back(e.path().filename().string());
    // Directory order is unspecified, so sorting makes results comparable. It goes by byte value:
    // "Z" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

std::string BbsHome::WriteDoorSys(const DoorSys& d, std::string_view dosDir)
{
    // Trailing separators go first so that a drive root works too: "C:\\" becomes "C:" and the
    // file "C:\\DOOR.SYS".
    std::string dir(dosDir);
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    std::string host = HostOfDos(dir + "\\DOOR.SYS");
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream f(host, std::ios::binary | std::ios::trunc);
    f << d.Text();
    return host;
}

std::string BbsHome::WriteSessionCfg(const SessionCfg& c, std::string_view dosPath)
{
    std::string host = HostOfDos(dosPath);
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream f(host, std::ios::binary | std::ios::trunc);
    f << c.Text();
    // The DOS path is returned as given, while WriteDoorSys returns a host path; the two results
    // are not interchangeable.
    return std::string(dosPath);
}

// A snapshot of the mounts and current directories at the time of the call. A new home gives
// PC_DRIVE_C, PC_CURDRIVE=C and PC_CWD_C=\DOOR. Keys of CurDir are used unchanged, so they need
// upper-case letters like those of drives_.
std::vector<std::pair<std::string, std::string>> BbsHome::DosEnv() const
{
    std::vector<std::pair<std::string, std::string>> env;
    for (const auto& [letter, dir] : drives_)
        env.emplace_back(std::string("PC_DRIVE_") + letter, dir);
    env.emplace_back("PC_CURDRIVE", std::string(1, CurDrive));
    for (const auto& [letter, dir] : CurDir) env.emplace_back(std::string("PC_CWD_") + letter, dir);
    return env;
}

}  // namespace e2e
