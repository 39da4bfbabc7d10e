/*
 * Prepares each session test. The first FRESHHOME call in a process makes the temporary root, sets
 * the environment and starts the DOS layer; every call then makes a numbered directory below that
 * root and resets the record, module state and screen. A test must therefore call it before
 * filling Session. Any failure to create a directory aborts the run.
 */
#include "tests/session/fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/session.h"

namespace sessiontest {

namespace {
std::string Root;
int Counter = 0;
}  // namespace

Home FRESHHOME()
{
    if (Root.empty()) {
        char tmpl[] = "/tmp/sessiontestXXXXXX";
        char* d = mkdtemp(tmpl);
        if (d == nullptr) std::abort();
        Root = d;
        setenv("PC_DRIVE_C", Root.c_str(), 1);
        setenv("PC_CURDRIVE", "C", 1);
        setenv("PC_CONSOLE", "none", 1);
        setenv("PC_CLOCK_SCALE", "50", 1);
        unsetenv("PC_CWD_C");
        unsetenv("PC_COM1");
        static char prog[] = "sessiontest";
        static char* argv[] = {prog, nullptr};
        dos::STARTUP(1, argv);
    }
    Home h;
    // The counter is never reset, so two tests in one process cannot share a directory.
    std::string name = "T" + std::to_string(++Counter);
    h.HostDir = Root + "/" + name;
    h.DosDir = "C:\\" + name;
    std::string cmd = h.HostDir;
    if (mkdir(cmd.c_str(), 0755) != 0) std::abort();
    Session = DoorSession{};
    LOCALFLAGREF(nullptr);
    ClockShown = 0;
    LoginTime.clear();
    ClockText.clear();
    bios::RESETSCREEN();
    return h;
}

void WRITELINES(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream f(path, std::ios::binary);
    for (const auto& l : lines) f << l << "\r\n";
}

std::string ROWTEXT(int row)
{
    std::string s;
    // Callers count rows from 1, the BIOS layer from 0.
    for (int c = 0; c < bios::Cols; ++c) s += static_cast<char>(bios::READCELL(row - 1, c).Ch);
    return s;
}

void DUMPSCREENATEXIT()
{
    std::atexit([] {
        for (int r = 1; r <= bios::TextRows; ++r) std::fprintf(stderr, "%s\n", ROWTEXT(r).c_str());
    });
}

}  // namespace sessiontest
