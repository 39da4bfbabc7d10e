// Test program: reports what it sees of DOS (tail, drives, directories, host cwd, descriptors)
// as one line appended to $CHAINPROBE_OUT, then acts on its tail:
//   ONE     changes drive and directories, opens a file by number, marks a descriptor
//           inheritable and chains to "probe2" with the tail "TWO  x" (two blanks);
//   TWO ... chains to "CHAINPROBE" (found in its own directory) with the tail "THREE";
//   MISSING tries to chain to a program that does not exist and reports the result.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "pc/dos/dos.h"

namespace {
void report(const std::string& extra)
{
    const char* out = std::getenv("CHAINPROBE_OUT");
    if (!out) return;
    char cwd[PATH_MAX] = {0};
    if (!::getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    auto isopen = [](const char* var) {
        const char* v = std::getenv(var);
        return v && ::fcntl(std::atoi(v), F_GETFD) >= 0 ? "1" : "0";
    };
    std::string line = "tail=" + dos::COMMANDTAIL() + "|drive=" + dos::GETDRIVE() +
                       "|C=" + dos::GETDIR('C') + "|D=" + dos::GETDIR('D') + "|cwd=" + cwd +
                       "|inh=" + isopen("CHAINPROBE_INHFD") +
                       "|file=" + isopen("CHAINPROBE_FILEFD") + extra + "\n";
    int fd = ::open(out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return;
    if (::write(fd, line.data(), line.size()) < 0) {}
    ::close(fd);
}
}  // namespace

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    const std::string& tail = dos::COMMANDTAIL();
    if (tail == "ONE") {
        report("");
        dos::SETDRIVE('d');
        dos::CHDIR("SUB");
        dos::CHDIR("C:\\BBS\\TOOLS");
        int n = dos::FREEFILE();
        dos::OPEN(n, "C:\\BBS\\PROBE.TXT", dos::OpenMode::Output);
        ::setenv("CHAINPROBE_FILEFD", std::to_string(dos::HOSTFD(n)).c_str(), 1);
        int inh = ::fcntl(2, F_DUPFD_CLOEXEC, 10);
        dos::INHERITFD(inh);
        ::setenv("CHAINPROBE_INHFD", std::to_string(inh).c_str(), 1);
        bool ok = dos::CHAIN("probe2", "TWO  x");
        report(std::string("|chain=") + (ok ? "1" : "0"));
        return 1;
    }
    if (tail.rfind("TWO", 0) == 0) {
        report("");
        bool ok = dos::CHAIN("CHAINPROBE", "THREE");
        report(std::string("|chain=") + (ok ? "1" : "0"));
        return 1;
    }
    if (tail == "MISSING") {
        bool ok = dos::CHAIN("nosuchpg", "X");
        report(std::string("|chain=") + (ok ? "1" : "0") +
               "|err=" + std::to_string(dos::LASTERROR().Code));
        return 0;
    }
    report("");
    return 0;
}
