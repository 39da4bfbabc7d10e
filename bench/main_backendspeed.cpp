// Benchmark: 1 MiB of text lines (80 columns, CR LF) sent through each serial back end (the
// standard UART on COM1, a DigiBoard channel, an INT 14h port; COMPUTSTR, one call per line)
// to a pty, next to `cat` writing the same text to a pty of its own. A reader process drains
// the master side in every run and times from its first byte to the last. The ratio is
// cat's time over the back end's, the median of the rounds (each round runs all four back
// to back, so a busy machine weighs on them alike).
//
//   bench_backendspeed [MiB]
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "pc/dos/dos.h"
#include "session/serial/serial.h"
#include "session/session.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Kind { Cat, Uart, Digi, Int14 };

// One run: the writer (cat, or a door-side child on the back end) and the reader.
double RUN(Kind kind, const std::string& text, const std::string& file)
{
    bench::Pty p = bench::RAWPTY();
    int rep[2];
    if (pipe(rep) != 0) return -1;
    pid_t reader = bench::TIMEDREADER(p.Master, text.size(), rep[1]);
    pid_t writer = fork();
    if (writer == 0) {
        if (kind == Kind::Cat) {
            int fd = open(p.Name.c_str(), O_WRONLY | O_NOCTTY);
            dup2(fd, 1);
            execlp("cat", "cat", file.c_str(), (char*)nullptr);
            _exit(127);
        }
        const char* var = kind == Kind::Uart ? "PC_COM1" : kind == Kind::Digi ? "PC_DIGI2" : "PC_INT14_1";
        setenv(var, p.Name.c_str(), 1);
        setenv("PC_CONSOLE", "none", 1);
        char prog[] = "bench_backendspeed";
        char* argv[] = {prog, nullptr};
        dos::STARTUP(1, argv);
        int rc = 1;
        if (kind == Kind::Uart) {
            rc = UARTOPEN(0, 115200, 0, 0);
            if (rc == 0) rc = UARTLINE(0, 8);
        } else if (kind == Kind::Digi) {
            rc = DIGIOPEN(int16_t(0xD000), 0x324, 2, 38400, 0, 8, 1);
        } else {
            rc = INT14OPEN(1, 115200, 0, 8, 1);
        }
        if (rc != 0) _exit(3);
        Session.LocalMode = 0;
        for (size_t at = 0; at < text.size(); at += 82) COMPUTSTR(std::string_view(text).substr(at, 82));
        COMCLOSE();
        _exit(0);
    }
    int status = 0;
    waitpid(writer, &status, 0);
    double s = -1;
    if (read(rep[0], &s, sizeof s) != sizeof s) s = -1;
    waitpid(reader, nullptr, 0);
    close(p.Master);
    close(p.Slave);
    close(rep[0]);
    close(rep[1]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

std::string TEXT(size_t bytes)
{
    std::string line = "The quick brown fox jumps over the lazy dog; 0123456789 ABCDEFGHIJKLMNOPQRSTU\r\n";
    std::string all;
    while (all.size() < bytes) all += line;
    all.resize(bytes);
    return all;
}

}  // namespace

int main(int argc, char** argv)
{
    double mib = argc > 1 ? std::atof(argv[1]) : 1.0;
    size_t bytes = size_t(mib * 1024 * 1024);
    std::string text = TEXT(bytes);
    char path[] = "/tmp/backendspeedXXXXXX";
    int fd = mkstemp(path);
    (void)!write(fd, text.data(), text.size());
    close(fd);
    signal(SIGPIPE, SIG_IGN);

    struct Side {
        const char* Name;
        Kind K;
        std::vector<double> Times, Ratios;
    } sides[] = {{"UART (COM1)", Kind::Uart, {}, {}},
                 {"DigiBoard", Kind::Digi, {}, {}},
                 {"INT 14h", Kind::Int14, {}, {}}};
    std::vector<double> cats;
    constexpr int Rounds = 7;
    for (int r = 0; r < Rounds; r++) {
        double c = RUN(Kind::Cat, text, path);
        if (c <= 0) continue;
        cats.push_back(c);
        for (Side& s : sides) {
            double t = RUN(s.K, text, path);
            if (t <= 0) continue;
            s.Times.push_back(t);
            s.Ratios.push_back(c / t);
        }
    }
    unlink(path);
    if (cats.empty()) {
        std::fprintf(stderr, "no round completed\n");
        return 1;
    }
    auto rate = [&](const std::vector<double>& t) {
        return t.empty() ? 0.0 : bytes / *std::min_element(t.begin(), t.end()) / 1e6;
    };
    std::printf("%.1f MiB through each serial back end to a pty (best of %zu rounds; ratio to cat:"
                " median of the rounds):\n", mib, cats.size());
    std::printf("  cat           %7.1f MB/s\n", rate(cats));
    for (const Side& s : sides) {
        double ratio = bench::MEDIAN(s.Ratios);
        std::printf("  %-13s %7.1f MB/s  ratio %.2f%s\n", s.Name, rate(s.Times), ratio,
                    s.Times.size() < cats.size() ? "  (some runs failed)" : "");
    }
    for (const Side& s : sides) {
        double ratio = bench::MEDIAN(s.Ratios);
        std::printf("RESULT\t%s 1 MiB to a pty, ratio to cat\t%.2f\t>= 0.5\t%s\n", s.Name, ratio,
                    ratio >= 0.5 && s.Times.size() == cats.size() ? "met" : "not met");
    }
    return 0;
}
