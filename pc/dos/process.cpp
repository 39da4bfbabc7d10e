// Start-up, the command tail, chaining to another program and running a command line.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"
#include "pc/host/children.h"
#include "pc/host/fs.h"
#include "pc/host/host.h"
#include "pc/host/line.h"

namespace dos {

using namespace detail;

namespace {
std::string Tail;
std::string ProgramDir;

// The environment variable that hands a command line's programs the descriptor of the
// running program's records ("fd:N"), or says that it keeps none ("none").
const char* const LogVar = "PC_LOG";

// Where this program's records go: the descriptor its parent handed on when it runs from a
// command line, else standard error unless that is the caller's line or the console's
// terminal; -1 for nowhere.
int recordFd()
{
    if (const auto var = host::ENVVAR(LogVar)) {
        const char* v = var->c_str();
        if (std::strncmp(v, "fd:", 3) != 0) return -1;
        char* end = nullptr;
        const long fd = std::strtol(v + 3, &end, 10);
        return end != v + 3 && *end == '\0' && fd >= 0 && fd < 1024 ? static_cast<int>(fd) : -1;
    }
    return host::STDERRFREE() ? 2 : -1;
}

std::string selfDir()
{
    const std::string p = host::SELFPATH();
    if (p.empty()) return ".";
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// An executable regular file in hostdir whose name is name without regard to case
// (the exact spelling first).
std::optional<std::string> findProgram(const std::string& hostdir, const std::string& name)
{
    std::string exact = hostdir + "/" + name;
    if (host::RUNNABLE(exact)) return exact;
    std::string up = UPPER(name);
    std::optional<std::string> best;
    host::LISTDIR(hostdir, [&](std::string_view n) {
        if (UPPER(n) != up) return;
        std::string p = hostdir + "/" + std::string(n);
        if (host::RUNNABLE(p) && (!best || p < *best)) best = p;
    });
    return best;
}
}  // namespace

void STARTUP(int argc, char** argv)
{
    S();
    INITPATHS();
    INITCLOCK();
    ProgramDir = selfDir();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    Tail = MAKETAIL(args);
}

const std::string& COMMANDTAIL() { return Tail; }

bool TAILFITS(std::string_view tail)
{
    size_t lead = tail.find_first_not_of(' ');
    return lead == std::string_view::npos || tail.size() - lead <= MaxTail;
}

std::string MAKETAIL(const std::vector<std::string>& args)
{
    std::string t;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) t += ' ';
        t += args[i];
    }
    size_t lead = t.find_first_not_of(' ');
    t.erase(0, lead == std::string::npos ? t.size() : lead);
    if (t.size() > MaxTail) t.resize(MaxTail);
    return UPPER(t);
}

void TRACE(std::string_view text)
{
    const int fd = recordFd();
    if (fd < 0) return;
    std::string self = host::SELFPATH();
    if (self.empty()) self = "program";
    self.erase(0, self.rfind('/') + 1);
    std::string line = self + ": ";
    bool blank = false;  // a run of line breaks becomes one blank
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            blank = true;
            continue;
        }
        if (blank && line.back() != ' ') line += ' ';
        blank = false;
        line += c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line += '\n';
    for (size_t done = 0; done < line.size();) {
        const int64_t w = host::FDWRITE(fd, line.data() + done, line.size() - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
}

const std::string& PROGRAMDIR()
{
    if (ProgramDir.empty()) ProgramDir = selfDir();
    return ProgramDir;
}

std::optional<std::string> ENVIRON(std::string_view name) { return host::ENVVAR(name); }

void INHERITFD(int fd) { host::INHERITFD(fd); }

int MOVEFROMSTDIO(int fd) { return host::MOVEFROMSTDIO(fd); }

void IGNOREBREAK() { host::IGNOREBREAK(); }

bool CHAIN(std::string_view program, std::string_view tail)
{
    std::string name(program);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // A bare name: no drive, no directory, nothing DOS refuses in a name.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("\\/:<>|\"*?+=;,[] ") != std::string::npos ||
        std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 32; })) {
        SETERROR(ErrBadName, "");
        return false;
    }
    State& st = S();
    std::optional<std::string> path;
    if (st.Drives[st.Current].Mounted) {
        const Drive& dr = st.Drives[st.Current];
        if (auto here = WALKDIRS(st.Current, dr.Cwd, dr.Cwd.size()))
            path = findProgram(*here, name);
    }
    if (!path) path = findProgram(PROGRAMDIR(), name);
    if (!path) {
        SETERROR(ErrFileNotFound, DEVICE(st.Current));
        return false;
    }
    SYNCENV();
    host::FLUSHALL();
    std::fflush(nullptr);
    CLOSEALL();
    std::string t(tail);
    std::vector<char*> argv;
    argv.push_back(name.data());
    if (!t.empty()) argv.push_back(t.data());
    argv.push_back(nullptr);
    // The program's held lock goes on to the next one (PC_HELD_LOCK names it).
    const int held = HELDLOCKFD();
    if (held >= 0) {
        host::SETENVVAR("PC_HELD_LOCK", std::to_string(held));
        host::INHERITFD(held);
    }
    host::CONSOLEHANDOFF();
    const int err = -host::EXECPROGRAM(*path, argv.data());
    host::CONSOLEHANDBACK();
    if (held >= 0) host::NOINHERITFD(held);
    SETERROR(ERRNOCODE(err), DEVICE(st.Current));
    return false;
}

namespace {

// The environment of a command line's programs: ours, but without a console of their own
// (their output comes through the relay into our screen, never onto the terminal itself),
// and with PC_LOG naming the descriptor that carries their records to where ours go (so
// that a node's log holds them and the screen does not), or saying there is none.
std::vector<std::string> childEnvironment(int handed)
{
    const std::string logVar = std::string(LogVar) + "=";
    std::vector<std::string> env;
    for (std::string& e : host::ENVIRONMENT()) {
        const std::string_view v(e);
        if (v.substr(0, 11) != "PC_CONSOLE=" && v.substr(0, logVar.size()) != logVar)
            env.push_back(std::move(e));
    }
    env.emplace_back("PC_CONSOLE=none");
    env.emplace_back(logVar + (handed >= 0 ? "fd:" + std::to_string(handed) : "none"));
    return env;
}

// A piece of the child's output onto the screen. The child's lines end in a bare LF as
// Linux text does (a headless tool of ours among them); on the DOS screen a line starts at
// its first column again. lastByte carries the last byte from one piece to the next.
void showChildOutput(const char* data, size_t n, char& lastByte)
{
    static std::string text;
    text.clear();
    for (size_t i = 0; i < n; ++i) {
        if (data[i] == '\n' && lastByte != '\r') text += '\r';
        text += data[i];
        lastByte = data[i];
    }
    bios::CONOUT(text);
    bios::REFRESH();
}

constexpr int64_t ReadEveryUs = 50000;  // the relay's pace (host::MONOUS microseconds)

// How the relay of a child's output ended.
struct RelayEnd {
    int Code = -1;       // the child's exit code (as host::CHILDREAP gives it), when Ended
    bool Ended = false;  // the child was reaped
    bool Cut = false;    // the caller went (or the program was told to end): the child killed
};

// Copies the child's output from out to the screen until it ends; a grandchild left holding
// the pipe does not keep the parent waiting once the child itself has ended. A transfer
// program's progress text comes in many small writes: the pipe is made large and read at
// most every 50 ms, in pieces as large as it holds, so the relay never holds the child up
// and costs the parent a few wakes a second; the sysop still sees the text. Once the child
// has ended, or every writer has closed the pipe, what is left is read at once: a short
// command's end never waits out the pace (the pace's pause ends when the child does).
RelayEnd relayOutput(const host::Child& child, int out, bool endWithCaller)
{
    host::PIPEROOM(out, 1 << 20);
    static char buf[1 << 16];
    RelayEnd end;
    int64_t lastRead = host::MONOUS() - ReadEveryUs;
    bool childGone = false;
    char lastByte = 0;
    for (;;) {
        SAFE();
        if (endWithCaller && !end.Ended && (host::TERMINATED() || host::LINEGONE())) {
            // The child goes now, and what it started goes with it (each is killed when its
            // parent dies).
            host::CHILDKILL(child);
            end.Cut = true;
            break;
        }
        const int r = host::WAITINPUT(out, end.Ended ? 0 : 100);
        if (r == -EINTR) continue;
        if (r > 0) {
            const int64_t since = host::MONOUS() - lastRead;
            if (!end.Ended && !childGone && since < ReadEveryUs && !(r & host::ReadyHungUp))
                childGone = host::CHILDENDWAIT(child, ReadEveryUs - since);
            const int64_t n = host::FDREAD(out, buf, sizeof buf);
            if (n <= 0) break;
            lastRead = host::MONOUS();
            showChildOutput(buf, static_cast<size_t>(n), lastByte);
            continue;
        }
        if (end.Ended) break;
        const int w = host::CHILDREAP(child, false, end.Code);
        if (w > 0)
            end.Ended = true;
        else if (w < 0 && w != -EINTR)
            break;
    }
    return end;
}

// The child reaped, if the relay has not, and what SHELL answers for it: its exit code, 128
// + the signal that ended it, ShellCut when it was cut off, -1 when it cannot be known.
int reapChild(const host::Child& child, RelayEnd end)
{
    if (!end.Ended && host::CHILDREAP(child, true, end.Code) < 0) return end.Cut ? ShellCut : -1;
    if (end.Cut) return ShellCut;
    return end.Code;
}

}  // namespace

int SHELL(std::string_view line, ShellEnd end)
{
    const auto comspec = host::ENVVAR("COMSPEC");
    if (!comspec || comspec->empty()) {
        SETERROR(ErrFileNotFound, "");
        return -1;
    }
    const bool endWithCaller = end == ShellEnd::CallerGone;
    if (endWithCaller && (host::TERMINATED() || host::LINEGONE())) return ShellCut;
    SYNCENV();
    host::FLUSHALL();
    std::fflush(nullptr);
    int p[2];
    if (host::PIPE(p) != 0) {
        SETERROR(ErrTooManyFiles, "");
        return -1;
    }
    std::string cs = *comspec, flag = "/C", cmd(line);
    char* argv[] = {cs.data(), flag.data(), cmd.data(), nullptr};
    const int records = recordFd();
    const int handed = records >= 0 ? host::DUPINHERITED(records, 10) : -1;
    std::vector<std::string> env = childEnvironment(handed);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    host::Child child;
    const int spawned = host::SPAWNCHILD(cs, argv, envp.data(), p[1], child);
    host::FDCLOSE(p[1]);
    if (handed >= 0) host::FDCLOSE(handed);
    if (spawned < 0) {
        host::FDCLOSE(p[0]);
        SETERROR(ERRNOCODE(-spawned), "");
        return -1;
    }
    const RelayEnd relayed = relayOutput(child, p[0], endWithCaller);
    host::FDCLOSE(p[0]);
    host::CHILDRELEASE(child);
    return reapChild(child, relayed);
}

// The sysop's shell on the console's terminal, run as DOS runs an interactive command
// interpreter: the parent ignores the terminal's interrupt keys while it waits; the child
// gets the defaults back and the terminal as its standard I/O (and as its controlling
// terminal when the terminal is not the program's own already).
bool CONSOLESHELL()
{
    if (host::HEADLESS()) return false;  // no terminal to run it on
    int fd = host::CONSOLEFD();
    if (fd < 0) return false;
    const auto var = host::ENVVAR("SHELL");
    const std::string shell = var && !var->empty() ? *var : "/bin/sh";

    bios::REFRESH();
    host::FLUSHALL();
    std::fflush(nullptr);
    host::CONSOLESUSPEND();

    host::RUNONTERMINAL(shell, fd);
    host::CONSOLERESUME();
    return true;
}

}  // namespace dos
