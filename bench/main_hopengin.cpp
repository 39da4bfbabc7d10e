// HOPENGIN over a synthetic CD of 230 directories of up to 319 files, each with a FILES.BBS
// (one HOPDIRX run per directory through the command interpreter, outtie listings), against a
// shell loop that runs `ls -l` once per directory of the same tree (one process each).
//
//   bench_hopengin [dirs] [maxfiles]      (default 230 319)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/syntheticcd.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(const std::string& command)
{
    auto t0 = Clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int dirs = argc > 1 ? std::atoi(argv[1]) : 230;
    const int maxFiles = argc > 2 ? std::atoi(argv[2]) : 319;
    const std::string bin = fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin";
    if (!fs::exists(bin + "/hopengin")) {
        std::fprintf(stderr, "no %s/hopengin: build the programs first\n", bin.c_str());
        return 1;
    }
    char tmpl[] = "/tmp/bench_hopenginXXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::string root = tmpl, cd = root + "/cd", home = root + "/c";
    fs::create_directories(home + "/LISTS");
    const long files = synthcd::MAKEFILESCD(cd, dirs, maxFiles);
    // HopDirx.cfg holds at most 200 values: a CD of more directories takes two runs, as a
    // sysop would make them.
    auto config = [&](int from, int to) {
        std::ofstream cfg(home + "/LISTS/HopDirx.cfg", std::ios::binary);
        cfg << "; directories " << from << " to " << to
            << "\r\nE:\r\nOUT\r\n6\r\nN\r\n";  // [0000] counters
        for (int d = from; d <= to; ++d) {
            char dir[16];
            std::snprintf(dir, sizeof dir, "D%03d", d);
            cfg << dir << "\r\n";
        }
    };
    std::printf("synthetic CD: %d directories, %ld files\n", dirs, files);

    const std::string env = "PC_DRIVE_C='" + home + "' PC_DRIVE_E='" + cd +
                            "' PC_CURDRIVE=C PC_CWD_C='\\LISTS' PC_CONSOLE=none COMSPEC='" + bin +
                            "/command' PATH='" + bin + "':\"$PATH\" ";
    // Warm the page cache and the programs once.
    seconds("for d in '" + cd + "'/*/; do ls -l \"$d\" >/dev/null; done");
    const double ls = seconds("for d in '" + cd + "'/*/; do ls -l \"$d\" >/dev/null; done");
    const std::string run =
        "cd '" + home + "/LISTS' && " + env + "'" + bin + "/hopengin' >/dev/null";
    double engine = 0;
    for (int from = 1; from <= dirs; from += 196) {
        config(from, std::min(dirs, from + 195));
        engine += seconds(run);
    }

    long entries = 0;
    for (const auto& e : fs::directory_iterator(home + "/LISTS")) {
        if (e.path().extension() != ".lst") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string line;
        while (std::getline(in, line))
            if (line.size() > 13 && line[0] != ' ') ++entries;
    }
    std::printf("ls -l loop: %.3f s; HOPENGIN: %.3f s; %ld entries listed\n", ls, engine, entries);
    const double ratio = engine / ls;
    std::printf("RESULT\tHOPENGIN time / ls -l loop time (%d dirs)\t%.2fx\t< 3x\t%s\n", dirs, ratio,
                ratio < 3 ? "met" : "not met");
    fs::remove_all(root);
    return 0;
}
