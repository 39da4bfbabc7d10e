// A stand-in for a side door in tests: installed under a side door's name, it records how it
// was started (its name, command tail, current drive and directory) in sidestub.out in its
// current directory, one value per line, and ends.
#include <cstdio>
#include <string>

#include "pc/dos/dos.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    std::string name = argc > 0 ? argv[0] : "";
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const char drive = dos::GETDRIVE();
    const std::string report = name + "\r\n" + dos::COMMANDTAIL() + "\r\n" + drive + ":\\" +
                               dos::GETDIR() + "\r\n" + dos::PROGRAMDIR() + "\r\n";
    int f = dos::FREEFILE();
    if (f > 0 && dos::TRYOPEN(f, "sidestub.out", dos::OpenMode::Append)) {
        dos::PRINTTO(f, report, false);
        dos::CLOSE(f);
    }
    std::fputs(report.c_str(), stdout);
    return 0;
}
