// The tree lister, as DRVPROBE and PICKDESK run it.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/outside/run.h"

using outside_test::COMMAND;
using outside_test::RUN;

namespace {

// Besides plain names the drive holds two directory names that do not fit DOS 8.3, one with blanks
// and one of twelve characters, and two files. Tree leaves all of these out, and also "inner"
// below the long one.
void makeCd(e2e::BbsHome& home)
{
    home.AddDrive('E');
    for (const char* d :
         {"utils/win", "UTILS/DOS/OLD", "Alpha", "a long name dir/inner", "TOOLONGNAME9"})
        home.MakeDir(d, 'E');
    home.WriteFile("UTILS/DIRX.LST", "x", 'E');
    home.WriteFile("FILES.BBS", "x", 'E');
}

// Parents come before children and siblings in alphabetical order, in capitals; just the root ends
// in a backslash.
const char* const Tree =
    "E:\\\r\nE:\\ALPHA\r\nE:\\UTILS\r\nE:\\UTILS\\DOS\r\nE:\\UTILS\\DOS\\OLD\r\nE:\\UTILS\\WIN\r\n";

TEST(Dirlimb, RootFirstThenEachDirectoryWithItsOwn)
{
    e2e::BbsHome home;
    makeCd(home);
    for (const char* arg : {"E:", "e:", "E:\\"}) {
        // Without this a pass could succeed on the listing left by the one before.
        home.Remove("DOOR/WIZ.TXT");
        auto r = COMMAND(home, std::string("dirlimb ") + arg + " >wiz.txt");
        EXPECT_EQ(r.Code, 0) << arg << r.Out;
        EXPECT_EQ(home.ReadFile("DOOR/WIZ.TXT"), Tree) << arg;
    }
}

TEST(Dirlimb, FollowsNoLinkBackUpTheTree)
{
    e2e::BbsHome home;
    makeCd(home);
    ASSERT_EQ(::symlink(home.DriveDir('E').c_str(), home.Host("UTILS/LOOP", 'E').c_str()), 0);
    auto r = COMMAND(home, "Dirlimb E:\\ > C:\\DOOR\\what.txt");
    EXPECT_EQ(r.Code, 0);
    auto text = home.ReadFile("DOOR/WHAT.TXT");
    ASSERT_TRUE(text);
    // A line for LOOP itself would pass; a path below it means the link was followed.
    EXPECT_EQ(text->find("LOOP\\"), std::string::npos) << *text;
}

TEST(Dirlimb, BadDriveWritesNoListing)
{
    e2e::BbsHome home;
    for (const char* arg : {"Q:", "", "E", "E:\\UTILS", "12"}) {
        home.Remove("DOOR/WIZ.TXT");
        auto r = COMMAND(home, std::string("dirlimb ") + arg + " >wiz.txt");
        EXPECT_NE(r.Code, 0) << arg;
        // The redirection creates the file even though dirlimb fails, so it is expected present
        // and empty.
        EXPECT_EQ(home.ReadFile("DOOR/WIZ.TXT"), "") << arg;
    }
}

}  // namespace
