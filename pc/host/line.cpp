// Line endpoints on host descriptors: a serial tty, a pty, a socket or a pipe pair.
//
// Each endpoint has two sets of descriptors. The inherited ones (PC_LINE_FD) stay blocking
// and are left open across exec for chained programs and children (the transfer program).
// The private ones are the layer's own, non-blocking and close-on-exec: a tty or pipe is
// opened a second time through /proc/self/fd, so the non-blocking flag never reaches the
// descriptors children get; a socket is used as it is, with per-call non-blocking sends
// and receives.
#include "pc/host/line.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/host/host.h"

namespace host {

bool LinePollWanted = false;

namespace {

constexpr size_t FlushAt = 16 * 1024;    // a write goes out once this much is queued
constexpr size_t HighWater = 64 * 1024;  // CTS drops above this while the host is slow
constexpr size_t HardCap = 1024 * 1024;  // bytes sent past this while CTS is low are lost
constexpr int64_t BurstUs = 2000;
constexpr int ModemLookMs = 250;  // a wait reads a serial tty's modem lines this often

class FdLine;
std::vector<FdLine*> Open;
bool Held = false;

bool isSocket(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// A descriptor of our own on the same file, with its own (non-blocking) flags.
int reopen(int fd, int accmode)
{
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    int n = open(proc.c_str(), accmode | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (n >= 0) return n;
    // No /proc: share the description (its non-blocking flag then shows to its sharers).
    n = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (n >= 0) fcntl(n, F_SETFL, fcntl(n, F_GETFL) | O_NONBLOCK);
    return n;
}

// Raw, 8 bits, receiver on, modem lines ignored by the kernel (carrier is read from DCD),
// no hang-up on close, so DTR stays up across programs.
void makeRaw(int fd)
{
    termios t;
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~HUPCL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
}

bool hasModemLines(int fd)
{
    int bits;
    return isatty(fd) && ioctl(fd, TIOCMGET, &bits) == 0;
}

// The caller's line must not be the standard I/O that children get: a descriptor on 0-2
// is duplicated above 2 and /dev/null left in its place.
int moveUp(int fd)
{
    int n = MOVEFROMSTDIO(fd);
    return n < 0 ? fd : n;
}

void inherit(int fd) { INHERITFD(fd); }

void flushHook();
void waitFill(WaitSet& ws);
void noSignal(int) {}

// A child (the transfer program run by a batch file) owns the line while it runs: the layer
// neither reads nor writes it meanwhile. Asked without reaping, so its parent still can.
bool childRunning()
{
    siginfo_t info;
    info.si_pid = 0;
    if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;  // none
    return true;
}

bool othersOwnTheLine() { return Held || childRunning(); }
void exitDrain() { LINEDRAIN(2000); }

speed_t speedCode(int bps)
{
    static const std::pair<int, speed_t> table[] = {
        {50, B50},       {75, B75},        {110, B110},   {134, B134},     {150, B150},
        {200, B200},     {300, B300},      {600, B600},   {1200, B1200},   {1800, B1800},
        {2400, B2400},   {4800, B4800},    {9600, B9600}, {19200, B19200}, {38400, B38400},
        {57600, B57600}, {115200, B115200}};
    speed_t best = B9600;
    int bestDiff = 1 << 30;
    for (auto& [rate, code] : table) {
        int d = std::abs(rate - bps);
        if (d < bestDiff) bestDiff = d, best = code;
    }
    return best;
}

class FdLine : public Line {
public:
    FdLine(int r, int w, int inheritR, int inheritW, bool ownInherit)
        : R(r), W(w), InR(inheritR), InW(inheritW), OwnInherit(ownInherit)
    {
        SockR = isSocket(R);
        SockW = isSocket(W);
        Serial = hasModemLines(R);
        if (Serial) ReadModem();
        Open.push_back(this);
    }
    ~FdLine() override
    {
        Drain(500);
        Open.erase(std::remove(Open.begin(), Open.end(), this), Open.end());
        close(R);
        if (W != R) close(W);
        if (OwnInherit) {
            close(InR);
            if (InW != InR) close(InW);
        }
    }

    void Poll() override
    {
        if (!Out.empty()) Flush();
        if (Hup) return;
        pollfd p[2] = {{R, POLLIN, 0}, {W, 0, 0}};
        int n = W == R ? 1 : 2;
        Readable = false;
        if (poll(p, nfds_t(n), 0) > 0) {
            Readable = p[0].revents != 0;
            bool gone = (p[0].revents & (POLLERR | POLLNVAL)) ||
                        ((p[0].revents & POLLHUP) && !(p[0].revents & POLLIN));
            if (n == 2 && (p[1].revents & (POLLERR | POLLHUP | POLLNVAL))) gone = true;
            if (gone) Lost();
        }
        if (Serial && !Hup) ReadModem();
    }

    size_t Read(uint8_t* buf, size_t max) override
    {
        if (Hup || max == 0 || !Readable || othersOwnTheLine()) return 0;
        if (!Out.empty()) Flush();
        ssize_t n;
        do {
            n = SockR ? recv(R, buf, max, MSG_DONTWAIT) : read(R, buf, max);
        } while (n < 0 && errno == EINTR);
        if (n > 0) {
            Readable = size_t(n) == max;  // perhaps more; else wait for the next look
            return size_t(n);
        }
        Readable = false;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) Lost();  // EOF, EIO
        return 0;
    }

    void Write(uint8_t byte) override
    {
        if (Hup) return;
        if (Out.size() - OutPos >= HardCap) return;  // sent past clear to send: lost
        Out.push_back(char(byte));
        if (++Queued >= FlushAt) Flush();
    }

    size_t WriteRun(const uint8_t* data, size_t n) override
    {
        size_t done = 0;
        while (done < n && !Hup && Cts()) {
            size_t take = std::min(n - done, HighWater - (Out.size() - OutPos));
            Out.append(reinterpret_cast<const char*>(data + done), take);
            done += take;
            Queued += take;
            if (Queued >= FlushAt) Flush();
        }
        return Hup ? n : done;  // bytes for a vanished peer are gone as sent
    }

    void Flush() override
    {
        Queued = 0;
        if (OutPos < Out.size() && othersOwnTheLine()) return;
        while (OutPos < Out.size() && !Hup) {
            size_t len = Out.size() - OutPos;
            ssize_t n = SockW ? send(W, Out.data() + OutPos, len, MSG_DONTWAIT | MSG_NOSIGNAL)
                              : write(W, Out.data() + OutPos, len);
            if (n > 0) {
                OutPos += size_t(n);
                LastWriteUs = MONOUS();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            Lost();  // EPIPE, EIO, a reset connection
        }
        if (OutPos == Out.size()) {
            Out.clear();
            OutPos = 0;
        } else if (OutPos >= HighWater) {
            Out.erase(0, OutPos);
            OutPos = 0;
        }
    }

    void Drain(int timeout_ms) override
    {
        int64_t end = MONOUS() + int64_t(timeout_ms) * 1000;
        while (true) {
            Flush();
            if (Out.empty() || Hup) return;
            int64_t left = end - MONOUS();
            if (left <= 0) return;
            pollfd p = {W, POLLOUT, 0};
            poll(&p, 1, int(std::min<int64_t>(left / 1000 + 1, 100)));
        }
    }

    void WaitOutput(int max_ms) override
    {
        Flush();
        if (Hup || othersOwnTheLine()) return;
        if (Out.empty()) {
            // Nothing queued: only the modem's clear to send holds the output back.
            if (Serial && !(Modem & TIOCM_CTS)) {
                poll(nullptr, 0, max_ms);
                ReadModem();
            }
            return;
        }
        pollfd p = {W, POLLOUT, 0};
        poll(&p, 1, max_ms);
        Flush();
    }

    bool Carrier() override { return !Hup && (!Serial || (Modem & TIOCM_CAR)); }
    bool Cts() override
    {
        if (Out.size() - OutPos >= HighWater) Flush();
        return Out.size() - OutPos < HighWater && (!Serial || (Modem & TIOCM_CTS));
    }
    bool Dsr() override { return !Serial || (Modem & TIOCM_DSR); }
    bool Ring() override { return Serial && (Modem & TIOCM_RNG); }

    void SetModem(bool dtr, bool rts) override
    {
        if (!Serial) return;
        int set = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
        int clear = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
        if (set) ioctl(R, TIOCMBIS, &set);
        if (clear) ioctl(R, TIOCMBIC, &clear);
    }

    void SetFormat(int bps, int databits, int parity, int stopbits) override
    {
        if (!Serial || bps <= 0) return;
        termios t;
        if (tcgetattr(R, &t) != 0) return;
        cfsetispeed(&t, speedCode(bps));
        cfsetospeed(&t, speedCode(bps));
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
        t.c_cflag |= databits == 5 ? CS5 : databits == 6 ? CS6 : databits == 7 ? CS7 : CS8;
        if (parity) t.c_cflag |= PARENB | (parity == 1 ? PARODD : 0);
        if (stopbits == 2) t.c_cflag |= CSTOPB;
        tcsetattr(R, TCSANOW, &t);
    }

    int WaitFd() override { return Hup ? -1 : R; }
    // What a wait watches for this endpoint (see waitFill).
    void Fill(WaitSet& ws) const
    {
        if (Hup) return;
        bool others = othersOwnTheLine();
        if (!others) ws.In.push_back(R);
        if (!others && Pending()) ws.Out.push_back(W);
        // A carrier drop on a serial tty wakes no poll: its modem lines are read this often.
        if (Serial && (ws.MaxMs < 0 || ws.MaxMs > ModemLookMs)) ws.MaxMs = ModemLookMs;
    }

    // Whether the peer is gone, looked at without reading or writing anything (a child owns
    // the line meanwhile): a hang-up or error on either descriptor, a socket whose peer shut
    // its side, a serial tty's carrier.
    bool PeerGone()
    {
        if (Hup) return true;
        pollfd p[2] = {{R, short(SockR ? POLLRDHUP : 0), 0}, {W, short(SockW ? POLLRDHUP : 0), 0}};
        const nfds_t n = W == R ? 1 : 2;
        bool gone = false;
        if (poll(p, n, 0) > 0) {
            for (nfds_t i = 0; i < n; ++i)
                if (p[i].revents & (POLLERR | POLLHUP | POLLNVAL | POLLRDHUP)) gone = true;
        }
        if (!gone && Serial) {
            ReadModem();
            gone = !(Modem & TIOCM_CAR);
        }
        if (gone) Lost();
        return gone;
    }

    // For the flush hook and waits.
    bool Pending() const { return OutPos < Out.size(); }
    int64_t LastWrite() const { return LastWriteUs; }
    int WriteFd() const { return W; }
    bool Gone() const { return Hup; }

private:
    void ReadModem()
    {
        int bits = 0;
        if (ioctl(R, TIOCMGET, &bits) == 0) Modem = bits;
    }
    void Lost()
    {
        Hup = true;
        Out.clear();
        OutPos = 0;
    }

    int R, W, InR, InW;
    bool OwnInherit;
    bool SockR = false, SockW = false, Serial = false;
    bool Hup = false;
    bool Readable = true;  // the last look saw input (or a hang-up) waiting
    int Modem = 0;
    std::string Out;
    size_t OutPos = 0;
    size_t Queued = 0;  // bytes queued since the last flush
    int64_t LastWriteUs = 0;
};

// Before every wait and before a child starts: what was sent goes out (a slow peer is given
// a moment), and the host is looked at right after the wait.
// What the layer's waits watch: each endpoint's input (while no other program owns the
// line), its queued output, and on a serial tty a look at the modem lines now and then.
void waitFill(WaitSet& ws)
{
    for (const FdLine* l : Open) l->Fill(ws);
}

void flushHook()
{
    for (FdLine* l : Open) {
        l->Drain(100);
    }
    LinePollWanted = true;
}

// The descriptors the program was handed, as they were when it started: a line may be on
// one of these only, and only while it is still the same file, so that no descriptor the
// program opened itself (a file on a number that was free at the start) becomes the line.
struct HandedFd {
    int Fd;
    dev_t Dev;
    ino_t Ino;
    mode_t Mode;
    bool Tty;
};
std::vector<HandedFd>& handed()
{
    static std::vector<HandedFd> h;
    return h;
}

// Notes fd as handed (as it is now), replacing an older note of the number.
void noteHanded(int fd)
{
    std::vector<HandedFd>& h = handed();
    std::erase_if(h, [fd](const HandedFd& x) { return x.Fd == fd; });
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0)
        h.push_back({fd, st.st_dev, st.st_ino, st.st_mode, isatty(fd) == 1});
}

// Taken before main, before the program opens any file.
[[gnu::constructor(101)]] void noteAtStart() { NOTEHANDEDFDS(); }

// Why descriptor fd cannot be a line ("" when it can).
std::string notALine(int fd)
{
    const std::string name = "descriptor " + std::to_string(fd);
    const HandedFd* h = nullptr;
    for (const HandedFd& x : handed())
        if (x.Fd == fd) h = &x;
    if (!h) return name + " was not open when the program started";
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != h->Dev || st.st_ino != h->Ino)
        return name + " is no longer the one the program was given";
    if (S_ISSOCK(h->Mode) || S_ISFIFO(h->Mode) || h->Tty) return "";
    const char* what = S_ISREG(h->Mode)   ? "a file"
                       : S_ISDIR(h->Mode) ? "a directory"
                                          : "a device that is not a terminal";
    return name + " is " + what + ", not a line (a terminal, a socket or a pipe)";
}

bool parseInt(std::string_view s, int& out)
{
    if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    out = std::stoi(std::string(s));
    return true;
}

}  // namespace

bool PARSELINESPEC(std::string_view spec, LineSpec& out)
{
    out = LineSpec{};
    if (spec.rfind("fd:", 0) == 0) {
        std::string_view rest = spec.substr(3);
        size_t comma = rest.find(',');
        out.IsFd = true;
        if (comma == std::string_view::npos) {
            if (!parseInt(rest, out.ReadFd)) return false;
            out.WriteFd = out.ReadFd;
            return true;
        }
        return parseInt(rest.substr(0, comma), out.ReadFd) &&
               parseInt(rest.substr(comma + 1), out.WriteFd);
    }
    if (spec.empty()) return false;
    out.Path = std::string(spec);
    return true;
}

namespace {

// Once a program: a vanished peer is a lost carrier, seen as EPIPE (a handler rather than
// SIG_IGN, so that children start with the default; one the program set already stays);
// the layer's flush, wait and exit hooks.
void installLineHooks()
{
    static bool once = false;
    if (once) return;
    once = true;
    struct sigaction old;
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
        struct sigaction sa = {};
        sa.sa_handler = noSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGPIPE, &sa, nullptr);
    }
    ONFLUSH(flushHook);
    ONWAIT(waitFill, LINEFLUSH);
    std::atexit(exitDrain);
}

// The descriptors the line is handed on: children and a later open take it from them.
struct HandedLine {
    int R = -1, W = -1;
    bool Own = false;  // the line's own copies, to be closed with it
};

// The endpoint a chained program's predecessor left open for this name (owner), when it is
// still a line the program was handed.
bool fromPredecessor(const std::string& owner, HandedLine& h)
{
    const char* forVar = std::getenv("PC_LINE_FOR");
    const char* fdVar = std::getenv("PC_LINE_FD");
    LineSpec inherited;
    if (!forVar || !fdVar || owner != forVar ||
        !PARSELINESPEC(std::string("fd:") + fdVar, inherited) ||
        !notALine(inherited.ReadFd).empty() || !notALine(inherited.WriteFd).empty())
        return false;
    h = {inherited.ReadFd, inherited.WriteFd, true};
    return true;
}

// The descriptors an fd: spec names, moved above the standard ones; "" or why not.
std::string fromDescriptors(const LineSpec& ls, HandedLine& h)
{
    std::string why = notALine(ls.ReadFd);
    if (why.empty()) why = notALine(ls.WriteFd);
    if (!why.empty()) return why;
    const bool same = ls.ReadFd == ls.WriteFd;
    h.R = moveUp(ls.ReadFd);
    h.W = same ? h.R : moveUp(ls.WriteFd);
    h.Own = h.R != ls.ReadFd || h.W != ls.WriteFd;
    return "";
}

// The tty, pty or other file a path names, made raw when it is a terminal; the handed
// descriptor is a blocking one of its own. "" or why not.
std::string fromPath(const LineSpec& ls, HandedLine& h)
{
    int fd = open(ls.Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ls.Path + ": " + std::strerror(errno);
    if (isatty(fd)) makeRaw(fd);
    int blocking = open(ls.Path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    close(fd);
    if (blocking < 0) return ls.Path + ": " + std::strerror(errno);
    h.R = h.W = moveUp(blocking);
    h.Own = true;
    return "";
}

// The program's own descriptors on the handed ones: a socket is duplicated (its sends and
// receives are non-blocking per call), anything else opened again with flags of its own.
// "" or why not.
std::string ownDescriptors(const HandedLine& h, int& r, int& w)
{
    auto own = [](int fd, int accmode) {
        return isSocket(fd) ? fcntl(fd, F_DUPFD_CLOEXEC, 3) : reopen(fd, accmode);
    };
    if (h.R == h.W) {
        r = w = own(h.R, O_RDWR);
    } else {
        r = own(h.R, O_RDONLY);
        w = own(h.W, O_WRONLY);
    }
    if (r >= 0 && w >= 0) return "";
    // A pipe whose reader is gone cannot be opened for writing: the peer left already.
    std::string why = std::string("cannot open the line: ") + std::strerror(errno);
    if (r >= 0) close(r);
    if (w >= 0 && w != r) close(w);
    return why;
}

// The handed descriptors go on to children and to a later open under this name: they stay
// open across exec, count as handed, and the environment names them.
void handOn(const HandedLine& h, const std::string& owner)
{
    inherit(h.R);
    if (h.W != h.R) inherit(h.W);
    noteHanded(h.R);
    noteHanded(h.W);
    std::string fds = std::to_string(h.R) + "," + std::to_string(h.W);
    setenv("PC_LINE_FD", fds.c_str(), 1);
    setenv("PC_LINE_FOR", owner.c_str(), 1);
}

}  // namespace

std::unique_ptr<Line> OPENLINE(std::string_view name, std::string_view spec, std::string* error)
{
    auto fail = [&](std::string why) -> std::unique_ptr<Line> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    LineSpec ls;
    if (!PARSELINESPEC(spec, ls)) return fail("endpoint wants fd:N, fd:R,W or a path");
    installLineHooks();

    const std::string owner = std::string(name) + "=" + std::string(spec);
    HandedLine h;
    if (!fromPredecessor(owner, h)) {
        const std::string why = ls.IsFd ? fromDescriptors(ls, h) : fromPath(ls, h);
        if (!why.empty()) return fail(why);
    }
    if (isatty(h.R)) makeRaw(h.R);
    int r = -1, w = -1;
    if (std::string why = ownDescriptors(h, r, w); !why.empty()) return fail(why);
    handOn(h, owner);
    return std::make_unique<FdLine>(r, w, h.R, h.W, h.Own);
}

void NOTEHANDEDFDS()
{
    handed().clear();
    if (DIR* d = opendir("/proc/self/fd")) {
        const int own = dirfd(d);
        while (dirent* e = readdir(d)) {
            char* end = nullptr;
            const long fd = std::strtol(e->d_name, &end, 10);
            if (end != e->d_name && *end == 0 && fd != own && fd <= INT32_MAX) noteHanded(int(fd));
        }
        closedir(d);
    } else {
        for (int fd = 0; fd < 256; fd++) noteHanded(fd);
    }
}

void LINEFLUSH()
{
    for (FdLine* l : Open) l->Flush();
}

void LINEBURSTEND()
{
    int64_t now = -1;
    for (FdLine* l : Open) {
        if (!l->Pending()) continue;
        if (now < 0) now = MONOUS();
        if (now - l->LastWrite() >= BurstUs) l->Flush();  // else the next poll writes it
    }
}

void LINEDRAIN(int timeout_ms)
{
    for (FdLine* l : Open) l->Drain(timeout_ms);
}

void LINEWAIT(int max_ms)
{
    std::vector<pollfd> p;
    for (FdLine* l : Open) {
        if (l->Gone()) {
            LinePollWanted = true;
            return;
        }
        p.push_back({l->WriteFd(), short(l->Pending() ? POLLOUT : 0), 0});
        if (l->WaitFd() >= 0) p.push_back({l->WaitFd(), POLLIN, 0});
    }
    if (p.empty())
        usleep(useconds_t(max_ms) * 1000);
    else
        poll(p.data(), nfds_t(p.size()), max_ms);
    LinePollWanted = true;  // look at the hosts right after the wait
}

bool LINEGONE()
{
    bool gone = false;
    for (FdLine* l : Open)
        if (l->PeerGone()) gone = true;
    return gone;
}

void LINEHOLD(bool held)
{
    if (held) LINEDRAIN(2000);
    Held = held;
}

bool LINEHELD() { return Held; }

}  // namespace host
