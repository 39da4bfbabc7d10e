// The host's file system: descriptors, what a name is, renames and
// removals, free space and directory listings.
#include "pc/host/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace host {

namespace {

// -errno of a failed call.
inline int failed() { return -errno; }

void fillInfo(const struct stat& st, FileInfo& info)
{
    info.IsDir = S_ISDIR(st.st_mode);
    info.IsFile = S_ISREG(st.st_mode);
    info.IsLink = S_ISLNK(st.st_mode);
    info.Writable = (st.st_mode & 0222) != 0;
    info.Size = st.st_size;
    info.Modified = st.st_mtime;
    info.Device = st.st_dev;
    info.Inode = st.st_ino;
}

}  // namespace

// ---- descriptors ----

int FDOPEN(const std::string& path, unsigned how)
{
    int flags = O_CLOEXEC;
    if ((how & OpenRead) && (how & OpenWrite))
        flags |= O_RDWR;
    else if (how & OpenWrite)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (how & OpenCreate) flags |= O_CREAT;
    if (how & OpenNew) flags |= O_EXCL;
    if (how & OpenTruncate) flags |= O_TRUNC;
    if (how & OpenAppend) flags |= O_APPEND;
    if (how & OpenNoFollow) flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags, 0666);
    return fd >= 0 ? fd : failed();
}

int64_t FDREAD(int fd, void* buf, size_t len)
{
    for (;;) {
        const ssize_t got = ::read(fd, buf, len);
        if (got >= 0) return got;
        if (errno != EINTR) return failed();
    }
}

int64_t FDWRITE(int fd, const void* buf, size_t len)
{
    for (;;) {
        const ssize_t put = ::write(fd, buf, len);
        if (put >= 0) return put;
        if (errno != EINTR) return failed();
    }
}

int64_t FDSEEK(int fd, int64_t offset, SeekFrom from)
{
    const off_t at =
        ::lseek(fd, static_cast<off_t>(offset), from == SeekFrom::Start ? SEEK_SET : SEEK_CUR);
    return at < 0 ? failed() : static_cast<int64_t>(at);
}

int FDCLOSE(int fd) { return ::close(fd) == 0 ? 0 : failed(); }

int FDSYNC(int fd) { return ::fsync(fd) == 0 ? 0 : failed(); }

int FDLOCK(int fd, LockHow how)
{
    const int op = how == LockHow::Release ? LOCK_UN
                   : how == LockHow::Try   ? LOCK_EX | LOCK_NB
                                           : LOCK_EX;
    for (;;) {
        if (::flock(fd, op) == 0) return 0;
        if (errno != EINTR) return failed();
    }
}

// ---- what a name is ----

int PATHINFO(const std::string& path, FileInfo& info)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return failed();
    fillInfo(st, info);
    return 0;
}

int LINKINFO(const std::string& path, FileInfo& info)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return failed();
    fillInfo(st, info);
    return 0;
}

int FDINFO(int fd, FileInfo& info)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) return failed();
    fillInfo(st, info);
    return 0;
}

std::string REALPATH(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string s = real;
    std::free(real);
    return s;
}

namespace {
// Read-only is a property of the mount a path is on, not of its device: a directory
// bind-mounted read-only shares its device with the writable mount it was taken from. The
// program's mounts are read once (a remount during a run is not seen): a device whose mounts
// all agree is answered from them; one with read-only and writable mounts, or one that is
// not listed (file systems that number their files' devices apart), by asking for the path
// itself.
struct DeviceMounts {
    dev_t Dev;
    bool AnyReadOnly = false, AnyWritable = false;
};

// "ro" or "rw" leads a mount's options (and the file system's own).
bool readOnlyOptions(std::string_view opts) { return opts.substr(0, opts.find(',')) == "ro"; }

std::vector<DeviceMounts> readMounts()
{
    std::vector<DeviceMounts> all;
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return all;
    std::string text;
    char buf[8192];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    ::close(fd);
    // id parent major:minor root mount-point mount-options [fields] - type source fs-options
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        std::vector<std::string_view> f;
        for (size_t i = 0; i < line.size();) {
            size_t j = line.find(' ', i);
            if (j == std::string_view::npos) j = line.size();
            f.push_back(line.substr(i, j - i));
            i = j + 1;
        }
        if (f.size() < 6) continue;
        size_t dash = 6;
        while (dash < f.size() && f[dash] != "-") ++dash;
        unsigned major = 0, minor = 0;
        if (std::sscanf(std::string(f[2]).c_str(), "%u:%u", &major, &minor) != 2) continue;
        const dev_t dev = makedev(major, minor);
        const bool ro =
            readOnlyOptions(f[5]) || (dash + 3 < f.size() && readOnlyOptions(f[dash + 3]));
        auto it = std::find_if(all.begin(), all.end(),
                               [&](const DeviceMounts& m) { return m.Dev == dev; });
        if (it == all.end()) it = all.insert(all.end(), DeviceMounts{dev});
        (ro ? it->AnyReadOnly : it->AnyWritable) = true;
    }
    return all;
}
}  // namespace

bool ONREADONLYMOUNT(const std::string& path, uint64_t device)
{
    // Never destroyed: exit handlers (a lock's clean-up) still delete files after static
    // destructors ran.
    static auto& mounts = *new std::vector<DeviceMounts>(readMounts());
    for (const DeviceMounts& m : mounts)
        if (m.Dev == device && m.AnyReadOnly != m.AnyWritable) return m.AnyReadOnly;
    struct statvfs vfs;
    if (::statvfs(path.c_str(), &vfs) != 0) return false;
    return (vfs.f_flag & ST_RDONLY) != 0;
}

int64_t FREEBYTES(const std::string& path)
{
    struct statvfs vfs;
    if (::statvfs(path.c_str(), &vfs) != 0) return failed();
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

// ---- names ----

int MAKEDIR(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : failed(); }

int REMOVEDIR(const std::string& path) { return ::rmdir(path.c_str()) == 0 ? 0 : failed(); }

int REMOVEFILE(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : failed(); }

int CHANGEDIR(const std::string& path) { return ::chdir(path.c_str()) == 0 ? 0 : failed(); }

int RENAMENEW(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return failed();
    // A file system without the no-replace form: look, then rename.
    if (::access(to.c_str(), F_OK) == 0) return -EEXIST;
    return RENAMEOVER(from, to);
}

int RENAMEOVER(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : failed();
}

// ---- directories ----

int LISTDIR(const std::string& dir, NameSink each, void* ctx)
{
    // One open, getdents until the end, one close: a large directory costs few calls.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failed();
    alignas(struct dirent64) char buf[16384];
    ssize_t got;
    while ((got = ::getdents64(fd, buf, sizeof buf)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
            at += e->d_reclen;
            const std::string_view n = e->d_name;
            if (n != "." && n != "..") each(ctx, n);
        }
    }
    const int rc = got < 0 ? failed() : 0;
    ::close(fd);
    return rc;
}

}  // namespace host
