// Start-up, the command tail, chaining to another program and running a command line.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <termios.h>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"
#include "pc/host/host.h"
#include "pc/host/line.h"

extern char** environ;

namespace dos {

using namespace detail;

namespace {
std::string Tail;
std::string ProgramDir;

// The environment variable that hands a command line's programs the descriptor of the
// running program's records ("fd:N"), or says that it keeps none ("none").
const char* const LogVar = "PC_LOG";

// Where this program's records go: the descriptor its parent handed on when it runs from a
// command line, else standard error unless that is the caller's line or the console's
// terminal; -1 for nowhere.
int RECORDFD() {
    if (const char* v = std::getenv(LogVar)) {
        if (std::strncmp(v, "fd:", 3) != 0) return -1;
        char* end = nullptr;
        const long fd = std::strtol(v + 3, &end, 10);
        return end != v + 3 && *end == '\0' && fd >= 0 && fd < 1024 ? static_cast<int>(fd) : -1;
    }
    return host::STDERRFREE() ? 2 : -1;
}

std::string SELFDIR() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<size_t>(n));
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// An executable regular file in hostdir whose name is name without regard to case
// (the exact spelling first).
std::optional<std::string> FINDPROGRAM(const std::string& hostdir, const std::string& name) {
    auto ok = [](const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
    };
    std::string exact = hostdir + "/" + name;
    if (ok(exact)) return exact;
    std::string up = UPPER(name);
    std::optional<std::string> best;
    if (DIR* d = ::opendir(hostdir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (UPPER(n) != up) continue;
            std::string p = hostdir + "/" + n;
            if (ok(p) && (!best || p < *best)) best = p;
        }
        ::closedir(d);
    }
    return best;
}
}  // namespace

void STARTUP(int argc, char** argv) {
    S();
    INITPATHS();
    INITCLOCK();
    ProgramDir = SELFDIR();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    Tail = MAKETAIL(args);
}

const std::string& COMMANDTAIL() { return Tail; }

bool TAILFITS(std::string_view tail) {
    size_t lead = tail.find_first_not_of(' ');
    return lead == std::string_view::npos || tail.size() - lead <= MaxTail;
}

std::string MAKETAIL(const std::vector<std::string>& args) {
    std::string t;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) t += ' ';
        t += args[i];
    }
    size_t lead = t.find_first_not_of(' ');
    t.erase(0, lead == std::string::npos ? t.size() : lead);
    if (t.size() > MaxTail) t.resize(MaxTail);
    return UPPER(t);
}

void TRACE(std::string_view text) {
    const int fd = RECORDFD();
    if (fd < 0) return;
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string self = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "program";
    self.erase(0, self.rfind('/') + 1);
    std::string line = self + ": ";
    bool blank = false;  // a run of line breaks becomes one blank
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            blank = true;
            continue;
        }
        if (blank && line.back() != ' ') line += ' ';
        blank = false;
        line += c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line += '\n';
    for (size_t done = 0; done < line.size();) {
        const ssize_t w = ::write(fd, line.data() + done, line.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
}

const std::string& PROGRAMDIR() {
    if (ProgramDir.empty()) ProgramDir = SELFDIR();
    return ProgramDir;
}

std::optional<std::string> ENVIRON(std::string_view name) { return host::ENVVAR(name); }

void INHERITFD(int fd) { host::INHERITFD(fd); }

int MOVEFROMSTDIO(int fd) { return host::MOVEFROMSTDIO(fd); }

void IGNOREBREAK() { host::IGNOREBREAK(); }

bool CHAIN(std::string_view program, std::string_view tail) {
    std::string name(program);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // A bare name: no drive, no directory, nothing DOS refuses in a name.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("\\/:<>|\"*?+=;,[] ") != std::string::npos ||
        std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32; })) {
        SETERROR(ErrBadName, "");
        return false;
    }
    State& st = S();
    std::optional<std::string> path;
    if (st.Drives[st.Current].Mounted) {
        const Drive& dr = st.Drives[st.Current];
        if (auto here = WALKDIRS(st.Current, dr.Cwd, dr.Cwd.size())) path = FINDPROGRAM(*here, name);
    }
    if (!path) path = FINDPROGRAM(PROGRAMDIR(), name);
    if (!path) {
        SETERROR(ErrFileNotFound, DEVICE(st.Current));
        return false;
    }
    SYNCENV();
    host::FLUSHALL();
    std::fflush(nullptr);
    CLOSEALL();
    std::string t(tail);
    std::vector<char*> argv;
    argv.push_back(name.data());
    if (!t.empty()) argv.push_back(t.data());
    argv.push_back(nullptr);
    // The program's held lock goes on to the next one (PC_HELD_LOCK names it).
    const int held = HELDLOCKFD();
    if (held >= 0) {
        ::setenv("PC_HELD_LOCK", std::to_string(held).c_str(), 1);
        ::fcntl(held, F_SETFD, 0);
    }
    host::CONSOLEHANDOFF();
    ::execv(path->c_str(), argv.data());
    const int err = errno;
    host::CONSOLEHANDBACK();
    if (held >= 0) ::fcntl(held, F_SETFD, FD_CLOEXEC);
    SETERROR(ERRNOCODE(err), DEVICE(st.Current));
    return false;
}

namespace {

// Starts path with argv and envp: standard input from the null device, standard output and
// error on out. The child ends with this process however it ends (SIGKILL included): the
// kernel kills it when its parent dies. -1 (errno set) when it cannot be started.
pid_t SPAWNCHILD(const char* path, char* const argv[], char* const envp[], int out)
{
    int report[2];  // the child's exec error, if any (close-on-exec: EOF once it runs)
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        errno = e;
        return -1;
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);  // the parent died before the line above
        int err = 0;
        const int nul = ::open("/dev/null", O_RDONLY);
        if (nul < 0 || ::dup2(nul, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) err = errno;
        if (nul > 2) ::close(nul);
        if (err == 0) {
            ::execve(path, argv, envp);
            err = errno;
        }
        ssize_t w = ::write(report[1], &err, sizeof err);
        (void)w;
        ::_exit(127);
    }
    ::close(report[1]);
    int err = 0;
    ssize_t n;
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    if (n > 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        errno = err;
        return -1;
    }
    return pid;
}

// The environment of a command line's programs: ours, but without a console of their own
// (their output comes through the relay into our screen, never onto the terminal itself),
// and with PC_LOG naming the descriptor that carries their records to where ours go (so
// that a node's log holds them and the screen does not), or saying there is none.
std::vector<std::string> childEnvironment(int handed) {
    const std::string logVar = std::string(LogVar) + "=";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (v.substr(0, 11) != "PC_CONSOLE=" && v.substr(0, logVar.size()) != logVar) env.emplace_back(*e);
    }
    env.emplace_back("PC_CONSOLE=none");
    env.emplace_back(logVar + (handed >= 0 ? "fd:" + std::to_string(handed) : "none"));
    return env;
}

// A piece of the child's output onto the screen. The child's lines end in a bare LF as
// Linux text does (a headless tool of ours among them); on the DOS screen a line starts at
// its first column again. lastByte carries the last byte from one piece to the next.
void showChildOutput(const char* data, size_t n, char& lastByte) {
    static std::string text;
    text.clear();
    for (size_t i = 0; i < n; ++i) {
        if (data[i] == '\n' && lastByte != '\r') text += '\r';
        text += data[i];
        lastByte = data[i];
    }
    bios::CONOUT(text);
    bios::REFRESH();
}

using Clock = std::chrono::steady_clock;
constexpr auto ReadEvery = std::chrono::milliseconds(50);

// The pace's pause before the next read, `wait` long. It ends early when the child ends
// (its pidfd becomes readable): true then.
bool pacePause(int pidfd, Clock::duration wait) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait);
    if (pidfd >= 0) {
        pollfd child{pidfd, POLLIN, 0};
        const int ms = static_cast<int>(ns.count() / 1000000) + 1;
        return ::poll(&child, 1, ms) > 0;
    }
    timespec ts{0, static_cast<long>(ns.count())};
    ::nanosleep(&ts, nullptr);
    return false;
}

// How the relay of a child's output ended.
struct RelayEnd {
    int Status = 0;       // waitpid's status, when Ended
    bool Ended = false;   // the child was reaped
    bool Cut = false;     // the caller went (or the program was told to end): the child killed
};

// Copies the child's output from out to the screen until it ends; a grandchild left holding
// the pipe does not keep the parent waiting once the child itself has ended. A transfer
// program's progress text comes in many small writes: the pipe is made large and read at
// most every 50 ms, in pieces as large as it holds, so the relay never holds the child up
// and costs the parent a few wakes a second; the sysop still sees the text. Once the child
// has ended, or every writer has closed the pipe, what is left is read at once: a short
// command's end never waits out the pace.
RelayEnd relayOutput(pid_t pid, int out, bool endWithCaller) {
    (void)::fcntl(out, F_SETPIPE_SZ, 1 << 20);
    static char buf[1 << 16];
    RelayEnd end;
    auto lastRead = Clock::now() - ReadEvery;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    bool childGone = false;
    char lastByte = 0;
    for (;;) {
        SAFE();
        if (endWithCaller && !end.Ended && (host::TERMINATED() || host::LINEGONE())) {
            // The child goes now, and what it started goes with it (each is killed when its
            // parent dies).
            ::kill(pid, SIGKILL);
            end.Cut = true;
            break;
        }
        pollfd pfd{out, POLLIN, 0};
        int r = ::poll(&pfd, 1, end.Ended ? 0 : 100);
        if (r < 0 && errno == EINTR) continue;
        if (r > 0) {
            const auto since = Clock::now() - lastRead;
            if (!end.Ended && !childGone && since < ReadEvery && !(pfd.revents & POLLHUP))
                childGone = pacePause(pidfd, ReadEvery - since);
            ssize_t n = ::read(out, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            lastRead = Clock::now();
            showChildOutput(buf, static_cast<size_t>(n), lastByte);
            continue;
        }
        if (end.Ended) break;
        pid_t w = ::waitpid(pid, &end.Status, WNOHANG);
        if (w == pid) end.Ended = true;
        else if (w < 0 && errno != EINTR) break;
    }
    if (pidfd >= 0) ::close(pidfd);
    return end;
}

// The child reaped, if the relay has not, and what SHELL answers for it: its exit code, 128
// + the signal that ended it, ShellCut when it was cut off, -1 when it cannot be known.
int reapChild(pid_t pid, RelayEnd end) {
    if (!end.Ended) {
        while (::waitpid(pid, &end.Status, 0) < 0) {
            if (errno != EINTR) return end.Cut ? ShellCut : -1;
        }
    }
    if (end.Cut) return ShellCut;
    if (WIFEXITED(end.Status)) return WEXITSTATUS(end.Status);
    if (WIFSIGNALED(end.Status)) return 128 + WTERMSIG(end.Status);
    return -1;
}

}  // namespace

int SHELL(std::string_view line, ShellEnd end) {
    const char* comspec = std::getenv("COMSPEC");
    if (!comspec || !*comspec) {
        SETERROR(ErrFileNotFound, "");
        return -1;
    }
    const bool endWithCaller = end == ShellEnd::CallerGone;
    if (endWithCaller && (host::TERMINATED() || host::LINEGONE())) return ShellCut;
    SYNCENV();
    host::FLUSHALL();
    std::fflush(nullptr);
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) {
        SETERROR(ErrTooManyFiles, "");
        return -1;
    }
    std::string cs = comspec, flag = "/C", cmd(line);
    char* argv[] = {cs.data(), flag.data(), cmd.data(), nullptr};
    const int records = RECORDFD();
    const int handed = records >= 0 ? ::fcntl(records, F_DUPFD, 10) : -1;
    std::vector<std::string> env = childEnvironment(handed);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = SPAWNCHILD(cs.c_str(), argv, envp.data(), p[1]);
    const int spawnErr = errno;
    ::close(p[1]);
    if (handed >= 0) ::close(handed);
    if (pid < 0) {
        ::close(p[0]);
        SETERROR(ERRNOCODE(spawnErr), "");
        return -1;
    }
    const RelayEnd relayed = relayOutput(pid, p[0], endWithCaller);
    ::close(p[0]);
    return reapChild(pid, relayed);
}

// The sysop's shell on the console's terminal, run as DOS runs an interactive command
// interpreter: the parent ignores the terminal's interrupt keys while it waits; the child
// gets the defaults back and the terminal as its standard I/O (and as its controlling
// terminal when the terminal is not the program's own already).
bool CONSOLESHELL() {
    if (host::HEADLESS()) return false;  // no terminal to run it on
    int fd = host::CONSOLEFD();
    if (fd < 0) return false;
    const char* shell = std::getenv("SHELL");
    if (!shell || !*shell) shell = "/bin/sh";

    bios::REFRESH();
    host::FLUSHALL();
    std::fflush(nullptr);
    host::CONSOLESUSPEND();

    struct sigaction ign {}, oldint {}, oldquit {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(SIGINT, &ign, &oldint);
    ::sigaction(SIGQUIT, &ign, &oldquit);

    bool ownTerminal = ::tcgetsid(fd) == ::getsid(0);
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        // The shell is hung up when the program dies, as when its terminal goes away.
        ::prctl(PR_SET_PDEATHSIG, SIGHUP);
        if (::getppid() != parent) ::_exit(127);
        for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTSTP, SIGTTOU, SIGTTIN})
            std::signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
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
    if (pid > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    ::sigaction(SIGINT, &oldint, nullptr);
    ::sigaction(SIGQUIT, &oldquit, nullptr);
    host::CONSOLERESUME();
    return true;
}

}  // namespace dos
