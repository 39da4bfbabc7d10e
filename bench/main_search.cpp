// The whole-CD search on a synthetic CD (230 directories, about 200,000 entries) for a rare
// text, against `cp` of the same listing files plus `grep -i -F` over the copies, quiet and
// with every core busy. The search runs in a child process (the door's own FINDCD, a local
// caller, headless console); its peak memory is the child's, measured for a CD a quarter of
// the size as well, to show that it does not grow with the CD.
//
//   bench_search [entries]      (default 200000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "bench/syntheticcd.h"
#include "door/cdselect.h"
#include "door/config.h"
#include "door/hooks.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/host/host.h"
#include "session/keys.h"
#include "session/session.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char* const Rare = "QZXRARE";
int Stage = 0;
Clock::time_point Started, Ended;

void push(const std::string& keys)
{
    for (char ch : keys)
        bios::KEYPUSH(
            static_cast<uint16_t>((ch == '\r' ? 0x1C : 0x10) << 8 | static_cast<uint8_t>(ch)));
}

// The search text when the text prompt waits; Q when the end prompt waits.
void onWait()
{
    if (bios::KEYPEEK() != 0) return;
    if (Stage == 0) {
        push(std::string(Rare) + "\r");
        Started = Clock::now();
        Stage = 1;
    } else if (Stage == 1) {
        Ended = Clock::now();
        push("Q\r");
        Stage = 2;
    }
}

// In the child: the door's search over the CD at cdRoot; prints the seconds it took.
[[noreturn]] void searchChild(const std::string& work, const std::string& cdRoot,
                              const std::string& listFile, int resultFd)
{
    const std::string c = work + "/c";
    fs::create_directories(c + "/DOOR");
    fs::create_directories(c + "/TEMP/1");
    {
        std::ofstream(c + "/DOOR/1CDTEMP.LST", std::ios::binary) << listFile;
    }
    ::setenv("PC_DRIVE_C", c.c_str(), 1);
    ::setenv("PC_DRIVE_E", cdRoot.c_str(), 1);
    ::setenv("PC_CURDRIVE", "C", 1);
    ::setenv("PC_CWD_C", "\\DOOR", 1);
    ::setenv("PC_CONSOLE", "none", 1);
    ::unsetenv("PC_COM1");
    ::unsetenv("PC_LINE_FD");
    char prog[] = "bench_search";
    char* argv[] = {prog, nullptr};
    dos::STARTUP(1, argv);
    DoorConfig.HomeDrive = "C:";
    DoorConfig.HomeDir = "C:\\DOOR";
    DoorConfig.TempDrive = "C:";
    DoorConfig.TempDirSpec = "C:\\TEMP\\1";
    DoorConfig.NodeLockMode = "LOCK";
    LOCALFLAGREF(&Session.LocalMode);
    Session.NodeNumber = 1;
    Session.AnsiOn = 1;
    Session.LocalMode = 1;
    Session.PageLength = 32000;
    Session.MinutesLeft = 60;
    Session.MinutesAtEntry = 60;
    Session.StartTime = NOWSECONDS();
    LastKeyTime = Session.StartTime;
    CdTable[1].Drive = "E:";
    ChosenCd = 1;
    host::ONFLUSH(onWait);
    FINDCD();
    const double secs = std::chrono::duration<double>(Ended - Started).count();
    dprintf(resultFd, "%.6f\n", Stage == 2 ? secs : -1.0);
    std::_Exit(0);
}

struct Run {
    double Secs = -1;
    long MaxRssKb = 0;
};

Run search(const std::string& work, const std::string& cdRoot, const std::string& listFile)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        searchChild(work, cdRoot, listFile, fds[1]);
    }
    close(fds[1]);
    char buf[64] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    Run r;
    if (n > 0) r.Secs = std::atof(buf);
    r.MaxRssKb = ru.ru_maxrss;
    return r;
}

double baseline(const std::string& cdRoot, const std::string& work)
{
    const std::string dst = work + "/copy";
    fs::remove_all(dst);
    const std::string cmd = "cp -r '" + cdRoot + "' '" + dst + "' && grep -r -i -F -c " + Rare +
                            " '" + dst + "' > /dev/null";
    const auto t0 = Clock::now();
    if (std::system(cmd.c_str()) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const long entries = argc > 1 ? std::atol(argv[1]) : 200000;
    const char* tmpdir = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/benchsearchXXXXXX";
    if (!mkdtemp(tmpl.data())) return 1;
    const std::string root = tmpl;

    struct Cd {
        const char* what;
        long entries;
    } cds[] = {{"full CD", entries}, {"quarter CD", entries / 4}};
    std::vector<synthcd::Made> made;
    for (const Cd& cd : cds)
        made.push_back(
            synthcd::MAKECD(root + "/cd-" + std::to_string(cd.entries), 230, cd.entries, Rare, 5));
    // Quiet, then both CDs again with every core busy; the door and the baseline take
    // turns, so that a load weighs on both alike.
    for (bool busy : {false, true}) {
        bench::Load load(busy);
        const std::string how = busy ? "busy" : "quiet";
        for (size_t c = 0; c < std::size(cds); ++c) {
            const Cd& cd = cds[c];
            const synthcd::Made& m = made[c];
            const std::string cdRoot = root + "/cd-" + std::to_string(cd.entries);
            double best = 1e9, base = 1e9;
            std::vector<double> ratios;
            long rss = 0;
            // Each turn times the search and the baseline back to back, the two taking turns to
            // go first, and gives one ratio; the figure is the median of the turns' ratios.
            // On a shared machine one turn can lose its core, and with every core busy most
            // turns lose some of it: the pair sees the same load, the median drops the outliers.
            const int turns = busy ? 7 : 5;
            for (int i = 0; i < turns; ++i) {
                const std::string work = root + "/work" + std::to_string(i);
                fs::remove_all(work);
                double cpgrep = 0;
                Run r;
                bench::INTURN(
                    i, [&] { r = search(work, cdRoot, m.ListFile); },
                    [&] { cpgrep = baseline(cdRoot, root); });
                if (r.Secs < 0) {
                    std::fprintf(stderr, "the search did not run through\n");
                    bench::RESULT("search / (cp + grep -i -F), " + how, "failed", "<= 1.5",
                                  "not met");
                    return 1;
                }
                if (cpgrep <= 0) {
                    std::fprintf(stderr, "cp + grep did not run through\n");
                    bench::RESULT("search / (cp + grep -i -F), " + how, "failed", "<= 1.5",
                                  "not met");
                    return 1;
                }
                best = std::min(best, r.Secs);
                base = std::min(base, cpgrep);
                ratios.push_back(r.Secs / cpgrep);
                rss = std::max(rss, r.MaxRssKb);
            }
            const double ratio = bench::MEDIAN(ratios);
            std::printf(
                "%s, %-10s %ld entries, %.1f MB in 230 listings: search %.3f s, cp + grep -i -F "
                "%.3f s (the best turns), ratio %.2f (median of %d turns); peak memory of the "
                "search %ld KiB\n",
                how.c_str(), cd.what, m.Entries, m.Bytes / 1e6, best, base, ratio, turns, rss);
            bench::RESULT(std::string("search / (cp + grep -i -F), ") + cd.what + ", " + how,
                          bench::FIXED(ratio, 2), "<= 1.5", bench::MET(ratio <= 1.5));
            if (!busy)
                bench::RESULT(std::string("search peak memory, KiB, ") + cd.what,
                              std::to_string(rss), "-", "-");
        }
    }
    fs::remove_all(root);
    return 0;
}
