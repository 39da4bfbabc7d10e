// The command interpreter (see command.h).
#include "outside/command.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "outside/tools.h"
#include "pc/dos/dos.h"
#include "pc/host/children.h"

// Interprets DOS command lines on a POSIX host, either one line given after /C or lines read from
// standard input. DOLINE handles a line: it strips "@", echoes it inside a batch file, puts
// redirected files on descriptors 0 and 1 and calls EXECUTE, which tries the built-ins before it
// looks for a program or batch file. Because the interpreter's own descriptors are switched,
// built-ins and started programs write to the same place, and RESTOREIO must follow. A batch file
// is not run by EXECUTE but stored in Running, which GOTO moves through and the loop in DOLINE
// works off.
extern char** environ;

namespace outside {
namespace {

// Set by a program's exit, by a command that cannot be run and by a redirection that fails. The
// built-ins themselves leave it alone, so IF ERRORLEVEL can still test a program after an ECHO.
int ErrorLevel = 0;
bool EchoOn = true;

// The batch file that runs: its lines and the next one to run. A batch file called from a
// batch file replaces it (there is no return, as on DOS).
struct BatchFile {
    std::vector<std::string> Lines;
    size_t Next = 0;
};
std::optional<BatchFile> Running;
bool BatchStarted = false;  // the last command started a batch file
bool ExitAsked = false;     // EXIT in the interactive interpreter

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string prompt()
{
    std::string p(1, dos::GETDRIVE());
    p += ":\\";
    p += dos::GETDIR();
    p += '>';
    return p;
}

// ---- redirection ----

}  // namespace

bool TAKEREDIRECTIONS(std::string_view line, std::string& rest, Redirection& r)
{
    rest.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c != '<' && c != '>') {
            rest += c;
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool append = false;
        if (c == '>' && j < line.size() && line[j] == '>') {
            append = true;
            ++j;
        }
        while (j < line.size() && isBlank(line[j])) ++j;
        size_t k = j;
        while (k < line.size() && !isBlank(line[k]) && line[k] != '<' && line[k] != '>') ++k;
        if (k == j) return false;
        std::string name(line.substr(j, k - j));
        if (c == '<') {
            r.HasIn = true;
            r.In = name;
        } else {
            r.HasOut = true;
            r.Out = name;
            r.Append = append;
        }
        i = k;
    }
    return true;
}

namespace {

bool isNul(std::string_view name)
{
    std::string u = UPPER(name);
    if (u.size() >= 2 && u[1] == ':') u.erase(0, 2);
    size_t dot = u.find('.');
    if (dot != std::string::npos) u.resize(dot);
    return u == "NUL";
}

struct SavedIo {
    int In = -1, Out = -1;
};

void restoreIo(SavedIo& s)
{
    if (s.Out >= 0) {
        ::dup2(s.Out, 1);
        ::close(s.Out);
        s.Out = -1;
    }
    if (s.In >= 0) {
        ::dup2(s.In, 0);
        ::close(s.In);
        s.In = -1;
    }
}

// Puts the redirected files on descriptors 0 and 1, keeping the old ones in s.
bool applyIo(const Redirection& r, SavedIo& s)
{
    if (r.HasIn) {
        int fd = -1;
        if (isNul(r.In)) {
            fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        } else if (auto h = dos::HOSTPATH(r.In, true)) {
            struct stat st;
            if (::stat(h->c_str(), &st) == 0 && S_ISREG(st.st_mode))
                fd = ::open(h->c_str(), O_RDONLY | O_CLOEXEC);
        }
        if (fd < 0) {
            ERRLINE("File not found");
            return false;
        }
        s.In = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
        ::dup2(fd, 0);
        ::close(fd);
    }
    if (r.HasOut) {
        int fd = -1;
        if (isNul(r.Out)) {
            fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        } else if (auto h = dos::HOSTPATH(r.Out, false)) {
            struct stat st;
            if (!(::stat(h->c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
                fd = ::open(h->c_str(),
                            O_WRONLY | O_CREAT | O_CLOEXEC | (r.Append ? O_APPEND : O_TRUNC), 0666);
        }
        if (fd < 0) {
            ERRLINE("File creation error");
            restoreIo(s);
            return false;
        }
        s.Out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
        ::dup2(fd, 1);
        ::close(fd);
    }
    return true;
}

// ---- finding outside commands ----

enum class Kind { None, Program, Batch };

struct Found {
    Kind What = Kind::None;
    std::string Host;
};

bool runnable(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

bool readableFile(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file in hostdir whose name is name without regard to case (the exact spelling first,
// then the first other spelling in byte order) that passes ok.
std::optional<std::string> findIn(const std::string& hostdir, const std::string& name,
                                  bool (*ok)(const std::string&))
{
    std::string exact = hostdir + "/" + name;
    if (ok(exact)) return exact;
    std::optional<std::string> best;
    std::string bestname;
    if (DIR* d = ::opendir(hostdir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (!SAMETEXT(n, name)) continue;
            if ((!best || n < bestname) && ok(hostdir + "/" + n)) {
                best = hostdir + "/" + n;
                bestname = n;
            }
        }
        ::closedir(d);
    }
    return best;
}

// A command name in one host directory: a program of that name, else name.BAT; a name that
// ends in .BAT is a batch file, one ending in .COM or .EXE may be the program without it.
Found lookIn(const std::string& hostdir, const std::string& name)
{
    std::string up = UPPER(name);
    size_t dot = up.rfind('.');
    std::string ext = dot == std::string::npos ? "" : up.substr(dot + 1);
    if (ext == "BAT") {
        if (auto p = findIn(hostdir, name, readableFile)) return {Kind::Batch, *p};
        return {};
    }
    if (auto p = findIn(hostdir, name, runnable)) return {Kind::Program, *p};
    if (ext == "COM" || ext == "EXE") {
        if (auto p = findIn(hostdir, name.substr(0, dot), runnable)) return {Kind::Program, *p};
        return {};
    }
    if (ext.empty()) {
        if (auto p = findIn(hostdir, name + ".BAT", readableFile)) return {Kind::Batch, *p};
    }
    return {};
}

Found findCommand(const std::string& word)
{
    if (word.find_first_of("\\:") != std::string::npos) {
        // A DOS path: its directory, then the name in it.
        size_t cut = word.find_last_of("\\:");
        std::string dir = word.substr(0, cut + 1), name = word.substr(cut + 1);
        if (name.empty() || name == "." || name == "..") return {};
        if (dir.size() > 1 && dir.back() == '\\' && dir[dir.size() - 2] != ':') dir.pop_back();
        auto h = HOSTDIR(dir);
        if (!h) return {};
        return lookIn(*h, name);
    }
    if (word == "." || word == ".." || word.find('/') != std::string::npos) return {};
    if (auto here = HOSTDIR(std::string(1, dos::GETDRIVE()) + ":\\" + dos::GETDIR())) {
        Found f = lookIn(*here, word);
        if (f.What != Kind::None) return f;
    }
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty()) continue;
        Found f = lookIn(dir, word);
        if (f.What != Kind::None) return f;
    }
    return {};
}

// ---- running ----

bool loadBatch(const std::string& host, BatchFile& b)
{
    FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return false;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    size_t eof = text.find('\x1a');
    if (eof != std::string::npos) text.resize(eof);
    b.Lines.clear();
    b.Next = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        if (j == std::string::npos) j = text.size();
        std::string line = text.substr(i, j - i);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        b.Lines.push_back(line);
        i = j + 1;
    }
    return true;
}

int runProgram(const std::string& host, const std::string& name, const std::string& tail)
{
    std::string arg0 = name, arg1 = tail;
    std::vector<char*> argv{arg0.data()};
    if (!arg1.empty()) argv.push_back(arg1.data());
    argv.push_back(nullptr);
    // Started through a pipe that reports a failed exec (close-on-exec: EOF once it runs).
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    if (pid == 0) {
        host::DIEWITHPARENT(parent, SIGKILL);
        ::execve(host.c_str(), argv.data(), environ);
        const int err = errno;
        ssize_t w = ::write(report[1], &err, sizeof err);
        (void)w;
        ::_exit(127);
    }
    ::close(report[1]);
    int err = 0;
    ssize_t got;
    while ((got = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    int status = 0;
    if (got > 0) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        return -1;
    }
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return std::min(255, 128 + WTERMSIG(status));
    return 255;
}

void gotoCommand(std::string_view arg)
{
    if (!Running) return;
    std::string_view a = trimLeft(arg);
    if (!a.empty() && a.front() == ':') a.remove_prefix(1);
    size_t end = 0;
    while (end < a.size() && !isBlank(a[end])) ++end;
    std::string want = UPPER(a.substr(0, end));
    for (size_t i = 0; i < Running->Lines.size(); ++i) {
        std::string_view l = trimLeft(Running->Lines[i]);
        if (l.empty() || l.front() != ':') continue;
        l.remove_prefix(1);
        size_t e = 0;
        while (e < l.size() && !isBlank(l[e])) ++e;
        if (UPPER(l.substr(0, e)) == want) {
            Running->Next = i + 1;
            return;
        }
    }
    ERRLINE("Label not found");
    Running.reset();
}

void execute(std::string_view cmd);

void echoCommand(std::string_view arg)
{
    std::string_view t = TRIM(arg);
    if (t.empty()) {
        OUTLINE(EchoOn ? "ECHO is on" : "ECHO is off");
    } else if (SAMETEXT(t, "OFF")) {
        EchoOn = false;
    } else if (SAMETEXT(t, "ON")) {
        EchoOn = true;
    } else {
        // The text after the one separator that follows ECHO, as it stands.
        OUTLINE(arg.substr(1));
    }
}

void ifCommand(std::string_view arg)
{
    std::string_view a = trimLeft(arg);
    size_t e = 0;
    while (e < a.size() && !isBlank(a[e])) ++e;
    if (!SAMETEXT(a.substr(0, e), "ERRORLEVEL")) {
        ERRLINE("Syntax error");
        return;
    }
    a = trimLeft(a.substr(e));
    size_t d = 0;
    long n = 0;
    while (d < a.size() && a[d] >= '0' && a[d] <= '9') {
        if (n < 100000) n = n * 10 + (a[d] - '0');
        ++d;
    }
    if (d == 0 || (d < a.size() && !isBlank(a[d]))) {
        ERRLINE("Syntax error");
        return;
    }
    std::string_view inner = trimLeft(a.substr(d));
    if (inner.empty()) {
        ERRLINE("Syntax error");
        return;
    }
    if (ErrorLevel >= n) execute(inner);
}

void delCommand(std::string_view arg)
{
    auto w = WORDS(arg);
    if (w.empty()) {
        ERRLINE("Required parameter missing");
        return;
    }
    if (!dos::KILL(w[0])) ERRLINE("File not found");
}

void cdCommand(std::string_view arg)
{
    std::string_view a = TRIM(arg);
    if (a.empty()) {
        OUTLINE(prompt().substr(0, prompt().size() - 1));
        return;
    }
    if (a.size() == 2 && a[1] == ':') {
        char l = UPPER(a.substr(0, 1))[0];
        if (!dos::DRIVEVALID(l)) {
            ERRLINE("Invalid drive");
            return;
        }
        OUTLINE(std::string(1, l) + ":\\" + dos::GETDIR(l));
        return;
    }
    if (!dos::CHDIR(a)) ERRLINE("Invalid directory");
}

// One command, its redirection already applied.
void execute(std::string_view cmd)
{
    cmd = trimLeft(cmd);
    if (cmd.empty()) return;
    size_t e = 0;
    while (e < cmd.size() && !isBlank(cmd[e])) ++e;
    std::string word(cmd.substr(0, e));
    std::string_view rest = cmd.substr(e);
    std::string up = UPPER(word);

    // Built-ins also stand right before "\" or "." ("cd\bbs", "cd..", "echo.").
    if (up.size() > 2 && up.compare(0, 2, "CD") == 0 && (up[2] == '\\' || up[2] == '.')) {
        cdCommand(std::string(cmd.substr(2)));
        return;
    }
    if (up == "ECHO.") {
        OUTLINE("");
        return;
    }
    if (up == "ECHO") return echoCommand(rest);
    if (up == "IF") return ifCommand(rest);
    if (up == "GOTO") return gotoCommand(rest);
    if (up == "DEL" || up == "ERASE") return delCommand(rest);
    if (up == "CD" || up == "CHDIR") return cdCommand(rest);
    if (up == "EXIT" && !Running) {
        ExitAsked = true;
        return;
    }
    if (up.size() == 2 && up[1] == ':' && TRIM(rest).empty()) {
        if (!(up[0] >= 'A' && up[0] <= 'Z') || !dos::SETDRIVE(up[0])) ERRLINE("Invalid drive");
        return;
    }

    Found f = findCommand(word);
    if (f.What == Kind::Batch) {
        BatchFile b;
        if (!loadBatch(f.Host, b)) {
            ERRLINE("Batch file missing");
            ErrorLevel = 1;
            return;
        }
        Running = std::move(b);
        BatchStarted = true;
        return;
    }
    if (f.What == Kind::Program) {
        int rc = runProgram(f.Host, word, std::string(TRIM(rest)));
        if (rc < 0) {
            ERRLINE("Bad command or file name");
            ErrorLevel = 1;
        } else {
            ErrorLevel = rc;
        }
        return;
    }
    ERRLINE("Bad command or file name");
    ErrorLevel = 1;
}

// One line: "@", the echo of the line, redirection, the command.
void doLine(std::string_view line, bool inbatch)
{
    std::string_view l = trimLeft(line);
    if (!l.empty() && l.front() == ':') return;  // a label
    bool quiet = false;
    if (!l.empty() && l.front() == '@') {
        quiet = true;
        l = trimLeft(l.substr(1));
    }
    if (inbatch && EchoOn && !quiet && !l.empty()) OUTLINE(prompt() + std::string(l));
    std::string rest;
    Redirection r;
    if (!TAKEREDIRECTIONS(l, rest, r)) {
        ERRLINE("Syntax error");
        return;
    }
    SavedIo saved;
    if (!applyIo(r, saved)) {
        ErrorLevel = 1;
        return;
    }
    BatchStarted = false;
    execute(rest);
    // A batch file started from the command line runs with that line's redirection.
    if (!inbatch && BatchStarted) {
        while (Running && Running->Next < Running->Lines.size()) {
            std::string next = Running->Lines[Running->Next++];
            doLine(next, true);
        }
        Running.reset();
    }
    restoreIo(saved);
}

// Lines typed at the interactive interpreter, until EXIT or the end of the input.
int interactive()
{
    std::string line;
    for (;;) {
        WRITEOUT(1, "\r\n" + prompt());
        line.clear();
        char c;
        bool any = false;
        for (;;) {
            ssize_t n = ::read(0, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            any = true;
            if (c == '\n') break;
            if (c != '\r') line += c;
        }
        if (!any) break;
        doLine(line, false);
        if (ExitAsked) break;
    }
    WRITEOUT(1, "\r\n");
    return ErrorLevel;
}

}  // namespace

int COMMANDMAIN(int argc, char** argv)
{
    std::string line;
    bool once = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!once) {
            if (a.size() >= 2 && a[0] == '/' && (a[1] == 'C' || a[1] == 'c')) {
                once = true;
                line = a.substr(2);
            }
            continue;
        }
        if (!line.empty()) line += ' ';
        line += a;
    }
    if (!once) return interactive();
    doLine(line, false);
    return ErrorLevel;
}

}  // namespace outside
