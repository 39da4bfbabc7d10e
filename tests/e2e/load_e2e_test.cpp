// Many nodes of the sample BBS at once, each tagging through the menus on both sample CDs
// (the CD selection, the directory menu and a listing page, its listing copied under the node
// lock) and downloading its tags by ZMODEM, all from one home: every listing page is drawn
// where it belongs, every file arrives byte for byte, users.dat holds each caller's exact
// credit (two nodes share one caller, whose credits add up), the download log holds exactly
// one OK line per file, and no node leaves a working file, a listing copy, a lock marker or an
// error behind. LOAD_NODES sets the number of nodes (16 by default; the benchmark runs 64).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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
std::string payload(size_t n, uint32_t seed)
{
    std::string s(n, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 16);
    }
    return s;
}

int nodeCount()
{
    const char* v = std::getenv("LOAD_NODES");
    const int n = v ? std::atoi(v) : 16;
    return n >= 2 ? n : 16;
}

// The files every node tags and downloads, one on each sample CD (whole kilobytes, so each
// credit is exact): the CD's number in the catalogue, the directory's number in its menu,
// the file's letter on the listing page, its place on the CD and its listing file there.
struct LoadFile {
    std::string Name;
    size_t Size;
    int Cd, Dir;
    char Letter;
    int Row;              // the screen row of its line on the listing page
    std::string Source;   // DOS path on the CD
    std::string Listing;  // the listing file (host path inside the CD's drive)
};
const std::vector<LoadFile> Files = {
    {"ONE.BIN", 100 * 1024, 1, 2, 'C', 7, "E:\\UTIL\\ONE.BIN", "UTIL/DIRX.LST"},
    {"TWO.BIN", 50 * 1024, 2, 1, 'C', 7, "F:\\CLASSICS\\TWO.BIN", "LISTS/CLASSIC.LST"},
};
char driveOf(const LoadFile& f) { return f.Source[0]; }

struct NodeRun {
    int Number = 0;
    std::string User;
    std::string Failure;  // empty when the node's road went through
    std::vector<std::string> Received;
    bool Waited = false;  // the node saw the node lock's wait text
};

std::string userFor(int node, int nodes)
{
    // The last two nodes share one caller.
    return node >= nodes - 1 ? "SAM SHARED" : "CALLER " + std::to_string(node);
}

// The caller's side of a node's road: each key is typed after the text it answers, and each
// text is waited for in the bytes that arrived after the key before it (texts that the
// screens send in one piece).
struct Road {
    e2e::Program& P;
    Ms Slow;
    size_t From = 0;
    ::testing::AssertionResult Wait(const std::string& text)
    {
        auto a = P.WaitCallerBytes(text, From, Slow);
        if (a) From = P.CallerBytes().find(text, From) + text.size();
        return a;
    }
    void Type(const std::string& keys)
    {
        From = P.CallerBytes().size();
        P.CallerType(keys);
    }
};

// At the main menu: A and the CD, C and the directory, the file's letter at the end of the
// listing page, Y back to the main menu. Empty, or what went wrong.
std::string tagFile(Road& r, const LoadFile& f)
{
    auto fail = [](const std::string& what, const ::testing::AssertionResult& a) {
        return what + ": " + a.message();
    };
    r.Type("A\r");
    if (auto a = r.Wait("(Q to quit)?"); !a) return fail("CD selection", a);
    r.Type(std::to_string(f.Cd) + "\r");
    if (auto a = r.Wait("Choice:"); !a) return fail("menu after the CD", a);
    r.Type("C\r");
    if (auto a = r.Wait("quits:"); !a) return fail("directory menu", a);
    r.Type(std::to_string(f.Dir) + "\r");
    if (auto a = r.Wait("End of List"); !a) return fail("listing page", a);
    // The page stands where it belongs, also for a node that waited for the lock first.
    const auto at = r.P.Caller().Find(f.Name);
    if (!at || at->Row != f.Row || at->Col != 1)
        return "listing page: " + f.Name + " not at row " + std::to_string(f.Row) + "\n" +
               r.P.Caller().Dump();
    r.Type("T\r");
    if (auto a = r.Wait("Tag which file?"); !a) return fail("tag prompt", a);
    r.Type(std::string(1, f.Letter) + "\r");
    if (auto a = r.Wait(f.Name + " is now tagged."); !a) return fail("tag", a);
    if (auto a = r.Wait("]ownload now ?"); !a) return fail("prompt after the tag", a);
    r.Type("Y\r");
    if (auto a = r.Wait("Choice:"); !a) return fail("menu after the listing", a);
    return "";
}

// One node: the opening screen, the tags on both CDs (odd nodes the first CD first, even
// nodes the second), D, Z, and each file received with rz.
void runNode(e2e::BbsHome& home, NodeRun& r, std::atomic<int>& atMenu, int nodes)
{
    bool counted = false;  // a node that fails early must not keep the others waiting
    auto fail = [&](const std::string& what, const ::testing::AssertionResult& a) {
        r.Failure = what + ": " + a.message();
        if (!counted) ++atMenu;
    };
    e2e::Options o;
    o.Path = e2e::BIN("tarn2dor");
    o.Args = {"C:\\DOOR\\NODE" + std::to_string(r.Number) + ".CFG"};
    o.Line = e2e::LineKind::Pty;
    o.Console = e2e::ConsoleKind::None;
    e2e::Program p(home, o);
    Road road{p, Ms(120000)};
    if (auto a = p.WaitCaller("Type Q and Enter to return to the BBS", road.Slow); !a)
        return fail("opening", a);
    road.Type("x\r");
    if (auto a = road.Wait("Choice:"); !a) return fail("menu", a);
    // Every node is past its start-up (its day record read) before any begins to tag, so
    // their listing copies meet at the node lock.
    ++atMenu;
    counted = true;
    while (atMenu.load() < nodes) p.Pump(20);
    std::vector<LoadFile> order = Files;
    if (r.Number % 2 == 0) std::reverse(order.begin(), order.end());
    for (const LoadFile& f : order) {
        r.Failure = tagFile(road, f);
        if (!r.Failure.empty()) return;
    }
    road.Type("D\r");
    if (auto a = road.Wait("Q Quit :"); !a) return fail("download screen", a);
    road.Type("Z\r");
    const std::string dir = home.Root() + "/node" + std::to_string(r.Number) + "/rz";
    fs::create_directories(dir);
    for (size_t i = 0; i < Files.size(); ++i) {
        e2e::RzResult rz = e2e::RECEIVEWITHRZ(p, dir, {}, road.Slow);
        if (rz.ExitCode != 0) {
            r.Failure = "rz " + std::to_string(rz.ExitCode) + ": " + rz.Log;
            return;
        }
    }
    if (auto a = p.WaitCaller("Choice:", road.Slow); !a) return fail("menu after the download", a);
    p.CallerType("Q\r");
    if (auto a = p.WaitExit(road.Slow); !a) return fail("exit", a);
    r.Waited = p.CallerBytes().find("Please wait while other node is done.") != std::string::npos;
    for (const LoadFile& f : order) r.Received.push_back(e2e::SLURP(dir + "/" + f.Name));
    if (r.Number % 2 == 0) std::reverse(r.Received.begin(), r.Received.end());
}

TEST(Load, ManyNodesDownloadAtOnceAndNothingIsLost)
{
    const int nodes = nodeCount();
    e2e::BbsHome home;
    fs::copy(e2e::SOURCEPATH("demo/home"), home.DriveDir('C'),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    home.Remove("DOOR/USERS.DAT");
    // The sample CDs as the demo mounts them, each with one more file in its listing.
    fs::copy(e2e::SOURCEPATH("demo/cds/SHARE"), home.AddDrive('E'), fs::copy_options::recursive);
    fs::copy(e2e::SOURCEPATH("demo/cds/TEXTLIB"), home.AddDrive('F'), fs::copy_options::recursive);
    std::map<std::string, std::string> content;
    uint32_t seed = 1;
    for (const LoadFile& f : Files) {
        content[f.Name] = payload(f.Size, seed++);
        home.WriteFile(f.Source.substr(3), content[f.Name], driveOf(f));
        char line[80];
        std::snprintf(line, sizeof line, "%-12s %8zu 01-01-26 A file for the load test\r\n",
                      f.Name.c_str(), f.Size);
        home.WriteFile(f.Listing, *home.ReadFile(f.Listing, driveOf(f)) + line, driveOf(f));
    }
    const std::string cfg = *home.ReadFile("DOOR/NODE1.CFG");
    ASSERT_EQ(cfg.rfind("C:\\NODE1\r\n", 0), 0u);
    for (int n = 1; n <= nodes; ++n) {
        const std::string k = std::to_string(n);
        home.WriteFile("DOOR/NODE" + k + ".CFG", "C:\\NODE" + k + cfg.substr(8));
        home.MakeDir("TEMP/" + k);
        e2e::DoorSys d;
        d.Set(e2e::ds::Node, k).Set(e2e::ds::UserName, userFor(n, nodes));
        home.WriteDoorSys(d, "C:\\NODE" + k);
    }

    std::vector<NodeRun> runs(static_cast<size_t>(nodes));
    std::atomic<int> atMenu{0};
    std::vector<std::thread> threads;
    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= nodes; ++n) {
        NodeRun& r = runs[static_cast<size_t>(n - 1)];
        r.Number = n;
        r.User = userFor(n, nodes);
        threads.emplace_back([&home, &r, &atMenu, nodes] { runNode(home, r, atMenu, nodes); });
    }
    for (std::thread& t : threads) t.join();
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto waited =
        std::count_if(runs.begin(), runs.end(), [](const NodeRun& r) { return r.Waited; });
    std::printf("load: %d nodes, %zu files each, %.1f s; %d waited for the node lock\n", nodes,
                Files.size(), secs, static_cast<int>(waited));

    // Every file byte for byte on every node.
    for (const NodeRun& r : runs) {
        ASSERT_EQ(r.Failure, "") << "node " << r.Number;
        ASSERT_EQ(r.Received.size(), Files.size());
        for (size_t i = 0; i < Files.size(); ++i)
            EXPECT_TRUE(r.Received[i] == content[Files[i].Name])
                << "node " << r.Number << " " << Files[i].Name;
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
    const std::regex okLine(
        R"(^(.+) \d\d:\d\d:\d\d \d\d-\d\d-\d{4} ([EF]:\\\w+\\\w+\.BIN) Z OK\r$)");
    size_t count = 0;
    for (std::string line; std::getline(log, line); ++count) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, okLine)) << line;
        ++lines[m[1].str() + " " + m[2].str()];
    }
    EXPECT_EQ(count, static_cast<size_t>(nodes) * Files.size());
    for (const NodeRun& r : runs)
        for (const LoadFile& f : Files)
            EXPECT_EQ(lines[r.User + " " + f.Source], r.User == "SAM SHARED" ? 2 : 1)
                << r.User << " " << f.Name;
    EXPECT_FALSE(home.Exists("DOOR/FAILED.LOG"));
    EXPECT_FALSE(home.Exists("DOOR/ERROR.LOG"));
    EXPECT_FALSE(home.Exists("DOOR/W.NOW"));
    EXPECT_FALSE(home.Exists("DOOR/USERS.TMP"));
    for (int n = 1; n <= nodes; ++n) {
        const std::string k = std::to_string(n);
        for (const char* f : {"DN.BAT", "OK.FLA", "PMND.BAT"})
            EXPECT_FALSE(home.Exists("DOOR/" + k + f)) << k << f;
        EXPECT_FALSE(home.Exists("DOOR/" + (k + "TAGLIST").substr(0, 8) + ".DAT")) << k;
        for (const char* copy : {"ONE.BIN", "TWO.BIN", "DIRX.LST", "CLASSIC.LST"})
            EXPECT_FALSE(home.Exists("TEMP/" + k + "/" + copy)) << k << " " << copy;
    }
}

}  // namespace
