// Locks, one-step replacement and whole-line appends for the files that nodes share.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"
#include "pc/host/fs.h"
#include "pc/host/host.h"

namespace dos {

namespace {

// A write that fails for another reason than space is a write fault.
int writeCode(int err)
{
    if (err == EIO) return ErrWriteFault;
    return detail::ERRNOCODE(err);
}

[[noreturn]] void fail(int code, std::string_view dospath, std::string_view what)
{
    std::string dev = DEVICEOF(dospath);
    SETERROR(code, dev);
    throw DosFault(code, dev, std::string(what) + " " + std::string(dospath));
}

std::string hostOf(std::string_view dospath)
{
    auto h = HOSTPATH(dospath, false);
    if (!h) {
        const DosError& e = LASTERROR();
        fail(e.Code ? e.Code : ErrPathNotFound, dospath, "Path not found:");
    }
    return *h;
}

int openLockFile(std::string_view dospath)
{
    const std::string path = hostOf(dospath);
    const int fd = host::FDOPEN(path, host::OpenRead | host::OpenWrite | host::OpenCreate);
    if (fd < 0) fail(detail::ERRNOCODE(-fd), dospath, "Cannot open lock file");
    return fd;
}

}  // namespace

namespace {

int HeldFd = -1;  // HOLDLOCK's lock

bool lockNow(int fd) { return host::FDLOCK(fd, host::LockHow::Try) == 0; }

}  // namespace

int detail::HELDLOCKFD() { return HeldFd; }

bool HOLDLOCK(std::string_view dospath)
{
    if (HeldFd >= 0) return true;
    const std::string path = hostOf(dospath);
    // Handed over by the program this one replaced, or by an entry script: the same open
    // file already holds the lock (taking it again on it changes nothing), or nobody does.
    if (const auto v = host::ENVVAR("PC_HELD_LOCK")) {
        const char* text = v->c_str();
        char* end = nullptr;
        const long fd = std::strtol(text, &end, 10);
        host::FileInfo mine, file;
        if (end != text && *end == '\0' && fd > 2 && fd < 65536 &&
            host::FDINFO(static_cast<int>(fd), mine) == 0 && host::PATHINFO(path, file) == 0 &&
            mine.Device == file.Device && mine.Inode == file.Inode) {
            const int held = static_cast<int>(fd);
            if (!lockNow(held)) return false;
            host::NOINHERITFD(held);
            HeldFd = held;
            return true;
        }
    }
    const int fd = openLockFile(dospath);
    if (!lockNow(fd)) {
        host::FDCLOSE(fd);
        return false;
    }
    HeldFd = fd;
    host::SETENVVAR("PC_HELD_LOCK", std::to_string(fd));
    return true;
}

SharedLock::~SharedLock() { Release(); }

void SharedLock::Take(std::string_view dospath)
{
    Release();
    const int fd = openLockFile(dospath);
    if (host::FDLOCK(fd, host::LockHow::Wait) != 0) {
        host::FDCLOSE(fd);
        fail(ErrAccessDenied, dospath, "Cannot lock");
    }
    fd_ = fd;
}

bool SharedLock::TryTake(std::string_view dospath)
{
    if (fd_ >= 0) return true;
    const int fd = openLockFile(dospath);
    if (host::FDLOCK(fd, host::LockHow::Try) == 0) {
        fd_ = fd;
        return true;
    }
    host::FDCLOSE(fd);
    return false;
}

void SharedLock::Release()
{
    if (fd_ < 0) return;
    host::FDLOCK(fd_, host::LockHow::Release);
    host::FDCLOSE(fd_);
    fd_ = -1;
}

void REPLACEFILE(std::string_view from, std::string_view to)
{
    auto src = HOSTPATH(from, true);
    if (!src) fail(ErrFileNotFound, from, "File not found:");
    std::string dst = hostOf(to);
    if (const int rc = host::RENAMEOVER(*src, dst); rc != 0)
        fail(detail::ERRNOCODE(-rc), to, "Cannot rename to");
}

void LOCKFILE(int n)
{
    const int fd = ISOPEN(n) ? HOSTFD(n) : -1;
    if (fd < 0) {
        SETERROR(ErrBadHandle, "");
        throw DosFault(ErrBadHandle, "", "Bad file number " + std::to_string(n));
    }
    if (host::FDLOCK(fd, host::LockHow::Wait) != 0) {
        SETERROR(ErrAccessDenied, "");
        throw DosFault(ErrAccessDenied, "", "Cannot lock file number " + std::to_string(n));
    }
}

void UNLOCKFILE(int n)
{
    const int fd = ISOPEN(n) ? HOSTFD(n) : -1;
    if (fd >= 0) host::FDLOCK(fd, host::LockHow::Release);
}

void COMMIT(int n)
{
    if (!ISOPEN(n)) return;
    int fd = HOSTFD(n);
    if (fd >= 0) host::FDSYNC(fd);
}

bool APPENDLINE(std::string_view dospath, std::string_view text)
{
    const auto path = HOSTPATH(dospath, false);
    if (!path) return false;
    const int fd = host::FDOPEN(*path, host::OpenWrite | host::OpenAppend | host::OpenCreate);
    if (fd < 0) {
        SETERROR(detail::ERRNOCODE(-fd), DEVICEOF(dospath));
        return false;
    }
    host::FDLOCK(fd, host::LockHow::Wait);
    std::string line(text);
    line += "\r\n";
    size_t done = 0;
    bool ok = true;
    while (done < line.size()) {
        const int64_t w = host::FDWRITE(fd, line.data() + done, line.size() - done);
        if (w < 0) {
            SETERROR(writeCode(static_cast<int>(-w)), DEVICEOF(dospath));
            ok = false;
            break;
        }
        done += static_cast<size_t>(w);
    }
    host::FDLOCK(fd, host::LockHow::Release);
    host::FDCLOSE(fd);
    return ok;
}

}  // namespace dos
