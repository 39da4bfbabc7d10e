// Locks, one-step replacement and whole-line appends for the files that nodes share.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
