// The transfer program (see dsz.h).
#include "outside/dsz.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <cstdlib>
#include <string>
#include <vector>

#include "outside/tools.h"
#include "pc/dos/dos.h"
#include "pc/host/children.h"

namespace outside {
namespace {

struct LineFds {
    int Read = -1, Write = -1;
};

bool openFd(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) >= 0; }

bool parseInt(std::string_view s, int base, long& out)
{
    s = TRIM(s);
    if (s.empty() || s.size() > 8) return false;
    std::string t(s);
    char* end = nullptr;
    errno = 0;
    out = std::strtol(t.c_str(), &end, base);
    return errno == 0 && end && *end == '\0' && out >= 0;
}

// "R,W" or "N": two descriptors (the same one twice for N).
bool parsePair(std::string_view s, LineFds& fds)
{
    size_t comma = s.find(',');
    long r = 0, w = 0;
    if (comma == std::string_view::npos) {
        if (!parseInt(s, 10, r)) return false;
        w = r;
    } else if (!parseInt(s.substr(0, comma), 10, r) || !parseInt(s.substr(comma + 1), 10, w)) {
        return false;
    }
    fds.Read = static_cast<int>(r);
    fds.Write = static_cast<int>(w);
    return true;
}

// The value of PC_COM<n> split into its endpoint and its base= (0 when not given).
void splitCom(std::string_view value, std::string& endpoint, long& base)
{
    base = 0;
    std::string up = UPPER(value);
    size_t cut = value.size();
    for (const char* key : {",BASE=", ",IRQ="}) {
        size_t at = up.find(key);
        if (at != std::string::npos) cut = std::min(cut, at);
    }
    endpoint = std::string(TRIM(value.substr(0, cut)));
    size_t b = up.find(",BASE=");
    if (b != std::string::npos) {
        size_t start = b + 6, end = up.find(',', start);
        long v = 0;
        if (parseInt(up.substr(start, end == std::string::npos ? std::string::npos : end - start),
                     16, v))
            base = v;
    }
}

// Opens an endpoint spec: fd:N, fd:R,W or the path of a tty or pty (raw, never hanging up).
bool openEndpoint(const std::string& spec, LineFds& fds, std::string& why)
{
    if (spec.size() > 3 && SAMETEXT(spec.substr(0, 3), "fd:")) {
        if (!parsePair(std::string_view(spec).substr(3), fds)) {
            why = "malformed endpoint " + spec;
            return false;
        }
        if (!openFd(fds.Read) || !openFd(fds.Write)) {
            why = "endpoint " + spec + " is not open";
            return false;
        }
        return true;
    }
    int fd = ::open(spec.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot open " + spec;
        return false;
    }
    termios tio;
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cflag &= ~HUPCL;
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    fds.Read = fds.Write = fd;
    return true;
}

bool findLine(std::string_view portarg, LineFds& fds, std::string& why)
{
    if (const char* e = std::getenv("PC_LINE_FD")) {
        LineFds inherited;
        if (parsePair(e, inherited) && openFd(inherited.Read) && openFd(inherited.Write)) {
            fds = inherited;
            return true;
        }
    }
    int com = PORTXCOM(portarg);
    if (com == 0) {
        why = "no port answers to portx " + std::string(portarg);
        return false;
    }
    const char* v = std::getenv(("PC_COM" + std::to_string(com)).c_str());
    if (!v || !*v) {
        why = "COM" + std::to_string(com) + " has no endpoint (PC_COM" + std::to_string(com) + ")";
        return false;
    }
    std::string endpoint;
    long base = 0;
    splitCom(v, endpoint, base);
    return openEndpoint(endpoint, fds, why);
}

// How long an X/YMODEM sender may go on after its last file was acknowledged (the batch's
// closing exchange, whose last answer a receiver that exits at once can lose; real seconds,
// the receiver's own pause at the end takes about one), and how long a started transfer may
// go without progress (the receiver stopped answering; program seconds). lrzsz's own retries
// would hold the line for minutes, and what it sends meanwhile lands on the caller's screen.
constexpr auto DoneGrace = std::chrono::seconds(5);
constexpr double StallSeconds = 30;

// Watches what the sender reports on its standard error (passed on to dsz's own): "Bytes
// Sent:" ends each file (after the receiver acknowledged its end), the sector counts show
// progress.
struct SenderWatch {
    size_t Files = 0;         // files the sender was given
    size_t Done = 0;          // files it reported complete
    bool Started = false;     // the transfer has begun
    double LastProgress = 0;  // program time of the last progress report
    std::string Tail;         // the end of what it wrote, for texts cut between two reads

    void Feed(std::string_view text, double now)
    {
        Tail.append(text);
        for (size_t at; (at = Tail.find("Bytes Sent:")) != std::string::npos;) {
            ++Done;
            Tail.erase(0, at + 11);
        }
        if (Tail.find("sent:") != std::string::npos || Tail.find("Sending") != std::string::npos) {
            Started = true;
            LastProgress = now;
        }
        if (Tail.size() > 64) Tail.erase(0, Tail.size() - 64);
    }
};

// How much of sz's progress text is written at a time (coreutils' stdbuf -e): about nine
// blocks' lines.
constexpr const char* ProgressPiece = "-e512";

// In the forked child: the line as standard input and output, the progress pipe (when
// watched) as standard error, and the sender run in its place.
[[noreturn]] void execSender(std::vector<char*>& argv, const LineFds& fds, int progress,
                             pid_t parent)
{
    host::DIEWITHPARENT(parent, SIGKILL);
    int r = ::fcntl(fds.Read, F_DUPFD, 10), w = ::fcntl(fds.Write, F_DUPFD, 10);
    if (r < 0 || w < 0) ::_exit(127);
    ::dup2(r, 0);
    ::dup2(w, 1);
    ::close(r);
    ::close(w);
    if (progress >= 0) ::dup2(progress, 2);
    // The sender waits for its bytes: a line handed over non-blocking is made blocking.
    for (int fd : {0, 1}) {
        int fl = ::fcntl(fd, F_GETFL);
        if (fl >= 0 && (fl & O_NONBLOCK)) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    }
    ::signal(SIGPIPE, SIG_DFL);
    if (std::string_view(argv[0]) == "sz") {
        // sz writes its progress line for every block, unbuffered: two writes a kilobyte,
        // which on the door's output pipe cost the sender a tenth of its time. Through
        // stdbuf its standard error is buffered in ProgressPiece bytes: the same text in
        // a few hundred writes a 16 MB send, still showing progress every few kilobytes.
        std::vector<char*> buffered{const_cast<char*>("stdbuf"), const_cast<char*>(ProgressPiece)};
        buffered.insert(buffered.end(), argv.begin(), argv.end());
        ::execvp(buffered[0], buffered.data());
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// The sender's exit code as dsz reports it: its own, or 128 + the signal that ended it.
int senderCode(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// An X/YMODEM sender watched through its progress text (passed on to dsz's standard error)
// until it ends: DoneGrace after its last file was acknowledged it is ended with success;
// StallSeconds without progress it is told to give up (then killed) and the send fails. -1
// when it cannot be waited for.
int watchSender(pid_t pid, int progress, const std::vector<std::string>& args)
{
    SenderWatch watch;
    watch.Files = args.size() - 1;
    for (const std::string& a : args)
        if (!a.empty() && a[0] == '-') --watch.Files;
    std::optional<std::chrono::steady_clock::time_point> doneAt;
    bool stalled = false, ended = false;
    int status = 0;
    for (;;) {
        pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) break;
        if (got < 0 && errno != EINTR) return -1;
        pollfd pfd{progress, POLLIN, 0};
        if (!ended && ::poll(&pfd, 1, 100) > 0) {
            char buf[4096];
            ssize_t n = ::read(progress, buf, sizeof buf);
            if (n > 0) {
                if (::write(2, buf, static_cast<size_t>(n)) < 0) {}
                watch.Feed(std::string_view(buf, static_cast<size_t>(n)), dos::MONOSECONDS());
            } else if (n == 0) {
                ended = true;
            }
        } else if (ended) {
            dos::SLEEPMS(50);
        }
        const double now = dos::MONOSECONDS();
        const auto real = std::chrono::steady_clock::now();
        if (watch.Done >= watch.Files && watch.Files > 0 && !doneAt) doneAt = real;
        if (doneAt && real - *doneAt >= DoneGrace) {
            // Every file was acknowledged: only the batch's closing exchange is left.
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return 0;
        }
        if (!doneAt && watch.Started && now - watch.LastProgress >= StallSeconds) {
            // The receiver stopped answering: the sender gives up (and says so on the line).
            ::kill(pid, stalled ? SIGKILL : SIGTERM);
            watch.LastProgress = now - StallSeconds + 1;
            stalled = true;
        }
    }
    return stalled ? 1 : senderCode(status);
}

int runSender(const std::vector<std::string>& args, const LineFds& fds)
{
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The X/YMODEM senders report their progress, which the ending watches.
    const bool watched = args[0] == "sb" || args[0] == "sx";
    int err[2] = {-1, -1};
    if (watched && ::pipe2(err, O_CLOEXEC) != 0) return -1;
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) execSender(argv, fds, err[1], parent);
    if (watched) {
        ::close(err[1]);
        const int code = watchSender(pid, err[0], args);
        ::close(err[0]);
        return code;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return senderCode(status);
}

}  // namespace

int PORTXCOM(std::string_view portarg)
{
    size_t comma = portarg.find(',');
    long base = 0;
    if (!parseInt(portarg.substr(0, comma), 16, base) || base == 0) return 0;
    for (int n = 1; n <= 9; ++n) {
        const char* v = std::getenv(("PC_COM" + std::to_string(n)).c_str());
        if (!v) continue;
        std::string endpoint;
        long b = 0;
        splitCom(v, endpoint, b);
        if (b == base) return n;
    }
    switch (base) {
    case 0x3F8: return 1;
    case 0x2F8: return 2;
    case 0x3E8: return 3;
    case 0x2E8: return 4;
    default: return 0;
    }
}

int DSZMAIN(int argc, char** argv)
{
    auto w = WORDS(RAWTAIL(argc, argv));
    std::string portarg, handshake, sender;
    bool k = false, r = false;
    std::vector<std::string> files;
    for (size_t i = 0; i < w.size(); ++i) {
        std::string up = UPPER(w[i]);
        if (sender.empty()) {
            if (up == "PORTX" && i + 1 < w.size())
                portarg = w[++i];
            else if (up.size() > 5 && up.compare(0, 5, "PORTX") == 0)
                portarg = w[i].substr(5);
            else if (up == "HA" && i + 1 < w.size())
                handshake = UPPER(w[++i]);
            else if (up == "SZ" || up == "SX" || up == "SB")
                sender = up == "SZ" ? "sz" : up == "SX" ? "sx" : "sb";
            continue;
        }
        if (up == "-K")
            k = true;
        else if (up == "-R")
            r = true;
        else if (!up.empty() && up[0] != '-')
            files.push_back(w[i]);
    }
    if (sender.empty() || files.empty() || (sender == "sx" && files.size() != 1)) {
        ERRLINE("Usage: dsz portx <base>,<irq> ha both sz|sx|sb [-k] [-r] <file>");
        return 2;
    }
    std::vector<std::string> args{sender};
    if (sender != "sz") args.push_back("-vv");  // progress for the ending to watch
    if (k) args.push_back("-k");
    if (r && sender == "sz") args.push_back("-r");
    for (const std::string& f : files) {
        auto h = dos::HOSTPATH(f, true);
        struct stat st;
        if (!h || ::stat(h->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            ERRLINE("dsz: " + f + " not found");
            return 2;
        }
        args.push_back(*h);
    }
    LineFds fds;
    std::string why;
    if (!findLine(portarg, fds, why)) {
        ERRLINE("dsz: " + why);
        return 3;
    }
    // The sender sets the line up for itself; the line's own settings come back afterwards.
    // "ha both": hardware handshake for the transfer (it matters on a real serial line).
    termios saved{};
    bool restore = ::isatty(fds.Write) && ::tcgetattr(fds.Write, &saved) == 0;
    if (restore && handshake == "BOTH") {
        termios t = saved;
        t.c_cflag |= CRTSCTS;
        ::tcsetattr(fds.Write, TCSANOW, &t);
    }
    int rc = runSender(args, fds);
    if (restore) ::tcsetattr(fds.Write, TCSANOW, &saved);
    if (rc < 0) {
        ERRLINE("dsz: " + sender + " could not be started");
        return 3;
    }
    if (rc == 127) ERRLINE("dsz: " + sender + " could not be started");
    return rc == 0 ? 0 : std::min(rc, 255);
}

}  // namespace outside
