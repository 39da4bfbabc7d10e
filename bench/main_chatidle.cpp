// Benchmark: what an idle sysop chat costs. A child process opens a remote door session (the
// caller's line a pty, no console) and runs the chat; nobody types. The parent waits for the
// chat's greeting on the line, then reads the child's CPU time over some seconds from /proc.
// For comparison the same is measured for the any-key prompt of the same session.
//
//   bench_chatidle [seconds]      (default 5)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "session/chat.h"
#include "session/keys.h"
#include "session/session.h"

namespace fs = std::filesystem;

namespace {

constexpr double Goal = 0.5;  // per cent of one core

// A remote caller on COM1: (52 lines), as a BBS writes DOOR.SYS.
const char* const DoorSysLines[] = {"COM1:", "19200",    "8",        "1",       "19200",
                                    "Y",     "N",        "Y",        "Y",       "BENCH CALLER",
                                    "TOWN",  "555-0101", "555-0102", "SECRET",  "20",
                                    "1",     "12-01-26", "3600",     "60",      "GR",
                                    "23",    "N",        "1",        "1",       "12-31-99",
                                    "1",     "Z",        "0",        "0",       "0",
                                    "9999",  "01-01-70", "C:\\BBS",  "C:\\BBS", "Sam Sysop",
                                    "BENCH", "02:00",    "Y",        "N",       "Y",
                                    "7",     "0",        "12-01-26", "20:00",   "19:00",
                                    "50",    "0",        "0",        "0",       "bench",
                                    "0",     "0"};
const char* const SessionCfgLines[] = {"C:\\BBS",  "Bench BBS", "0",   "0",
                                       "STANDARD", "D000",      "324", "0"};

void writeLines(const fs::path& file, const char* const* lines, size_t n)
{
    std::ofstream out(file, std::ios::binary);
    for (size_t i = 0; i < n; ++i) out << lines[i] << "\r\n";
}

// CPU time of a process in seconds: /proc/<pid>/schedstat (nanoseconds on the CPU), else the
// clock ticks of /proc/<pid>/stat.
double cpuOf(pid_t pid)
{
    std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    if (sched >> ns) return static_cast<double>(ns) / 1e9;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reads the line until text has come (or the limit passed).
bool waitFor(int fd, const std::string& text, double limitSecs)
{
    std::string got;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSecs);
    char buf[4096];
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
            if (got.find(text) != std::string::npos) return true;
        }
    }
    return false;
}

// Keeps reading the line (the chat sends nothing while idle) for secs.
void drain(int fd, double secs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(secs);
    char buf[4096];
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0 && read(fd, buf, sizeof buf) <= 0) break;
    }
}

// One run: a child in the chat (chat true) or at the any-key prompt; the share of a core it
// used over secs once its first text has come, -1 when it never came.
double measure(bool chat, double secs)
{
    int master = -1, slave = -1;
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return -1;
    }
    termios t;
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    setenv("PC_COM1", name, 1);

    pid_t child = fork();
    if (child == 0) {
        setsid();
        close(master);
        close(slave);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        char prog[] = "bench_chatidle";
        char cfg[] = "C:\\BBS\\NODE1.CFG";
        char* args[] = {prog, cfg, nullptr};
        dos::STARTUP(2, args);
        READDOORCFG(dos::COMMANDTAIL());
        if (SessionCfgFile != 0) dos::CLOSE(SessionCfgFile);
        SessionCfgFile = 0;
        OPENDOOR();
        if (chat)
            SYSOPCHAT();
        else
            ANYKEY();
        _exit(0);
    }
    if (child < 0) {
        std::perror("fork");
        return -1;
    }

    double share = -1;
    if (waitFor(master, chat ? "Hi, This is Sam Sysop" : "To Continue", 20.0)) {
        drain(master, 0.5);  // the start's own work is done
        double cpu0 = cpuOf(child);
        auto t0 = std::chrono::steady_clock::now();
        drain(master, secs);
        double cpu = cpuOf(child) - cpu0;
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        share = 100.0 * cpu / wall;
        // Still awake: a key typed now is answered at once.
        auto k0 = std::chrono::steady_clock::now();
        bool answered = write(master, "x", 1) == 1 && waitFor(master, chat ? "x" : "\x1b[28D", 5.0);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - k0)
                        .count();
        std::printf("%s: %.2f s, door process CPU %.4f s = %.3f%% of a core; a key then %s\n",
                    chat ? "idle chat" : "idle any-key prompt", wall, cpu, share,
                    answered
                        ? ("answered in " + std::to_string(static_cast<int>(ms)) + " ms").c_str()
                        : "not answered");
        if (!answered) share = -1;
    } else {
        std::printf("%s: did not start\n", chat ? "idle chat" : "idle any-key prompt");
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(master);
    close(slave);
    return share;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    if (seconds <= 0) seconds = 5.0;

    char tmpl[] = "/tmp/bench_chatidle.XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = tmpl;
    fs::create_directories(root / "c" / "BBS");
    writeLines(root / "c" / "BBS" / "DOOR.SYS", DoorSysLines, std::size(DoorSysLines));
    writeLines(root / "c" / "BBS" / "NODE1.CFG", SessionCfgLines, std::size(SessionCfgLines));
    setenv("PC_DRIVE_C", (root / "c").c_str(), 1);
    setenv("PC_CURDRIVE", "C", 1);
    setenv("PC_CWD_C", "\\BBS", 1);
    setenv("PC_CONSOLE", "none", 1);
    unsetenv("PC_CLOCK_SCALE");

    double chat = measure(true, seconds);
    double prompt = measure(false, seconds);
    fs::remove_all(root);

    if (chat < 0)
        std::printf("RESULT\tidle chat CPU (%% of a core)\t-\t< %.1f%%\tnot met\n", Goal);
    else
        std::printf("RESULT\tidle chat CPU (%% of a core)\t%.3f%%\t< %.1f%%\t%s\n", chat, Goal,
                    chat < Goal ? "met" : "not met");
    if (prompt >= 0)
        std::printf("RESULT\tidle any-key prompt CPU, same session (%% of a core)\t%.3f%%\t-\t-\n",
                    prompt);
    return chat < 0 ? 1 : 0;
}
