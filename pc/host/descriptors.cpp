// What a program hands on to the programs it starts: its environment, and which
// descriptors they inherit (a line handed over on standard I/O moved away from it first).
#include "pc/host/host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace host {

std::optional<std::string> ENVVAR(std::string_view name)
{
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

void SETENVVAR(std::string_view name, std::string_view value)
{
    ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void INHERITFD(int fd)
{
    int fl = ::fcntl(fd, F_GETFD);
    if (fl >= 0) ::fcntl(fd, F_SETFD, fl & ~FD_CLOEXEC);
}

void NOINHERITFD(int fd) { ::fcntl(fd, F_SETFD, FD_CLOEXEC); }

int MOVEFROMSTDIO(int fd)
{
    if (fd < 0) return -1;
    if (fd > 2) return fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return -1;
    int nul = ::open("/dev/null", O_RDWR);
    if (nul >= 0 && nul != fd) {
        ::dup2(nul, fd);
        ::close(nul);
    }
    return moved;
}

}  // namespace host
