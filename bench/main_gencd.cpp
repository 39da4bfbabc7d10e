// Writes a synthetic CD for trying the search by hand:
//   bench_gencd <host dir> [directories] [entries] [rare text]
// (defaults 230, 200000, QZXRARE) and prints the CD list file's text to standard output.
// Without arguments (as bench/run starts every benchmark) it only says how to use it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/syntheticcd.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("usage: %s <dir> [directories] [entries] [rare text]\n", argv[0]);
        return 0;
    }
    const int dirs = argc > 2 ? std::atoi(argv[2]) : 230;
    const long entries = argc > 3 ? std::atol(argv[3]) : 200000;
    const std::string rare = argc > 4 ? argv[4] : "QZXRARE";
    const synthcd::Made m = synthcd::MAKECD(argv[1], dirs, entries, rare, 5);
    std::fwrite(m.ListFile.data(), 1, m.ListFile.size(), stdout);
    std::fprintf(stderr, "%ld entries, %ld bytes in %d listings\n", m.Entries, m.Bytes, dirs);
    return 0;
}
