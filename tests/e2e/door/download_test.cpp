// The download road end to end with a caller on a pty: a tag list that the request door left
// (kept by its flag file), D and a protocol, the files copied from the CD, a ZIP stamped with
// the sysop's comment, each file sent by dsz and received with lrzsz's rz, the logs, the day
// record, the BBS user file credited through pathmend, and the working files; and a caller
// who hangs up while a file is being sent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/door/doorhome.h"
#include "tests/e2e/harness/files.h"

namespace fs = std::filesystem;

namespace {

using doortest::DoorHome;

// Bytes a transfer must carry through: CAN, XON/XOFF, ^Z, CR, LF, 0xFF, NUL.
std::string payload(size_t n, uint32_t seed)
{
    std::string s;
    uint32_t x = seed;
    const char special[] = {0x18, 0x11, 0x13, 0x1a, '\r', '\n', '\xff', 0x00};
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s += (i % 5 == 0) ? special[(x >> 8) % sizeof special] : static_cast<char>(x >> 16);
    }
    return s;
}

void makeZip(const std::string& host,
             const std::vector<std::pair<std::string, std::string>>& members)
{
    int err = 0;
    zip_t* za = zip_open(host.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, data] : members) {
        zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
        ASSERT_GE(zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_RAW), 0);
    }
    ASSERT_EQ(zip_close(za), 0);
}

// The members and the comment of a ZIP file.
struct ZipView {
    bool Ok = false;
    std::vector<std::pair<std::string, std::string>> Members;
    std::string Comment;
};
ZipView readZip(const std::string& host)
{
    ZipView v;
    int err = 0;
    zip_t* za = zip_open(host.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) return v;
    int len = 0;
    const char* c = zip_get_archive_comment(za, &len, ZIP_FL_ENC_RAW);
    if (c) v.Comment.assign(c, static_cast<size_t>(len));
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        std::string data(static_cast<size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!f) break;
        zip_fread(f, data.data(), data.size());
        zip_fclose(f);
        v.Members.emplace_back(st.name, data);
    }
    zip_discard(za);
    v.Ok = true;
    return v;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

// The BBS user file: a record of another caller, then JOHN SMITH's (name NUL-padded in bytes
// 0-35, download counters total and today at 206 and 210, other bytes a pattern).
std::string userFile(int32_t total, int32_t today)
{
    std::string f;
    for (const auto& [name, t, d] : {std::tuple{std::string("JOHN SMITHERS"), 50, 5},
                                     std::tuple{std::string("John Smith"), total, today}}) {
        std::string r(240, '\0');
        for (size_t i = 36; i < r.size(); ++i) r[i] = static_cast<char>(i * 3 + f.size());
        r.replace(0, name.size(), name);
        for (int b = 0; b < 4; ++b) {
            r[206 + b] = static_cast<char>(static_cast<uint32_t>(t) >> (8 * b));
            r[210 + b] = static_cast<char>(static_cast<uint32_t>(d) >> (8 * b));
        }
        f += r;
    }
    return f;
}

const std::vector<std::pair<std::string, std::string>> ZipMembers = {
    {"README.TXT", "Read me first.\r\n"}, {"GAME.EXE", payload(5000, 7)}};

// The door's home with the download screens, a CD in D: with a ZIP and a binary file, and a
// tag list that the request door left behind with its flag file.
struct DownloadHome : DoorHome {
    std::string Data = payload(30001, 12345);
    std::string Note;

    explicit DownloadHome(const std::vector<std::string>& names, bool mend = false) : DoorHome(true)
    {
        for (const auto& f : fs::directory_iterator(e2e::SOURCEPATH("tests/fixtures/download")))
            fs::copy_file(f.path(), Home.Host("DOOR") + "/" + f.path().filename().string(),
                          fs::copy_options::overwrite_existing);
        Home.AddDrive('D');
        Home.MakeDir("UTIL", 'D');
        makeZip(Home.Host("UTIL", 'D') + "/FILES.ZIP", ZipMembers);
        Home.WriteFile("UTIL/DATA.BIN", Data, 'D');
        std::string tags;
        for (const std::string& n : names)
            tags += n + "|C:\\TEMP\\1\\" + n + "|D:\\UTIL\\" + n + "\r\n";
        Home.WriteFile("DOOR/1TAGLIST.DAT", tags);
        Home.WriteFile("DOOR/1EXTREQ.FLA", "kept\r\n");
        Note = *Home.ReadFile("DOOR/note.txt");
        if (mend) {
            std::string cfg = *Home.ReadFile("DOOR/tarn2dor.cfg");
            cfg = std::regex_replace(cfg, std::regex("\nNO\r?\n"), "\nYES\r\n");
            Home.WriteFile("DOOR/tarn2dor.cfg", cfg);
            Home.WriteFile("BBS/USERS", userFile(100, 7));
        }
    }

    std::string Source(const std::string& name) const
    {
        return name == "FILES.ZIP" ? e2e::SLURP(Home.Host("UTIL/FILES.ZIP", 'D')) : Data;
    }
};

// From the opening screen to the protocol prompt, then the protocol key.
void startDownload(e2e::Program& p, const std::string& key)
{
    ASSERT_TRUE(p.WaitCaller("OPENING SCREEN"));
    p.CallerType("\r");
    ASSERT_TRUE(p.WaitCaller("MAIN MENU"));
    p.CallerType("D\r");
    ASSERT_TRUE(p.WaitCaller("Download Your Tagged Files"));
    ASSERT_TRUE(p.WaitCaller("Q Quit :"));
    p.CallerType(key + "\r");
}

// The file's name at row 4, column 35 and mark 3 (a full block at row 8, column 61): the file
// is about to go out.
::testing::AssertionResult waitSending(e2e::Program& p, const std::string& name)
{
    return p.WaitUntil(
        [&] {
            return p.Caller().Text(4, 35, static_cast<int>(name.size())) == name &&
                   p.Caller().Cell(8, 61).Ch == U'\u2588';
        },
        "mark 3 for " + name);
}

struct Proto {
    const char* Key;
    std::vector<std::string> RzArgs;  // "{}" stands for the file's name (XMODEM)
    bool ReceiverStarts;              // the receiver begins (XMODEM, YMODEM)
    size_t Pad;                       // XMODEM pads the last block with ^Z below this
    bool Mend;                        // crediting through PATHMEND switched on
};
void PrintTo(const Proto& c, std::ostream* os) { *os << c.Key; }

class DownloadRoad : public ::testing::TestWithParam<Proto> {};

TEST_P(DownloadRoad, CallerReceivesEveryTaggedFile)
{
    const Proto& pr = GetParam();
    const std::vector<std::string> names = {"FILES.ZIP", "DATA.BIN"};
    DownloadHome h(names, pr.Mend);
    auto p = h.Start("", 10);
    startDownload(*p, pr.Key);

    const std::string rzdir = h.Home.Root() + "/rz";
    fs::create_directories(rzdir);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::vector<std::string> args;
        for (const std::string& a : pr.RzArgs) args.push_back(a == "{}" ? name : a);
        // A ZMODEM receive starts on the sender's first frame (as a terminal's auto-download
        // does); the caller starts the other receivers once the marks say so.
        if (pr.ReceiverStarts) {
            ASSERT_TRUE(waitSending(*p, name));
        }
        e2e::RzResult rz = e2e::RECEIVEWITHRZ(*p, rzdir, args);
        ASSERT_GT(rz.BytesIn, 0u) << rz.Log;
        ASSERT_TRUE(fs::exists(rzdir + "/" + name)) << rz.Log << p->Log();
    }
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));

    // The ZIP went out with the sysop's comment and its members unchanged. (Its comment ends
    // with a line end, so XMODEM's ^Z padding after it is told apart and taken off.)
    std::string zipBytes = e2e::SLURP(rzdir + "/FILES.ZIP");
    size_t padded = 0;
    while (pr.Pad > 0 && !zipBytes.empty() && zipBytes.back() == '\x1a') {
        zipBytes.pop_back();
        ++padded;
    }
    EXPECT_LT(padded, pr.Pad == 0 ? 1 : pr.Pad);
    std::ofstream(rzdir + "/UNPADDED.ZIP", std::ios::binary) << zipBytes;
    ZipView zip = readZip(rzdir + "/UNPADDED.ZIP");
    ASSERT_TRUE(zip.Ok);
    EXPECT_EQ(zip.Comment, h.Note);
    EXPECT_EQ(zip.Members, ZipMembers);
    // The other file byte for byte (XMODEM: up to one block of ^Z after it).
    const std::string got = e2e::SLURP(rzdir + "/DATA.BIN");
    ASSERT_GE(got.size(), h.Data.size());
    EXPECT_TRUE(got.compare(0, h.Data.size(), h.Data) == 0);
    const std::string tail = got.substr(h.Data.size());
    EXPECT_LT(tail.size(), pr.Pad == 0 ? 1 : pr.Pad);
    EXPECT_EQ(tail, std::string(tail.size(), '\x1a'));
    // The CD's ZIP itself is untouched.
    EXPECT_EQ(readZip(h.Home.Host("UTIL/FILES.ZIP", 'D')).Comment, "");

    // The download log says OK for both; the failed-download log does not exist.
    auto log = lines(h.Home.ReadFile("DOOR/DL.LOG").value_or(""));
    ASSERT_EQ(log.size(), 2u);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string want =
            "JOHN SMITH \\d\\d:\\d\\d:\\d\\d \\d\\d-\\d\\d-\\d{4} D:\\\\UTIL\\\\" +
            std::regex_replace(names[i], std::regex("\\."), "\\.") + " " +
            static_cast<char>(std::toupper(pr.Key[0])) + " OK";
        EXPECT_TRUE(std::regex_match(log[i], std::regex(want))) << log[i];
    }
    EXPECT_FALSE(h.Home.Exists("DOOR/BAD.LOG"));

    // The day record holds the kilobytes sent, each file's rounded in turn from 0.
    const double zipK = static_cast<double>(h.Source("FILES.ZIP").size()) / 1024.0;
    const long want =
        std::lrint(std::nearbyint(zipK) + static_cast<double>(h.Data.size()) / 1024.0);
    auto users = lines(h.Home.ReadFile("DOOR/USERS.DAT").value_or(""));
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].rfind("\"JOHN SMITH\",", 0), 0u) << users[0];
    EXPECT_EQ(users[0].substr(users[0].rfind(',') + 1), std::to_string(want)) << users[0];

    // Nothing of the run is left: copies, batch files, flag, tag list, lock marker.
    for (const char* f : {"DOOR/1TAGLIST.DAT", "DOOR/1EXTREQ.FLA", "DOOR/1OK.FLA", "DOOR/1DN.BAT",
                          "DOOR/1PMND.BAT", "DOOR/W.NOW", "TEMP/1/FILES.ZIP", "TEMP/1/DATA.BIN"})
        EXPECT_FALSE(h.Home.Exists(f)) << f;

    if (pr.Mend) {
        // PATHMEND credited each file's whole kilobytes to both of JOHN SMITH's counters in
        // the BBS user file (C:\BBS\USERS, slots 9-11), and changed nothing else.
        const int32_t k =
            static_cast<int32_t>(h.Source("FILES.ZIP").size() / 1024 + h.Data.size() / 1024);
        EXPECT_EQ(h.Home.ReadFile("BBS/USERS").value_or(""), userFile(100 + k, 7 + k)) << p->Log();
        EXPECT_EQ(p->Log().find("PATHMEND"), std::string::npos) << p->Log();
    }
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Protocols, DownloadRoad,
                         ::testing::Values(Proto{"Z", {}, false, 0, false},
                                           Proto{"z", {}, false, 0, true},
                                           Proto{"X", {"--xmodem", "{}"}, true, 128, false},
                                           Proto{"1", {"--xmodem", "{}"}, true, 1024, false},
                                           Proto{"Y", {"--ymodem"}, true, 0, false}),
                         [](const ::testing::TestParamInfo<Proto>& i) {
                             std::string k = i.param.Key;
                             return (k == "1" ? std::string("K1") : k) +
                                    (i.param.Mend ? "Mend" : "");
                         });

// The CD drive a directory bind-mounted read-only on the home's own file system: the copy
// into the node directory on C: is made (that mount does not make C: read-only) and sent.
TEST(DownloadFromReadOnlyBind, CopiesToTheNodeDirectoryAndSends)
{
    DownloadHome h({"DATA.BIN"});
    e2e::ReadOnlyBind cd(h.Home.DriveDir('D'), h.Home.Root() + "/cd");
    if (!cd.Made()) GTEST_SKIP() << cd.Why;
    h.Home.MountDrive('D', h.Home.Root() + "/cd");
    auto p = h.Start("", 10);
    startDownload(*p, "Z");
    const std::string rzdir = h.Home.Root() + "/rz";
    fs::create_directories(rzdir);
    e2e::RzResult rz = e2e::RECEIVEWITHRZ(*p, rzdir);
    EXPECT_EQ(rz.ExitCode, 0) << rz.Log << p->Log();
    EXPECT_TRUE(e2e::SLURP(rzdir + "/DATA.BIN") == h.Data) << p->Log();
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    auto log = lines(h.Home.ReadFile("DOOR/DL.LOG").value_or(""));
    ASSERT_EQ(log.size(), 1u) << h.Home.ReadFile("DOOR/ERR.LOG").value_or("");
    EXPECT_NE(log[0].find("D:\\UTIL\\DATA.BIN Z OK"), std::string::npos) << log[0];
    EXPECT_FALSE(h.Home.Exists("DOOR/BAD.LOG"));
    EXPECT_FALSE(h.Home.Exists("TEMP/1/DATA.BIN"));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitExit());
}

// The door on a caller's line of the given kind, headless, as a BBS runs it: no terminal
// of its own whose hang-up at its end would take the programs it started with it.
std::unique_ptr<e2e::Program> startOn(DownloadHome& h, e2e::LineKind kind)
{
    e2e::Options o;
    o.Path = e2e::BIN("tarn2dor");
    o.Args = {h.Cfg};
    o.Line = kind;
    o.Console = e2e::ConsoleKind::None;
    o.EndHelpers = false;  // what the door leaves running is the tests' to see
    return std::make_unique<e2e::Program>(h.Home, o);
}

// The processes of session sid that are alive (zombies are not): the door the harness
// started leads its own session, and whatever it started stays in it.
std::vector<pid_t> liveInSession(pid_t sid)
{
    std::vector<pid_t> out;
    for (const auto& d : fs::directory_iterator("/proc")) {
        const std::string name = d.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream f(d.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const size_t paren = stat.rfind(')');
        if (paren == std::string::npos) continue;
        std::istringstream rest(stat.substr(paren + 1));
        char state = 0;
        long ppid = 0, pgrp = 0, session = 0;
        rest >> state >> ppid >> pgrp >> session;
        if (session == sid && state != 'Z' && state != 'X') out.push_back(std::stoi(name));
    }
    return out;
}

// Waits (at most 5 s) until nothing of the door's session is alive, the door included (its
// pid stays a zombie until the harness reaps it). What is still running then is named in the
// failure and killed.
::testing::AssertionResult nothingLeft(e2e::Program& p, std::chrono::milliseconds& took)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<pid_t> left;
    for (;;) {
        left = liveInSession(p.Pid());
        took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - t0);
        if (left.empty()) return ::testing::AssertionSuccess();
        if (took > std::chrono::seconds(5)) break;
        p.Pump(10);
    }
    std::string what;
    for (pid_t pid : left) {
        std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline");
        std::string cmd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::replace(cmd.begin(), cmd.end(), '\0', ' ');
        what += "\n  " + std::to_string(pid) + ": " + cmd;
        if (pid != p.Pid()) ::kill(pid, SIGKILL);
    }
    return ::testing::AssertionFailure() << "still running 5 s later:" << what << "\n" << p.Log();
}

// The failed-download log holds one BAD line for the file, the download log nothing, and
// nothing of the transfer is left: lock marker, flag, batch file, the copy.
void cutRecorded(const DownloadHome& h, const std::string& name)
{
    auto bad = lines(h.Home.ReadFile("DOOR/BAD.LOG").value_or(""));
    ASSERT_EQ(bad.size(), 1u);
    const std::string want = "JOHN SMITH \\d\\d:\\d\\d:\\d\\d \\d\\d-\\d\\d-\\d{4} D:\\\\UTIL\\\\" +
                             std::regex_replace(name, std::regex("\\."), "\\.") + " Z BAD";
    EXPECT_TRUE(std::regex_match(bad[0], std::regex(want))) << bad[0];
    EXPECT_FALSE(h.Home.Exists("DOOR/DL.LOG"));
    for (const std::string& f :
         std::vector<std::string>{"DOOR/W.NOW", "DOOR/1OK.FLA", "DOOR/1DN.BAT", "TEMP/1/" + name})
        EXPECT_FALSE(h.Home.Exists(f)) << f;
}

TEST(DownloadHangUp, MidTransferLeavesNoLockAndABadLine)
{
    // The caller hangs up once the first megabyte of a large file came. On a pty the sender
    // gets an error for every write into the dead line and would go on through the whole
    // file (160 MiB: seconds on any machine), where a socket's or a pipe's sender is stopped
    // by the broken pipe: the door must see the hang-up at once on every line, end the
    // sender and log the cut file.
    struct Line {
        e2e::LineKind Kind;
        const char* Name;
        int MiB;
    };
    for (const Line& line :
         {Line{e2e::LineKind::Pty, "pty", 160}, Line{e2e::LineKind::Socket, "socket", 8},
          Line{e2e::LineKind::Pipes, "pipes", 8}}) {
        SCOPED_TRACE(line.Name);
        DownloadHome h({"BIG.BIN"});
        // A caller whose allowance and time take the file.
        h.Drop.Set(e2e::ds::SecurityLevel, "30000").Set(e2e::ds::ConnectBaud, "115200");
        h.Drop.Set(e2e::ds::SecondsLeft, "36000").Set(e2e::ds::MinutesLeft, "600");
        h.WriteDrop();
        {
            std::ofstream f(h.Home.Host("UTIL", 'D') + "/BIG.BIN", std::ios::binary);
            const std::string block = payload(1 << 20, 99);
            for (int i = 0; i < line.MiB; ++i) f << block;
        }
        auto p = startOn(h, line.Kind);
        startDownload(*p, "Z");
        const std::string rzdir = h.Home.Root() + "/rz";
        fs::create_directories(rzdir);
        const e2e::RzCut hangUp{size_t(1) << 20, [&] { p->DropLine(); }};
        const e2e::RzResult rz = e2e::RECEIVEWITHRZ(*p, rzdir, {}, std::chrono::milliseconds(60000),
                                                    std::chrono::milliseconds(1000), {}, hangUp);
        ASSERT_GE(rz.BytesIn, size_t(1) << 20) << rz.Log;
        std::chrono::milliseconds took{};
        EXPECT_TRUE(nothingLeft(*p, took));
        EXPECT_LT(took, std::chrono::seconds(1));
        ASSERT_TRUE(p->WaitExit());
        EXPECT_EQ(p->ExitCode(), 0);
        cutRecorded(h, "BIG.BIN");
    }
}

TEST(DownloadKilled, ANodeKilledMidTransferLeavesNothingForItsNextSession)
{
    // The door alone is killed (SIGKILL) at moments of the transfer: the command interpreter,
    // dsz and the sender end with it, the next session on the node starts clean and the
    // shared files hold whole lines only.
    std::srand(4242);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        DownloadHome h({"DATA.BIN", "FILES.ZIP"});
        auto p = startOn(h, e2e::LineKind::Pty);
        startDownload(*p, "Z");
        const std::string rzdir = h.Home.Root() + "/rz";
        fs::create_directories(rzdir);
        const e2e::RzCut kill{1 + static_cast<size_t>(std::rand() % 30000),
                              [&] { ::kill(p->Pid(), SIGKILL); }};
        e2e::RECEIVEWITHRZ(*p, rzdir, {}, std::chrono::milliseconds(60000),
                           std::chrono::milliseconds(1000), {}, kill);
        std::chrono::milliseconds took{};
        EXPECT_TRUE(nothingLeft(*p, took));
        ASSERT_TRUE(p->WaitExit());
        auto next = h.Start();
        ASSERT_TRUE(next->WaitCaller("OPENING SCREEN"));
        for (const char* f : {"TEMP/1/DATA.BIN", "TEMP/1/FILES.ZIP", "DOOR/1DN.BAT", "DOOR/1OK.FLA",
                              "DOOR/1COPIES.LST", "DOOR/W.NOW", "DOOR/USERS.TMP"})
            EXPECT_FALSE(h.Home.Exists(f)) << f;
        for (const char* log : {"DOOR/DL.LOG", "DOOR/BAD.LOG"}) {
            const std::string text = h.Home.ReadFile(log).value_or("");
            EXPECT_TRUE(text.empty() || text.substr(text.size() - 2) == "\r\n") << log;
        }
        EXPECT_EQ(h.Home.ReadFile("TEMP/1/note.txt"), h.Note);
        next->CallerType("Q\r");
        ASSERT_TRUE(next->WaitExit());
    }
}

TEST(DownloadKilled, ASigtermMidTransferEndsTheDoorAsAHangUp)
{
    // SIGTERM of the door alone while a file goes out: the transfer ends with it, the cut
    // file is logged as failed, its working files go, and the door ends with exit code 0.
    DownloadHome h({"DATA.BIN", "FILES.ZIP"});
    auto p = startOn(h, e2e::LineKind::Pty);
    startDownload(*p, "Z");
    const std::string rzdir = h.Home.Root() + "/rz";
    fs::create_directories(rzdir);
    const e2e::RzCut term{10000, [&] { ::kill(p->Pid(), SIGTERM); }};
    e2e::RECEIVEWITHRZ(*p, rzdir, {}, std::chrono::milliseconds(60000),
                       std::chrono::milliseconds(1000), {}, term);
    std::chrono::milliseconds took{};
    EXPECT_TRUE(nothingLeft(*p, took));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
    cutRecorded(h, "DATA.BIN");
    EXPECT_FALSE(h.Home.Exists("TEMP/1/FILES.ZIP"));
    EXPECT_NE(p->Log().find("SIGTERM"), std::string::npos) << p->Log();
}

TEST(DownloadKilled, ASigtermAtAPromptEndsTheSessionForRemoteAndLocalCallers)
{
    for (const bool remote : {true, false}) {
        SCOPED_TRACE(remote ? "remote" : "local");
        doortest::DoorHome h(remote);
        auto p = h.Start();
        ASSERT_TRUE(doortest::WAITVIEW(*p, remote, "OPENING SCREEN"));
        ::kill(p->Pid(), SIGTERM);
        ASSERT_TRUE(p->WaitExit());
        EXPECT_EQ(p->ExitCode(), 0);
        EXPECT_NE(p->Log().find("Told to end (SIGTERM)"), std::string::npos) << p->Log();
        // The node is free for the next caller.
        auto next = h.Start();
        ASSERT_TRUE(doortest::WAITVIEW(*next, remote, "OPENING SCREEN"));
        doortest::TYPE(*next, remote, "Q\r");
        ASSERT_TRUE(next->WaitExit());
    }
}

TEST(DownloadHangUp, AHugeTagListIsNotReadOnForACallerWhoIsGone)
{
    // A tag list of 1,500,000 entries (about 60 MB) whose files are all offline: measuring
    // them takes the node many seconds. The caller hangs up as the totals begin; the node
    // must notice while it reads and measures, not after.
    DownloadHome h({});
    {
        std::ofstream f(h.Home.Host("DOOR") + "/1TAGLIST.DAT", std::ios::binary);
        const std::string line = "GONE.TXT|C:\\TEMP\\1\\GONE.TXT|D:\\UTIL\\GONE.TXT\r\n";
        std::string block;
        for (int i = 0; i < 10000; ++i) block += line;
        for (int i = 0; i < 150; ++i) f << block;
    }
    auto p = h.Start();
    startDownload(*p, "Z");
    ASSERT_TRUE(p->WaitCaller("Hang on!"));
    const auto dropped = std::chrono::steady_clock::now();
    p->DropLine();
    ASSERT_TRUE(p->WaitExit(std::chrono::milliseconds(20000)));
    EXPECT_LT(std::chrono::steady_clock::now() - dropped, std::chrono::milliseconds(3000));
    EXPECT_FALSE(h.Home.Exists("UTIL/GONE.TXT", 'D'));
}

// Crediting that cannot be done right: the sysop reads why in the node's log (standard error),
// the door's screen shows nothing of PATHMEND, and the download log keeps its form.
struct Uncredited {
    const char* Name;
    std::string UserDir;  // slot 10, the directory of the BBS user file on C:
    std::string Users;    // the user file there
    std::string Note;     // the line in the node's log
};
void PrintTo(const Uncredited& c, std::ostream* os) { *os << c.Name; }

// A directory that makes PATHMEND's command line "-USERS -C: -" + dir + " -JOHN SMITH -30001"
// 127 characters long: DOS would cut the byte count to 3000.
std::string longDir()
{
    std::string dir = "\\BBS";
    while (dir.size() + 9 <= 96) dir += "\\USERFILE";
    dir += "\\" + std::string(96 - dir.size() - 1, 'U');
    return dir;
}

class DownloadUncredited : public ::testing::TestWithParam<Uncredited> {};

TEST_P(DownloadUncredited, TheSysopsLogSaysWhy)
{
    const Uncredited& c = GetParam();
    DownloadHome h({"DATA.BIN"}, true);
    std::string cfg = *h.Home.ReadFile("DOOR/tarn2dor.cfg");
    cfg = std::regex_replace(cfg, std::regex("\n\\\\BBS\r\n"), "\n" + c.UserDir + "\r\n");
    h.Home.WriteFile("DOOR/tarn2dor.cfg", cfg);
    std::string host = c.UserDir;
    std::replace(host.begin(), host.end(), '\\', '/');
    h.Home.Remove("BBS/USERS");
    h.Home.WriteFile(host + "/USERS", c.Users);
    ASSERT_EQ(std::string("-USERS -C: -" + longDir() + " -JOHN SMITH -30001").size(), 127u);
    const std::vector<std::string> beside = h.Home.ListDir(host);

    auto p = h.Start("", 10);
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    e2e::RzResult rz = e2e::ZMODEMFROMMENU(*p, h.Home.Root() + "/rz");
    ASSERT_EQ(rz.ExitCode, 0) << rz.Log;
    ASSERT_TRUE(p->WaitUntil([&] { return p->Log().find(c.Note) != std::string::npos; }, c.Note));
    EXPECT_EQ(h.Home.ReadFile(host + "/USERS").value_or(""), c.Users);
    EXPECT_EQ(h.Home.ListDir(host), beside);
    auto log = lines(h.Home.ReadFile("DOOR/DL.LOG").value_or(""));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        log[0],
        std::regex(R"(JOHN SMITH \d\d:\d\d:\d\d \d\d-\d\d-\d{4} D:\\UTIL\\DATA\.BIN Z OK)")))
        << log[0];
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitExit());
    // PATHMEND's own text never reached the door's screen.
    EXPECT_EQ(p->Console().Raw().find("no record"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadUncredited,
    ::testing::Values(
        Uncredited{"NoRecordOfTheCaller", "\\BBS", userFile(100, 7).substr(0, 240),
                   "pathmend: no record of JOHN SMITH in C:\\BBS\\USERS; nothing credited.\n"},
        Uncredited{
            "CommandLineTooLong", longDir(), userFile(100, 7),
            "tarn2dor: DATA.BIN not credited: PATHMEND's command line is over 126 characters.\n"}),
    [](const ::testing::TestParamInfo<Uncredited>& i) { return std::string(i.param.Name); });

}  // namespace
