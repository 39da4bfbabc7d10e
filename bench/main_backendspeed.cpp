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
double run(Kind kind, const std::string& text, const std::string& file)
{
    if (kind == Kind::Cat) return bench::CATTOPTY(file, text.size());
    return bench::TOPTY(text.size(), [&](const std::string& pty) {
        const char* var = kind == Kind::Uart   ? "PC_COM1"
                          : kind == Kind::Digi ? "PC_DIGI2"
                                               : "PC_INT14_1";
        setenv(var, pty.c_str(), 1);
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
        for (size_t at = 0; at < text.size(); at += 82)
            COMPUTSTR(std::string_view(text).substr(at, 82));
        COMCLOSE();
    });
}

}  // namespace

int main(int argc, char** argv)
{
    double mib = argc > 1 ? std::atof(argv[1]) : 1.0;
    size_t bytes = size_t(mib * 1024 * 1024);
    std::string text = bench::TEXTLINES(bytes);
    const std::string path = bench::TEMPFILE("/tmp/backendspeed", text);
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
        double c = run(Kind::Cat, text, path);
        if (c <= 0) continue;
        cats.push_back(c);
        for (Side& s : sides) {
            double t = run(s.K, text, path);
            if (t <= 0) continue;
            s.Times.push_back(t);
            s.Ratios.push_back(c / t);
        }
    }
    unlink(path.c_str());
    if (cats.empty()) {
        std::fprintf(stderr, "no round completed\n");
        return 1;
    }
    auto rate = [&](const std::vector<double>& t) {
        return t.empty() ? 0.0 : bytes / *std::min_element(t.begin(), t.end()) / 1e6;
    };
    std::printf(
        "%.1f MiB through each serial back end to a pty (best of %zu rounds; ratio to cat:"
        " median of the rounds):\n",
        mib, cats.size());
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
