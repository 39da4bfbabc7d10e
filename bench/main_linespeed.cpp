// Benchmark: how fast the door's output reaches a caller on a pty. Sends 1 MiB of text
// lines (80 columns, CR LF) through the serial interface (COMPUTSTR, one call per line) and
// through the whole output path (CONPRINT: local screen model and line), and compares each
// with `cat` writing the same text to the same kind of pty. A reader process drains the
// master side in every run and times from its first byte to the last.
//
//   bench_linespeed [MiB]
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

// The door's side runs in a child of its own, as a door program would.
double timeDoor(const std::string& text, bool whole)
{
    return bench::TOPTY(text.size(), [&](const std::string& pty) {
        setenv("PC_COM1", pty.c_str(), 1);
        setenv("PC_CONSOLE", "none", 1);
        char prog[] = "bench_linespeed";
        char* argv[] = {prog, nullptr};
        dos::STARTUP(1, argv);
        if (UARTOPEN(0, 115200, 0, 0) != 0 || UARTLINE(0, 8) != 0) _exit(3);
        Session.LocalMode = 0;
        Session.CrLf = "\r\n";
        LOCALFLAGREF(&Session.LocalMode);
        for (size_t at = 0; at < text.size(); at += 82) {
            std::string_view line = std::string_view(text).substr(at, 82);
            if (whole)
                CONPRINT(line);
            else
                COMPUTSTR(line);
        }
        COMCLOSE();
    });
}

// The local screen side alone: CONPRINT of the same lines with no line open (in this
// process; nothing reaches a pty).
double screenOnly(const std::string& text, size_t piece)
{
    auto start = Clock::now();
    for (size_t at = 0; at < text.size(); at += piece)
        CONPRINT(std::string_view(text).substr(at, piece));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lines as door screens have them: a colour change every few words.
std::string colouredText(size_t bytes)
{
    std::string line =
        "\x1b[0;1;33mFILE0001.ZIP \x1b[0;1;37m 123456 \x1b[0;36m12-21-26 \x1b[0;1;32m"
        "A file description of some length\x1b[K\r\n";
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
    std::string text = bench::TEXTLINES(bytes);
    const std::string path = bench::TEMPFILE("/tmp/linespeed", text);
    signal(SIGPIPE, SIG_IGN);

    auto best = [](auto f) {
        double b = 1e9;
        for (int i = 0; i < 5; i++) {
            double s = f();
            if (s > 0 && s < b) b = s;
        }
        return b;
    };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto least = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    auto rate = [&](double s) { return bytes / s / 1e6; };
    // cat and the door's two paths run back to back in each round, so that a busy machine
    // weighs on all three alike; the ratio is the median of the rounds' ratios. Quiet first,
    // then with every core busy.
    constexpr int Rounds = 7;
    int rc = 0;
    for (bool busy : {false, true}) {
        bench::Load load(busy);
        const std::string how = busy ? "busy" : "quiet";
        std::vector<double> cats, lines, wholes, lineRatio, wholeRatio;
        for (int i = 0; i < Rounds; i++) {
            double c = bench::CATTOPTY(path, bytes), l = timeDoor(text, false),
                   w = timeDoor(text, true);
            if (c <= 0 || l <= 0 || w <= 0) continue;
            cats.push_back(c);
            lines.push_back(l);
            wholes.push_back(w);
            lineRatio.push_back(c / l);
            wholeRatio.push_back(c / w);
        }
        if (cats.empty()) {
            std::fprintf(stderr, "no round completed (%s)\n", how.c_str());
            bench::RESULT("output CONPRINT (screen and line) / cat, " + how, "failed", ">= 0.5",
                          "not met");
            rc = 1;
            continue;
        }
        std::printf(
            "line speed, %s%s, %.1f MiB to a pty (best of %zu rounds; ratio to cat: median of "
            "the rounds):\n",
            how.c_str(), busy ? (" (" + std::to_string(load.Count()) + " busy loops)").c_str() : "",
            mib, cats.size());
        std::printf("  cat                %7.1f MB/s\n", rate(least(cats)));
        std::printf("  COMPUTSTR          %7.1f MB/s  ratio %.2f\n", rate(least(lines)),
                    median(lineRatio));
        std::printf("  CONPRINT (screen)  %7.1f MB/s  ratio %.2f\n", rate(least(wholes)),
                    median(wholeRatio));
        bench::RESULT("output COMPUTSTR (line) / cat, " + how, bench::FIXED(median(lineRatio), 2),
                      "-", "-");
        bench::RESULT("output CONPRINT (screen and line) / cat, " + how,
                      bench::FIXED(median(wholeRatio), 2), ">= 0.5",
                      bench::MET(median(wholeRatio) >= 0.5));
    }
    double screen = best([&] { return screenOnly(text, 82); });
    std::string coloured = colouredText(bytes);
    double colour = best([&] { return screenOnly(coloured, 100); });
    unlink(path.c_str());
    std::printf("  screen model alone %7.1f MB/s (coloured lines %.1f MB/s)\n", rate(screen),
                rate(colour));
    return rc;
}
