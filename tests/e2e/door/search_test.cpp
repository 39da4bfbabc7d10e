// The search road end to end, for a caller at the console and one on a pty: the main menu's
// S with a text, a page of hits and the next one, a tag, the tag list editor showing it (V),
// then the download of it (D).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/door/doorhome.h"

namespace fs = std::filesystem;

namespace {

using doortest::DoorHome;
using doortest::TYPE;
using doortest::VIEW;
using doortest::WAITVIEW;

// A door home with the demo's screens and catalogue, the demo's shareware CD as drive E:
// and 17 more board games in its GAMES listing.
struct SearchHome : DoorHome {
    explicit SearchHome(bool remote) : DoorHome(remote)
    {
        const fs::path demo = e2e::SOURCEPATH("demo/home/DOOR");
        for (const auto& f : fs::directory_iterator(demo)) {
            const std::string n = f.path().filename().string();
            if (n == "opsc" || n == "opscg" || n.rfind("main.", 0) == 0) continue;
            if (n == "TARN2DOR.CFG" || n == "NODE1.CFG" || n == "USERS.DAT") continue;
            fs::copy_file(f.path(), Home.Host("DOOR") + "/" + n,
                          fs::copy_options::overwrite_existing);
        }
        fs::copy(e2e::SOURCEPATH("demo/cds/SHARE"), Home.AddDrive('E'),
                 fs::copy_options::recursive);
        std::string extra;
        for (int i = 1; i <= 17; ++i) {
            std::string name = "BOARD" + std::to_string(i) + ".TXT";
            name.resize(12, ' ');
            extra += name + "      " + std::to_string(100 + i) + " 03-03-03 A Board game\r\n";
        }
        Home.WriteFile("GAMES/DIRX.LST", *Home.ReadFile("GAMES/DIRX.LST", 'E') + extra, 'E');
        Home.WriteFile("GAMES/BOARD17.TXT", std::string(2000, 'b'), 'E');
    }
};

class SearchRoad : public ::testing::TestWithParam<bool> {
protected:
    bool Remote() const { return GetParam(); }
};

TEST_P(SearchRoad, SearchTagViewAndDownload)
{
    SearchHome h(Remote());
    auto p = h.Start();
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "OPENING SCREEN"));
    TYPE(*p, Remote(), "\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "MAIN MENU"));
    TYPE(*p, Remote(), "A\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "Sample Shareware CD"));
    TYPE(*p, Remote(), "1\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "MAIN MENU"));

    TYPE(*p, Remote(), "S\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "Please Enter your 8 character (max) search string:"));
    TYPE(*p, Remote(), "board\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "More? [Y/n/(t)ag/(q)uit]:"));
    e2e::Screen& s = VIEW(*p, Remote());
    EXPECT_TRUE(s.At(2, 57, "BOARD"));
    EXPECT_TRUE(s.Contains("Sample Shareware CD"));
    EXPECT_TRUE(s.At(4, 1, "BOARD1.TXT   A    101 03-03-03 A Board game")) << s.Dump();
    EXPECT_TRUE(s.At(19, 1, "BOARD16.TXT  P    116 03-03-03 A Board game")) << s.Dump();

    // Y: the next page holds the 17th hit as A; the search ends under it.
    TYPE(*p, Remote(), "Y\r");
    ASSERT_TRUE(
        p->WaitUntil([&] { return s.At(4, 1, "BOARD17.TXT  A    117 03-03-03 A Board game"); },
                     "the 17th hit as A in row 4"));
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "More? [Y/n/(t)ag/(q)uit]:"));
    TYPE(*p, Remote(), "T\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "Tag which file?"));
    TYPE(*p, Remote(), "a\r");
    const std::string line = "BOARD17.TXT|C:\\TEMP\\1\\BOARD17.TXT|E:\\GAMES\\BOARD17.TXT\r\n";
    ASSERT_TRUE(
        p->WaitUntil([&] { return h.Home.ReadFile("DOOR/1TAGLIST.DAT").value_or("") == line; },
                     "the tag in the node tag list"));
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "More? [Y/n/(t)ag/(q)uit]:"));
    p->Settle();
    if (Remote()) {
        EXPECT_TRUE(p->WaitCallerBytes("BOARD17.TXT is now tagged."));
    }
    EXPECT_EQ(s.Cell(4, 14).Fg, 5);  // the tagged letter in magenta
    TYPE(*p, Remote(), "Y\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "End of Matchlist for BOARD"));
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "MAIN MENU"));
    EXPECT_FALSE(h.Home.Exists("TEMP/1/DIRX.LST"));
    EXPECT_FALSE(h.Home.Exists("DOOR/W.NOW"));

    // V: the editor shows the entry, its size and the totals.
    TYPE(*p, Remote(), "V\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "T A G L I S T   E D I T O R"));
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "Taglist meets time and kilobyte requirements."));
    EXPECT_TRUE(s.At(6, 5, "001  BOARD17.TXT")) << s.Dump();
    EXPECT_TRUE(s.At(6, 24, " 2000")) << s.Dump();
    EXPECT_TRUE(s.At(19, 24, " 2000")) << s.Dump();
    TYPE(*p, Remote(), "Q\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "MAIN MENU"));

    // D: a local caller gets the copy at its send path; a remote caller leaves with Q here,
    // which drops the list without a transfer.
    TYPE(*p, Remote(), "D\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "Download Your Tagged Files"));
    TYPE(*p, Remote(), Remote() ? "Q\r" : "Z\r");
    ASSERT_TRUE(WAITVIEW(*p, Remote(), "MAIN MENU"));
    p->Settle();
    EXPECT_EQ(h.Home.Exists("TEMP/1/BOARD17.TXT"), !Remote());
    EXPECT_FALSE(h.Home.Exists("DOOR/1TAGLIST.DAT"));
    TYPE(*p, Remote(), "Q\r");
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Caller, SearchRoad, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Remote" : "Local"; });

}  // namespace
