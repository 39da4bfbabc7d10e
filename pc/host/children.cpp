// The host's processes: the program's own file, exec, children and their ends, and the
// sysop's shell on a terminal.
#include "pc/host/children.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

// Starts, watches and reaps other programs with direct Linux calls. A background child begins in
// SPAWNCHILD, which fills a Child; CHILDENDWAIT then sleeps on its EndFd, CHILDREAP collects its
// exit code and CHILDRELEASE closes the descriptor. RUNONTERMINAL does fork, exec and wait in one
// blocking call instead. Both forks run DIEWITHPARENT first in the child, and both ways of reaping
// decode the status through exitCode.
extern char** environ;

namespace host {

namespace {

int exitCode(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by SIGKILL (9) gives 137, the same value as a plain exit with 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

std::string SELFPATH()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink writes no terminating zero, so the length comes from its count.
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool RUNNABLE(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> ENVIRONMENT()
{
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) all.emplace_back(*e);
    return all;
}

int EXECPROGRAM(const std::string& path, char* const argv[])
{
    ::execv(path.c_str(), argv);
    return -errno;
}

int PIPE(int fds[2]) { return ::pipe2(fds, O_CLOEXEC) == 0 ? 0 : -errno; }

void PIPEROOM(int fd, int bytes) { (void)::fcntl(fd, F_SETPIPE_SZ, bytes); }

int DUPINHERITED(int fd, int lowest)
{
    // F_DUPFD leaves close-on-exec clear on the duplicate, whatever fd has; that is what lets
    // children inherit it.
    const int dup = ::fcntl(fd, F_DUPFD, lowest);
    return dup >= 0 ? dup : -errno;
}

int WAITINPUT(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, ms);
    if (r < 0) return -errno;
    if (r == 0) return 0;
    // ReadyIn is set for a bare hang-up or error too, since a read then returns at once.
    return ReadyIn | ((p.revents & POLLHUP) ? ReadyHungUp : 0);
}

void DIEWITHPARENT(int parent, int sig)
{
    ::prctl(PR_SET_PDEATHSIG, sig);
    if (::getppid() != parent) ::_exit(127);  // it died before the line above
}

int SPAWNCHILD(const std::string& path, char* const argv[], char* const envp[], int out,
               Child& child)
{
    child = Child{};
    int report[2];  // the child's exec error, if any (close-on-exec: EOF once it runs)
    if (::pipe2(report, O_CLOEXEC) != 0) return -errno;
    // Taken before the fork, so the child can tell whether getppid still names this process.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return -e;
    }
    if (pid == 0) {
        DIEWITHPARENT(parent, SIGKILL);
        int err = 0;
        const int nul = ::open("/dev/null", O_RDONLY);
        // dup2 clears close-on-exec on its copies, so 0, 1 and 2 stay open across the exec.
        if (nul < 0 || ::dup2(nul, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) err = errno;
        if (nul > 2) ::close(nul);
        if (err == 0) {
            ::execve(path.c_str(), argv, envp);
            err = errno;
        }
        ssize_t w = ::write(report[1], &err, sizeof err);
        (void)w;
        ::_exit(127);
    }
    ::close(report[1]);
    int err = 0;
    ssize_t n;
    // Blocks until the exec succeeds (end of file, n is 0) or the child writes its errno. The
    // parent's own write end has to be closed first, or end of file would not come.
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    if (n > 0) {
        // The child that failed to exec is reaped here, so no zombie is left and child keeps its
        // Pid of -1.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        return -err;
    }
    child.Pid = pid;
    // A failed pidfd_open leaves -1, which sends CHILDENDWAIT to its plain sleep.
    child.EndFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return 0;
}

bool CHILDENDWAIT(const Child& child, int64_t us)
{
    if (child.EndFd >= 0) {
        pollfd p{child.EndFd, POLLIN, 0};
        // poll counts milliseconds: 2500 us becomes 3 and 400 us becomes 1, so a short wait still
        // sleeps instead of spinning.
        return ::poll(&p, 1, static_cast<int>(us / 1000) + 1) > 0;
    }
    timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    ::nanosleep(&ts, nullptr);
    return false;
}

int CHILDREAP(const Child& child, bool wait, int& code)
{
    int status = 0;
    for (;;) {
        const pid_t w = ::waitpid(child.Pid, &status, wait ? 0 : WNOHANG);
        if (w == child.Pid) {
            code = exitCode(status);
            return 1;
        }
        if (w == 0) return 0;
        // An interrupted call is repeated only for a caller that asked to wait.
        if (errno != EINTR || !wait) return -errno;
    }
}

void CHILDKILL(const Child& child) { ::kill(child.Pid, SIGKILL); }

void CHILDRELEASE(Child& child)
{
    if (child.EndFd >= 0) ::close(child.EndFd);
    // With -1 stored, a second release does nothing and cannot close a reused descriptor number.
    // Pid stays, so the child can still be reaped.
    child.EndFd = -1;
}

int RUNONTERMINAL(const std::string& program, int fd)
{
    // The interrupt keys are ignored before the fork, so none can end this program while the shell
    // starts.
    struct sigaction ign {
    }, oldint{}, oldquit{};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(SIGINT, &ign, &oldint);
    ::sigaction(SIGQUIT, &ign, &oldquit);

    const bool ownTerminal = ::tcgetsid(fd) == ::getsid(0);
    const pid_t parent = ::getpid();
    const char* shell = program.c_str();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The shell is hung up when the program dies, as when its terminal goes away.
        DIEWITHPARENT(parent, SIGHUP);
        // Ignored signals stay ignored across an exec, so the child has to restore the defaults
        // itself.
        for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTSTP, SIGTTOU, SIGTTIN})
            std::signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Only a session leader can take a controlling terminal, hence setsid before TIOCSCTTY.
        if (!ownTerminal && ::setsid() >= 0) ::ioctl(fd, TIOCSCTTY, 0);
        ::dup2(fd, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        if (fd > 2) ::close(fd);
        ::execl(shell, shell, static_cast<char*>(nullptr));
        const char msg[] = "The shell could not be started.\r\n";
        ssize_t w = ::write(2, msg, sizeof msg - 1);
        (void)w;
        ::_exit(127);
    }
    // Saved now because the sigaction calls below may change errno.
    const int forkErr = pid < 0 ? errno : 0;
    int code = -1;
    if (pid > 0) {
        int status = 0;
        pid_t w;
        while ((w = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
        if (w == pid) code = exitCode(status);
    }
    ::sigaction(SIGINT, &oldint, nullptr);
    ::sigaction(SIGQUIT, &oldquit, nullptr);
    return pid < 0 ? -forkErr : code;
}

}  // namespace host
