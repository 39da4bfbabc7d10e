// A small program for the end-to-end harness's own tests: draws on the sysop console through
// the BIOS screen and reads its keys, and talks to the caller's line directly (PC_COM1: a tty
// path opened raw, fd:N or fd:R,W).
//
// Caller keys: q quits (exit 7), c clears with ESC[2J, f clears with a form feed, p writes at a
// position in colour, h sends the CP437 bytes 128-255, e reports the environment it was given,
// s sends SEND.TXT with lrzsz's sz on the line (options from PROBE_SZ) and reports "SENT n"
// (sz's process id is in SZ.PID before it sends anything, for a test that kills it),
// anything else is echoed as "KEY x hh".
// Sysop keys are shown on the console and reported on the line as "SYSOP kkkk"; Esc quits
// (exit 5). A dropped line writes DROPPED.TXT in the working directory and exits 3.
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int LineIn = -1, LineOut = -1;

void say(const std::string& s)
{
    size_t off = 0;
    while (off < s.size()) {
        ssize_t n = write(LineOut, s.data() + off, s.size() - off);
        if (n > 0) {
            off += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{LineOut, POLLOUT, 0};
            poll(&p, 1, 100);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

void show(int row, const std::string& text)
{
    bios::SETCURSORPOS(row - 1, 0);
    bios::WRITECHARATTR(' ', 0x07, 80);
    bios::CONOUT("\x1b[" + std::to_string(row) + ";1H" + text);
    bios::REFRESH();
}

bool openLine()
{
    const char* spec = std::getenv("PC_COM1");
    if (!spec || !*spec) return false;
    std::string s = spec;
    if (s.rfind("fd:", 0) == 0) {
        int r = -1, w = -1;
        if (std::sscanf(s.c_str() + 3, "%d,%d", &r, &w) < 2) w = r;
        LineIn = r;
        LineOut = w;
    } else {
        std::string path = s.substr(0, s.find(','));
        LineIn = LineOut = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (LineIn < 0) return false;
        termios t;
        if (tcgetattr(LineIn, &t) == 0) {
            cfmakeraw(&t);
            t.c_cflag |= CLOCAL | CREAD;
            tcsetattr(LineIn, TCSANOW, &t);
        }
    }
    fcntl(LineIn, F_SETFL, fcntl(LineIn, F_GETFL) | O_NONBLOCK);
    return LineIn >= 0;
}

[[noreturn]] void dropped()
{
    show(9, "LINE DROPPED");
    if (FILE* f = std::fopen("DROPPED.TXT", "w")) {
        std::fputs("dropped\n", f);
        std::fclose(f);
    }
    std::exit(3);
}

void callerKey(unsigned char c)
{
    char buf[64];
    switch (c) {
    case 'q':
        say("BYE\r\n");
        show(5, "CALLER QUIT");
        std::exit(7);
    case 'c': say("\x1b[2JAFTER CLEAR"); break;
    case 'f':
        say("\x0c"
            "AFTER FF");
        break;
    case 'p': say("\x1b[10;20HPOSITIONED\x1b[1;31;44mRED ON BLUE\x1b[0m"); break;
    case 'h': {
        std::string s = "\r\nCP437:";
        for (int b = 128; b < 256; ++b) s += static_cast<char>(b);
        say(s + "\r\n");
        break;
    }
    case 'e': {
        std::string s = "\r\n";
        for (const char* v : {"PC_DRIVE_C", "PC_CURDRIVE", "PC_CWD_C", "PC_CLOCK_SCALE",
                              "PC_CLOCK_START", "COMSPEC", "TERM", "LANG", "PC_CONSOLE"}) {
            const char* val = std::getenv(v);
            s += std::string(v) + "=" + (val ? val : "(unset)") + "\r\n";
        }
        char cwd[512];
        s += std::string("CWD=") + (getcwd(cwd, sizeof cwd) ? cwd : "?") + "\r\n";
        say(s);
        break;
    }
    case 's': {
        // As the transfer program does: the sender's standard input and output are the line.
        fcntl(LineIn, F_SETFL, fcntl(LineIn, F_GETFL) & ~O_NONBLOCK);
        if (LineOut != LineIn) fcntl(LineOut, F_SETFL, fcntl(LineOut, F_GETFL) & ~O_NONBLOCK);
        say("SENDING\r\n");
        const char* opt = std::getenv("PROBE_SZ");
        pid_t pid = fork();
        if (pid == 0) {
            dup2(LineIn, 0);
            dup2(LineOut, 1);
            const char* log = std::getenv("PROBE_SZLOG");  // sz's messages, when debugging
            int err = open(log ? log : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            char self[32];
            int n = std::snprintf(self, sizeof self, "%d\n", static_cast<int>(getpid()));
            int pf = open("SZ.TMP", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (pf < 0 || write(pf, self, size_t(n)) != n || close(pf) != 0 ||
                rename("SZ.TMP", "SZ.PID") != 0)
                _exit(126);
            if (opt && *opt)
                execlp("sz", "sz", opt, "SEND.TXT", static_cast<char*>(nullptr));
            else
                execlp("sz", "sz", "SEND.TXT", static_cast<char*>(nullptr));
            _exit(127);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        fcntl(LineIn, F_SETFL, fcntl(LineIn, F_GETFL) | O_NONBLOCK);
        std::snprintf(buf, sizeof buf, "\r\nSENT %d\r\n",
                      WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
        say(buf);
        break;
    }
    default:
        std::snprintf(buf, sizeof buf, "KEY %c %02X\r\n", c >= 32 && c < 127 ? c : '.', c);
        say(buf);
        std::snprintf(buf, sizeof buf, "CALLER KEY: %02X", c);
        show(5, buf);
    }
}

}  // namespace

int main()
{
    bios::CONOUT("\x1b[2J\x1b[1;33mE2E PROBE\x1b[0m \xC9\xCD\xBB");
    if (!openLine()) {
        show(3, "NO LINE");
    } else {
        show(3, "\x1b[0;32mLINE OPEN\x1b[0m");
        say("\x1b[2J\x1b[1;32mPROBE READY\x1b[0m\r\n");
    }
    // The status bar rows are BIOS-only: write one there to show it arrives.
    bios::SETCURSORPOS(24, 0);
    bios::WRITECHARATTR('S', 0x1F, 1);
    bios::REFRESH();

    for (;;) {
        if (LineIn >= 0) {
            unsigned char buf[256];
            ssize_t n = read(LineIn, buf, sizeof buf);
            if (n > 0) {
                for (ssize_t i = 0; i < n; ++i) callerKey(buf[i]);
                continue;
            }
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) dropped();
            pollfd p{LineIn, POLLIN, 0};
            if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN))
                dropped();
        }
        if (uint16_t k = bios::KEYPEEK()) {
            bios::KEYREAD();
            char buf[64];
            std::snprintf(buf, sizeof buf, "SYSOP KEY: %04X", k);
            show(7, buf);
            std::snprintf(buf, sizeof buf, "SYSOP %04X\r\n", k);
            if (LineOut >= 0) say(buf);
            if (k == 0x011B) std::exit(5);
            continue;
        }
        // The line is this program's own, not the machine's: a key ends the idle call at
        // once, the caller's bytes are looked for again after at most 20 ms.
        dos::RELEASESLICE(20);
    }
}
