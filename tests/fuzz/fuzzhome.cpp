#include "tests/fuzz/fuzzhome.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pc/dos/dos.h"

namespace fuzz {

namespace {
std::string Root;

void removeHome()
{
    std::error_code ec;
    if (!Root.empty()) std::filesystem::remove_all(Root, ec);
}
}  // namespace

const std::string& HOME()
{
    if (!Root.empty()) return Root;
    // In memory where there is room: rewriting a file on a disk costs a flush per run.
    std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = base + "/fuzzhome.XXXXXX";
    if (!::mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    Root = tmpl;
    std::atexit(removeHome);
    ::setenv("PC_DRIVE_C", Root.c_str(), 1);
    ::setenv("PC_CURDRIVE", "C", 1);
    ::setenv("PC_CWD_C", "\\", 1);
    ::setenv("PC_CONSOLE", "none", 1);
    ::setenv("PC_CLOCK_SCALE", "1000", 1);
    char arg0[] = "fuzz";
    char* argv[] = {arg0, nullptr};
    dos::STARTUP(1, argv);
    return Root;
}

std::string WRITE(std::string_view name, const uint8_t* data, size_t size)
{
    std::ofstream f(HOME() + "/" + std::string(name), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return "C:\\" + std::string(name);
}

std::string_view TEXT(const uint8_t* data, size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

std::vector<std::string> LINES(const uint8_t* data, size_t size)
{
    std::vector<std::string> out;
    std::string_view t = TEXT(data, size);
    while (!t.empty()) {
        size_t lf = t.find('\n');
        std::string_view line = t.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.emplace_back(line);
        if (lf == std::string_view::npos) break;
        // "a\r\n\nb" gives "a", "" and "b"; a closing LF adds no empty line.
        t.remove_prefix(lf + 1);
    }
    return out;
}

void CHECK(bool cond, const char* what)
{
    if (cond) return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz
