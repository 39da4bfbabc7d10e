// The caller's receiver: lrzsz's rz on pipes relayed to and from the program's line. rz is
// not run on the pty itself: it would reset the line's settings and flush its queues.
#include "tests/e2e/harness/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

namespace {

constexpr Ms kStall(5000);

bool isZmodem(const std::vector<std::string>& args)
{
    for (const auto& a : args)
        if (a.find("xmodem") != std::string::npos || a.find("ymodem") != std::string::npos ||
            a == "-X" || a == "-Y" || a == "--xmodem" || a == "--ymodem")
            return false;
    return true;
}

pid_t startRz(const std::string& dir, const std::vector<std::string>& args,
              const std::string& logPath, int& rzIn, int& rzOut)
{
    int toRz[2], fromRz[2];
    if (pipe2(toRz, O_CLOEXEC) != 0) return -1;
    if (pipe2(fromRz, O_CLOEXEC) != 0) {
        close(toRz[0]);
        close(toRz[1]);
        return -1;
    }
    int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> argvS{"rz"};
    for (const auto& a : args) argvS.push_back(a);
    std::vector<char*> argv;
    for (auto& a : argvS) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        int in = fcntl(toRz[0], F_DUPFD_CLOEXEC, 10);
        int out = fcntl(fromRz[1], F_DUPFD_CLOEXEC, 10);
        int err = logFd >= 0 ? fcntl(logFd, F_DUPFD_CLOEXEC, 10) : out;
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close_range(3, ~0U, 0);
        signal(SIGPIPE, SIG_DFL);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execvp("rz", argv.data());
        _exit(127);
    }
    close(toRz[0]);
    close(fromRz[1]);
    if (logFd >= 0) close(logFd);
    if (pid < 0) {
        close(toRz[1]);
        close(fromRz[0]);
        return -1;
    }
    rzIn = toRz[1];
    rzOut = fromRz[0];
    fcntl(rzIn, F_SETFL, O_NONBLOCK);
    fcntl(rzOut, F_SETFL, O_NONBLOCK);
    return pid;
}

}  // namespace

namespace {
// True when the file at path holds text.
bool fileHolds(const std::string& path, std::string_view text)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str().find(text) != std::string::npos;
}
}  // namespace

RzResult RECEIVEWITHRZ(Program& p, const std::string& dir, std::vector<std::string> args,
                       Ms timeout, Ms quiet, RzMute mute, const RzCut& cutAt)
{
    using Clock = std::chrono::steady_clock;
    RzResult res;
    static int counter = 0;
    std::string logPath =
        dir + "/../rz-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".log";
    const std::string zrqinit =
        "**\x18"
        "B00";
    const std::string zfin =
        "**\x18"
        "B08";

    // ZMODEM: rz starts when the sender's ZRQINIT shows up, as a terminal's auto-download does
    // (a receiver started earlier sends its ZRINIT into a line nobody is reading yet).
    // XMODEM and YMODEM: the receiver starts the transfer, so rz starts at once.
    bool zmodem = isZmodem(args);
    int rzIn = -1, rzOut = -1;
    pid_t pid = -1;
    std::string before;       // line bytes before the sender began (ZMODEM)
    std::string pending;      // line bytes for rz, not yet written
    std::string toScreen;     // line bytes that are not rz's
    std::string rzTail;       // the last bytes rz wrote, to spot its ZFIN
    bool rzFinished = false;  // rz answered the sender's ZFIN: only the "OO" is still rz's
    int oSeen = 0;
    bool cut = false;  // rz's input is to end now
    bool started = false, rzGone = false;
    bool muted = false;  // rz's answers no longer reach the sender
    auto last = Clock::now();
    auto end = Clock::now() + timeout;

    bool cutDone = false;  // the transfer was cut: nothing more is rz's
    bool cutMade = false;  // the cut's action ran
    if (!zmodem) pid = startRz(dir, args, logPath, rzIn, rzOut);
    p.DivertLine([&](std::string_view bytes) {
        if (cutDone) return;
        res.BytesIn += bytes.size();
        if (cutAt.Do && !cutMade && res.BytesIn >= cutAt.AfterBytesIn) {
            // Cut at once, inside the read: a fast sender fills the relay faster than rz
            // takes it, and the cut must land in the middle of the transfer.
            cutMade = true;
            cutAt.Do();
            if (cutAt.EndsReceive) {
                cutDone = true;
                return;
            }
        }
        last = Clock::now();
        for (char c : bytes) {
            if (pid < 0 && zmodem && !rzGone) {
                before += c;
                continue;
            }
            if (rzIn < 0 || oSeen >= 2 || cut) {
                toScreen += c;
                continue;
            }
            if (rzFinished && c != 'O') {
                // The sender's "OO" was lost (a sender that flushes its line on the way out
                // can discard it): what follows is the program's, not rz's.
                cut = true;
                toScreen += c;
                continue;
            }
            pending += c;
            started = true;
            if (rzFinished) ++oSeen;
        }
    });

    int status = -1;
    bool done = false;
    while (!done) {
        if (pid < 0 && zmodem) {
            size_t at = before.find(zrqinit);
            if (at != std::string::npos) {
                p.Caller().Feed(before.substr(0, at));  // "rz\r" and whatever came first
                pending = before.substr(at);
                before.clear();
                started = true;
                pid = startRz(dir, args, logPath, rzIn, rzOut);
                if (pid < 0) break;
            }
        }
        if (pid >= 0) {
            // rz -> line
            char buf[8192];
            for (;;) {
                ssize_t n = read(rzOut, buf, sizeof buf);
                if (n <= 0) break;
                std::string_view out(buf, static_cast<size_t>(n));
                rzTail.append(out);
                if (rzTail.find(zfin) != std::string::npos) rzFinished = true;
                if (rzTail.size() > 16) rzTail.erase(0, rzTail.size() - 16);
                if (!muted && res.BytesIn >= mute.AfterBytesIn) muted = true;
                if (!muted && mute.AfterFile && fileHolds(logPath, "Bytes received:")) {
                    // rz has its file: its acknowledgement of the file's end still goes out,
                    // nothing after it.
                    const size_t ack = out.find('\x06');
                    if (ack != std::string_view::npos) {
                        p.WriteLine(out.substr(0, ack + 1));
                        muted = true;
                    }
                }
                if (!muted) p.WriteLine(out);
                last = Clock::now();
            }
            // line -> rz
            while (rzIn >= 0 && !pending.empty()) {
                ssize_t n = write(rzIn, pending.data(), pending.size());
                if (n > 0) {
                    pending.erase(0, static_cast<size_t>(n));
                    continue;
                }
                if (n < 0 && errno == EAGAIN) break;
                close(rzIn);  // rz is gone
                rzIn = -1;
                toScreen += pending;
                pending.clear();
            }
            // A quiet spell after rz's ZFIN: the "OO" was lost. A long silence otherwise: the
            // sender has given up (rz's own timeouts would take a minute). X/YMODEM receivers
            // pause on their own at the end, so only the long silence applies to them.
            auto silent = Clock::now() - last;
            bool quietSpell = started && (rzFinished ? silent >= quiet : silent >= kStall);
            // End rz's input after the "OO", or after a quiet spell.
            if (rzIn >= 0 && pending.empty() && (oSeen >= 2 || cut || quietSpell)) {
                close(rzIn);
                rzIn = -1;
            }
            if (waitpid(pid, &status, WNOHANG) == pid) {
                done = true;
                rzGone = true;
                break;
            }
        }
        if (Clock::now() >= end) {
            if (pid >= 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            status = -1;
            break;
        }
        if (cutDone) {
            // The transfer was cut in its middle (a hang-up, a kill): the receive is over.
            p.DivertLine(nullptr);
            pending.clear();  // the transfer's bytes: never the caller's screen
            if (pid >= 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            status = -1;
            break;
        }
        if (rzOut >= 0) {
            pollfd fds[1] = {{rzOut, POLLIN, 0}};
            poll(fds, 1, 5);
        }
        p.Pump(5);
    }
    p.DivertLine(nullptr);
    if (rzOut >= 0) {
        // whatever rz still wrote goes to the sender
        char buf[8192];
        ssize_t n;
        while ((n = read(rzOut, buf, sizeof buf)) > 0)
            if (!muted) p.WriteLine(std::string_view(buf, static_cast<size_t>(n)));
        close(rzOut);
    }
    if (rzIn >= 0) close(rzIn);
    toScreen = before + toScreen + pending;  // bytes that were never rz's
    if (!toScreen.empty()) p.Caller().Feed(toScreen);

    if (done && status >= 0)
        res.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream f(logPath, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    res.Log = ss.str();
    return res;
}

RzResult ZMODEMFROMMENU(Program& p, const std::string& dir)
{
    p.CallerType("D\r");
    if (!p.WaitCaller("Q Quit :")) {
        RzResult none;
        none.Log = "no download screen";
        return none;
    }
    p.CallerType("Z\r");
    std::filesystem::create_directories(dir);
    return RECEIVEWITHRZ(p, dir);
}

}  // namespace e2e
