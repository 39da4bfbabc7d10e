// The console tools' output and input: the screen model on a terminal, standard output and
// standard input headless.
#include "pc/dos/con.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"
#include "pc/host/host.h"

namespace dos {

namespace {

bool Tool = false;

// Headless output: the plain text of the bytes, escape sequences dropped. The state lasts
// across calls, since a sequence may arrive in two pieces (a child's pipe).
enum class Esc { Text, Esc, Csi };
Esc EscState = Esc::Text;

void WRITEOUT(const std::string& s) {
    const char* p = s.data();
    size_t left = s.size();
    while (left > 0) {
        ssize_t n = ::write(1, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;   // nobody reads standard output: the text is dropped
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void PLAIN(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (EscState) {
        case Esc::Text:
            if (c == 27) EscState = Esc::Esc;
            else if (c == '\r' || c == 7 || c == 0) {
            } else out += ch;
            break;
        case Esc::Esc:
            EscState = c == '[' ? Esc::Csi : Esc::Text;
            break;
        case Esc::Csi:
            if (c >= 0x40 && c <= 0x7E) EscState = Esc::Text;
            break;
        }
    }
    WRITEOUT(out);
}

// Drawing on a terminal is lazy: at most every 30 ms while output flows, and at the end.
std::chrono::steady_clock::time_point LastDraw;

void DRAWSOON() {
    auto now = std::chrono::steady_clock::now();
    if (now - LastDraw >= std::chrono::milliseconds(30)) {
        LastDraw = now;
        bios::REFRESH();
    }
}

void DRAWATEXIT() {
    if (!host::HEADLESS()) bios::REFRESH();
}

// Standard input, headless.
std::string InBuf;
bool InEof = false;

// Reads what standard input has, waiting up to ms real time (-1: until something comes).
// False when nothing came in that time.
bool FILLIN(int ms) {
    if (InEof) return false;
    pollfd p{0, POLLIN, 0};
    int r = ::poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) return false;
    if (r <= 0) {
        if (r < 0) InEof = true;
        return false;
    }
    char buf[4096];
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (n <= 0) {
        InEof = true;
        return false;
    }
    InBuf.append(buf, static_cast<size_t>(n));
    return true;
}

// Takes one whole line from the buffer (its CR LF or LF dropped); at the end of input the
// rest without a line end counts as the last line.
bool TAKELINE(std::string& line) {
    size_t lf = InBuf.find('\n');
    if (lf == std::string::npos) {
        if (!InEof || InBuf.empty()) return false;
        lf = InBuf.size();
    }
    line = InBuf.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    InBuf.erase(0, lf < InBuf.size() ? lf + 1 : lf);
    return true;
}

}  // namespace

void detail::CONRESET() {
    InBuf.clear();
    InEof = false;
    EscState = Esc::Text;
    Tool = false;
}

void CONSOLETOOL() {
    Tool = true;
    if (host::HEADLESS()) return;
    bios::REFRESH();              // opens the terminal first, so its own end runs after ours
    std::atexit(DRAWATEXIT);
}

bool CONSOLEISTOOL() { return Tool; }

void CONWRITE(std::string_view text) {
    if (text.empty()) return;
    if (host::HEADLESS()) {
        PLAIN(text);
        return;
    }
    bios::CONOUT(text);
    DRAWSOON();
}

void CONLINE(std::string_view text) {
    std::string s(text);
    s += "\r\n";
    CONWRITE(s);
}

void CONCLS() { CONWRITE("\x1b[2J"); }

void CONCOLOR(int colour) {
    static const char Ansi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
    colour &= 15;
    std::string s = colour >= 8 ? "\x1b[0;1;3" : "\x1b[0;3";
    s += Ansi[colour & 7];
    s += 'm';
    CONWRITE(s);
}

void CONBEEP() { CONWRITE("\a"); }

bool CONINPUT(std::string& line, size_t maxlen) {
    line.clear();
    if (host::HEADLESS()) {
        while (!TAKELINE(line)) {
            if (InEof) return false;
            FILLIN(-1);
        }
        if (line.size() > maxlen) line.resize(maxlen);
        return true;
    }
    for (;;) {
        bios::REFRESH();
        const uint16_t key = bios::KEYREAD();
        const auto ch = static_cast<unsigned char>(key & 0xFF);
        if (ch == 13) {
            CONWRITE("\r\n");
            return true;
        }
        if (ch == 8 || ch == 127) {
            if (!line.empty()) {
                line.pop_back();
                CONWRITE("\b \b");
            }
        } else if (ch >= 32 && line.size() < maxlen) {
            line += static_cast<char>(ch);
            CONWRITE(std::string(1, static_cast<char>(ch)));
        }
    }
}

bool CONWAIT(int ms) {
    const double until = ms < 0 ? -1 : MONOSECONDS() + ms / 1000.0;
    const int scale = CLOCKSCALE() > 0 ? CLOCKSCALE() : 1;
    for (;;) {
        int slice = 100;
        if (until >= 0) {
            const double left = until - MONOSECONDS();
            if (left <= 0) return false;
            slice = std::max(1, std::min(100, static_cast<int>(left * 1000.0 / scale) + 1));
        }
        if (host::HEADLESS()) {
            std::string line;
            if (TAKELINE(line) || InEof) return true;
            FILLIN(slice);
            if (TAKELINE(line) || InEof) return true;
        } else {
            if (bios::KEYPEEK()) {
                bios::KEYREAD();
                return true;
            }
            host::IDLE(slice);
        }
    }
}

}  // namespace dos
