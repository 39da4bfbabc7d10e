// A ZMODEM download through the door against lrzsz's sz alone on the same kind of line: a
// pty whose other end is relayed to and from rz on pipes. The door runs on a copy of the
// sample BBS with a remote caller on COM1 (the pty) and one tagged file; the caller answers
// the opening screen, D and Z, and rz starts on the sender's first frame. The two ways take
// turns to go first. Prints the median times and their ratio sz time / door time, for the
// transfer itself (first frame to rz's answer to the sender's ZFIN, when the file is in) and
// for the whole download (Z typed to the same moment, the copy from the CD included). The
// closing "OO" after it is left out: sz flushes the line's output as it exits, which on a
// pty loses the "OO" in about half the transfers at random, and rz then waits for the quiet
// spell below, 300 ms that are neither way's own.
//
//   bench_doordownload [megabytes [rounds]]   (default 16 MB, 15 rounds; BIN_DIR and DEMO_HOME
//                                             override the programs' and the sample BBS's
//                                             directories; BENCH_VERBOSE=1 prints every round)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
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

#include "bench/benchutil.h"

namespace fs = std::filesystem;
using bench::CPUSECONDS;
using bench::READ;
using bench::SPAWN;
using bench::WRITE;
using bench::WRITEALL;
using Clock = std::chrono::steady_clock;

namespace {

struct Times {
    double Transfer = -1;  // first frame to rz's ZFIN
    double Whole = -1;     // start (Z typed, or the sender started) to rz's ZFIN
    double DoorCpu = -1;   // CPU seconds the door itself used during the transfer
};

// The caller's end of one run. Before the sender's first frame the line's bytes are the
// door's screens: script answers them (text to wait for, keys to send). Then rz takes over.
Times receive(int master, const std::vector<std::pair<std::string, std::string>>& script,
              const std::string& rzdir, pid_t door = -1)
{
    Times t;
    double cpuAtFirst = 0;
    const std::string zrqinit =
        "**\x18"
        "B00";
    const std::string zfin =
        "**\x18"
        "B08";
    std::string screen;
    size_t step = 0;
    auto start = Clock::now();
    auto deadline = Clock::now() + std::chrono::minutes(5);
    char buf[65536];
    int toRz = -1, fromRz = -1;
    pid_t rz = -1;
    Clock::time_point first{}, finished{};
    std::string rzTail;
    bool rzFinished = false;
    auto quietSince = Clock::now();
    while (Clock::now() < deadline) {
        pollfd p[2] = {{master, POLLIN, 0}, {fromRz, POLLIN, 0}};
        int n = poll(p, fromRz >= 0 ? 2 : 1, 20);
        if (n > 0 && (p[0].revents & POLLIN)) {
            ssize_t k = read(master, buf, sizeof buf);
            if (k > 0) {
                quietSince = Clock::now();
                if (rz < 0) {
                    screen.append(buf, static_cast<size_t>(k));
                    size_t at = screen.find(zrqinit);
                    if (at != std::string::npos) {
                        first = Clock::now();
                        if (door > 0) cpuAtFirst = CPUSECONDS(door);
                        int a[2], b[2];
                        if (pipe(a) != 0 || pipe(b) != 0) return t;
                        rz = SPAWN({"rz", "-y"}, a[0], b[1], {}, rzdir);
                        close(a[0]);
                        close(b[1]);
                        toRz = a[1];
                        fromRz = b[0];
                        WRITEALL(toRz, screen.data() + at, screen.size() - at);
                        screen.clear();
                    }
                } else if (toRz >= 0) {
                    WRITEALL(toRz, buf, static_cast<size_t>(k));
                }
            }
        }
        if (fromRz >= 0 && n > 0 && (p[1].revents & (POLLIN | POLLHUP))) {
            ssize_t k = read(fromRz, buf, sizeof buf);
            if (k <= 0) break;  // rz ended
            rzTail.append(buf, static_cast<size_t>(k));
            if (!rzFinished && rzTail.find(zfin) != std::string::npos) {
                rzFinished = true;
                finished = Clock::now();
            }
            if (rzTail.size() > 16) rzTail.erase(0, rzTail.size() - 16);
            WRITEALL(master, buf, static_cast<size_t>(k));
        }
        // The sender's closing "OO" may be lost: a quiet spell after rz's ZFIN ends its input.
        if (rzFinished && toRz >= 0 && Clock::now() - quietSince > std::chrono::milliseconds(300)) {
            close(toRz);
            toRz = -1;
        }
        // A prompt is answered once its text has come and the screen has been quiet a while.
        if (rz < 0 && step < script.size() &&
            screen.find(script[step].first) != std::string::npos &&
            Clock::now() - quietSince > std::chrono::milliseconds(300)) {
            screen.clear();
            WRITEALL(master, script[step].second.data(), script[step].second.size());
            if (++step == script.size()) start = Clock::now();
        }
    }
    if (rz < 0) return t;
    int st = 0;
    waitpid(rz, &st, 0);
    auto end = Clock::now();
    if (door > 0) t.DoorCpu = CPUSECONDS(door) - cpuAtFirst;
    if (toRz >= 0) close(toRz);
    if (fromRz >= 0) close(fromRz);
    if (!rzFinished) finished = end;
    t.Transfer = std::chrono::duration<double>(finished - first).count();
    t.Whole = std::chrono::duration<double>(finished - start).count();
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);  // rz may end before the last bytes are relayed to it
    const int mb = argc > 1 ? std::atoi(argv[1]) : 16;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    const fs::path self = fs::absolute(fs::path(argv[0])).parent_path();
    const std::string bin =
        std::getenv("BIN_DIR") ? std::getenv("BIN_DIR") : (self / "../bin").string();
    const std::string demo =
        std::getenv("DEMO_HOME") ? std::getenv("DEMO_HOME") : (self / "../../demo/home").string();
    char tmpl[] = "/tmp/doordlbench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string root = tmpl;
    const std::string home = root + "/c", cd = root + "/d";
    fs::copy(demo, home, fs::copy_options::recursive);
    fs::create_directories(cd);
    const std::string file = cd + "/SEND.BIN";
    {
        std::ofstream f(file, std::ios::binary);
        uint32_t x = 1;
        std::string block(1 << 20, '\0');
        for (int i = 0; i < mb; ++i) {
            for (char& c : block) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
            f << block;
        }
    }
    bench::REMOTEDROP(home + "/NODE1/DOOR.SYS");
    const off_t want = static_cast<off_t>(mb) << 20;
    const std::string sent = READ(file);
    int rc = 0;
    // Quiet, then with every core busy (one loop pinned to each). Within each, the two ways
    // take turns, so that the load weighs on both alike.
    for (bool busy : {false, true}) {
        std::vector<double> direct, transfer, whole, cpu;
        bench::Load load(busy, true);
        for (int round = 0; round < rounds && rc == 0; ++round) {
            fs::remove_all(root + "/rz1");
            fs::remove_all(root + "/rz2");
            fs::create_directories(root + "/rz1");
            fs::create_directories(root + "/rz2");
            auto alone = [&] {
                int slave = -1;
                std::string name;
                int master = bench::OPENPTY(slave, name);
                pid_t s = SPAWN({"sz", "-r", file}, slave, slave, {}, "");
                close(slave);
                direct.push_back(receive(master, {}, root + "/rz1").Transfer);
                waitpid(s, nullptr, 0);
                close(master);
            };
            auto door = [&] {
                WRITE(home + "/DOOR/1TAGLIST.DAT",
                      "SEND.BIN|C:\\TEMP\\1\\SEND.BIN|D:\\SEND.BIN\r\n");
                WRITE(home + "/DOOR/1EXTREQ.FLA", "bench\r\n");
                int slave = -1;
                std::string name;
                int master = bench::OPENPTY(slave, name);
                std::vector<std::string> env = bench::DOORENV(home, name, bin);
                env.push_back("PC_DRIVE_D=" + cd);
                pid_t d =
                    SPAWN({bin + "/tarn2dor", "C:\\DOOR\\NODE1.CFG"}, -1, -1, env, home + "/DOOR");
                close(slave);
                Times t = receive(
                    master, {{"just Enter to go in", "\r"}, {"Choice", "D\r"}, {"Quit :", "Z\r"}},
                    root + "/rz2", d);
                transfer.push_back(t.Transfer);
                whole.push_back(t.Whole);
                cpu.push_back(t.DoorCpu);
                kill(-d, SIGTERM);
                kill(d, SIGTERM);
                waitpid(d, nullptr, 0);
                close(master);
            };
            bench::INTURN(round, alone, door);
            if (std::getenv("BENCH_VERBOSE"))
                std::fprintf(stderr, "round %d: sz %.3f s, door %.3f s (whole %.3f s)\n", round + 1,
                             direct.back(), transfer.back(), whole.back());
            struct stat a {
            }, b{};
            stat((root + "/rz1/SEND.BIN").c_str(), &a);
            stat((root + "/rz2/SEND.BIN").c_str(), &b);
            if (a.st_size != want || b.st_size != want || READ(root + "/rz2/SEND.BIN") != sent) {
                std::printf("incomplete: sz %lld bytes, door %lld bytes received\n",
                            static_cast<long long>(a.st_size), static_cast<long long>(b.st_size));
                rc = 1;
            }
        }
        const std::string how =
            busy ? "every core busy (" + std::to_string(load.Count()) + " busy loops)" : "quiet";
        if (rc == 0) {
            const double d = bench::MEDIAN(direct), tr = bench::MEDIAN(transfer),
                         wh = bench::MEDIAN(whole);
            std::printf(
                "%s: ZMODEM %d MB over a pty, median of %d rounds: sz %.2f s; door: transfer %.2f "
                "s "
                "(door's own CPU %.2f s), whole download %.2f s\n",
                how.c_str(), mb, rounds, d, tr, bench::MEDIAN(cpu), wh);
            const double ratio = tr > 0 ? d / tr : 0.0, wratio = wh > 0 ? d / wh : 0.0;
            std::printf("ratio sz/door: transfer %.3f, whole download %.3f\n", ratio, wratio);
            bench::RESULT(
                "download through the door / sz alone, " + std::string(busy ? "busy" : "quiet"),
                bench::FIXED(ratio, 3), ">= 0.9", bench::MET(ratio >= 0.9));
            bench::RESULT(
                "whole download (CD copy too) / sz alone, " + std::string(busy ? "busy" : "quiet"),
                bench::FIXED(wratio, 3), "-", "-");
        } else {
            bench::RESULT(
                "download through the door / sz alone, " + std::string(busy ? "busy" : "quiet"),
                "failed", ">= 0.9", "not met");
        }
    }
    std::string cleanup = "rm -rf '" + root + "'";
    if (!std::getenv("BENCH_KEEP") && std::system(cleanup.c_str()) != 0) return 1;
    return rc;
}
