// The caller's receiver: lrzsz's rz on pipes relayed to and from the program's line. rz is
// not run on the pty itself: it would reset the line's settings and flush its queues.
#include "tests/e2e/harness/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace e2e {

RzResult ReceiveWithRz(Program& p, const std::string& dir, std::vector<std::string> args,
                       Ms timeout, Ms quiet) {
    using Clock = std::chrono::steady_clock;
    RzResult res;
    static int counter = 0;
    std::string logPath = dir + "/../rz-" + std::to_string(getpid()) + "-" +
                          std::to_string(counter++) + ".log";

    int toRz[2], fromRz[2];
    if (pipe2(toRz, O_CLOEXEC) != 0 || pipe2(fromRz, O_CLOEXEC) != 0) return res;
    int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    std::vector<std::string> argvS{"rz"};
    for (auto& a : args) argvS.push_back(a);
    std::vector<char*> argv;
    for (auto& a : argvS) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) return res;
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
    int rzIn = toRz[1], rzOut = fromRz[0];
    fcntl(rzIn, F_SETFL, O_NONBLOCK);
    fcntl(rzOut, F_SETFL, O_NONBLOCK);

    // Line bytes are rz's until it has answered the sender's ZFIN and taken the "OO" that
    // follows; what comes after that (the program's next screen) goes to the caller's screen.
    std::string pending;    // line bytes not yet taken by rz
    std::string toScreen;   // line bytes that are not rz's
    std::string rzTail;     // last bytes rz wrote (to spot its ZFIN)
    bool rzFinished = false;   // rz sent its ZFIN: only the "OO" is still rz's
    int oSeen = 0;
    bool started = false;
    auto last = Clock::now();
    auto end = Clock::now() + timeout;
    p.DivertLine([&](std::string_view bytes) {
        res.BytesIn += bytes.size();
        started = true;
        last = Clock::now();
        for (char c : bytes) {
            if (rzIn < 0 || oSeen >= 2) {
                toScreen += c;
            } else {
                pending += c;
                if (rzFinished && c == 'O') ++oSeen;
            }
        }
    });

    int status = 0;
    bool done = false;
    while (!done) {
        // rz -> line
        char buf[8192];
        for (;;) {
            ssize_t n = read(rzOut, buf, sizeof buf);
            if (n > 0) {
                std::string_view out(buf, static_cast<size_t>(n));
                rzTail.append(out);
                if (rzTail.find("**\x18" "B08") != std::string::npos) rzFinished = true;
                if (rzTail.size() > 16) rzTail.erase(0, rzTail.size() - 16);
                p.WriteLine(out);
                last = Clock::now();
                continue;
            }
            break;
        }
        // line -> rz
        while (rzIn >= 0 && !pending.empty()) {
            ssize_t n = write(rzIn, pending.data(), pending.size());
            if (n > 0) {
                pending.erase(0, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EAGAIN) break;
            close(rzIn);   // rz is gone
            rzIn = -1;
            toScreen += pending;
            pending.clear();
        }
        if (rzIn >= 0 && pending.empty() && oSeen >= 2) {
            close(rzIn);
            rzIn = -1;
        }
        // end rz's input after a quiet spell (the sender's final "OO" may be lost)
        if (rzIn >= 0 && started && pending.empty() && Clock::now() - last >= quiet) {
            close(rzIn);
            rzIn = -1;
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            done = true;
            break;
        }
        if (Clock::now() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        pollfd fds[1] = {{rzOut, POLLIN, 0}};
        poll(fds, 1, 5);
        p.Pump(5);
    }
    p.DivertLine(nullptr);
    // whatever rz still wrote goes to the sender
    char buf[8192];
    ssize_t n;
    while ((n = read(rzOut, buf, sizeof buf)) > 0) p.WriteLine(std::string_view(buf, static_cast<size_t>(n)));
    if (rzIn >= 0) close(rzIn);
    close(rzOut);
    toScreen += pending;   // arrived after rz had finished
    if (!toScreen.empty()) p.Caller().Feed(toScreen);

    if (done) res.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream f(logPath, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    res.Log = ss.str();
    return res;
}

}  // namespace e2e
