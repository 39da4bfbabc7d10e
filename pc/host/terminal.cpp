// The sysop's console: PC_CONSOLE chooses the terminal (tty, a path, none); ncurses draws the
// screen model on it and the terminal's bytes are decoded into BIOS keys.
#include "pc/host/terminal.h"

#include "pc/host/host.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// ncurses last: its macros (refresh, clear, move, ...) must not meet other headers.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace host {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto KeyWait = std::chrono::milliseconds(40);  // rest of an escape sequence

struct Console {
    bool Tried = false;
    bool Open = false;       // a terminal is attached and drawn
    bool Suspended = false;  // a child has the terminal
    int Fd = -1;
    dev_t Dev = 0;  // the terminal's device (for /dev/tty: the controlling one)
    FILE* Out = nullptr;
    FILE* In = nullptr;
    ::SCREEN* Term = nullptr;
    bool Colour = false, Colour16 = false;
    struct Cell {
        uint8_t Ch = ' ', Attr = 0x07;
    };
    static constexpr int ShadowRows = 25, ShadowCols = 80;
    Cell Shadow[ShadowRows][ShadowCols];
    bool ShadowValid = false;
    int ShadowRow = -1, ShadowCol = -1, ShadowCursor = -1;
    int Lines = 0, Columns = 0;
    std::string Pending;  // bytes of a key sequence not complete yet
    Clock::time_point PendingSince;
    KeyTable Table;
    ScreenView Last;  // the screen last handed to CONSOLEDRAW (its cells stay the BIOS's)
};
Console Con;

// The host device number of a descriptor or path that names a terminal, 0 otherwise.
dev_t ttyDevOfFd(int fd)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
    return st.st_rdev;
}
dev_t ttyDevOfPath(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
    return st.st_rdev;
}

// The controlling terminal's device number (field 7 of /proc/self/stat), 0 when none.
dev_t controllingTty()
{
    FILE* f = std::fopen("/proc/self/stat", "re");
    if (!f) return 0;
    char buf[1024];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');  // the command name may hold blanks
    if (!p) return 0;
    char state;
    int ppid, pgrp, session, ttynr;
    if (std::sscanf(p + 1, " %c %d %d %d %d", &state, &ppid, &pgrp, &session, &ttynr) != 5)
        return 0;
    // Linux packs the number as major in bits 8-15, minor in bits 0-7 and 20-31.
    unsigned v = unsigned(ttynr);
    unsigned major = (v >> 8) & 0xFF, minor = (v & 0xFF) | ((v >> 12) & 0xFFF00);
    return v ? makedev(major, minor) : 0;
}

// Terminal devices the caller's line is on: PC_LINE_FD, and every PC_COMn, PC_DIGIn and
// PC_INT14_n endpoint (fd:N, fd:R,W or a path).
std::vector<dev_t> lineTtys()
{
    std::vector<dev_t> devs;
    auto addSpec = [&](const char* spec) {
        if (!spec || !*spec) return;
        std::string s = spec;
        s = s.substr(0, s.find(",base="));
        s = s.substr(0, s.find(",irq="));
        if (s.rfind("fd:", 0) == 0) {
            std::string nums = s.substr(3);
            size_t comma = nums.find(',');
            for (const std::string& part :
                 {nums.substr(0, comma),
                  comma == std::string::npos ? std::string() : nums.substr(comma + 1)}) {
                if (part.empty()) continue;
                char* end = nullptr;
                long fd = std::strtol(part.c_str(), &end, 10);
                if (end && *end == 0) devs.push_back(ttyDevOfFd(int(fd)));
            }
        } else {
            devs.push_back(ttyDevOfPath(s));
        }
    };
    if (const char* lf = std::getenv("PC_LINE_FD")) addSpec((std::string("fd:") + lf).c_str());
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        size_t eq = kv.find('=');
        if (eq == std::string::npos) continue;
        std::string k = kv.substr(0, eq);
        if (k.rfind("PC_COM", 0) == 0 || k.rfind("PC_DIGI", 0) == 0 || k.rfind("PC_INT14_", 0) == 0)
            addSpec(kv.c_str() + eq + 1);
    }
    return devs;
}

// The controlling terminal the program started with (a hang-up takes it away).
const dev_t StartTty = controllingTty();

bool isLineTty(dev_t dev)
{
    if (dev == 0) return false;
    for (dev_t d : lineTtys())
        if (d == dev) return true;
    return false;
}

// Which terminal the console is on: "" for none. Never the caller's line: a console there
// would draw the local screen for the caller and take the caller's keys as the sysop's.
std::string chooseTerminal(dev_t& chosenDev)
{
    const char* pc = std::getenv("PC_CONSOLE");
    bool chosen = pc && *pc;
    if (chosen && std::strcmp(pc, "none") == 0) return "";
    std::string path;
    dev_t dev = 0;
    if (chosen && std::strcmp(pc, "tty") != 0) {
        path = pc;
        dev = ttyDevOfPath(path);
    } else {
        dev = controllingTty();
        if (!dev) {
            if (chosen)
                std::fprintf(stderr,
                             "console: PC_CONSOLE=tty, but there is no controlling "
                             "terminal; running without a console\n");
            return "";
        }
        path = "/dev/tty";
    }
    if (isLineTty(dev)) {
        // Unset, the controlling terminal is the console unless the caller is on it; named,
        // the mistake is told (on standard error unless that is the line too).
        if (chosen && ttyDevOfFd(2) != dev)
            std::fprintf(stderr,
                         "console: PC_CONSOLE=%s is the caller's line; running "
                         "without a console\n",
                         pc);
        return "";
    }
    chosenDev = dev;
    return path;
}

short pairFor(uint8_t attr)
{
    int fg = attr & 0x0F, bg = (attr >> 4) & 7;
    if (Con.Colour16) return short(1 + fg + 16 * bg);
    return short(1 + (fg & 7) + 8 * bg);
}

// The PC's colours (blue 1, red 4) as curses numbers (red 1, blue 4).
constexpr short PcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

void initColours()
{
    Con.Colour = has_colors();
    if (!Con.Colour) return;
    start_color();
    Con.Colour16 = COLORS >= 16 && COLOR_PAIRS >= 129;
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < (Con.Colour16 ? 16 : 8); ++fg) {
            short f = short(PcToCurses[fg & 7] + (fg >= 8 ? 8 : 0));
            short pair = short(Con.Colour16 ? 1 + fg + 16 * bg : 1 + fg + 8 * bg);
            if (pair < COLOR_PAIRS) init_pair(pair, f, PcToCurses[bg]);
        }
    }
}

// The terminal's own strings for the keys the PC has.
void readKeyTable()
{
    struct Name {
        const char* Cap;
        uint16_t Key;
    };
    static const Name names[] = {
        {"kf1", key::Fn(1)},  {"kf2", key::Fn(2)},   {"kf3", key::Fn(3)},   {"kf4", key::Fn(4)},
        {"kf5", key::Fn(5)},  {"kf6", key::Fn(6)},   {"kf7", key::Fn(7)},   {"kf8", key::Fn(8)},
        {"kf9", key::Fn(9)},  {"kf10", key::Fn(10)}, {"kf11", key::Fn(11)}, {"kf12", key::Fn(12)},
        {"khome", key::Home}, {"kend", key::End},    {"kpp", key::PgUp},    {"knp", key::PgDn},
        {"kcuu1", key::Up},   {"kcud1", key::Down},  {"kcub1", key::Left},  {"kcuf1", key::Right},
        {"kich1", key::Ins},  {"kdch1", key::Del},
    };
    Con.Table.clear();
    for (const Name& n : names) {
        const char* s = tigetstr(const_cast<char*>(n.Cap));
        if (s && s != reinterpret_cast<char*>(-1) && s[0] == 0x1B && s[1])
            Con.Table.emplace_back(s, n.Key);
    }
}

void closeConsole()
{
    if (Con.Term) {
        set_term(Con.Term);
        if (!Con.Suspended && !isendwin()) endwin();
        delscreen(Con.Term);
        Con.Term = nullptr;
    }
    if (Con.Out) std::fclose(Con.Out);
    if (Con.In) std::fclose(Con.In);
    Con.Out = Con.In = nullptr;
    Con.Fd = -1;
    Con.Open = false;
}

bool KeepLast = false;  // the last screen stays on the terminal after the program

// The last screen drawn written onto the terminal's own screen, once the program has left the
// screen it drew on: the rows down to the last one in use (the cursor's at least), each to
// its last character, in its colours; the terminal's prompt then follows below, as after a
// DOS program.
void writeLastScreen()
{
    const ScreenView& s = Con.Last;
    if (!s.Cells) return;
    auto cellAt = [&](int r, int c) {
        return s.Cells + 2 * (size_t(r) * size_t(s.Cols) + size_t(c));
    };
    auto used = [&](int r, int c) {
        const uint8_t* cell = cellAt(r, c);
        return (cell[0] != ' ' && cell[0] != 0) || (cell[1] & 0x70) != 0;
    };
    int lastRow = s.Row;
    for (int r = s.Rows - 1; r > lastRow; --r)
        for (int c = 0; c < s.Cols; ++c)
            if (used(r, c)) {
                lastRow = r;
                break;
            }
    static const char ansi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
    std::string out = "\x1b[0m";
    for (int r = 0; r <= lastRow && r < s.Rows; ++r) {
        int end = -1;
        for (int c = 0; c < s.Cols; ++c)
            if (used(r, c)) end = c;
        int attr = 0x07;
        for (int c = 0; c <= end; ++c) {
            const uint8_t* cell = cellAt(r, c);
            if (Con.Colour && cell[1] != attr) {
                attr = cell[1];
                out += "\x1b[0";
                if (attr & 0x08) out += ";1";
                if (attr & 0x80) out += ";5";
                out += ";3";
                out += ansi[attr & 7];
                out += ";4";
                out += ansi[(attr >> 4) & 7];
                out += 'm';
            }
            APPENDUTF8(out, CP437(cell[0]));
        }
        if (attr != 0x07) out += "\x1b[0m";
        out += "\r\n";
    }
    for (size_t done = 0; done < out.size();) {
        const ssize_t w = write(Con.Fd, out.data() + done, out.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += size_t(w);
    }
}

void atExit()
{
    if (!Con.Open || Con.Suspended) return;
    set_term(Con.Term);
    endwin();
    if (KeepLast) writeLastScreen();
}

// The terminal went away (hang-up): from now on the program is headless.
void lost()
{
    if (Con.Term) {
        set_term(Con.Term);
        // No endwin: there is nobody left to restore the terminal for.
    }
    Con.Open = false;
}

void checkSize()
{
    winsize ws{};
    if (ioctl(Con.Fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
    if (ws.ws_row != Con.Lines || ws.ws_col != Con.Columns) {
        Con.Lines = ws.ws_row;
        Con.Columns = ws.ws_col;
        resizeterm(Con.Lines, Con.Columns);
        clearok(curscr, TRUE);
        Con.ShadowValid = false;
    }
}

}  // namespace

bool CONSOLEOPEN()
{
    if (Con.Tried) return Con.Open;
    Con.Tried = true;
    dev_t dev = 0;
    std::string path = chooseTerminal(dev);
    if (path.empty()) return false;
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "console: cannot open %s (%s); running without a console\n",
                     path.c_str(), std::strerror(errno));
        return false;
    }
    if (!isatty(fd)) {
        std::fprintf(stderr, "console: %s is not a terminal; running without a console\n",
                     path.c_str());
        close(fd);
        return false;
    }
    int fd2 = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    Con.Out = fdopen(fd, "w");
    Con.In = fd2 >= 0 ? fdopen(fd2, "r") : nullptr;
    if (!Con.Out || !Con.In) {
        if (Con.Out)
            std::fclose(Con.Out);
        else
            close(fd);
        if (Con.In)
            std::fclose(Con.In);
        else if (fd2 >= 0)
            close(fd2);
        Con.Out = Con.In = nullptr;
        return false;
    }
    Con.Fd = fd;
    Con.Dev = dev;

    // Wide characters need a UTF-8 character type; the terminal is taken to be UTF-8.
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

    const char* term = std::getenv("TERM");
    if (!term || !*term) term = "xterm";
    Con.Term = newterm(term, Con.Out, Con.In);
    if (!Con.Term) {
        std::fprintf(stderr, "console: terminal type %s unknown; running without a console\n",
                     term);
        closeConsole();
        return false;
    }
    set_term(Con.Term);
    raw();  // Ctrl letters arrive as keys
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // keys are read and decoded here, not by curses
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    initColours();
    readKeyTable();
    Con.Lines = LINES;
    Con.Columns = COLS;
    Con.Open = true;
    Con.ShadowValid = false;
    std::atexit(atExit);
    return true;
}

bool HEADLESS() { return !CONSOLEOPEN(); }

void CONSOLEKEEPLAST() { KeepLast = true; }

bool HANGUPISLINE()
{
    // A terminal's hang-up takes the controlling terminal away before the signal comes.
    // While it is still there, the signal was sent on purpose (as a BBS does when its
    // caller is gone).
    if (StartTty == 0 || controllingTty() != 0) return true;
    if (isLineTty(StartTty)) return true;  // the caller's line was the terminal
    // The sysop's terminal: its console, if it is on it, is dropped.
    if (Con.Open && Con.Dev == StartTty) lost();
    return false;
}

bool STDERRFREE()
{
    const dev_t dev = ttyDevOfFd(2);
    if (dev == 0) return true;
    if (isLineTty(dev)) return false;
    return !(CONSOLEOPEN() && Con.Dev == dev);
}

int CONSOLEFD() { return CONSOLEOPEN() ? Con.Fd : -1; }
int CONSOLEOUTFD() { return CONSOLEOPEN() ? Con.Fd : -1; }

void CONSOLEDRAW(const ScreenView& s)
{
    Con.Last = s;
    if (!CONSOLEOPEN() || Con.Suspended) return;
    set_term(Con.Term);
    checkSize();
    bool changed = !Con.ShadowValid;
    int rows = std::min({s.Rows, Con.ShadowRows, Con.Lines});
    int cols = std::min({s.Cols, Con.ShadowCols, Con.Columns});
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const uint8_t* cell = s.Cells + 2 * (size_t(r) * size_t(s.Cols) + size_t(c));
            const uint8_t ch = cell[0], attr = cell[1];
            Console::Cell& old = Con.Shadow[r][c];
            if (Con.ShadowValid && old.Ch == ch && old.Attr == attr) continue;
            old = {ch, attr};
            changed = true;
            wchar_t wc[2] = {wchar_t(CP437(ch)), 0};
            attr_t a = A_NORMAL;
            short pair = 0;
            if (Con.Colour) {
                pair = pairFor(attr);
                if (!Con.Colour16 && (attr & 0x08)) a |= A_BOLD;
            } else {
                if (attr & 0x08) a |= A_BOLD;
                if (((attr >> 4) & 7) > (attr & 7)) a |= A_REVERSE;
            }
            if (attr & 0x80) a |= A_BLINK;
            cchar_t cc;
            setcchar(&cc, wc, a, pair, nullptr);
            mvwadd_wch(stdscr, r, c, &cc);
        }
    }
    Con.ShadowValid = true;
    int vis = s.Cursor == ScreenView::Hidden ? 0 : s.Cursor == ScreenView::Block ? 2 : 1;
    bool inside = s.Row < rows && s.Col < cols;
    if (!inside) vis = 0;
    if (vis != Con.ShadowCursor) {
        curs_set(vis);
        Con.ShadowCursor = vis;
        changed = true;
    }
    if (s.Row != Con.ShadowRow || s.Col != Con.ShadowCol) changed = true;
    if (!changed) return;
    if (inside) wmove(stdscr, s.Row, s.Col);
    Con.ShadowRow = s.Row;
    Con.ShadowCol = s.Col;
    wrefresh(stdscr);
}

void CONSOLEPUMP()
{
    if (!CONSOLEOPEN()) {
        STDINPUMP();
        return;
    }
    if (Con.Suspended) return;
    char buf[512];
    for (int rounds = 0; rounds < 16; ++rounds) {
        pollfd p{Con.Fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL) && !(p.revents & POLLIN)) {
            lost();
            return;
        }
        ssize_t n = read(Con.Fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            lost();
            return;
        }
        Con.PendingSince = Clock::now();  // when bytes last came
        Con.Pending.append(buf, size_t(n));
        if (n < ssize_t(sizeof buf)) break;
    }
    if (Con.Pending.empty()) return;
    bool final = Clock::now() - Con.PendingSince >= KeyWait;
    std::vector<uint16_t> keys;
    size_t used = DECODEKEYS(Con.Pending, final, keys, Con.Table);
    Con.Pending.erase(0, used);
    for (uint16_t k : keys) GIVEKEY(k);
}

// How long IDLE may sleep before an unfinished key sequence must be taken as it stands.
int CONSOLEKEYWAIT()
{
    if (!Con.Open || Con.Pending.empty()) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Con.PendingSince + KeyWait -
                                                                      Clock::now())
                    .count();
    return left < 0 ? 0 : int(left) + 1;
}

int CONSOLEPOLLFD()
{
    if (!CONSOLEOPEN()) return STDINPOLLFD();
    return !Con.Suspended ? Con.Fd : -1;
}

void CONSOLESUSPEND()
{
    if (!CONSOLEOPEN() || Con.Suspended) return;
    set_term(Con.Term);
    endwin();
    Con.Suspended = true;
}

void CONSOLERESUME()
{
    if (!Con.Open || !Con.Suspended) return;
    set_term(Con.Term);
    Con.Suspended = false;
    Con.Pending.clear();
    clearok(curscr, TRUE);
    Con.ShadowValid = false;
    Con.ShadowCursor = -1;
    DRAWSCREEN();
}

void CONSOLEHANDOFF()
{
    if (!Con.Open || Con.Suspended) return;
    set_term(Con.Term);
    std::fflush(Con.Out);
    reset_shell_mode();
}

void CONSOLEHANDBACK()
{
    if (!Con.Open || Con.Suspended) return;
    set_term(Con.Term);
    reset_prog_mode();
}

void CONSOLEBELL()
{
    if (!CONSOLEOPEN() || Con.Suspended) return;
    set_term(Con.Term);
    beep();
}

}  // namespace host
