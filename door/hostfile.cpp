// Locks, atomic replacement and whole-line appends on the host file system.
#include "door/hostfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "pc/dos/dos.h"

namespace {

// Carries out the file operations that nodes sharing a directory depend on: holding an flock,
// renaming over an existing file, flushing to disk and appending a line under a lock. DOS paths
// become host paths first. The lock and rename routines report trouble through FAIL, which records
// the DOS error and throws it as a fault, while the append records an open or write error and
// returns false.
std::string DRIVEOF(std::string_view dospath)
{
    if (dospath.size() >= 2 && dospath[1] == ':') {
        char l = dospath[0];
        if (l >= 'a' && l <= 'z') l = static_cast<char>(l - 'a' + 'A');
        return std::string(1, l) + ":";
    }
    return std::string(1, dos::GETDRIVE()) + ":";
}

[[noreturn]] void FAIL(int code, std::string_view dospath, std::string_view what)
{
    std::string dev = DRIVEOF(dospath);
    dos::SETERROR(code, dev);
    throw dos::DosFault(code, dev, std::string(what) + " " + std::string(dospath));
}

// A code left by the failed lookup is passed on; a code of 0 becomes path not found, so the fault
// always carries an error.
std::string HOSTOF(std::string_view dospath)
{
    auto h = dos::HOSTPATH(dospath, false);
    if (!h) {
        const dos::DosError& e = dos::LASTERROR();
        FAIL(e.Code ? e.Code : dos::ErrPathNotFound, dospath, "Path not found:");
    }
    return *h;
}

// An errno without its own case, such as EXDEV from a rename across file systems, comes out as a
// write fault.
int ERRNOCODE(int err)
{
    switch (err) {
    case ENOENT: return dos::ErrFileNotFound;
    case ENOTDIR: return dos::ErrPathNotFound;
    case EACCES: case EPERM: case EROFS: case EISDIR: return dos::ErrAccessDenied;
    case EMFILE: case ENFILE: return dos::ErrTooManyFiles;
    case ENOSPC: case EDQUOT: return dos::ErrDiskFull;
    default: return dos::ErrWriteFault;
    }
}

}  // namespace

SharedLock::~SharedLock() { Release(); }

int SharedLock::OpenFile(std::string_view dospath)
{
    std::string host = HOSTOF(dospath);
    int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) FAIL(ERRNOCODE(errno), dospath, "Cannot open lock file");
    return fd;
}

void SharedLock::Take(std::string_view dospath)
{
    // An flock belongs to the open descriptor, so a second open of the same file in this process
    // would wait for its own lock forever unless the old one goes first.
    Release();
    int fd = OpenFile(dospath);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            FAIL(dos::ErrAccessDenied, dospath, "Cannot lock");
        }
    }
    fd_ = fd;
}

bool SharedLock::TryTake(std::string_view dospath)
{
    // A lock already held counts as success whatever path is given, and no second descriptor is
    // opened.
    if (fd_ >= 0) return true;
    int fd = OpenFile(dospath);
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
    auto src = dos::HOSTPATH(from, true);
    if (!src) FAIL(dos::ErrFileNotFound, from, "File not found:");
    std::string dst = HOSTOF(to);
    if (::rename(src->c_str(), dst.c_str()) != 0) FAIL(ERRNOCODE(errno), to, "Cannot rename to");
}

void SYNCFILE(int n)
{
    if (!dos::ISOPEN(n)) return;
    int fd = dos::HOSTFD(n);
    if (fd >= 0) ::fsync(fd);
}

bool APPENDLINE(std::string_view dospath, std::string_view text)
{
    auto host = dos::HOSTPATH(dospath, false);
    if (!host) return false;
    int fd = ::open(host->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        dos::SETERROR(ERRNOCODE(errno), DRIVEOF(dospath));
        return false;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
    std::string line(text);
    line += "\r\n";
    size_t done = 0;
    bool ok = true;
    while (done < line.size()) {
        // A short write goes on from done: of the 4 bytes for "AB", a write of 3 leaves the last
        // byte for the next pass.
        ssize_t w = ::write(fd, line.data() + done, line.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            dos::SETERROR(ERRNOCODE(errno), DRIVEOF(dospath));
            ok = false;
            break;
        }
        done += static_cast<size_t>(w);
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return ok;
}
