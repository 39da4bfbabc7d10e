// The host's files, directories and names as the DOS layer uses them: thin calls of Linux
// that answer errno-style (a result >= 0, or a negative errno) and leave what a failure
// means for DOS to the DOS layer. A signal does not cut a read, a write or a lock short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace host {

// ---- descriptors ----
// How FDOPEN opens: for reading, writing or both; creating a missing file (mode 0666 less
// the umask), only a new one, emptying it, appending; refusing a symbolic link.
enum OpenHow : unsigned {
    OpenRead = 1,
    OpenWrite = 2,
    OpenCreate = 4,
    OpenNew = 8,  // with OpenCreate: fails (-EEXIST) when the name exists
    OpenTruncate = 16,
    OpenAppend = 32,
    OpenNoFollow = 64,
};
// The new descriptor (close-on-exec), or -errno.
int FDOPEN(const std::string& path, unsigned how);
// At most len bytes: the count (0 at the end), or -errno.
int64_t FDREAD(int fd, void* buf, size_t len);
int64_t FDWRITE(int fd, const void* buf, size_t len);
enum class SeekFrom { Start, Here };
// The new position, or -errno.
int64_t FDSEEK(int fd, int64_t offset, SeekFrom from);
int FDCLOSE(int fd);
int FDSYNC(int fd);  // the file's data on the disk
// An exclusive lock of the whole open file (flock), shared by nothing else that locks it:
// waited for, tried (-EWOULDBLOCK when another holds it), or given back.
enum class LockHow { Wait, Try, Release };
int FDLOCK(int fd, LockHow how);

// ---- what a name is ----
struct FileInfo {
    bool IsDir = false;
    bool IsFile = false;    // a regular file
    bool IsLink = false;    // a symbolic link (LINKINFO only)
    bool Writable = false;  // its mode has a write bit
    int64_t Size = 0;
    int64_t Modified = 0;            // epoch seconds
    uint64_t Device = 0, Inode = 0;  // both the same: the same file
};
// 0, or -errno. PATHINFO follows symbolic links, LINKINFO does not.
int PATHINFO(const std::string& path, FileInfo& info);
int LINKINFO(const std::string& path, FileInfo& info);
int FDINFO(int fd, FileInfo& info);
// The path with every link and "." or ".." resolved; "" when it cannot be.
std::string REALPATH(const std::string& path);
// Whether path, a name on device (its FileInfo's), is on a mount that is read-only (false
// when that cannot be told).
bool ONREADONLYMOUNT(const std::string& path, uint64_t device);
// Bytes free for an unprivileged user on the file system of path, or -errno.
int64_t FREEBYTES(const std::string& path);

// ---- names ----
// 0, or -errno.
int MAKEDIR(const std::string& path);
int REMOVEDIR(const std::string& path);
int REMOVEFILE(const std::string& path);
int CHANGEDIR(const std::string& path);  // the process's working directory
// Renames, replacing nothing: -EEXIST when to exists (checked just before on file systems
// that cannot refuse it themselves).
int RENAMENEW(const std::string& from, const std::string& to);
// Renames in one step, replacing to when it exists.
int RENAMEOVER(const std::string& from, const std::string& to);

// ---- directories ----
// Calls each(ctx, name) for every name in dir but "." and ".." (in the order the file
// system keeps). 0 once all came, or -errno (then some may have come).
using NameSink = void (*)(void* ctx, std::string_view name);
int LISTDIR(const std::string& dir, NameSink each, void* ctx);
template <class F> int LISTDIR(const std::string& dir, F&& each)
{
    using Fn = std::remove_reference_t<F>;
    return LISTDIR(
        dir, [](void* ctx, std::string_view name) { (*static_cast<Fn*>(ctx))(name); },
        const_cast<void*>(static_cast<const void*>(&each)));
}

}  // namespace host
