// A new CD from the drive report to the caller's screen: DRVPROBE, SHELFGEN and HOPENGIN on a
// read-only CD write the CD list file's draft and the outtie listings; the sysop fills in
// the names and descriptions; the door then shows the directory menu, a listing page and a
// search hit to a caller on a pty.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/door/doorhome.h"

namespace fs = std::filesystem;

namespace {

std::string CRLF(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// FILES.BBS lines as the CD has them: name in 12 columns, a counter, the description at 20.
std::string BBS(std::string name, const std::string& desc) {
    name.resize(12, ' ');
    return name + "[0004] " + desc;
}

// Runs a sysop's tool headless in the DOS directory C:\<dir>, as a script would.
std::string TOOL(e2e::BbsHome& home, const std::string& dir, const std::string& prog,
                 std::vector<std::string> args) {
    home.CurDir['C'] = "\\" + dir;
    const e2e::Ran r = e2e::RUNHEADLESS(home, prog, std::move(args));
    EXPECT_EQ(r.Code, 0);
    home.CurDir['C'] = "\\DOOR";
    return r.Out;
}

TEST(NewCd, ToolsPrepareWhatTheDoorShows)
{
    doortest::DoorHome h(true);
    for (const auto& f : fs::directory_iterator(e2e::SourcePath("demo/home/DOOR"))) {
        const std::string n = f.path().filename().string();
        if (n == "opsc" || n == "opscg" || n.rfind("main.", 0) == 0) continue;
        if (n == "TARN2DOR.CFG" || n == "NODE1.CFG" || n == "USERS.DAT") continue;
        fs::copy_file(f.path(), h.Home.Host("DOOR") + "/" + n, fs::copy_options::overwrite_existing);
    }
    e2e::BbsHome& home = h.Home;
    home.AddDrive('E');
    home.WriteFile("GAMES/CHESS.ZIP", std::string(1234, 'c'), 'E');
    home.WriteFile("GAMES/GO.ZIP", std::string(99, 'g'), 'E');
    home.WriteFile("GAMES/FILES.BBS", CRLF({BBS("CHESS.ZIP", "Chess against the machine"),
                                            BBS("GO.ZIP", "The game of go")}), 'E');
    home.WriteFile("UTIL/LIST.COM", "l", 'E');
    home.WriteFile("UTIL/FILES.BBS", CRLF({BBS("LIST.COM", "Text file lister")}), 'E');
    for (const auto& e : fs::recursive_directory_iterator(home.DriveDir('E')))
        fs::permissions(e.path(), fs::perms::all & ~fs::perms::owner_write & ~fs::perms::group_write &
                                      ~fs::perms::others_write, fs::perm_options::replace);
    home.MakeDir("LISTS");

    // The drive report and the CD list file's draft, in C:\DOOR.
    std::string out = TOOL(home, "DOOR", "drvprobe", {"E:"});
    ASSERT_NE(out.find("All Done!"), std::string::npos) << out;
    TOOL(home, "DOOR", "shelfgen", {"/Fresh CD /files.bbs /out /no /LISTS:C:"});
    auto draft = home.ReadFile("DOOR/TEMP.LST");
    ASSERT_EQ(draft, CRLF({"FRESH CD:dirx.lst:OUT:LISTS:C:", "FILXX:GAMES:Dir GAMES User Desc$ here",
                           "FILXX:UTIL:Dir UTIL User Desc$ here"}));
    // The sysop fills in the listing names and descriptions and saves it as the CD's list.
    home.WriteFile("DOOR/FRESH.LST", CRLF({"FRESH CD:dirx.lst:OUT:LISTS:C:",
                                           "Games.lst:GAMES:Games for two",
                                           "Util.lst:UTIL:Utilities"}));
    home.WriteFile("DOOR/cdsonlin.lst", CRLF({"Fresh CD,10,FRESH.LST,OK,E:,*"}));

    // The listings, outtie, in C:\LISTS.
    home.WriteFile("LISTS/HopDirx.cfg", CRLF({"; the fresh CD", "E:", "OUT", "0", "N", "GAMES", "UTIL"}));
    out = TOOL(home, "LISTS", "hopengin", {});
    ASSERT_NE(out.find("HopDirx Engine signing off! :-)"), std::string::npos) << out;
    ASSERT_NE(out.find("All done!  Thanks.  Look for Games.lst in this subdirectory."), std::string::npos) << out;
    auto games = home.ReadFile("LISTS/Games.lst");
    ASSERT_TRUE(games);
    EXPECT_NE(games->find("CHESS.ZIP        1234 "), std::string::npos) << *games;

    // The caller: the CD, its directory menu, the listing page, a search.
    auto p = h.Start();
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    p->CallerType("A\r");
    ASSERT_TRUE(p->WaitCaller("Fresh CD"));
    p->CallerType("1\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    p->CallerType("C\r");
    ASSERT_TRUE(p->WaitCaller("Games for two"));
    ASSERT_TRUE(p->WaitCaller("Utilities"));
    EXPECT_TRUE(p->Caller().Contains("FRESH CD"));
    p->CallerType("1\r");
    ASSERT_TRUE(p->WaitCaller("Files listing for Subdirectory Games"));
    // The whole page stands once its prompt does.
    ASSERT_TRUE(p->WaitCaller("End of List"));
    const auto at = p->Caller().Find("CHESS.ZIP    A");
    ASSERT_TRUE(at.has_value()) << p->Caller().Dump();
    EXPECT_TRUE(p->Caller().At(at->Row, 15, "   1234")) << p->Caller().Dump();
    EXPECT_TRUE(p->Caller().At(at->Row, 32, "Chess against the machine")) << p->Caller().Dump();
    EXPECT_TRUE(p->Caller().Contains("GO.ZIP       C")) << p->Caller().Dump();
    p->CallerType("Y\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));

    p->CallerType("S\r");
    ASSERT_TRUE(p->WaitCaller("Please Enter your 8 character (max) search string:"));
    p->CallerType("lister\r");
    ASSERT_TRUE(p->WaitUntil([&] { return p->Caller().Find("LIST.COM     A").has_value(); },
                             "the search hit"));
    EXPECT_TRUE(p->Caller().Contains("Text file lister")) << p->Caller().Dump();
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitExit());
}

}  // namespace
