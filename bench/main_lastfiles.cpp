// The recent downloads door on a download log of a million lines against `tail -n 16` of the
// same file. The door runs as a remote caller's side door on a pty, on a copy of the sample
// BBS; its time is from its start to its table standing complete (the key prompt under it),
// and its peak memory is read then. The same run on a log of 20 lines shows that memory does
// not grow with the log.
//
//   bench_lastfiles [lines [rounds]]   (default 1000000 lines, 5 rounds; BIN_DIR and
//                                      DEMO_HOME override the programs' and the sample
//                                      BBS's directories)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double SECONDS(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double MEDIAN(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string READ(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Peak resident memory of a running process in KiB (VmHWM), 0 when it cannot be read.
long PEAKKIB(pid_t pid)
{
    std::istringstream in(READ("/proc/" + std::to_string(pid) + "/status"));
    std::string l;
    while (std::getline(in, l))
        if (l.rfind("VmHWM:", 0) == 0) return std::atol(l.c_str() + 6);
    return 0;
}

void WRITELOG(const std::string& path, long lines)
{
    std::ofstream f(path, std::ios::binary);
    char line[128];
    for (long i = 0; i < lines; ++i) {
        int n = std::snprintf(line, sizeof line,
                              "JOHN SMITH 10:%02ld:%02ld 12-%02ld-2026 E:\\UTIL\\F%ld.ZIP Z OK\r\n",
                              i / 60 % 60, i % 60, 1 + i % 28, i);
        f.write(line, n);
    }
}

// DOOR.SYS with the caller on COM1 at 38400.
void REMOTEDROP(const std::string& path)
{
    std::istringstream in(READ(path));
    std::string out, l;
    int n = 0;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (++n == 1) l = "COM1:";
        if (n == 2) l = "38400";   // connect baud (0 would be no caller)
        out += l + "\r\n";
    }
    std::ofstream(path, std::ios::binary) << out;
}

struct Run {
    double Seconds = -1;
    long PeakKib = 0;
};

// One run of the side door: start, wait for the table's key prompt, read the memory, end.
Run DOOR(const std::string& prog, const std::string& home)
{
    Run r;
    int master = -1, slave = -1;
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return r;
    termios t;
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    const auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        if (!std::getenv("BENCH_TRACE")) dup2(null, 2);
        close_range(3, ~0U, 0);
        setsid();
        const std::string env[] = {"PC_DRIVE_C=" + home, "PC_CURDRIVE=C", "PC_CWD_C=\\DOOR",
                                   "PC_COM1=" + std::string(name), "PC_CONSOLE=none"};
        for (const std::string& kv : env) putenv(const_cast<char*>(kv.c_str()));
        if (chdir((home + "/DOOR").c_str()) != 0) _exit(126);
        execl(prog.c_str(), prog.c_str(), "C:\\DOOR\\NODE1.CFG", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The slave stays open here too: before the door opens it, reads would fail (EIO).
    std::string seen;
    char buf[4096];
    while (SECONDS(start) < 30) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        ssize_t k = read(master, buf, sizeof buf);
        if (k <= 0) break;
        seen.append(buf, static_cast<size_t>(k));
        if (seen.find("To Continue") != std::string::npos) {
            r.Seconds = SECONDS(start);
            r.PeakKib = PEAKKIB(pid);
            break;
        }
    }
    if (r.Seconds < 0 && std::getenv("BENCH_TRACE")) std::fprintf(stderr, "%s\n", seen.c_str());
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(slave);
    close(master);
    return r;
}

double TAIL(const std::string& log)
{
    const auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execlp("tail", "tail", "-n", "16", log.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
    return SECONDS(start);
}

}  // namespace

int main(int argc, char** argv)
{
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path self = fs::absolute(fs::path(argv[0])).parent_path();
    const std::string bin = std::getenv("BIN_DIR") ? std::getenv("BIN_DIR") : (self / "../bin").string();
    const std::string demo = std::getenv("DEMO_HOME") ? std::getenv("DEMO_HOME")
                                                      : (self / "../../demo/home").string();
    char tmpl[] = "/tmp/lastfilesbench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string root = tmpl, home = root + "/c", small = root + "/small";
    fs::copy(demo, home, fs::copy_options::recursive);
    REMOTEDROP(home + "/NODE1/DOOR.SYS");
    fs::copy(home, small, fs::copy_options::recursive);
    // The download log that the sample door configuration names.
    WRITELOG(home + "/DOOR/DOWNLOAD.LOG", lines);
    WRITELOG(small + "/DOOR/DOWNLOAD.LOG", 20);
    const std::string prog = bin + "/tarn2fdl";

    std::vector<double> door, tail;
    long peakBig = 0, peakSmall = 0;
    int rc = 0;
    for (int round = 0; round < rounds; ++round) {
        const Run big = DOOR(prog, home);
        const Run little = DOOR(prog, small);
        if (big.Seconds < 0 || little.Seconds < 0) {
            std::printf("the door did not show its table (bin %s)\n", bin.c_str());
            rc = 1;
            break;
        }
        door.push_back(big.Seconds);
        peakBig = std::max(peakBig, big.PeakKib);
        peakSmall = std::max(peakSmall, little.PeakKib);
        tail.push_back(TAIL(home + "/DOOR/DOWNLOAD.LOG"));
    }
    if (rc == 0) {
        const double d = MEDIAN(door), t = MEDIAN(tail);
        std::printf("download log of %ld lines (%lld bytes), median of %d rounds: door %.3f s to "
                    "its table, tail -n 16 %.3f s; peak memory %ld KiB (log of 20 lines: %ld KiB)\n",
                    lines, static_cast<long long>(fs::file_size(home + "/DOOR/DOWNLOAD.LOG")),
                    rounds, d, t, peakBig, peakSmall);
        std::printf("RESULT\trecent downloads, 1M-line log: seconds to the table\t%.3f\t< 1\t%s\n", d,
                    d < 1 ? "met" : "not met");
        std::printf("RESULT\trecent downloads: time / tail -n 16\t%.1f\t-\t-\n", t > 0 ? d / t : 0.0);
        std::printf("RESULT\trecent downloads: peak KiB, 1M lines / 20 lines\t%ld / %ld\tequal\t%s\n",
                    peakBig, peakSmall, peakBig <= peakSmall + 256 ? "met" : "not met");
    }
    fs::remove_all(root);
    return rc;
}
