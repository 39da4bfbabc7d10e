// Starting a program with its line and console on ptys, pumping both ends, waiting.
#include "tests/e2e/harness/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/e2e/harness/files.h"

// Runs a program as a child process, with its line on a pty, socket pair or pipes and its console
// on a pty of its own or elsewhere, and plays both the caller and the operator against it. Start
// prepares descriptors, environment and arguments before the fork, and the child then just puts
// them in place. Pump moves output to the two screens and notices the exit, and the waits repeat
// it until their condition holds. No thread reads in the background, so output advances only while
// a call pumps. A descriptor of -1 is closed, and a negative exitCode_ means the program has not
// been reaped.
extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// With the pid it keeps log names apart: the first two programs of process 1234 write
// program-1234-0.log and program-1234-1.log.
std::atomic<int> g_logCounter{0};

// The read loops stop on EAGAIN, so a descriptor that missed this call would block them. F_SETFL
// replaces the flags, hence the OR with the present ones.
void setNonBlock(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A pty pair: the master (non-blocking) and the slave's path; the slave is opened too so the
// harness holds it (reads on the master never fail while the program has not opened it yet).
void openPty(int& master, int& slave, std::string& path, bool raw, bool size80x25)
{
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error(std::string("pty: ") + std::strerror(errno));
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) throw std::runtime_error("ptsname failed");
    path = name;
    slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) throw std::runtime_error(std::string("pty slave: ") + std::strerror(errno));
    // Raw mode turns off echo, line editing, signal characters and newline translation, so bytes
    // pass unchanged both ways. The modes belong to the terminal and not to this descriptor, so
    // the program finds them when it opens the path.
    if (raw) {
        termios t;
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        tcsetattr(slave, TCSANOW, &t);
    }
    if (size80x25) {
        struct winsize ws {};
        ws.ws_row = 25;
        ws.ws_col = 80;
        ioctl(master, TIOCSWINSZ, &ws);
    }
    setNonBlock(master);
}

// Resetting the caller's variable makes a second close harmless. CloseLine can run from DropLine
// and again from the destructor, when the old number may already belong to another file.
void closeFd(int& fd)
{
    if (fd >= 0) close(fd);
    fd = -1;
}

// Inherited names that would let the tester's own shell change the result. The rfind at 0 is a
// prefix test: PC_CLOCK_START is skipped, MYPC_X is kept.
bool skip(const std::string& name)
{
    return name.rfind("PC_", 0) == 0 || name == "LINES" || name == "COLUMNS" || name == "TERM" ||
           name == "LANG" || name == "LC_ALL" || name == "LC_CTYPE" || name == "COMSPEC";
}

}  // namespace

Program::Program(BbsHome& home, Options opts) : opts_(std::move(opts))
{
    // The disposition belongs to the whole process, so it is set once. A write to a pipe without a
    // reader then fails with EPIPE, which WriteAll takes as the end.
    static bool once = [] {
        signal(SIGPIPE, SIG_IGN);  // a dropped line must not kill the test
        return true;
    }();
    (void)once;
    // Bytes the emulated terminal sends back go to the program as its console input. The check
    // covers a program without a console pty and one whose console was dropped.
    console_.OnReply([this](std::string_view bytes) {
        if (conFd_ >= 0) WriteAll(conFd_, bytes, false);
    });
    console_.AltScreen(opts_.ConsoleAltScreen);
    Start(home);
}

Program::~Program()
{
    // Once reaped, the pid may be reused, so no signal is sent. The test for a positive pid also
    // matters because kill gives 0 and negative numbers other meanings.
    if (pid_ > 0 && exitCode_ < 0) {
        // The negative pid names the process group, which exists only after the child's setsid.
        // The second kill reaches the child before that.
        kill(-pid_, SIGTERM);
        kill(pid_, SIGTERM);
        auto until = Clock::now() + Ms(2000);
        while (exitCode_ < 0 && Clock::now() < until) {
            Reap(false);
            if (exitCode_ < 0) usleep(10000);
        }
        if (exitCode_ < 0) {
            kill(-pid_, SIGKILL);
            kill(pid_, SIGKILL);
            Reap(true);
        }
    }
    CloseLine();
    closeFd(conFd_);
    closeFd(conSlaveFd_);
}

void Program::Start(BbsHome& home)
{
    // A socket works both ways, so its child end goes in childLineR alone and childLineW stays -1.
    int childLineR = -1, childLineW = -1;  // for pipes / socket
    if (opts_.Line == LineKind::Pty) {
        openPty(lineFd_, lineSlaveFd_, linePath_, true, false);
    } else if (opts_.Line == LineKind::Socket) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            throw std::runtime_error("socketpair failed");
        lineFd_ = sv[0];
        childLineR = sv[1];
        setNonBlock(lineFd_);
    } else if (opts_.Line == LineKind::Pipes) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        lineWrFd_ = toChild[1];
        childLineR = toChild[0];
        lineFd_ = fromChild[0];
        childLineW = fromChild[1];
        setNonBlock(lineFd_);
        setNonBlock(lineWrFd_);
    }
    if (opts_.Console == ConsoleKind::Pty) {
        openPty(conFd_, conSlaveFd_, conPath_, false, true);
        // Taken before the fork, so it holds the modes from before the program could change them.
        tcgetattr(conSlaveFd_, &conStart_);
    }

    logPath_ = home.Root() + "/program-" + std::to_string(getpid()) + "-" +
               std::to_string(g_logCounter++) + ".log";
    int logFd = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    // Environment: the test's own minus anything of ours, then the DOS view and the ends.
    std::vector<std::string> env;
    std::string hostPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        std::string name = kv.substr(0, kv.find('='));
        if (skip(name) || name == "PATH") continue;
        env.push_back(kv);
    }
    std::vector<std::pair<std::string, std::string>> vars = home.DosEnv();
    vars.emplace_back("COMSPEC", BIN("command"));
    vars.emplace_back("PATH", std::string(BIN_DIR) + ":" + hostPath);
    vars.emplace_back("TERM", "xterm-256color");
    vars.emplace_back("LANG", "C.UTF-8");
    if (opts_.Line == LineKind::Pty) vars.emplace_back(opts_.LineVar, linePath_ + opts_.LineSuffix);
    // These numbers must agree with the dup2 calls in the child: the socket lands on 3, the pipes
    // on 0 for reading and 1 for writing.
    if (opts_.Line == LineKind::Socket) vars.emplace_back(opts_.LineVar, "fd:3" + opts_.LineSuffix);
    if (opts_.Line == LineKind::Pipes)
        vars.emplace_back(opts_.LineVar, "fd:0,1" + opts_.LineSuffix);
    switch (opts_.Console) {
    case ConsoleKind::Pty: vars.emplace_back("PC_CONSOLE", conPath_); break;
    case ConsoleKind::None: vars.emplace_back("PC_CONSOLE", "none"); break;
    case ConsoleKind::Line: vars.emplace_back("PC_CONSOLE", linePath_); break;
    case ConsoleKind::LineTty: vars.emplace_back("PC_CONSOLE", "tty"); break;
    }
    if (opts_.ClockScale > 0) vars.emplace_back("PC_CLOCK_SCALE", std::to_string(opts_.ClockScale));
    if (opts_.ClockStart > 0) vars.emplace_back("PC_CLOCK_START", std::to_string(opts_.ClockStart));
    for (const auto& kv : opts_.Env) vars.push_back(kv);
    // Later pairs win, so opts_.Env overrides all that was set above, and an empty value removes
    // the variable. The "=" in the prefix keeps TERM from also erasing TERMINFO.
    for (const auto& [name, value] : vars) {
        std::string prefix = name + "=";
        std::erase_if(env, [&](const std::string& kv) { return kv.rfind(prefix, 0) == 0; });
        if (!value.empty()) env.push_back(prefix + value);
    }
    // These arrays point into the strings of env, so env must not change from here to the exec.
    // They are built before the fork because allocating in the child could hang on a lock another
    // thread held.
    std::vector<char*> envp;
    for (auto& kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);

    std::vector<std::string> args{opts_.Path};
    for (const auto& a : opts_.Args) args.push_back(a);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::string cwd = opts_.HostCwd;
    // Without a host directory the program starts in the home's current directory on its current
    // drive. A drive with no entry counts as an empty path.
    if (cwd.empty()) {
        auto it = home.CurDir.find(home.CurDrive);
        cwd = home.Host(it == home.CurDir.end() ? "" : it->second, home.CurDrive);
    }
    int stdinFd = -1;
    // Opened before the fork, so a missing file throws in the test and does not show up as an odd
    // exit code.
    if (!opts_.StdinFile.empty()) {
        stdinFd = open(opts_.StdinFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (stdinFd < 0) throw std::runtime_error("cannot open " + opts_.StdinFile);
    }
    const char* conPath =
        opts_.Console == ConsoleKind::LineTty ? linePath_.c_str() : conPath_.c_str();
    bool withConsole = opts_.Console == ConsoleKind::Pty || opts_.Console == ConsoleKind::LineTty;
    LineKind kind = opts_.Line;

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Child: only async-signal-safe calls from here.
        setsid();
        if (withConsole) {
            // This depends on the setsid above, since only a session leader without a controlling
            // terminal can take one. Closing c does not give the terminal up.
            int c = open(conPath, O_RDWR);  // becomes the controlling terminal
            if (c >= 0) {
                ioctl(c, TIOCSCTTY, 0);
                close(c);
            }
        }
        int devnull = open("/dev/null", O_RDWR);
        int in = stdinFd >= 0 ? stdinFd : devnull, out = logFd >= 0 ? logFd : devnull;
        // The pipes take over both stdin and stdout, so StdinFile is not read and the log receives
        // stderr alone.
        if (kind == LineKind::Pipes) {
            in = childLineR;
            out = childLineW;
        }
        // Move the sources above 2 first so that the dup2s below never clobber each other.
        in = fcntl(in, F_DUPFD_CLOEXEC, 10);
        out = fcntl(out, F_DUPFD_CLOEXEC, 10);
        int err = fcntl(logFd >= 0 ? logFd : devnull, F_DUPFD_CLOEXEC, 10);
        int sock = kind == LineKind::Socket ? fcntl(childLineR, F_DUPFD_CLOEXEC, 10) : -1;
        // dup2 leaves close-on-exec off on its target, so 0 to 3 survive the exec while the copies
        // from 10 up do not.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (sock >= 0) dup2(sock, 3);
        // Also shuts descriptors that other code in the test process opened without close-on-exec.
        // The range starts at 4 when the socket occupies 3.
        close_range(sock >= 0 ? 4 : 3, ~0U, 0);
        // Ignored signals and the blocked mask both pass through exec, so without these resets the
        // program would start with the harness's SIGPIPE setting.
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // _exit skips the exit handlers and buffered output copied from the test process. WaitExit
        // sees 126 for a failed chdir and 127 for a failed exec.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (logFd >= 0) close(logFd);
    if (stdinFd >= 0) close(stdinFd);
    // A copy of the child's end kept here would hide the program's exit: reads on the line would
    // never reach end of file.
    if (childLineR >= 0) close(childLineR);
    if (childLineW >= 0) close(childLineW);
}

void Program::CloseLine()
{
    closeFd(lineFd_);
    closeFd(lineWrFd_);
    closeFd(lineSlaveFd_);
}

// Asks through the slave the harness holds, so it still answers after the program has ended.
// Without a console pty, or after DropConsole, there is no value.
std::optional<termios> Program::ConsoleModes() const
{
    termios t{};
    if (conSlaveFd_ < 0 || tcgetattr(conSlaveFd_, &t) != 0) return std::nullopt;
    return t;
}

void Program::DropConsole()
{
    // Output still waiting in the pty would be lost with the master, so it is read first.
    Pump(0);
    closeFd(conFd_);
    closeFd(conSlaveFd_);
}

void Program::DropLine()
{
    Pump(0);
    CloseLine();
}

void Program::Reap(bool block)
{
    if (pid_ <= 0 || exitCode_ >= 0) return;
    // Look first without reaping: while the program is a zombie its pid (its group's id)
    // cannot be reused, so helpers it left behind in its group can be ended safely.
    siginfo_t si{};
    // With WNOHANG and nothing ended, waitid succeeds and leaves si_pid 0, so the pid comparison
    // is what tells "still running" from "ended".
    if (waitid(P_PID, static_cast<id_t>(pid_), &si, WEXITED | WNOWAIT | (block ? 0 : WNOHANG)) !=
            0 ||
        si.si_pid != pid_)
        return;
    if (opts_.EndHelpers) kill(-pid_, SIGKILL);
    int st = 0;
    if (waitpid(pid_, &st, 0) != pid_) return;
    if (WIFEXITED(st))
        exitCode_ = WEXITSTATUS(st);
    else if (WIFSIGNALED(st))
        exitCode_ = 128 + WTERMSIG(st);
    else
        exitCode_ = 255;
}

bool Program::Running()
{
    Reap(false);
    return exitCode_ < 0;
}

void Program::ReadLine()
{
    // While the line is held its bytes stay in the kernel, so a program that keeps writing fills
    // the buffer and blocks.
    if (lineFd_ < 0 || lineHeld_) return;
    char buf[4096];
    for (;;) {
        ssize_t n = read(lineFd_, buf, sizeof buf);
        if (n > 0) {
            std::string_view bytes(buf, static_cast<size_t>(n));
            // Diverted bytes do not reach caller_, so the caller waits and Settle do not notice
            // them.
            if (divert_)
                divert_(bytes);
            else
                caller_.Feed(bytes);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (n < 0 && errno != EAGAIN)) {
            // The program's end is gone (socket or pipe closed): nothing more to read.
            if (opts_.Line != LineKind::Pty) {
                closeFd(lineFd_);
                if (lineWrFd_ < 0) return;
            }
        }
        return;
    }
}

void Program::ReadConsole()
{
    if (conFd_ < 0) return;
    char buf[8192];
    for (;;) {
        ssize_t n = read(conFd_, buf, sizeof buf);
        if (n > 0) {
            console_.Feed(std::string_view(buf, static_cast<size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;
    }
}

// The time is an upper bound, as arriving data ends the poll early. With nothing to watch it
// sleeps, so loops around it do not spin. Reap comes last, so bytes written between the reads and
// the exit need another Pump.
void Program::Pump(int ms)
{
    pollfd fds[2];
    int nfds = 0;
    if (lineFd_ >= 0 && !lineHeld_) fds[nfds++] = {lineFd_, POLLIN, 0};
    if (conFd_ >= 0) fds[nfds++] = {conFd_, POLLIN, 0};
    if (nfds > 0) {
        poll(fds, nfds, ms);
    } else if (ms > 0) {
        usleep(static_cast<useconds_t>(ms) * 1000);
    }
    ReadLine();
    ReadConsole();
    Reap(false);
}

// Returns after a quiet stretch or at the limit, without saying which. With quiet at 200 ms and
// output at 0 and 150 ms, it returns at about 350 ms.
void Program::Settle(Ms quiet, Ms limit)
{
    auto end = Clock::now() + limit;
    size_t seen = caller_.Raw().size() + console_.Raw().size();
    auto lastChange = Clock::now();
    while (Clock::now() < end) {
        Pump(20);
        size_t now = caller_.Raw().size() + console_.Raw().size();
        if (now != seen) {
            seen = now;
            lastChange = Clock::now();
        } else if (Clock::now() - lastChange >= quiet) {
            return;
        }
    }
}

// Sends everything unless the other end goes away or 30 seconds pass while it is full; the rest is
// then dropped without a report.
void Program::WriteAll(int fd, std::string_view bytes, bool isLine)
{
    auto end = Clock::now() + Ms(30000);
    while (!bytes.empty()) {
        ssize_t n = isLine && opts_.Line == LineKind::Socket
                        ? send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                        : write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return;  // the other end is gone
        if (Clock::now() > end) return;
        // Full: keep reading both ends (the program may be blocked writing to us).
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 5);
        ReadConsole();
        ReadLine();
        // ReadLine may just have closed the line, and fd would then be a stale number.
        if (isLine && LineWriteFd() < 0) return;
    }
}

void Program::WriteLine(std::string_view bytes)
{
    int fd = LineWriteFd();
    if (fd < 0) return;
    WriteAll(fd, bytes, true);
}

void Program::CallerType(std::string_view bytes, int gapMs)
{
    if (gapMs <= 0) {
        WriteLine(bytes);
        Pump(0);
        return;
    }
    // The gap follows each byte, not each character, and is spent pumping: "abc" with a gap of 50
    // takes at least 150 ms.
    for (char c : bytes) {
        WriteLine(std::string_view(&c, 1));
        auto until = Clock::now() + Ms(gapMs);
        while (Clock::now() < until) Pump(5);
    }
}

void Program::SysopType(std::string_view utf8)
{
    if (conFd_ >= 0) WriteAll(conFd_, utf8, false);
    Pump(0);
}

void Program::SysopKey(Key k)
{
    console_.SendKey(k);  // comes back through OnReply onto the console pty
    Pump(0);
}

void Program::SysopCtrl(char letter)
{
    // Keeping the low five bits gives the control code: 'c' becomes 'C', 0x43, and then 0x03. The
    // cast is needed because toupper is undefined for negative values other than EOF.
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)) & 0x1F);
    SysopType(std::string_view(&c, 1));
}

std::string Program::Log() const
{
    std::ifstream f(logPath_, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string Program::Describe() const
{
    std::ostringstream ss;
    ss << caller_.Dump() << console_.Dump();
    ss << "program " << opts_.Path
       << (exitCode_ >= 0 ? " ended with " + std::to_string(exitCode_)
                          : std::string(" still running"))
       << "\n";
    std::string log = Log();
    // Keeps the end of a long log: of 5000 bytes, the last 4000 follow the dots.
    if (log.size() > 4000) log = "..." + log.substr(log.size() - 4000);
    if (!log.empty()) ss << "its output:\n" << log << "\n";
    return ss.str();
}

::testing::AssertionResult Program::WaitUntil(const std::function<bool()>& cond,
                                              std::string_view what, Ms t)
{
    auto end = Clock::now() + t;
    for (;;) {
        // Pumping before the first test lets output already waiting count, even with a timeout of
        // zero. The deadline is checked after the condition, so the condition gets a last try.
        Pump(0);
        if (cond()) return ::testing::AssertionSuccess();
        auto now = Clock::now();
        if (now >= end) break;
        auto left = std::chrono::duration_cast<Ms>(end - now).count();
        // Steps stay at 20 ms or less because poll does not wake for an exit. An ended program
        // does not cut the wait short.
        Pump(static_cast<int>(std::min<int64_t>(left, 20)));
    }
    return ::testing::AssertionFailure()
           << "timed out after " << t.count() << " ms waiting for " << what << "\n"
           << Describe();
}

::testing::AssertionResult Program::WaitCaller(std::string_view text, Ms t)
{
    std::string s(text);
    return WaitUntil([&] { return caller_.Contains(s); }, "caller text \"" + s + "\"", t);
}

::testing::AssertionResult Program::WaitCallerAt(int row, int col, std::string_view text, Ms t)
{
    std::string s(text);
    return WaitUntil(
        [&] { return caller_.At(row, col, s); },
        "caller text \"" + s + "\" at " + std::to_string(row) + "," + std::to_string(col), t);
}

::testing::AssertionResult Program::WaitConsole(std::string_view text, Ms t)
{
    std::string s(text);
    return WaitUntil([&] { return console_.Contains(s); }, "console text \"" + s + "\"", t);
}

::testing::AssertionResult Program::WaitConsoleAt(int row, int col, std::string_view text, Ms t)
{
    std::string s(text);
    return WaitUntil(
        [&] { return console_.At(row, col, s); },
        "console text \"" + s + "\" at " + std::to_string(row) + "," + std::to_string(col), t);
}

::testing::AssertionResult Program::WaitCallerBytes(std::string_view bytes, size_t from, Ms t)
{
    std::string s(bytes);
    return WaitUntil(
        [&] {
            const std::string& raw = caller_.Raw();
            // A match must start at or after from. An offset beyond the bytes received so far just
            // keeps the wait going.
            return from <= raw.size() && raw.find(s, from) != std::string::npos;
        },
        "caller bytes \"" + s + "\"", t);
}

::testing::AssertionResult Program::WaitExit(Ms t)
{
    auto r = WaitUntil([&] { return exitCode_ >= 0; }, "the program to end", t);
    if (r) {
        // Collect what it wrote just before it ended.
        for (int i = 0; i < 3; ++i) Pump(i == 0 ? 0 : 10);
    }
    return r;
}

Ran RUNHEADLESS(BbsHome& home, const std::string& prog, std::vector<std::string> args,
                std::vector<std::pair<std::string, std::string>> env, const std::string& input)
{
    Options o;
    o.Path = BIN(prog);
    o.Args = std::move(args);
    o.Line = LineKind::None;
    o.Console = ConsoleKind::None;
    o.Env = std::move(env);
    // Without input stdin is /dev/null, and the program reads end of file at once. The file must
    // be written before Program is constructed, as Start opens it.
    if (!input.empty()) {
        static int n = 0;
        o.StdinFile = home.Root() + "/stdin-" + std::to_string(++n);
        SPIT(o.StdinFile, input);
    }
    Program p(home, std::move(o));
    Ran r;
    EXPECT_TRUE(p.WaitExit()) << prog;
    r.Code = p.ExitCode();
    // With no line, stdout and stderr share the log, so Out holds both.
    r.Out = p.Log();
    return r;
}

::testing::AssertionResult HANGUPENDS(Program& p)
{
    p.Settle(Ms(200));
    // Taken before DropLine, so its final pump counts towards the time.
    const auto dropped = std::chrono::steady_clock::now();
    p.DropLine();
    if (auto r = p.WaitExit(); !r) return r;
    const auto took = std::chrono::steady_clock::now() - dropped;
    // The limit grows with the default timeout: 1000 ms at 15000, 3000 ms at 45000.
    const auto limit = std::chrono::milliseconds(1000) * (DEFAULTTIMEOUT().count() / 15000.0);
    if (p.ExitCode() != 0)
        return ::testing::AssertionFailure() << "exit code " << p.ExitCode() << "\n" << p.Log();
    if (took >= limit)
        return ::testing::AssertionFailure()
               << "ended " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
               << " ms after the hang-up";
    // DropLine leaves the console open, so the message can still arrive and WaitExit's extra pumps
    // collect it.
    if (!p.Console().Contains("Lost Carrier!"))
        return ::testing::AssertionFailure() << "no Lost Carrier! on the local screen\n"
                                             << p.Console().Dump();
    return ::testing::AssertionSuccess();
}

}  // namespace e2e
