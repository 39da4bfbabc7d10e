// make install's tree on its own: installed into a staging directory, the sample BBS copied
// from it as a sysop would, and the guide's door entry script (also from the installed tree)
// running a caller's session with nothing of the source or build tree on its way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/harness/harness.h"

namespace fs = std::filesystem;

namespace {

// DOOR.SYS of the sample BBS with a remote caller on COM1 at 38400.
void REMOTE(const std::string& doorSys)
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

TEST(Install, TheInstalledTreeRunsTheDoorOnItsSampleBbs)
{
    e2e::BbsHome scratch;
    const std::string stage = scratch.Root() + "/stage";
    const std::string cmd = "DESTDIR='" + stage + "' '" CMAKE_COMMAND "' --install '" BUILD_DIR
                            "' --prefix /opt/tarn2dor > '" + scratch.Root() + "/install.log' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << e2e::SLURP(scratch.Root() + "/install.log");
    const std::string prefix = stage + "/opt/tarn2dor";
    for (const char* prog : {"tarn2dor", "tarn2fdl", "tarn2olh", "command", "dsz", "pkzip",
                             "pkunzip", "dirlimb"})
        EXPECT_TRUE(fs::exists(prefix + "/bin/" + prog)) << prog;
    // Programs only tests run are not installed.
    EXPECT_FALSE(fs::exists(prefix + "/bin/sidestub"));
    const std::string share = prefix + "/share/tarn2dor";
    ASSERT_TRUE(fs::exists(share + "/home/DOOR/TARN2DOR.CFG"));
    ASSERT_TRUE(fs::exists(share + "/cds/SHARE"));
    ASSERT_TRUE(fs::exists(prefix + "/share/doc/tarn2dor/SYSOP.md"));
    ASSERT_TRUE(fs::exists(prefix + "/share/doc/tarn2dor/ARCHITECTURE.md"));
    // The guide points to its decision files; they are installed beside it.
    ASSERT_TRUE(fs::exists(prefix + "/share/doc/tarn2dor/decisions/transfer.md"));

    // The sysop's copy of the sample BBS, with a remote caller on node 1.
    const std::string bbs = scratch.Root() + "/srv";
    fs::copy(share + "/home", bbs, fs::copy_options::recursive);
    REMOTE(bbs + "/NODE1/DOOR.SYS");
    const std::string log = scratch.Root() + "/log";
    const std::string script = e2e::GUIDESCRIPT(prefix + "/share/doc/tarn2dor/SYSOP.md",
                                                {{"/opt/tarn2dor", prefix},
                                                 {"/srv/bbs", bbs},
                                                 {"/var/log/tarn2dor", log},
                                                 {"/media/cd1", share + "/cds/SHARE"},
                                                 {"/media/cd2", share + "/cds/TEXTLIB"}});
    ASSERT_NE(script.find("exec \"$DOORBIN/tarn2dor\""), std::string::npos) << script;
    const std::string path = scratch.Root() + "/door-node";
    e2e::SPIT(path, script);
    fs::permissions(path, fs::perms::owner_all);

    e2e::Options o;
    o.Path = path;
    o.Args = {"1"};
    o.Line = e2e::LineKind::Pipes;
    o.Console = e2e::ConsoleKind::None;
    // Nothing of the build tree along PATH: the script puts the installed bin in front.
    o.Env = {{"PATH", "/usr/bin:/bin"}, {"COMSPEC", ""}};
    e2e::Program p(scratch, o);
    ASSERT_TRUE(p.WaitCaller("Type Q and Enter to return to the BBS"));
    p.CallerType("Q\r");
    ASSERT_TRUE(p.WaitCaller("Returning to Tarn Sample BBS."));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
    EXPECT_TRUE(fs::exists(bbs + "/TEMP/1/ZIPCMT.TXT"));
    EXPECT_FALSE(fs::exists(bbs + "/DOOR/ERROR.LOG"));
}

}  // namespace
