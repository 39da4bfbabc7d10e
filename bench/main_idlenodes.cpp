// What idle nodes cost the machine: starts many doors (default 64) on copies of the sample
// BBS, each with a remote caller on a pty of its own, waits until every one shows its opening
// screen, and measures over a few seconds their CPU time together (as a share of one core)
// and their wakes (voluntary context switches: each is one sleep that ended). Then one node
// gets a key (the time to its answer) and another caller hangs up (the time until that door
// has ended).
//
//   bench_idlenodes [nodes [seconds]]   (default 64 nodes, 5 s; BIN_DIR and DEMO_HOME override
//                                       the programs' and the sample BBS's directories)
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchutil.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Node {
    pid_t Pid = -1;
    int Master = -1;
    std::string Seen;
    bool Ready = false;
    bool Ended = false;
};

double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Reads whatever the doors sent (so no door ever blocks on its output) for at most ms.
void drain(std::vector<Node>& nodes, int ms)
{
    std::vector<pollfd> p;
    for (Node& n : nodes) p.push_back({n.Master, POLLIN, 0});
    if (poll(p.data(), p.size(), ms) <= 0) return;
    char buf[4096];
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!(p[i].revents & POLLIN)) continue;
        ssize_t k = read(nodes[i].Master, buf, sizeof buf);
        if (k <= 0) continue;
        if (!nodes[i].Ready) {
            nodes[i].Seen.append(buf, static_cast<size_t>(k));
            if (nodes[i].Seen.find("just Enter to go in") != std::string::npos)
                nodes[i].Ready = true;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 64;
    const double seconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 5.0;
    const fs::path self = fs::absolute(fs::path(argv[0])).parent_path();
    const std::string bin =
        std::getenv("BIN_DIR") ? std::getenv("BIN_DIR") : (self / "../bin").string();
    const std::string demo =
        std::getenv("DEMO_HOME") ? std::getenv("DEMO_HOME") : (self / "../../demo/home").string();
    signal(SIGPIPE, SIG_IGN);
    char tmpl[] = "/tmp/idlenodes-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string root = tmpl;

    std::vector<Node> nodes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string home = root + "/n" + std::to_string(i + 1);
        fs::copy(demo, home, fs::copy_options::recursive);
        bench::REMOTEDROP(home + "/NODE1/DOOR.SYS");
        int slave = -1;
        std::string line;
        Node& n = nodes[static_cast<size_t>(i)];
        n.Master = bench::OPENPTY(slave, line);
        if (n.Master < 0) {
            std::fprintf(stderr, "no pty for node %d\n", i + 1);
            return 1;
        }
        n.Pid = bench::SPAWN({bin + "/tarn2dor", "C:\\DOOR\\NODE1.CFG"}, -1, -1,
                             bench::DOORENV(home, line, bin), home + "/DOOR");
        close(slave);
    }

    int rc = 0;
    const auto started = Clock::now();
    size_t ready = 0;
    while (since(started) < 120) {
        drain(nodes, 50);
        ready = 0;
        for (const Node& n : nodes) ready += n.Ready ? 1 : 0;
        if (ready == nodes.size()) break;
    }
    if (ready != nodes.size()) {
        std::printf("only %zu of %d nodes reached their opening screen\n", ready, count);
        rc = 1;
    }
    if (rc == 0) {
        // Let start-up settle, then measure.
        for (auto t = Clock::now(); since(t) < 1.0;) drain(nodes, 100);
        double cpu0 = 0, cpu1 = 0;
        long wakes0 = 0, wakes1 = 0;
        for (const Node& n : nodes) {
            cpu0 += bench::CPUSECONDS(n.Pid);
            wakes0 += bench::WAKES(n.Pid);
        }
        const auto t0 = Clock::now();
        while (since(t0) < seconds) drain(nodes, 200);
        const double wall = since(t0);
        for (const Node& n : nodes) {
            cpu1 += bench::CPUSECONDS(n.Pid);
            wakes1 += bench::WAKES(n.Pid);
        }
        const double share = 100.0 * (cpu1 - cpu0) / wall;
        const double wakes = static_cast<double>(wakes1 - wakes0) / wall;
        std::printf(
            "%d idle nodes at their opening screen, %.1f s: CPU %.3f s together = %.2f%% of "
            "one core; %.0f wakes/s together, %.2f per node\n",
            count, wall, cpu1 - cpu0, share, wakes, wakes / count);

        // A key at the first node: the time until its answer arrives.
        Node& keyed = nodes[0];
        char buf[4096];
        while (read(keyed.Master, buf, sizeof buf) > 0) {}
        const auto k0 = Clock::now();
        bench::WRITEALL(keyed.Master, "\r", 1);
        double answer = -1;
        while (since(k0) < 10) {
            pollfd p{keyed.Master, POLLIN, 0};
            if (poll(&p, 1, 100) > 0 && read(keyed.Master, buf, sizeof buf) > 0) {
                answer = since(k0);
                break;
            }
        }
        // The second node's caller hangs up: the time until that door has ended.
        Node& dropped = nodes[1];
        const auto h0 = Clock::now();
        close(dropped.Master);
        dropped.Master = -1;
        double hangup = -1;
        while (since(h0) < 10) {
            if (waitpid(dropped.Pid, nullptr, WNOHANG) == dropped.Pid) {
                hangup = since(h0);
                dropped.Ended = true;
                break;
            }
            usleep(2000);
        }
        std::printf("a key answered after %.1f ms; a hang-up ended its door after %.3f s\n",
                    answer * 1000, hangup);
        const std::string n = std::to_string(count);
        bench::RESULT(n + " idle nodes: CPU, % of one core", bench::FIXED(share, 2), "< 1",
                      bench::MET(share < 1.0));
        bench::RESULT(n + " idle nodes: wakes per node per second", bench::FIXED(wakes / count, 2),
                      "<= 3", bench::MET(wakes / count <= 3.0));
        bench::RESULT("idle node: a key answered, ms", bench::FIXED(answer * 1000, 1), "<= 100",
                      bench::MET(answer >= 0 && answer <= 0.1));
        bench::RESULT("idle node: a hang-up ends the door, s", bench::FIXED(hangup, 3), "<= 1",
                      bench::MET(hangup >= 0 && hangup <= 1.0));
    }

    for (Node& n : nodes) {
        if (n.Pid > 0 && !n.Ended) {
            kill(-n.Pid, SIGKILL);
            kill(n.Pid, SIGKILL);
            waitpid(n.Pid, nullptr, 0);
        }
        if (n.Master >= 0) close(n.Master);
    }
    std::error_code ec;
    if (!std::getenv("BENCH_KEEP")) fs::remove_all(root, ec);
    return rc;
}
