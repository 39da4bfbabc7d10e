// Locks, one-step replacement and whole-line appends for the files that nodes share.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"

namespace dos {

namespace {

// A write that fails for another reason than space is a write fault.
int WRITECODE(int err)
{
    if (err == EIO) return ErrWriteFault;
    return detail::ERRNOCODE(err);
}

[[noreturn]] void FAIL(int code, std::string_view dospath, std::string_view what)
{
    std::string dev = DEVICEOF(dospath);
    SETERROR(code, dev);
    throw DosFault(code, dev, std::string(what) + " " + std::string(dospath));
}

std::string HOSTOF(std::string_view dospath)
{
    auto h = HOSTPATH(dospath, false);
    if (!h) {
        const DosError& e = LASTERROR();
        FAIL(e.Code ? e.Code : ErrPathNotFound, dospath, "Path not found:");
    }
    return *h;
}

int OPENLOCKFILE(std::string_view dospath)
{
    std::string host = HOSTOF(dospath);
    int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) FAIL(detail::ERRNOCODE(errno), dospath, "Cannot open lock file");
    return fd;
}

}  // namespace

namespace {

int HeldFd = -1;   // HOLDLOCK's lock

bool LOCKNOW(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

int detail::HELDLOCKFD() { return HeldFd; }

bool HOLDLOCK(std::string_view dospath)
{
    if (HeldFd >= 0) return true;
    const std::string host = HOSTOF(dospath);
    // Handed over by the program this one replaced, or by an entry script: the same open
    // file already holds the lock (taking it again on it changes nothing), or nobody does.
    if (const char* v = std::getenv("PC_HELD_LOCK")) {
        char* end = nullptr;
        const long fd = std::strtol(v, &end, 10);
        struct stat mine {}, file {};
        if (end != v && *end == '\0' && fd > 2 && fd < 65536 && ::fstat(static_cast<int>(fd), &mine) == 0 &&
            ::stat(host.c_str(), &file) == 0 && mine.st_dev == file.st_dev && mine.st_ino == file.st_ino) {
            const int held = static_cast<int>(fd);
            if (!LOCKNOW(held)) return false;
            ::fcntl(held, F_SETFD, FD_CLOEXEC);
            HeldFd = held;
            return true;
        }
    }
    const int fd = OPENLOCKFILE(dospath);
    if (!LOCKNOW(fd)) {
        ::close(fd);
        return false;
    }
    HeldFd = fd;
    ::setenv("PC_HELD_LOCK", std::to_string(fd).c_str(), 1);
    return true;
}

SharedLock::~SharedLock() { Release(); }

void SharedLock::Take(std::string_view dospath)
{
    Release();
    int fd = OPENLOCKFILE(dospath);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            FAIL(ErrAccessDenied, dospath, "Cannot lock");
        }
    }
    fd_ = fd;
}

bool SharedLock::TryTake(std::string_view dospath)
{
    if (fd_ >= 0) return true;
    int fd = OPENLOCKFILE(dospath);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return true;
        }
        if (errno != EINTR) break;
    }
    ::close(fd);
    return false;
}

void SharedLock::Release()
{
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

void REPLACEFILE(std::string_view from, std::string_view to)
{
    auto src = HOSTPATH(from, true);
    if (!src) FAIL(ErrFileNotFound, from, "File not found:");
    std::string dst = HOSTOF(to);
    if (::rename(src->c_str(), dst.c_str()) != 0) FAIL(detail::ERRNOCODE(errno), to, "Cannot rename to");
}

void LOCKFILE(int n)
{
    const int fd = ISOPEN(n) ? HOSTFD(n) : -1;
    if (fd < 0) {
        SETERROR(ErrBadHandle, "");
        throw DosFault(ErrBadHandle, "", "Bad file number " + std::to_string(n));
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        SETERROR(ErrAccessDenied, "");
        throw DosFault(ErrAccessDenied, "", "Cannot lock file number " + std::to_string(n));
    }
}

void UNLOCKFILE(int n)
{
    const int fd = ISOPEN(n) ? HOSTFD(n) : -1;
    if (fd >= 0) ::flock(fd, LOCK_UN);
}

void COMMIT(int n)
{
    if (!ISOPEN(n)) return;
    int fd = HOSTFD(n);
    if (fd >= 0) ::fsync(fd);
}

bool APPENDLINE(std::string_view dospath, std::string_view text)
{
    auto host = HOSTPATH(dospath, false);
    if (!host) return false;
    int fd = ::open(host->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        SETERROR(detail::ERRNOCODE(errno), DEVICEOF(dospath));
        return false;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
    std::string line(text);
    line += "\r\n";
    size_t done = 0;
    bool ok = true;
    while (done < line.size()) {
        ssize_t w = ::write(fd, line.data() + done, line.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            SETERROR(WRITECODE(errno), DEVICEOF(dospath));
            ok = false;
            break;
        }
        done += static_cast<size_t>(w);
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return ok;
}

}  // namespace dos
