// Many nodes of the sample BBS downloading at once by ZMODEM from one home: every file
// arrives byte for byte, users.dat holds each caller's exact credit (two nodes share one
// caller, whose credits add up), the download log holds exactly one OK line per file, and no
// node leaves a working file, a lock marker or an error behind. LOAD_NODES sets the number of
// nodes (16 by default; the benchmark runs 64).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/harness/harness.h"

namespace fs = std::filesystem;

namespace {

using Ms = std::chrono::milliseconds;

// Bytes a transfer must carry through unchanged.
std::string PAYLOAD(size_t n, uint32_t seed)
{
    std::string s(n, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 16);
    }
    return s;
}

int NODES()
{
    const char* v = std::getenv("LOAD_NODES");
    const int n = v ? std::atoi(v) : 16;
    return n >= 2 ? n : 16;
}

// The files every node downloads: whole kilobytes, so each credit is exact.
const std::vector<std::pair<std::string, size_t>> Files = {{"ONE.BIN", 100 * 1024},
                                                           {"TWO.BIN", 50 * 1024}};

struct NodeRun {
    int Number = 0;
    std::string User;
    std::string Failure;   // empty when the node's road went through
    std::vector<std::string> Received;
};

std::string USERFOR(int node, int nodes)
{
    // The last two nodes share one caller.
    return node >= nodes - 1 ? "SAM SHARED" : "CALLER " + std::to_string(node);
}

// One node: the opening screen, D, Z, and each file received with rz.
void RUNNODE(e2e::BbsHome& home, NodeRun& r, std::atomic<int>& atMenu, int nodes)
{
    bool counted = false;   // a node that fails early must not keep the others waiting
    auto fail = [&](const std::string& what, const ::testing::AssertionResult& a) {
        r.Failure = what + ": " + a.message();
        if (!counted) ++atMenu;
    };
    e2e::Options o;
    o.Path = e2e::Bin("tarn2dor");
    o.Args = {"C:\\DOOR\\NODE" + std::to_string(r.Number) + ".CFG"};
    o.Line = e2e::LineKind::Pty;
    o.Console = e2e::ConsoleKind::None;
    e2e::Program p(home, o);
    const Ms slow(120000);
    if (auto a = p.WaitCaller("Press Q to return to the BBS", slow); !a) return fail("opening", a);
    p.CallerType("x\r");
    if (auto a = p.WaitCaller("Tarn Sample BBS", slow); !a) return fail("menu", a);
    // Every node is past its start-up (its day record read) before any download begins.
    ++atMenu;
    counted = true;
    while (atMenu.load() < nodes) p.Pump(20);
    p.CallerType("D\r");
    if (auto a = p.WaitCaller("Q Quit :", slow); !a) return fail("download screen", a);
    p.CallerType("Z\r");
    const std::string dir = home.Root() + "/node" + std::to_string(r.Number) + "/rz";
    fs::create_directories(dir);
    for (size_t i = 0; i < Files.size(); ++i) {
        e2e::RzResult rz = e2e::ReceiveWithRz(p, dir, {}, slow);
        if (rz.ExitCode != 0) {
            r.Failure = "rz " + std::to_string(rz.ExitCode) + ": " + rz.Log;
            return;
        }
    }
    if (auto a = p.WaitCaller("Choice:", slow); !a) return fail("menu after the download", a);
    p.CallerType("Q\r");
    if (auto a = p.WaitExit(slow); !a) return fail("exit", a);
    for (const auto& [name, size] : Files) r.Received.push_back(e2e::SLURP(dir + "/" + name));
}

TEST(Load, ManyNodesDownloadAtOnceAndNothingIsLost)
{
    const int nodes = NODES();
    e2e::BbsHome home;
    fs::copy(e2e::SourcePath("demo/home"), home.DriveDir('C'),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    home.Remove("DOOR/USERS.DAT");
    home.AddDrive('D');
    home.MakeDir("LOAD", 'D');
    std::map<std::string, std::string> content;
    uint32_t seed = 1;
    for (const auto& [name, size] : Files) {
        content[name] = PAYLOAD(size, seed++);
        home.WriteFile("LOAD/" + name, content[name], 'D');
    }
    const std::string cfg = *home.ReadFile("DOOR/NODE1.CFG");
    ASSERT_EQ(cfg.rfind("C:\\NODE1\r\n", 0), 0u);
    for (int n = 1; n <= nodes; ++n) {
        const std::string k = std::to_string(n);
        home.WriteFile("DOOR/NODE" + k + ".CFG", "C:\\NODE" + k + cfg.substr(8));
        home.MakeDir("TEMP/" + k);
        e2e::DoorSys d;
        d.Set(e2e::ds::Node, k).Set(e2e::ds::UserName, USERFOR(n, nodes));
        home.WriteDoorSys(d, "C:\\NODE" + k);
        // The tag list the request door would leave, kept by its flag file.
        std::string tags;
        for (const auto& [name, size] : Files)
            tags += name + "|C:\\TEMP\\" + k + "\\" + name + "|D:\\LOAD\\" + name + "\r\n";
        home.WriteFile("DOOR/" + (k + "TAGLIST").substr(0, 8) + ".DAT", tags);
        home.WriteFile("DOOR/" + k + "EXTREQ.FLA", "kept\r\n");
    }

    std::vector<NodeRun> runs(static_cast<size_t>(nodes));
    std::atomic<int> atMenu{0};
    std::vector<std::thread> threads;
    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= nodes; ++n) {
        NodeRun& r = runs[static_cast<size_t>(n - 1)];
        r.Number = n;
        r.User = USERFOR(n, nodes);
        threads.emplace_back([&home, &r, &atMenu, nodes] { RUNNODE(home, r, atMenu, nodes); });
    }
    for (std::thread& t : threads) t.join();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("load: %d nodes, %zu files each, %.1f s\n", nodes, Files.size(), secs);

    // Every file byte for byte on every node.
    for (const NodeRun& r : runs) {
        ASSERT_EQ(r.Failure, "") << "node " << r.Number;
        ASSERT_EQ(r.Received.size(), Files.size());
        for (size_t i = 0; i < Files.size(); ++i)
            EXPECT_TRUE(r.Received[i] == content[Files[i].first])
                << "node " << r.Number << " " << Files[i].first;
    }

    // users.dat: one record per caller, today, with exactly its kilobytes (the shared caller
    // twice over), and nothing else.
    const std::string today = [] {
        std::time_t t = std::time(nullptr);
        char b[16];
        std::strftime(b, sizeof b, "%m-%d-%Y", std::localtime(&t));
        return std::string(b);
    }();
    std::map<std::string, int> expected;
    for (const NodeRun& r : runs) expected[r.User] += 150;
    std::map<std::string, int> got;
    std::istringstream days(home.ReadFile("DOOR/USERS.DAT").value_or(""));
    const std::regex record("^\"([^\"]*)\",\"" + today + "\",(\\d+)\r$");
    for (std::string line; std::getline(days, line);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, record)) << line;
        EXPECT_EQ(got.count(m[1]), 0u) << "two records of " << m[1];
        got[m[1]] = std::stoi(m[2]);
    }
    EXPECT_EQ(got, expected);

    // The download log: one OK line per node and file, whole, nothing failed.
    std::map<std::string, int> lines;
    std::istringstream log(home.ReadFile("DOOR/DOWNLOAD.LOG").value_or(""));
    const std::regex okLine(R"(^(.+) \d\d:\d\d:\d\d \d\d-\d\d-\d{4} (D:\\LOAD\\\w+\.BIN) Z OK\r$)");
    size_t count = 0;
    for (std::string line; std::getline(log, line); ++count) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, okLine)) << line;
        ++lines[m[1].str() + " " + m[2].str()];
    }
    EXPECT_EQ(count, static_cast<size_t>(nodes) * Files.size());
    for (const NodeRun& r : runs)
        for (const auto& [name, size] : Files)
            EXPECT_EQ(lines[r.User + " D:\\LOAD\\" + name], r.User == "SAM SHARED" ? 2 : 1)
                << r.User << " " << name;
    EXPECT_FALSE(home.Exists("DOOR/FAILED.LOG"));
    EXPECT_FALSE(home.Exists("DOOR/ERROR.LOG"));
    EXPECT_FALSE(home.Exists("DOOR/W.NOW"));
    EXPECT_FALSE(home.Exists("DOOR/USERS.TMP"));
    for (int n = 1; n <= nodes; ++n) {
        const std::string k = std::to_string(n);
        for (const char* f : {"DN.BAT", "OK.FLA", "PMND.BAT"})
            EXPECT_FALSE(home.Exists("DOOR/" + k + f)) << k << f;
        EXPECT_FALSE(home.Exists("DOOR/" + (k + "TAGLIST").substr(0, 8) + ".DAT")) << k;
        for (const auto& [name, size] : Files) EXPECT_FALSE(home.Exists("TEMP/" + k + "/" + name));
    }
}

}  // namespace
