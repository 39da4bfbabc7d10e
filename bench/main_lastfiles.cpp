// The recent downloads door on a download log of a million lines against `tail -n 16` of the
// same file. The door runs as a remote caller's side door on a pty, on a copy of the sample
// BBS; its time is from its start to its table standing complete (the key prompt under it),
// and its peak memory is read then. The same run on a log of 20 lines shows that memory does
// not grow with the log.
//
//   bench_lastfiles [lines [rounds]]   (default 1000000 lines, 5 rounds; BIN_DIR and
//                                      DEMO_HOME override the programs' and the sample
//                                      BBS's directories)
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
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

#include "bench/benchutil.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Peak resident memory of a running process in KiB (VmHWM), 0 when it cannot be read.
long peakKib(pid_t pid)
{
    std::istringstream in(bench::READ("/proc/" + std::to_string(pid) + "/status"));
    std::string l;
    while (std::getline(in, l))
        if (l.rfind("VmHWM:", 0) == 0) return std::atol(l.c_str() + 6);
    return 0;
}

void writeLog(const std::string& path, long lines)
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

struct Run {
    double Seconds = -1;
    long PeakKib = 0;
};

// One run of the side door: start, wait for the table's key prompt, read the memory, end.
Run runDoor(const std::string& bin, const std::string& home)
{
    Run r;
    int slave = -1;
    std::string name;
    const int master = bench::OPENPTY(slave, name);
    if (master < 0) return r;
    const auto start = Clock::now();
    const pid_t pid = bench::SPAWN({bin + "/tarn2fdl", "C:\\DOOR\\NODE1.CFG"}, -1, -1,
                                   bench::DOORENV(home, name, bin), home + "/DOOR");
    // The slave stays open here too: before the door opens it, reads would fail (EIO).
    std::string seen;
    char buf[4096];
    while (seconds(start) < 30) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        ssize_t k = read(master, buf, sizeof buf);
        if (k <= 0) continue;
        seen.append(buf, static_cast<size_t>(k));
        if (seen.find("To Continue") != std::string::npos) {
            r.Seconds = seconds(start);
            r.PeakKib = peakKib(pid);
            break;
        }
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(slave);
    close(master);
    return r;
}

double runTail(const std::string& log)
{
    const auto start = Clock::now();
    const pid_t pid = bench::SPAWN({"tail", "-n", "16", log}, -1, -1, {}, "");
    waitpid(pid, nullptr, 0);
    return seconds(start);
}

}  // namespace

int main(int argc, char** argv)
{
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path self = fs::absolute(fs::path(argv[0])).parent_path();
    const std::string bin =
        std::getenv("BIN_DIR") ? std::getenv("BIN_DIR") : (self / "../bin").string();
    const std::string demo =
        std::getenv("DEMO_HOME") ? std::getenv("DEMO_HOME") : (self / "../../demo/home").string();
    char tmpl[] = "/tmp/lastfilesbench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string root = tmpl, home = root + "/c", small = root + "/small";
    fs::copy(demo, home, fs::copy_options::recursive);
    bench::REMOTEDROP(home + "/NODE1/DOOR.SYS");
    fs::copy(home, small, fs::copy_options::recursive);
    // The download log that the sample door configuration names.
    writeLog(home + "/DOOR/DOWNLOAD.LOG", lines);
    writeLog(small + "/DOOR/DOWNLOAD.LOG", 20);
    std::vector<double> door, tail;
    long peakBig = 0, peakSmall = 0;
    int rc = 0;
    for (int round = 0; round < rounds; ++round) {
        const Run big = runDoor(bin, home);
        const Run little = runDoor(bin, small);
        if (big.Seconds < 0 || little.Seconds < 0) {
            std::printf("the door did not show its table (bin %s)\n", bin.c_str());
            rc = 1;
            break;
        }
        door.push_back(big.Seconds);
        peakBig = std::max(peakBig, big.PeakKib);
        peakSmall = std::max(peakSmall, little.PeakKib);
        tail.push_back(runTail(home + "/DOOR/DOWNLOAD.LOG"));
    }
    if (rc == 0) {
        const double d = bench::MEDIAN(door), t = bench::MEDIAN(tail);
        std::printf(
            "download log of %ld lines (%lld bytes), median of %d rounds: door %.3f s to "
            "its table, tail -n 16 %.3f s; peak memory %ld KiB (log of 20 lines: %ld KiB)\n",
            lines, static_cast<long long>(fs::file_size(home + "/DOOR/DOWNLOAD.LOG")), rounds, d, t,
            peakBig, peakSmall);
        bench::RESULT("recent downloads, 1M-line log: seconds to the table", bench::FIXED(d, 3),
                      "< 1", bench::MET(d < 1));
        bench::RESULT("recent downloads: time / tail -n 16", bench::FIXED(t > 0 ? d / t : 0.0, 1),
                      "-", "-");
        bench::RESULT("recent downloads: peak KiB, 1M lines / 20 lines",
                      std::to_string(peakBig) + " / " + std::to_string(peakSmall), "equal",
                      bench::MET(peakBig <= peakSmall + 256));
    }
    fs::remove_all(root);
    return rc;
}
