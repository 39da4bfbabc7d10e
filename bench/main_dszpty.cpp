// ZMODEM through dsz against lrzsz's sz alone, on the same kind of line: a pty whose other end
// is relayed to and from rz on pipes. Prints both times and their ratio (sz time / dsz time;
// 1.0 means dsz costs nothing), the medians of rounds in which the two take turns to go first.
//
//   bench_dszpty [megabytes [rounds]]   (default 16 MB, 5 rounds; the programs beside the
//                                       benchmark's directory, or BIN_DIR)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <filesystem>
#include <vector>

#include "bench/benchutil.h"

namespace {

// One transfer: the sender on a pty slave, rz in rzdir on pipes relayed to the master.
double run(const std::vector<std::string>& sender, const std::vector<std::string>& env,
           const std::string& rzdir)
{
    int master = -1, slave = -1;
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return -1;
    // Raw mode is set before either program starts. A cooked line would echo, translate CR and LF
    // and act on control bytes, which would damage binary ZMODEM data.
    termios t;
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    int toRz[2], fromRz[2];
    if (pipe(toRz) != 0 || pipe(fromRz) != 0) return -1;
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> senv = env;
    senv.push_back(std::string("PC_COM1=") + name);
    // Only sz gets the slave as its two descriptors. Any other sender gets -1 for both and is
    // given the line's name in PC_COM1 instead.
    pid_t s = bench::SPAWN(sender, sender[0] == "sz" ? slave : -1, sender[0] == "sz" ? slave : -1,
                           senv, "");
    pid_t r = bench::SPAWN({"rz", "-y"}, toRz[0], fromRz[1], {}, rzdir);
    // The parent drops its copies of the children's ends. While it held fromRz[1] itself, the read
    // below could never see end of file when rz exits, and the loop would not end.
    close(toRz[0]);
    close(fromRz[1]);
    close(slave);
    // With a non-blocking master, a full pty gives EAGAIN on the way back to the sender instead of
    // stalling the whole relay.
    fcntl(master, F_SETFL, O_NONBLOCK);
    bool senderDone = false;
    int rc = 0;
    auto senderEnd = start;
    auto quietSince = std::chrono::steady_clock::now();
    char buf[65536];
    for (;;) {
        pollfd p[2] = {{master, POLLIN, 0}, {fromRz[0], POLLIN, 0}};
        // The 50 ms limit keeps the loop turning when no data flows, so that the sender's exit and
        // the quiet second are still noticed.
        int n = poll(p, 2, 50);
        if (n > 0 && (p[0].revents & POLLIN)) {
            ssize_t k = read(master, buf, sizeof buf);
            if (k > 0 && toRz[1] >= 0) {
                // A pipe may take only part of a block, so off moves on by what was written. This
                // write blocks, so a slow rz also slows the reading of the master and with it the
                // sender.
                for (ssize_t off = 0; off < k;) {
                    ssize_t w = write(toRz[1], buf + off, static_cast<size_t>(k - off));
                    if (w <= 0) break;
                    off += w;
                }
                quietSince = std::chrono::steady_clock::now();
            }
        }
        // POLLHUP counts too: a pipe whose writers are gone may report it without POLLIN, and the
        // read that returns 0 is what ends the loop.
        if (n > 0 && (p[1].revents & (POLLIN | POLLHUP))) {
            ssize_t k = read(fromRz[0], buf, sizeof buf);
            if (k <= 0) break;  // rz ended
            for (ssize_t off = 0; off < k;) {
                ssize_t w = write(master, buf + off, static_cast<size_t>(k - off));
                if (w < 0 && errno == EAGAIN) {
                    usleep(1000);
                    continue;
                }
                if (w <= 0) break;
                off += w;
            }
        }
        int st;
        // senderDone also keeps the child from being waited for twice, since its status can be
        // collected only once.
        if (!senderDone && waitpid(s, &st, WNOHANG) == s) {
            senderDone = true;
            senderEnd = std::chrono::steady_clock::now();
            // Death by a signal becomes 128, which is not zero and so fails the run below.
            rc = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
            if (std::getenv("BENCH_VERBOSE"))
                std::fprintf(
                    stderr, "sender done after %.2f s, code %d\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    rc);
        }
        // Bytes may still sit in the pty after the sender exits, so rz's input closes only after a
        // second without data. That second is not in the result, as senderEnd is already taken.
        // The -1 stops further writes and a second close.
        if (senderDone && toRz[1] >= 0 &&
            std::chrono::steady_clock::now() - quietSince > std::chrono::seconds(1)) {
            close(toRz[1]);
            toRz[1] = -1;
        }
    }
    // rz can end first; the sender is then waited for here and timed by its real end.
    if (!senderDone) {
        int st = 0;
        waitpid(s, &st, 0);
        senderEnd = std::chrono::steady_clock::now();
        rc = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
    }
    waitpid(r, nullptr, 0);
    close(master);
    close(fromRz[0]);
    if (toRz[1] >= 0) close(toRz[1]);
    if (rc != 0) return -1;
    // Until the sender ends, as the door waits for it.
    return std::chrono::duration<double>(senderEnd - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    int mb = argc > 1 ? std::atoi(argv[1]) : 16;
    const std::filesystem::path self =
        std::filesystem::absolute(std::filesystem::path(argv[0])).parent_path();
    std::string bin = std::getenv("BIN_DIR") ? std::getenv("BIN_DIR") : (self / "../bin").string();
    char tmpl[] = "/tmp/dszbench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string root = tmpl;
    std::string file = root + "/SEND.BIN";
    {
        std::ofstream f(file, std::ios::binary);
        uint32_t x = 1;
        std::string block(1 << 20, '\0');
        for (int i = 0; i < mb; ++i) {
            // The fixed seed gives the same file every time. The top byte is used because the low
            // bits of such a generator repeat quickly: the first x is 1103527590, and shifted
            // right by 24 it gives 65.
            for (char& c : block) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
            f << block;
        }
    }
    // Rounds in which the two take turns to go first; medians are reported.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> alone, viaDsz;
    bool complete = true;
    for (int round = 0; round < rounds && complete; ++round) {
        // Both targets start empty, because with -r a file left from an earlier round could be
        // resumed instead of sent whole.
        std::filesystem::remove_all(root + "/rz1");
        std::filesystem::remove_all(root + "/rz2");
        mkdir((root + "/rz1").c_str(), 0755);
        mkdir((root + "/rz2").c_str(), 0755);
        auto sz = [&] { alone.push_back(run({"sz", "-r", file}, {}, root + "/rz1")); };
        auto dsz = [&] {
            // PC_DRIVE_C maps C: to root, so C:\SEND.BIN is the same file that sz sends by its
            // host path.
            viaDsz.push_back(run({bin + "/dsz", "portx 3F8,4 ha both sz -r C:\\SEND.BIN"},
                                 {"PC_DRIVE_C=" + root, "PC_CURDRIVE=C", "PC_CWD_C=\\"},
                                 root + "/rz2"));
        };
        bench::INTURN(round, sz, dsz);
        // Both start zeroed, so a file that never arrived keeps size 0 and fails the comparison
        // with, for 16 MB, 16777216 bytes.
        struct stat a {
        }, b{};
        stat((root + "/rz1/SEND.BIN").c_str(), &a);
        stat((root + "/rz2/SEND.BIN").c_str(), &b);
        if (a.st_size != static_cast<off_t>(mb) << 20 ||
            b.st_size != static_cast<off_t>(mb) << 20 || alone.back() < 0 || viaDsz.back() < 0) {
            std::printf("incomplete: sz %lld bytes, dsz %lld bytes received\n",
                        static_cast<long long>(a.st_size), static_cast<long long>(b.st_size));
            complete = false;
        }
    }
    // One incomplete round discards the medians of all rounds; the -1 then leads to ratio 0, the
    // "failed" result and exit code 1.
    const double direct = complete ? bench::MEDIAN(alone) : -1,
                 through = complete ? bench::MEDIAN(viaDsz) : -1;
    // With sz at 2.00 s and dsz at 2.50 s the ratio is 0.800, so a lower figure means a slower
    // dsz.
    std::printf("ZMODEM %d MB over a pty, median of %d rounds: sz %.2f s, dsz %.2f s, ratio %.3f\n",
                mb, rounds, direct, through, direct > 0 && through > 0 ? direct / through : 0.0);
    bench::RESULT("dsz: ZMODEM " + std::to_string(mb) + " MB, sz time / dsz time",
                  direct > 0 && through > 0 ? bench::FIXED(direct / through, 3) : "failed", "-",
                  "-");
    std::string cleanup = "rm -rf '" + root + "'";
    if (std::system(cleanup.c_str()) != 0) return 1;
    return direct > 0 && through > 0 ? 0 : 1;
}
