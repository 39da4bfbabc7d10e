// Two nodes of the sample BBS at once on one home, set up as docs/SYSOP.md tells a sysop:
// the demo's drive C with a second session configuration file, DOOR.SYS directory and node
// directory; node 1 a telnet-style caller on standard I/O (fd:0,1) without a console, node 2
// a caller on a pty path with the sysop's console. Both reach the menu, open a listing and
// download a file by ZMODEM while the other node runs; each uses its own node directory and
// per-node files, and the shared files end up with both callers' lines. And the guide's own
// door entry script, with its paths pointed at the test's home, runs a node.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness/harness.h"
#include "tests/e2e/harness/files.h"

namespace fs = std::filesystem;

namespace {

struct Node {
    int Number;
    std::string User;
    e2e::LineKind Line;
    e2e::ConsoleKind Console;
    std::string Pick;  // the file's letter on the GAMES page
    std::string File;  // its name
};

class TwoNodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drive C is the sample BBS as shipped; the CDs are copies of the sample CDs.
        fs::copy(e2e::SOURCEPATH("demo/home"), home.DriveDir('C'),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy(e2e::SOURCEPATH("demo/cds/SHARE"), home.AddDrive('E'),
                 fs::copy_options::recursive);
        fs::copy(e2e::SOURCEPATH("demo/cds/TEXTLIB"), home.AddDrive('F'),
                 fs::copy_options::recursive);
        // Node 2 as the guide adds a node: NODE2.CFG naming C:\NODE2, its DOOR.SYS there, and
        // the node directory C:\TEMP\2.
        std::string cfg = *home.ReadFile("DOOR/NODE1.CFG");
        ASSERT_EQ(cfg.rfind("C:\\NODE1\r\n", 0), 0u);
        home.WriteFile("DOOR/NODE2.CFG", "C:\\NODE2" + cfg.substr(8));
        home.MakeDir("TEMP/2");
        for (const Node& n : nodes) {
            e2e::DoorSys d;
            d.Set(e2e::ds::Node, std::to_string(n.Number)).Set(e2e::ds::UserName, n.User);
            home.WriteDoorSys(d, "C:\\NODE" + std::to_string(n.Number));
        }
    }

    std::unique_ptr<e2e::Program> Start(const Node& n)
    {
        e2e::Options o;
        o.Path = e2e::BIN("tarn2dor");
        o.Args = {"C:\\DOOR\\NODE" + std::to_string(n.Number) + ".CFG"};
        o.Line = n.Line;
        o.Console = n.Console;
        return std::make_unique<e2e::Program>(home, o);
    }

    e2e::BbsHome home;
    const std::vector<Node> nodes{
        {1, "JOHN SMITH", e2e::LineKind::Pipes, e2e::ConsoleKind::None, "A", "CHESS.TXT"},
        {2, "JANE DOE", e2e::LineKind::Pty, e2e::ConsoleKind::Pty, "C", "TETRIS.DOC"},
    };
};

TEST_F(TwoNodes, BothReachTheMenuAndDownloadThroughTheirOwnNodeFiles)
{
    std::vector<std::unique_ptr<e2e::Program>> p;
    for (const Node& n : nodes) p.push_back(Start(n));

    // Both to the GAMES page of the shareware CD; both stay there together.
    for (auto& q : p) ASSERT_TRUE(q->WaitCaller("Type Q and Enter to return to the BBS"));
    for (auto& q : p) q->CallerType("x\r");
    for (auto& q : p) ASSERT_TRUE(q->WaitCaller("Tarn Sample BBS"));
    for (auto& q : p) q->CallerType("A\r");
    for (auto& q : p) ASSERT_TRUE(q->WaitCaller("Which CD"));
    for (auto& q : p) q->CallerType("1\r");
    for (auto& q : p) ASSERT_TRUE(q->WaitCaller("Choice:"));
    for (auto& q : p) q->CallerType("C\r");
    for (auto& q : p) ASSERT_TRUE(q->WaitCaller("Games and puzzles"));
    // The node lock is held (as by a third node copying from the CD) while both open the
    // listing: both wait with the wait text, then go on when it is free.
    const int lock = open(home.Host("DOOR/w.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    for (auto& q : p) q->CallerType("1\r");
    for (auto& q : p) ASSERT_TRUE(q->WaitCaller("Please wait while other node is done."));
    close(lock);
    for (auto& q : p) ASSERT_TRUE(q->WaitCaller("End of List"));
    // Each caller's page stands alone: the header on row 1, the six lines of GAMES on rows
    // 4-10 (not from row 23, where the wait text stood), nothing of the directory menu.
    for (auto& q : p) {
        EXPECT_TRUE(q->Caller().At(1, 3, "F I L E   L I S T I N G")) << q->Caller().Dump();
        for (int row = 11; row <= 19; ++row)
            EXPECT_EQ(q->Caller().Row(row), "") << row << "\n" << q->Caller().Dump();
    }

    // The sysop's console of node 2 shows its caller on its status bar (Home: the caller's
    // page).
    p[1]->SysopKey(e2e::Key::Home);
    EXPECT_TRUE(p[1]->WaitConsole("JANE DOE"));

    // Each node's own copies: the zip comment file and the listing in its node directory,
    // the chosen CD's list file in the home directory under its number.
    for (const Node& n : nodes) {
        const std::string nd = "TEMP/" + std::to_string(n.Number);
        EXPECT_TRUE(home.Exists(nd + "/ZIPCMT.TXT")) << nd;
        EXPECT_TRUE(home.Exists(nd + "/DIRX.LST")) << nd;
        EXPECT_TRUE(home.Exists("DOOR/" + std::to_string(n.Number) + "CDTEMP.LST"));
    }

    // One download after the other, each while the other node sits at its page.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        e2e::Program& q = *p[i];
        q.CallerType("D\r");
        ASSERT_TRUE(q.WaitCaller("Send which file"));
        q.CallerType(n.Pick + "\r");
        ASSERT_TRUE(q.WaitCaller("Zmodem"));
        q.CallerType("Z\r");
        const std::string rzdir = home.Root() + "/rz" + std::to_string(n.Number);
        fs::create_directories(rzdir);
        e2e::RzResult rz = e2e::RECEIVEWITHRZ(q, rzdir);
        EXPECT_EQ(rz.ExitCode, 0) << rz.Log;
        EXPECT_EQ(e2e::SLURP(rzdir + "/" + n.File),
                  e2e::SLURP(home.DriveDir('E') + "/GAMES/" + n.File))
            << n.File;
        // The page is drawn again.
        ASSERT_TRUE(q.WaitCaller("Files listing for Subdirectory Games"));
        EXPECT_TRUE(p[1 - i]->Running());
    }

    // Both leave as callers do; the door's way back is the BBS's.
    for (auto& q : p) q->CallerType("Q\r");
    for (auto& q : p) ASSERT_TRUE(q->WaitCaller("Choice:"));
    for (auto& q : p) q->CallerType("Q\r");
    for (auto& q : p) ASSERT_TRUE(q->WaitCaller("Returning to Tarn Sample BBS."));
    for (auto& q : p) {
        ASSERT_TRUE(q->WaitExit());
        EXPECT_EQ(q->ExitCode(), 0);
    }

    // The shared files carry both callers; no node's working file or lock marker is left.
    const std::string log = home.ReadFile("DOOR/DOWNLOAD.LOG").value_or("");
    const std::string days = home.ReadFile("DOOR/USERS.DAT").value_or("");
    for (const Node& n : nodes) {
        EXPECT_NE(log.find(n.User + " "), std::string::npos) << log;
        EXPECT_NE(log.find("E:\\GAMES\\" + n.File + " Z OK\r\n"), std::string::npos) << log;
        EXPECT_NE(days.find("\"" + n.User + "\""), std::string::npos) << days;
        const std::string k = std::to_string(n.Number);
        for (const char* f : {"DN.BAT", "OK.FLA", "PMND.BAT"})
            EXPECT_FALSE(home.Exists("DOOR/" + k + f)) << k << f;
        // The copy that was sent is gone from the node directory.
        EXPECT_FALSE(home.Exists("TEMP/" + k + "/" + n.File));
    }
    EXPECT_FALSE(home.Exists("DOOR/W.NOW"));
    EXPECT_EQ(home.ReadFile("DOOR/ERROR.LOG"), std::nullopt);
}

// Every file of node 1's caller, by its name in capitals: its node directory and its files
// in the home directory, with their contents.
std::map<std::string, std::string> nodeFiles(e2e::BbsHome& home)
{
    std::map<std::string, std::string> files;
    auto up = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    for (const auto& e : fs::recursive_directory_iterator(home.Host("TEMP/1")))
        if (e.is_regular_file())
            files["TEMP/1/" + up(e.path().filename().string())] = e2e::SLURP(e.path().string());
    for (const auto& e : fs::directory_iterator(home.Host("DOOR"))) {
        const std::string name = up(e.path().filename().string());
        if (e.is_regular_file() && (name[0] == '1' || name == "USERS.DAT" || name == "W.NOW"))
            files["DOOR/" + name] = e2e::SLURP(e.path().string());
    }
    return files;
}

TEST_F(TwoNodes, ASecondStartOfANodeInUseIsRefusedAndTouchesNothingOfIt)
{
    // Node 1's caller has a listing open: the node CD file, the copies note and the listing
    // copy are there.
    auto first = Start(nodes[0]);
    ASSERT_TRUE(first->WaitCaller("Type Q and Enter to return to the BBS"));
    first->CallerType("x\r");
    ASSERT_TRUE(first->WaitCaller("Tarn Sample BBS"));
    first->CallerType("A\r");
    ASSERT_TRUE(first->WaitCaller("Which CD"));
    first->CallerType("1\r");
    ASSERT_TRUE(first->WaitCaller("Choice:"));
    first->CallerType("C\r");
    ASSERT_TRUE(first->WaitCaller("Games and puzzles"));
    first->CallerType("1\r");
    ASSERT_TRUE(first->WaitCaller("End of List"));
    const auto before = nodeFiles(home);
    ASSERT_TRUE(before.count("TEMP/1/DIRX.LST") && before.count("DOOR/1CDTEMP.LST") &&
                before.count("DOOR/1COPIES.LST"));

    // A second start of node 1, another caller on another line: refused, with a word to its
    // caller and a line on standard error, back to the BBS.
    Node again = nodes[0];
    again.Line = e2e::LineKind::Pty;
    auto second = Start(again);
    ASSERT_TRUE(second->WaitCaller("Node 1 is in use by another caller."));
    ASSERT_TRUE(second->WaitCaller("Returning to Tarn Sample BBS."));
    ASSERT_TRUE(second->WaitExit());
    EXPECT_EQ(second->ExitCode(), 0);
    EXPECT_NE(second->Log().find("tarn2dor: Node 1 is in use"), std::string::npos) << second->Log();
    EXPECT_EQ(nodeFiles(home), before);
    EXPECT_FALSE(home.Exists("DOOR/ERROR.LOG"));

    // The first caller goes on as before.
    first->CallerType("Q\r");
    ASSERT_TRUE(first->WaitCaller("Choice:"));

    // Its door killed, the node is free again at once.
    ::kill(first->Pid(), SIGKILL);
    ASSERT_TRUE(first->WaitExit());
    auto third = Start(again);
    ASSERT_TRUE(third->WaitCaller("Type Q and Enter to return to the BBS"));
    third->CallerType("Q\r");
    ASSERT_TRUE(third->WaitExit());
    EXPECT_EQ(third->ExitCode(), 0);
}

TEST_F(TwoNodes, ANodeStaysInUseWhileItsCallerIsInASideDoor)
{
    // Node 1's caller in the help door (the door chained to it): node 1 is still in use.
    auto first = Start(nodes[0]);
    ASSERT_TRUE(first->WaitCaller("Type Q and Enter to return to the BBS"));
    first->CallerType("x\r");
    ASSERT_TRUE(first->WaitCaller("Tarn Sample BBS"));
    first->CallerType("H\r");
    ASSERT_TRUE(first->WaitCaller("DOOR HELP"));
    Node again = nodes[0];
    again.Line = e2e::LineKind::Pty;
    auto second = Start(again);
    ASSERT_TRUE(second->WaitCaller("Node 1 is in use by another caller."));
    ASSERT_TRUE(second->WaitExit());
    // Back in the door, and out: the node is free.
    first->CallerType("Q\r");
    ASSERT_TRUE(first->WaitCaller("Type Q and Enter to return to the BBS"));
    first->CallerType("Q\r");
    ASSERT_TRUE(first->WaitExit());
    auto third = Start(again);
    ASSERT_TRUE(third->WaitCaller("Type Q and Enter to return to the BBS"));
    third->CallerType("Q\r");
    ASSERT_TRUE(third->WaitExit());
}

TEST_F(TwoNodes, TheGuidesDoorEntryScriptRunsANode)
{
    const std::string log = home.Root() + "/log";
    const std::string script = e2e::GUIDESCRIPT(
        e2e::SOURCEPATH("docs/SYSOP.md"), {{"$(dirname \"$(readlink -f \"$0\")\")",
                                            fs::path(e2e::BIN("tarn2dor")).parent_path().string()},
                                           {"/srv/bbs", home.DriveDir('C')},
                                           {"/var/log/tarn2dor", log},
                                           {"/media/cd1", home.DriveDir('E')},
                                           {"/media/cd2", home.DriveDir('F')}});
    ASSERT_NE(script.find("exec \"$DOORBIN/tarn2dor\""), std::string::npos) << script;
    const std::string path = home.Root() + "/door-node";
    {
        std::ofstream o(path);
        o << script;
    }
    fs::permissions(path, fs::perms::owner_all);

    // Node 2, a telnet-style caller on standard I/O; the harness's own DOS view is replaced
    // by the script's.
    e2e::Options o;
    o.Path = path;
    o.Args = {"2"};
    o.Line = e2e::LineKind::Pipes;
    o.Console = e2e::ConsoleKind::None;
    e2e::Program q(home, o);
    ASSERT_TRUE(q.WaitCaller("Type Q and Enter to return to the BBS"));
    q.CallerType("x\r");
    ASSERT_TRUE(q.WaitCaller("Tarn Sample BBS"));
    q.CallerType("A\r");
    ASSERT_TRUE(q.WaitCaller("Sample Text Library"));
    q.CallerType("Q\r");
    ASSERT_TRUE(q.WaitCaller("Choice:"));
    q.CallerType("Q\r");
    ASSERT_TRUE(q.WaitCaller("Returning to Tarn Sample BBS."));
    ASSERT_TRUE(q.WaitExit());
    EXPECT_EQ(q.ExitCode(), 0);
    // Node 2's files: its node directory got the zip comment file; the door's messages went
    // to the node's log, none onto the line.
    EXPECT_TRUE(home.Exists("TEMP/2/ZIPCMT.TXT"));
    EXPECT_FALSE(home.Exists("TEMP/1/ZIPCMT.TXT"));
    EXPECT_TRUE(fs::exists(log + "/node2.log"));
}

}  // namespace
