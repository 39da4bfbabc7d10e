// The generator of a large synthetic CD for the benchmarks: directories D001..Dnnn, each with
// a listing DIRX.LST in the listing format (a title block, file lines with sizes, dates and
// descriptions, some with continuation lines), and the CD list file that names them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace synthcd {

struct Made {
    long Entries = 0;
    long Bytes = 0;
    std::vector<std::string> Listings;  // host paths
    std::string ListFile;               // the CD list file's text
};

// Writes the CD under root (a host directory). rare: a text placed in `rareCount` entries
// spread over the CD (their descriptions), found nowhere else.
inline Made MAKECD(const std::string& root, int dirs, long entries, const std::string& rare,
                   int rareCount)
{
    namespace fs = std::filesystem;
    static const char* words[] = {"utility", "game",    "archive",   "text",   "viewer", "editor",
                                  "sound",   "picture", "driver",    "demo",   "source", "library",
                                  "manual",  "update",  "shareware", "puzzle", "tool",   "disk"};
    std::mt19937 rng(12345);
    Made m;
    m.ListFile = "Synthetic CD:dirx.lst:IN\r\n";
    const long perDir = entries / dirs;
    long rareEvery = rareCount > 0 ? entries / rareCount : 0;
    long n = 0;
    for (int d = 1; d <= dirs; ++d) {
        char dir[16];
        std::snprintf(dir, sizeof dir, "D%03d", d);
        fs::create_directories(root + "/" + dir);
        const std::string path = root + "/" + dir + "/DIRX.LST";
        std::ofstream out(path, std::ios::binary);
        std::string title = std::string("Files listing for Subdirectory ") + dir;
        out << "\r\n" << std::string(40 - title.size() / 2, ' ') << title << "\r\n\r\n";
        const long count = d == dirs ? entries - perDir * (dirs - 1) : perDir;
        for (long i = 0; i < count; ++i, ++n) {
            char line[128];
            std::string desc;
            while (desc.size() < 60) desc += std::string(words[rng() % 18]) + " ";
            if (rareEvery > 0 && n % rareEvery == rareEvery / 2)
                desc.replace(10, rare.size(), rare);
            const unsigned size = static_cast<unsigned>(rng() % 9000000);
            const unsigned mm = static_cast<unsigned>(1 + rng() % 12);
            const unsigned dd = static_cast<unsigned>(1 + rng() % 28);
            const unsigned yy = static_cast<unsigned>(rng() % 100);
            std::snprintf(line, sizeof line, "F%07ld.ZIP  %8u %02u-%02u-%02u %.47s", n, size, mm,
                          dd, yy, desc.c_str());
            out << line << "\r\n";
            if (i % 3 == 0) out << std::string(31, ' ') << desc.substr(47) << "\r\n";
        }
        m.Entries += count;
        m.Bytes += static_cast<long>(out.tellp());
        m.Listings.push_back(path);
        m.ListFile += std::string(dir) + ":Directory " + dir + "\r\n";
    }
    return m;
}

// Writes a CD of real files under root: directories D001..Dnnn, directory d holding between
// 100 and maxFiles files (F0000001.ZIP ..., sizes up to 9 MB as sparse files) and a FILES.BBS
// with a description line for each. Returns the number of files.
inline long MAKEFILESCD(const std::string& root, int dirs, int maxFiles)
{
    namespace fs = std::filesystem;
    std::mt19937 rng(54321);
    long n = 0;
    for (int d = 1; d <= dirs; ++d) {
        char dir[16];
        std::snprintf(dir, sizeof dir, "D%03d", d);
        const std::string path = root + "/" + dir;
        fs::create_directories(path);
        const int count =
            d == 1 ? maxFiles
                   : 100 + static_cast<int>(rng() % static_cast<unsigned>(maxFiles - 99));
        std::ofstream bbs(path + "/FILES.BBS", std::ios::binary);
        for (int i = 0; i < count; ++i, ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "F%07ld.ZIP", n % 10000000);
            std::ofstream(path + "/" + name, std::ios::binary);
            fs::resize_file(path + "/" + name, rng() % 9000000);
            char line[160];
            std::snprintf(line, sizeof line,
                          "%-12s [%04u] A %s for the synthetic CD, number %ld of many", name,
                          static_cast<unsigned>(rng() % 10000), i % 2 ? "utility" : "game", n);
            bbs << line << "\r\n";
        }
    }
    return n;
}

}  // namespace synthcd
