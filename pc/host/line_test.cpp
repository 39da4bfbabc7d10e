// Line endpoints on real descriptors: sockets, pipes and ptys.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "pc/host/host.h"
#include "pc/host/line.h"

namespace {

// Reads what arrives on fd within ms milliseconds.
std::string slurp(int fd, size_t want, int ms = 2000)
{
    std::string got;
    // The clock counts microseconds, so the default 2000 ms puts the deadline 2,000,000 ahead.
    // When time runs out the partial string is returned, and the caller's comparison then shows
    // what was missing.
    int64_t end = host::MONOUS() + ms * 1000;
    while (got.size() < want && host::MONOUS() < end) {
        pollfd p = {fd, POLLIN, 0};
        // Waiting in slices of 20 ms brings the loop back to its deadline even when nothing comes;
        // an interrupted poll simply goes round again.
        if (poll(&p, 1, 20) <= 0) continue;
        char buf[65536];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        // A read may bring more than was wanted: want ends the loop but does not cap the result,
        // so surplus bytes make an equality check fail.
        got.append(buf, size_t(n));
    }
    return got;
}

// Reads what the endpoint received within ms milliseconds.
std::string receive(host::Line& l, size_t want, int ms = 2000)
{
    std::string got;
    int64_t end = host::MONOUS() + ms * 1000;
    while (got.size() < want && host::MONOUS() < end) {
        // Read never waits, so each round lets the endpoint look at the host first and sleeps 1 ms
        // only when nothing was there.
        l.Poll();
        uint8_t buf[16];
        size_t n = l.Read(buf, sizeof buf);
        got.append(reinterpret_cast<char*>(buf), n);
        if (n == 0) usleep(1000);
    }
    return got;
}

// Polls until carrier drops and throws away up to one byte a round, so a test must receive what it
// wants to compare before calling this. False means that carrier still held when the time was up.
bool waitLost(host::Line& l, int ms = 2000)
{
    int64_t end = host::MONOUS() + ms * 1000;
    while (host::MONOUS() < end) {
        l.Poll();
        uint8_t b;
        l.Read(&b, 1);
        if (!l.Carrier()) return true;
        usleep(1000);
    }
    return false;
}

class LineTest : public ::testing::Test {
protected:
    // An opened line leaves its descriptors in PC_LINE_FD, and a later open under the same name
    // would take them over. Clearing the variables before each test keeps one test's line out of
    // the next.
    void SetUp() override
    {
        unsetenv("PC_LINE_FD");
        unsetenv("PC_LINE_FOR");
    }
};

TEST_F(LineTest, SpecForms)
{
    struct Row {
        const char* spec;
        bool ok, isFd;
        int r, w;
    } rows[] = {
        {"fd:5", true, true, 5, 5},          {"fd:0,1", true, true, 0, 1},
        {"/dev/pts/3", true, false, -1, -1}, {"fd:", false, true, -1, -1},
        {"fd:a", false, true, -1, -1},       {"fd:3,", false, true, -1, -1},
        {"", false, false, -1, -1},
    };
    for (const Row& r : rows) {
        // A fresh spec for each row lets the path row check that both descriptors keep their
        // default of -1.
        host::LineSpec s;
        EXPECT_EQ(host::PARSELINESPEC(r.spec, s), r.ok) << r.spec;
        // For a refused form only the return value counts; what the parser left in the spec is not
        // compared.
        if (!r.ok) continue;
        EXPECT_EQ(s.IsFd, r.isFd) << r.spec;
        EXPECT_EQ(s.ReadFd, r.r) << r.spec;
        EXPECT_EQ(s.WriteFd, r.w) << r.spec;
    }
}

TEST_F(LineTest, SocketCarriesBothWaysAndLosesCarrierWhenThePeerCloses)
{
    int sv[2];
    // Close-on-exec is set at first on purpose: the later check that it is off then proves that
    // OPENLINE cleared it.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    // The sockets were made after main began, so they must be noted as handed before OPENLINE
    // accepts their numbers.
    host::NOTEHANDEDFDS();
    std::string why;
    auto line = host::OPENLINE("COM1", "fd:" + std::to_string(sv[0]), &why);
    ASSERT_TRUE(line) << why;
    // One descriptor serves both directions and is published twice: number 5 would give "5,5".
    EXPECT_EQ(std::string(getenv("PC_LINE_FD")),
              std::to_string(sv[0]) + "," + std::to_string(sv[0]));
    EXPECT_EQ(fcntl(sv[0], F_GETFD) & FD_CLOEXEC, 0);  // children get it
    // O_NONBLOCK belongs to the open file description, which children share, so setting it here
    // would change their reads and writes too.
    EXPECT_EQ(fcntl(sv[0], F_GETFL) & O_NONBLOCK, 0);  // and it stays blocking for them

    for (char c : std::string("hello")) line->Write(uint8_t(c));
    line->Flush();
    EXPECT_EQ(slurp(sv[1], 5), "hello");
    ASSERT_EQ(write(sv[1], "keys", 4), 4);
    EXPECT_EQ(receive(*line, 4), "keys");
    EXPECT_TRUE(line->Carrier());
    close(sv[1]);
    EXPECT_TRUE(waitLost(*line));
    line.reset();
    // F_GETFD gives -1 for a closed number, so 0 or more shows that destroying the line left the
    // descriptor open.
    EXPECT_GE(fcntl(sv[0], F_GETFD), 0);  // the caller's descriptor is not ours to close
    close(sv[0]);
}

TEST_F(LineTest, PipePairLosesCarrierEitherWay)
{
    // Round 0 closes the end the caller sends on, round 1 the end it reads from; either alone must
    // cost the carrier.
    for (int which = 0; which < 2; which++) {
        int in[2], out[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        host::NOTEHANDEDFDS();
        std::string spec = "fd:" + std::to_string(in[0]) + "," + std::to_string(out[1]);
        std::string why;
        auto line = host::OPENLINE("COM1", spec, &why);
        ASSERT_TRUE(line) << why;
        ASSERT_EQ(write(in[1], "ab", 2), 2);
        EXPECT_EQ(receive(*line, 2), "ab");
        line->Write('z');
        line->Flush();
        EXPECT_EQ(slurp(out[0], 1), "z");
        if (which == 0) {
            close(in[1]);  // the caller stops sending
        } else {
            close(out[0]);  // the caller stops reading: the next write fails
            // Writing to a pipe without a reader raises SIGPIPE as well as failing with EPIPE, and
            // the process has to survive both for waitLost to get its turn.
            line->Write('y');
            line->Flush();
        }
        EXPECT_TRUE(waitLost(*line)) << which;
        line.reset();
        // One of the four was already closed in the branch above; its second close is expected to
        // fail and the result is ignored.
        for (int fd : {in[0], out[1], in[1], out[0]}) close(fd);
    }
}

TEST_F(LineTest, PtyIsRawWithoutHangupOnClose)
{
    int master, slave;
    char name[128];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    std::string why;
    // A path needs no NOTEHANDEDFDS, since OPENLINE opens the terminal itself.
    auto line = host::OPENLINE("COM1", name, &why);
    ASSERT_TRUE(line) << why;
    termios t;
    // Terminal settings belong to the device, not to a descriptor, so the test's own slave
    // descriptor shows what OPENLINE set through another one.
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_cflag & HUPCL, 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    std::string bytes;
    for (int i = 0; i < 256; i++) bytes.push_back(char(i));
    for (char c : bytes) line->Write(uint8_t(c));
    line->Flush();
    EXPECT_EQ(slurp(master, 256), bytes);  // 8 bits through, no CR added
    // In a cooked terminal CR could turn into LF, and Ctrl-C and Ctrl-Z would raise signals; here
    // all three must arrive as plain bytes.
    ASSERT_EQ(write(master, "\r\x03\x1a", 3), 3);
    EXPECT_EQ(receive(*line, 3), "\r\x03\x1a");
    close(slave);
    // Closing the master hangs up the slave side, which the line must notice although its own
    // descriptor stays open.
    close(master);
    EXPECT_TRUE(waitLost(*line));
}

TEST_F(LineTest, ClearToSendDropsWhileThePeerDoesNotRead)
{
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    host::NOTEHANDEDFDS();
    auto line = host::OPENLINE("COM1", "fd:" + std::to_string(sv[0]), nullptr);
    ASSERT_TRUE(line);
    size_t sent = 0;
    // The limit of 64 MiB (67,108,864 bytes) makes a clear to send that never drops end in the
    // assertion below instead of an endless loop.
    while (line->Cts() && sent < (64u << 20)) {
        line->Write(uint8_t('a' + sent % 26));
        sent++;
    }
    ASSERT_FALSE(line->Cts());
    // Asks for everything but gives up after 200 ms: this empties what the kernel held and so
    // makes room. Nobody reads during Drain, as the test has one thread, so the bytes still queued
    // have to fit into that room; the second slurp collects them.
    std::string got = slurp(sv[1], sent, 200);  // the peer reads again
    line->Drain(2000);
    got += slurp(sv[1], sent - got.size());
    EXPECT_TRUE(line->Cts());
    ASSERT_EQ(got.size(), sent);
    // Samples the pattern instead of comparing each byte. A step of 4099 moves the letter on by 17
    // (4099 mod 26), so offsets 0, 4099 and 8198 expect 'a', 'r' and 'i', and a lost or doubled
    // byte shifts what follows.
    for (size_t i = 0; i < sent; i += 4099) ASSERT_EQ(got[i], char('a' + i % 26)) << i;
    line.reset();
    close(sv[0]);
    close(sv[1]);
}

// On standard input and output, the line is moved off 0-2 before anyone inherits it.
TEST_F(LineTest, StandardDescriptorsAreMovedAway)
{
    // Runs in the child process of EXPECT_EXIT, so replacing descriptors 0 and 1 leaves the test
    // runner's own alone. Each step that fails has its own exit code, 10 to 17, which tells where
    // it stopped.
    auto run = [] {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) std::exit(10);
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(out[1]);
        host::NOTEHANDEDFDS();
        auto line = host::OPENLINE("COM1", "fd:0,1", nullptr);
        if (!line) std::exit(11);
        std::string fds = getenv("PC_LINE_FD");
        // atoi stops at the comma: "5,6" gives r = 5 from the start and w = 6 from the character
        // after the comma.
        int r = std::atoi(fds.c_str()), w = std::atoi(fds.c_str() + fds.find(',') + 1);
        if (r <= 2 || w <= 2 || r == w) std::exit(12);
        if (fcntl(r, F_GETFD) & FD_CLOEXEC) std::exit(13);
        // Standard output is /dev/null now; the line still reaches the caller.
        if (write(1, "x", 1) != 1) std::exit(14);
        line->Write('L');
        line->Flush();
        char c = 0;
        if (read(out[0], &c, 1) != 1 || c != 'L') std::exit(15);
        if (write(in[1], "K", 1) != 1) std::exit(16);
        uint8_t b = 0;
        // There is no Poll here: Read by itself must bring in the byte, within 200 tries of about
        // 1 ms.
        for (int i = 0; i < 200 && line->Read(&b, 1) == 0; i++) usleep(1000);
        std::exit(b == 'K' ? 0 : 17);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// A chained program takes over the descriptors its predecessor left for the same port.
TEST_F(LineTest, ChainedProgramTakesOverTheInheritedEndpoint)
{
    int master, slave;
    char name[128];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    auto first = host::OPENLINE("COM1", name, nullptr);
    ASSERT_TRUE(first);
    std::string fds = getenv("PC_LINE_FD");
    // The first line is still open, so both objects now work on the same descriptors, as the
    // unchanged PC_LINE_FD confirms.
    auto second = host::OPENLINE("COM1", name, nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(std::string(getenv("PC_LINE_FD")), fds);  // the same descriptors, none new
    second->Write('2');
    second->Flush();
    EXPECT_EQ(slurp(master, 1), "2");
    // Another port's endpoint is not taken for it.
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    host::NOTEHANDEDFDS();
    // PC_LINE_FD still names COM1's descriptors at this point. COM2 must open its own spec
    // instead, after which the variable names the new line.
    auto other = host::OPENLINE("COM2", "fd:" + std::to_string(sv[0]), nullptr);
    ASSERT_TRUE(other);
    EXPECT_EQ(std::string(getenv("PC_LINE_FD")),
              std::to_string(sv[0]) + "," + std::to_string(sv[0]));
    other.reset();
    second.reset();
    first.reset();
    for (int fd : {master, slave, sv[0], sv[1]}) close(fd);
}

// While a child (the transfer program) runs on the line, the layer leaves it alone.
TEST_F(LineTest, ChildOwnsTheLineWhileItRuns)
{
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    host::NOTEHANDEDFDS();
    auto line = host::OPENLINE("COM1", "fd:" + std::to_string(sv[0]), nullptr);
    ASSERT_TRUE(line);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    // The child inherits the line's descriptor and blocks on the pipe. LINEHOLD is not called, so
    // the endpoint has to notice the running child by itself.
    pid_t child = fork();
    if (child == 0) {
        char c;
        (void)!read(go[0], &c, 1);  // runs until told to end
        _exit(0);
    }
    ASSERT_EQ(write(sv[1], "for the child", 13), 13);
    line->Write('d');
    line->Flush();
    uint8_t buf[16];
    usleep(20000);
    line->Poll();
    EXPECT_EQ(line->Read(buf, sizeof buf), 0u);
    pollfd p = {sv[1], POLLIN, 0};
    // A poll result of 0 is a timeout: the 'd' stays queued in the line although Flush was called.
    EXPECT_EQ(poll(&p, 1, 50), 0);  // nothing was written meanwhile
    ASSERT_EQ(write(go[1], "x", 1), 1);
    int status;
    // The child must be reaped before the next Poll, which is expected to send the held 'd'. The
    // 13 bytes meant for the child were left unread in the socket, so the line receives them
    // afterwards.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    line->Poll();
    EXPECT_EQ(slurp(sv[1], 1), "d");
    EXPECT_EQ(receive(*line, 13), "for the child");
    line.reset();
    for (int fd : {sv[0], sv[1], go[0], go[1]}) close(fd);
}

// Only a descriptor the program was handed (open at its start, still the same file) and of
// a line's kind can be the line: never one the program opened itself on a number that was
// free, nor a file. Nothing is written to a refused one.
TEST_F(LineTest, OnlyAHandedTerminalSocketOrPipeCanBeTheLine)
{
    const std::string file = ::testing::TempDir() + "line_test_file.txt";
    auto plainFile = [&] {
        // Truncated and writable: a stray write to the descriptor would succeed and show up as a
        // size other than 0 in the check below.
        return open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    };
    struct Row {
        const char* name;
        std::function<int()> make;  // the descriptor named, set up as the row says
        const char* says;
    } rows[] = {
        {"OpenedAfterTheStart",
         [&] {
             // The order makes the case: noting comes first, so the file opened next is not among
             // the handed descriptors.
             host::NOTEHANDEDFDS();
             return plainFile();
         },
         "was not open when the program started"},
        {"ReopenedOnAHandedNumber",
         [&] {
             int sv[2];
             if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
             host::NOTEHANDEDFDS();
             close(sv[1]);
             const int f = plainFile();
             // The noted number stays open but now refers to a plain file, so checking the number
             // alone would not be enough to refuse it.
             dup2(f, sv[0]);
             close(f);
             return sv[0];
         },
         "is no longer the one the program was given"},
        {"AHandedFile",
         [&] {
             // Here the file is open before the noting, so it counts as handed and only its kind
             // can rule it out.
             const int f = plainFile();
             host::NOTEHANDEDFDS();
             return f;
         },
         "is a file, not a line"},
    };
    for (const Row& r : rows) {
        const int fd = r.make();
        ASSERT_GE(fd, 0) << r.name;
        const std::string n = std::to_string(fd);
        // Both forms must be refused for the same descriptor: with number 7 they are "fd:7" and
        // "fd:7,2", the second naming standard error as the output side.
        for (const std::string& spec : {"fd:" + n, "fd:" + n + ",2"}) {
            std::string why;
            EXPECT_FALSE(host::OPENLINE("COM1", spec, &why)) << r.name << " " << spec;
            // rfind with position 0 matches only at the start, so the reason must begin with this
            // text but may go on after it.
            EXPECT_EQ(why.rfind("descriptor " + std::to_string(fd) + " " + r.says, 0), 0u)
                << r.name << " " << spec << ": " << why;
        }
        struct stat st;
        EXPECT_EQ(fstat(fd, &st), 0);
        EXPECT_EQ(st.st_size, 0) << r.name;  // nothing written
        close(fd);
    }
    unlink(file.c_str());
}

TEST_F(LineTest, MissingEndpointsAreRefusedWithAReason)
{
    struct Row {
        const char* spec;
    } rows[] = {{"fd:9990"}, {"fd:3,9991"}, {"/nonexistent/ttyS9"}, {"fd:x"}};
    for (const Row& r : rows) {
        std::string why;
        EXPECT_FALSE(host::OPENLINE("COM1", r.spec, &why)) << r.spec;
        // The wording differs with the cause, so only the presence of a reason is checked.
        EXPECT_FALSE(why.empty()) << r.spec;
    }
}

}  // namespace
