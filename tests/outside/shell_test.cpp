// The stand-ins as a program of the system reaches them: dos::SHELL runs COMSPEC /C with the
// command lines the door builds, from the door's home directory.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>

#include "pc/dos/dos.h"
#include "tests/outside/run.h"

namespace {

class Shell : public ::testing::Test {
protected:
    void SetUp() override { Refresh(); }
    // The home's drives and directories into the environment, and the layer reads them.
    void Refresh()
    {
        for (const auto& [k, v] : home.DosEnv()) ::setenv(k.c_str(), v.c_str(), 1);
        ::setenv("COMSPEC", e2e::BIN("command").c_str(), 1);
        std::string path = std::string(BIN_DIR) + ":" + outside_test::TOOLS(home) + ":" +
                           (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
        ::setenv("PATH", path.c_str(), 1);
        ::setenv("PC_CONSOLE", "none", 1);
        char arg0[] = "shelltest";
        char* argv[] = {arg0, nullptr};
        dos::STARTUP(1, argv);
    }
    e2e::BbsHome home;
};

TEST_F(Shell, ErrorLevelComesBack)
{
    EXPECT_EQ(dos::SHELL("code 5"), 5);
    EXPECT_EQ(dos::SHELL("nosuch"), 1);
    EXPECT_EQ(dos::SHELL("echo fine"), 0);
}

TEST_F(Shell, ViewerAndStampCommandLines)
{
    home.MakeDir("NODE1");
    {
        int err = 0;
        zip_t* za = zip_open(home.Host("NODE1/TEMPO.ZIP").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(za, nullptr);
        static const char text[] = "read me\r\n";
        zip_file_add(za, "READ.ME", zip_source_buffer(za, text, sizeof text - 1, 0), 0);
        ASSERT_EQ(zip_close(za), 0);
    }
    home.WriteFile("NODE1/ZIPCMT.TXT", "Stamped by the door\r\n");
    EXPECT_EQ(dos::SHELL("pkzip -z <C:\\NODE1\\ZIPCMT.TXT C:\\NODE1\\TEMPO.ZIP"), 0);
    dos::SHELL("pkzip -v C:\\NODE1\\TEMPO.ZIP > C:\\NODE1\\tmp.txt");
    auto listing = home.ReadFile("NODE1/TMP.TXT");
    ASSERT_TRUE(listing);
    EXPECT_NE(listing->find("  Stamped by the door\r\n"), std::string::npos) << *listing;
    EXPECT_NE(listing->find("--w-  READ.ME\r\n"), std::string::npos) << *listing;
    dos::SHELL("pkunzip C:\\NODE1\\TEMPO.ZIP -e READ.ME C:\\NODE1");
    EXPECT_EQ(home.ReadFile("NODE1/READ.ME"), "read me\r\n");
    // The door's current directory is its own again after the child (no flow back).
    EXPECT_EQ(dos::GETDIR(), "DOOR");
}

TEST_F(Shell, TreeListingForTheTools)
{
    home.AddDrive('E');
    home.MakeDir("UTILS/DOS", 'E');
    Refresh();
    dos::SHELL("dirlimb E: >wiz.txt");
    EXPECT_EQ(home.ReadFile("DOOR/WIZ.TXT"), "E:\\\r\nE:\\UTILS\r\nE:\\UTILS\\DOS\r\n");
    dos::SHELL("Dirlimb E:\\ > C:\\DOOR\\what.txt");
    EXPECT_EQ(home.ReadFile("DOOR/WHAT.TXT"), "E:\\\r\nE:\\UTILS\r\nE:\\UTILS\\DOS\r\n");
}

}  // namespace
