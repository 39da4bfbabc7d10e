// make install's tree on its own: installed into a staging directory, the sample BBS copied
// from it as a sysop would, and the guide's door entry scripts (installed beside the
// programs) running callers' sessions with nothing of the source or build tree on their way.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/harness/harness.h"

namespace fs = std::filesystem;

namespace {

// DOOR.SYS of the sample BBS with a remote caller on COM1 at 38400.
void remote(const std::string& doorSys)
{
    std::string text = e2e::SLURP(doorSys), out;
    size_t n = 0, at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 2;
        ++n;
        if (n == 1) line = "COM1:";
        if (n == 2) line = "38400";
        out += line + "\r\n";
    }
    e2e::SPIT(doorSys, out);
}

// make install's tree in a staging directory, and the sysop's copy of its sample BBS with a
// remote caller on node 1.
class Installed : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string cmd = "DESTDIR='" + stage +
                                "' '" CMAKE_COMMAND "' --install '" BUILD_DIR
                                "' --prefix /opt/tarn2dor > '" +
                                scratch.Root() + "/install.log' 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << e2e::SLURP(scratch.Root() + "/install.log");
        ASSERT_TRUE(fs::exists(share + "/home/DOOR/TARN2DOR.CFG"));
        fs::copy(share + "/home", bbs, fs::copy_options::recursive);
        remote(bbs + "/NODE1/DOOR.SYS");
    }

    // The installed entry script name: the guide's own (from the installed guide), then with
    // the paths set in it, as the guide tells the sysop to.
    void SetPaths(const std::string& name,
                  std::vector<std::pair<std::string, std::string>> more = {})
    {
        const std::string path = prefix + "/bin/" + name;
        ASSERT_TRUE(fs::exists(path)) << name;
        EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none) << name;
        const std::string guide = prefix + "/share/doc/tarn2dor/SYSOP.md";
        ASSERT_EQ(e2e::SLURP(path), e2e::GUIDESCRIPT(guide, {}, name)) << name;
        std::vector<std::pair<std::string, std::string>> paths = {
            {"/srv/bbs", bbs},
            {"/var/log/tarn2dor", log},
            {"/media/cd1", share + "/cds/SHARE"},
            {"/media/cd2", share + "/cds/TEXTLIB"}};
        paths.insert(paths.end(), more.begin(), more.end());
        e2e::SPIT(path, e2e::GUIDESCRIPT(guide, paths, name));
    }

    // A caller of a listener that starts the script with the connection on standard I/O, with
    // nothing of the build tree along PATH.
    std::unique_ptr<e2e::Program> Call(const std::string& name, std::vector<std::string> args = {})
    {
        e2e::Options o;
        o.Path = prefix + "/bin/" + name;
        o.Args = std::move(args);
        o.Line = e2e::LineKind::Pipes;
        o.Console = e2e::ConsoleKind::None;
        o.Env = {{"PATH", "/usr/bin:/bin"}, {"COMSPEC", ""}};
        return std::make_unique<e2e::Program>(scratch, o);
    }

    e2e::BbsHome scratch;
    const std::string stage = scratch.Root() + "/stage";
    const std::string prefix = stage + "/opt/tarn2dor";
    const std::string share = prefix + "/share/tarn2dor";
    const std::string bbs = scratch.Root() + "/srv";
    const std::string log = scratch.Root() + "/log";
};

TEST_F(Installed, TheInstalledTreeRunsTheDoorOnItsSampleBbs)
{
    for (const char* prog :
         {"tarn2dor", "tarn2fdl", "tarn2olh", "command", "dsz", "pkzip", "pkunzip", "dirlimb"})
        EXPECT_TRUE(fs::exists(prefix + "/bin/" + prog)) << prog;
    // Programs only tests run are not installed.
    EXPECT_FALSE(fs::exists(prefix + "/bin/sidestub"));
    ASSERT_TRUE(fs::exists(share + "/cds/SHARE"));
    ASSERT_TRUE(fs::exists(prefix + "/share/doc/tarn2dor/SYSOP.md"));
    ASSERT_TRUE(fs::exists(prefix + "/share/doc/tarn2dor/ARCHITECTURE.md"));
    // The guide points to its decision files; they are installed beside it.
    ASSERT_TRUE(fs::exists(prefix + "/share/doc/tarn2dor/decisions/transfer.md"));

    // The guide's door entry script, installed beside the programs it runs.
    SetPaths("door-node");
    auto p = Call("door-node", {"1"});
    ASSERT_TRUE(p->WaitCaller("Type Q and Enter to return to the BBS"));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitCaller("Returning to Tarn Sample BBS."));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
    EXPECT_TRUE(fs::exists(bbs + "/TEMP/1/ZIPCMT.TXT"));
    EXPECT_FALSE(fs::exists(bbs + "/DOOR/ERROR.LOG"));
}

TEST_F(Installed, TheGuidesListenerEntryGivesEachConnectionAFreeNode)
{
    // Node 2 as the guide adds a node, with its own DOOR.SYS (node 2); door-anynode over
    // nodes 1 and 2.
    std::string cfg = e2e::SLURP(bbs + "/DOOR/NODE1.CFG");
    ASSERT_EQ(cfg.rfind("C:\\NODE1\r\n", 0), 0u);
    e2e::SPIT(bbs + "/DOOR/NODE2.CFG", "C:\\NODE2" + cfg.substr(8));
    std::string drop = e2e::SLURP(bbs + "/NODE1/DOOR.SYS");
    size_t line4 = 0;
    for (int i = 0; i < 3; ++i) line4 = drop.find("\r\n", line4) + 2;
    drop.replace(line4, drop.find("\r\n", line4) - line4, "2");
    e2e::SPIT(bbs + "/NODE2/DOOR.SYS", drop);
    fs::create_directories(bbs + "/TEMP/2");
    SetPaths("door-node");
    SetPaths("door-anynode", {{"NODES=4", "NODES=2"}});

    auto first = Call("door-anynode");
    ASSERT_TRUE(first->WaitCaller("Type Q and Enter to return to the BBS"));
    ASSERT_TRUE(fs::exists(bbs + "/TEMP/1/ZIPCMT.TXT"));
    auto second = Call("door-anynode");
    ASSERT_TRUE(second->WaitCaller("Type Q and Enter to return to the BBS"));
    ASSERT_TRUE(fs::exists(bbs + "/TEMP/2/ZIPCMT.TXT"));
    EXPECT_TRUE(fs::exists(log + "/node2.log"));
    // Both nodes in use: the third caller is told so, and the line ends.
    auto third = Call("door-anynode");
    ASSERT_TRUE(third->WaitCaller("All nodes are in use."));
    ASSERT_TRUE(third->WaitExit());
    EXPECT_EQ(third->ExitCode(), 0);
    EXPECT_NE(third->Log().find("door-anynode: no free node among 1 to 2"), std::string::npos)
        << third->Log();
    // Node 1's door killed: the next caller gets node 1 at once.
    ::kill(first->Pid(), SIGKILL);
    ASSERT_TRUE(first->WaitExit());
    fs::remove(bbs + "/TEMP/1/ZIPCMT.TXT");
    auto fourth = Call("door-anynode");
    ASSERT_TRUE(fourth->WaitCaller("Type Q and Enter to return to the BBS"));
    EXPECT_TRUE(fs::exists(bbs + "/TEMP/1/ZIPCMT.TXT"));
    for (auto* p : {second.get(), fourth.get()}) {
        p->CallerType("Q\r");
        ASSERT_TRUE(p->WaitExit());
        EXPECT_EQ(p->ExitCode(), 0);
    }
    EXPECT_FALSE(fs::exists(bbs + "/DOOR/ERROR.LOG"));
}

}  // namespace
