// A console tool without a terminal: its keys come from standard input and the plain text of
// its screen goes to standard output, so scripts and the BBS can run it.
#include "pc/host/host.h"
#include "pc/host/terminal.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

namespace host {

namespace {

struct StdinKeys {
    bool On = false;
    bool Ended = false;
    bool LastCr = false;           // a CR just came: an LF right after it is the same line end
    std::deque<uint16_t> Pending;  // keys read but not yet in the keyboard queue
};
StdinKeys In;

}  // namespace

void STDINKEYS(bool on) { In.On = on; }

bool STDINENDED() { return In.On && In.Ended && In.Pending.empty(); }

int STDINPOLLFD() { return In.On && !In.Ended && In.Pending.empty() ? STDIN_FILENO : -1; }

// Keys go into the keyboard queue only while it has room (it drops what it cannot hold).
static void feedKeys()
{
    while (!In.Pending.empty() && KEYROOM(64)) {
        GIVEKEY(In.Pending.front());
        In.Pending.pop_front();
    }
}

void STDINPUMP()
{
    if (!In.On) return;
    feedKeys();
    if (In.Ended || !In.Pending.empty()) return;
    char buf[512];
    for (int rounds = 0; rounds < 16; ++rounds) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        int r = poll(&p, 1, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return;
        if (p.revents & POLLNVAL) {
            In.Ended = true;
            return;
        }
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            In.Ended = true;  // the end of the input (or an input that cannot be read)
            return;
        }
        // A line end of any form (CR, LF, CR LF) is Enter; the rest is text as a terminal
        // sends it.
        std::string text;
        for (ssize_t i = 0; i < n; ++i) {
            char c = buf[i];
            if (c == '\n' && In.LastCr) {
                In.LastCr = false;
                continue;
            }
            In.LastCr = c == '\r';
            text += c == '\n' ? '\r' : c;
        }
        std::vector<uint16_t> keys;
        DECODEKEYS(text, true, keys);
        In.Pending.insert(In.Pending.end(), keys.begin(), keys.end());
        feedKeys();
        if (!In.Pending.empty() || n < ssize_t(sizeof buf)) return;
    }
}

void STDOUTTEXT(std::string_view text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t w = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // nobody reads it: the text is dropped
        done += size_t(w);
    }
}

}  // namespace host
