// Helpers the benchmarks share: starting programs, ptys, a copy of the sample BBS with a
// remote caller, process figures from /proc, a machine load, and the RESULT lines that
// `make bench` gathers into its table.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// One figure for the table: what is measured, the figure, its goal and whether it is met.
// The fields are separated by TAB characters; met is "met", "not met" or "-" (no goal).
inline void RESULT(const std::string& what, const std::string& figure, const std::string& goal,
                   const std::string& met)
{
    std::printf("RESULT\t%s\t%s\t%s\t%s\n", what.c_str(), figure.c_str(), goal.c_str(),
                met.c_str());
    std::fflush(stdout);
}
inline std::string FIXED(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}
// The median of the rounds' figures (-1 when there were none).
inline double MEDIAN(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}
inline std::string MET(bool met) { return met ? "met" : "not met"; }
// Runs the two ways of one round, the first first in even rounds and second in odd ones, so
// that neither always finds the caches and the load as the other left them.
template <class A, class B> void INTURN(int round, A&& first, B&& second)
{
    if (round % 2 == 0) {
        first();
        second();
    } else {
        second();
        first();
    }
}

// Starts args (PATH is searched) in a session of its own, with in and out as standard input
// and output (the null device for -1), standard error on the null device, the extra
// environment entries and the working directory.
inline pid_t SPAWN(const std::vector<std::string>& args, int in, int out,
                   const std::vector<std::string>& env, const std::string& cwd)
{
    pid_t pid = fork();
    if (pid != 0) return pid;
    int null = open("/dev/null", O_RDWR);
    dup2(in >= 0 ? in : null, 0);
    dup2(out >= 0 ? out : null, 1);
    dup2(null, 2);
    close_range(3, ~0U, 0);
    setsid();
    for (const std::string& kv : env) putenv(const_cast<char*>(kv.c_str()));
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Writes all of p to a descriptor that may be non-blocking.
inline void WRITEALL(int fd, const char* p, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd q{fd, POLLOUT, 0};
            poll(&q, 1, 10);
            continue;
        }
        if (w <= 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// A raw pty: returns the master (non-blocking), the slave and the slave's path.
inline int OPENPTY(int& slave, std::string& name)
{
    int master = -1;
    char n[256];
    if (openpty(&master, &slave, n, nullptr, nullptr) != 0) return -1;
    termios t;
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    fcntl(master, F_SETFL, O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    name = n;
    return master;
}

// A raw pty whose master blocks, for a reader that times what arrives (ends the benchmark
// when no pty can be had).
struct Pty {
    int Master = -1, Slave = -1;
    std::string Name;
};
inline Pty RAWPTY()
{
    Pty p;
    char name[128];
    if (openpty(&p.Master, &p.Slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        std::exit(1);
    }
    termios t;
    tcgetattr(p.Slave, &t);
    cfmakeraw(&t);
    tcsetattr(p.Slave, TCSANOW, &t);
    p.Name = name;
    return p;
}

namespace detail {
inline int ReportFd = -1;
inline void GIVEUP(int)
{
    const double lost = -1;
    (void)!write(ReportFd, &lost, sizeof lost);
    _exit(4);
}
}  // namespace detail

// Forks a reader of the master: it reads until want bytes came, then writes the seconds from
// the first byte to the last into the pipe report. A reader still short of want after a
// minute writes -1 (bytes were lost), so a run never waits for ever.
inline pid_t TIMEDREADER(int master, size_t want, int report)
{
    pid_t pid = fork();
    if (pid != 0) return pid;
    detail::ReportFd = report;
    signal(SIGALRM, detail::GIVEUP);
    alarm(60);
    static char buf[1 << 16];
    size_t got = 0;
    auto first = std::chrono::steady_clock::now();
    while (got < want) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) _exit(2);
        if (got == 0) first = std::chrono::steady_clock::now();
        got += size_t(n);
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
    (void)!write(report, &s, sizeof s);
    _exit(0);
}

// One timed run to a raw pty of its own: writer(slave path) runs in a child, which ends with
// exit code 0 after a good run; a reader on the master times want bytes (TIMEDREADER).
// Seconds, -1 when the writer failed or the reader fell short.
template <class Writer> double TOPTY(size_t want, Writer writer)
{
    Pty p = RAWPTY();
    int rep[2];
    if (pipe(rep) != 0) return -1;
    pid_t reader = TIMEDREADER(p.Master, want, rep[1]);
    pid_t child = fork();
    if (child == 0) {
        writer(p.Name);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    double s = -1;
    if (read(rep[0], &s, sizeof s) != sizeof s) s = -1;
    waitpid(reader, nullptr, 0);
    close(p.Master);
    close(p.Slave);
    close(rep[0]);
    close(rep[1]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

// `cat file` writing to a pty, timed as TOPTY does.
inline double CATTOPTY(const std::string& file, size_t bytes)
{
    return TOPTY(bytes, [&](const std::string& pty) {
        int fd = open(pty.c_str(), O_WRONLY | O_NOCTTY);
        dup2(fd, 1);
        execlp("cat", "cat", file.c_str(), (char*)nullptr);
        _exit(127);
    });
}

// The output benchmarks' text: 80-column lines with CR LF, bytes of them.
inline std::string TEXTLINES(size_t bytes)
{
    const std::string line =
        "The quick brown fox jumps over the lazy dog; 0123456789 ABCDEFGHIJKLMNOPQRSTU\r\n";
    std::string all;
    while (all.size() < bytes) all += line;
    all.resize(bytes);
    return all;
}

// Writes text to a new temporary file (prefix + XXXXXX); its path.
inline std::string TEMPFILE(const std::string& prefix, const std::string& text)
{
    std::string path = prefix + "XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) {
        std::perror("mkstemp");
        std::exit(1);
    }
    (void)!write(fd, text.data(), text.size());
    close(fd);
    return path;
}

inline std::string READ(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WRITE(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Rewrites a DOOR.SYS of the sample BBS for a remote caller on COM1 with enough kilobytes
// and minutes for the benchmarks.
inline void REMOTEDROP(const std::string& path)
{
    std::istringstream in(READ(path));
    std::string out, l;
    int n = 0;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        ++n;
        if (n == 1) l = "COM1:";
        if (n == 2) l = "115200";  // connect baud: the estimate stays within the minutes
        if (n == 5) l = "38400";   // port rate: the speed the pty gets, as openpty's default
        if (n == 15) l = "32000";  // security level: daily kilobytes enough for any file
        if (n == 19) l = "240";    // minutes left
        out += l + "\r\n";
    }
    WRITE(path, out);
}

// The environment of a door on drive C at home (its DOOR directory current), the caller's
// line on the pty slave at line, no console, the programs in bin.
inline std::vector<std::string> DOORENV(const std::string& home, const std::string& line,
                                        const std::string& bin)
{
    const char* path = std::getenv("PATH");
    return {"PC_DRIVE_C=" + home,
            "PC_CURDRIVE=C",
            "PC_CWD_C=\\DOOR",
            "PC_COM1=" + line,
            "PC_CONSOLE=none",
            "COMSPEC=" + bin + "/command",
            "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin")};
}

// Fields of /proc/<pid>/stat after the command name (field 3 first); empty when gone.
inline std::vector<std::string> STATFIELDS(pid_t pid)
{
    std::string text = READ("/proc/" + std::to_string(pid) + "/stat");
    size_t close = text.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream rest(text.substr(close + 2));
    return {std::istream_iterator<std::string>(rest), std::istream_iterator<std::string>()};
}

// User + system CPU seconds of a process so far (0 when it cannot be read).
inline double CPUSECONDS(pid_t pid)
{
    std::vector<std::string> f = STATFIELDS(pid);
    if (f.size() < 13) return 0;
    double ticks = std::atof(f[11].c_str()) + std::atof(f[12].c_str());  // fields 14, 15
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Times the process went to sleep of its own accord (voluntary context switches): each is
// one wait, so their rate is the process's wakes per second.
inline long WAKES(pid_t pid)
{
    std::istringstream in(READ("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
    return 0;
}

// A load on every core: one busy-loop process per online processor while it lives. Pinned,
// each loop stays on a processor of its own, so every core carries exactly one at every
// moment; unpinned loops wander and now and then leave a core free for a while, which makes
// a figure taken under load vary by a third from run to run.
class Load {
public:
    explicit Load(bool on, bool pinned = false)
    {
        if (!on) return;
        long n = sysconf(_SC_NPROCESSORS_ONLN);
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (pinned && sched_getaffinity(0, sizeof allowed, &allowed) == 0)
            n = CPU_COUNT(&allowed);
        else
            pinned = false;
        for (long i = 0, cpu = -1; i < (n > 0 ? n : 1); ++i) {
            if (pinned)
                while (!CPU_ISSET(++cpu, &allowed)) {}
            pid_t p = fork();
            if (p == 0) {
                if (pinned) {
                    cpu_set_t one;
                    CPU_ZERO(&one);
                    CPU_SET(cpu, &one);
                    sched_setaffinity(0, sizeof one, &one);
                }
                // A session of its own, as an independent program's (the scheduler shares the
                // processor between sessions); dies with the benchmark; holds none of its
                // output open.
                setsid();
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                int null = open("/dev/null", O_RDWR);
                for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
                close_range(3, ~0U, 0);
                volatile unsigned long x = 0;
                for (;;) x = x + 1;
            }
            if (p > 0) Pids.push_back(p);
        }
    }
    ~Load()
    {
        for (pid_t p : Pids) kill(p, SIGKILL);
        for (pid_t p : Pids) waitpid(p, nullptr, 0);
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;
    size_t Count() const { return Pids.size(); }

private:
    std::vector<pid_t> Pids;
};

// "quiet" or "busy (N busy loops)": how the machine was loaded for a figure.
inline std::string LOADNAME(const Load& l) { return l.Count() == 0 ? "quiet" : "every core busy"; }

}  // namespace bench
