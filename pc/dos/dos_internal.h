// Shared state and helpers of the DOS layer's own files (not for the programs).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host/fs.h"

// The device models deliver their interrupts at safe points: port I/O, BIOS, DOS and clock
// calls. Weak, so that programs without the models link.
namespace hw {
[[gnu::weak]] void SAFEPOINT();
}

namespace dos::detail {

inline void SAFE()
{
    if (&hw::SAFEPOINT) hw::SAFEPOINT();
}

struct Drive {
    bool Mounted = false;
    std::string Root;              // host directory, absolute, no trailing slash ("/" stays)
    std::vector<std::string> Cwd;  // current directory as upper-cased DOS components
};

struct State {
    bool Ready = false;
    std::array<Drive, 26> Drives;
    int Current = 2;  // 0 = A
};

State& S();        // initialised from the environment on first use
void INITPATHS();  // (re)reads mounts and current directories
void SYNCENV();    // PC_CURDRIVE, PC_CWD_<L> and the host cwd follow the state
void INITCLOCK();
int HELDLOCKFD();  // the descriptor of HOLDLOCK's lock, -1 none

// ASCII case folding, as DOS folds names, and its reverse.
std::string UPPER(std::string_view s);
std::string LOWER(std::string_view s);
// A host name DOS can show: valid 8.3 in any case.
bool VISIBLE(std::string_view name);
// One component of a name DOS would accept (trailing blanks of base and extension already
// ignored); cut to 8.3. nullopt when DOS refuses it.
std::optional<std::string> CUT83(std::string_view part);

struct Split {
    int Drive = 0;                   // 0 = A
    std::vector<std::string> Parts;  // components from the drive's root, cut to 8.3
    std::string Last;                // raw last component (wildcard searches)
};
// Lexical resolution: drive, root or current directory, ".", "..", doubled backslashes.
// When pattern, the last component is not checked or cut but given in Last (Parts holds
// the directory). Sets LASTERROR and returns nullopt for an invalid drive or refused name.
std::optional<Split> SPLITPATH(std::string_view dospath, bool pattern = false);

// The host name in hostdir that DOS name matches (exact spelling first, then all upper,
// all lower, then the first other spelling in byte order); nullopt when none. isDir, when
// given, is set to whether the name found is a directory (from the stat that found it).
// root, when given, is the mount the lookup stays in: a symbolic link whose target lies
// outside it (or is gone) is not there. found, when given, receives that stat (a link's
// target's), so that callers need no second one.
std::optional<std::string> LOOKUP(const std::string& hostdir, const std::string& name,
                                  bool* isDir = nullptr, const std::string* root = nullptr,
                                  host::FileInfo* found = nullptr);
// Stats host into st, following a symbolic link only when its target lies inside root (the
// drive's mount, itself a real path). False when host is gone or is a link that leads out.
bool STATINMOUNT(const std::string& root, const std::string& host, host::FileInfo& st);
// Walks components from the drive's root, every one an existing directory. nullopt and
// LASTERROR 3 when one is missing. last, when given, receives the stat of the directory
// reached (untouched when count is 0: the root is not stat'ed).
std::optional<std::string> WALKDIRS(int drive, const std::vector<std::string>& parts, size_t count,
                                    host::FileInfo* last = nullptr);

// The program created host (a file or directory): the lookups' listings follow (a guess of
// what is missing, never trusted for a miss).
void NOTECREATED(const std::string& host);

struct Resolved {
    std::string Host;  // host path
    int Drive = 0;
    bool Exists = false;
    bool IsDir = false;
    bool IsRoot = false;
    host::FileInfo St;       // the entry's stat (a link's target's) when it exists
                             // and is not the root
    host::FileInfo DirSt;    // the stat of the directory holding it, when HaveDirSt
    bool HaveDirSt = false;  // (not for names in the root)
};
// Full resolution. existing: the last component must exist (else LASTERROR 2).
std::optional<Resolved> RESOLVE(std::string_view dospath, bool existing);

std::string DEVICE(int drive);  // "C:"
int ERRNOCODE(int err);         // host errno to a DOS error code
bool HOSTREADONLY(const std::string& host);
// The same for a host file already stat'ed (read-only as its own mode or the mount it is on
// says).
bool HOSTREADONLY(const std::string& host, const host::FileInfo& st);

}  // namespace dos::detail
