// A new CD by the sysop's guide, from a CD without listings to the caller's screen: the shell
// blocks of docs/SYSOP.md's "Preparing a new CD" run as they stand (DRVPROBE, the command that
// makes the HopDirx.cfg files and the list file's draft, HOPENGIN, and innie SHELFGEN), the
// sysop fills in the descriptions, and the door shows the directory menu, a listing page and
// a search hit to a caller on a pty.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/e2e/door/doorhome.h"
#include "tests/e2e/harness/files.h"

namespace fs = std::filesystem;

namespace {

std::string crlf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// Every name, size and time under a host tree, sorted; its write bits taken away first when
// asked (a pressed disc).
std::string snapshot(const std::string& dir, bool readOnly = false)
{
    std::vector<std::string> lines;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (readOnly)
            fs::permissions(
                e.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
        lines.push_back(e.path().string() + " " +
                        (e.is_regular_file() ? std::to_string(e.file_size()) : "dir") + " " +
                        std::to_string(fs::last_write_time(e.path()).time_since_epoch().count()));
    }
    if (readOnly)
        fs::permissions(dir,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// The shell blocks of one road of the guide ("### The outtie road" up to the next "###"), in
// order, with the indentation of their list item taken off.
std::vector<std::string> guideBlocks(const std::string& heading)
{
    std::ifstream f(e2e::SOURCEPATH("docs/SYSOP.md"));
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string doc = ss.str();
    const size_t at = doc.find("\n" + heading + "\n");
    EXPECT_NE(at, std::string::npos) << heading;
    if (at == std::string::npos) return {};
    const size_t end = doc.find("\n### ", at + 1);
    const std::string section =
        doc.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::vector<std::string> blocks;
    const std::regex fence(R"(\n( *)```sh\n([\s\S]*?)\n *```)");
    for (auto m = std::sregex_iterator(section.begin(), section.end(), fence);
         m != std::sregex_iterator(); ++m) {
        const std::string indent = (*m)[1];
        std::string block, line;
        std::istringstream lines((*m)[2].str());
        while (std::getline(lines, line))
            block += (line.rfind(indent, 0) == 0 ? line.substr(indent.size()) : line) + "\n";
        blocks.push_back(block);
    }
    return blocks;
}

// A fixture CD without listings: FILES.BBS descriptions as most CDs have them (name in 12
// columns, a blank, the description), a file without an extension, a directory whose last
// name another one has, a directory name with a dot, and a file in the root.
void fixtureCd(e2e::BbsHome& home)
{
    auto bbs = [](std::string name, const std::string& desc) {
        name.resize(12, ' ');
        return name + " " + desc;
    };
    home.AddDrive('E');
    home.WriteFile("ROOT.TXT", "root", 'E');
    home.WriteFile("GAMES/CHESS.ZIP", std::string(1234, 'c'), 'E');
    home.WriteFile("GAMES/README", "Read me first", 'E');
    home.WriteFile(
        "GAMES/FILES.BBS",
        crlf({bbs("CHESS.ZIP", "Chess against the machine"), bbs("README", "About these games")}),
        'E');
    home.WriteFile("UTIL/LIST.COM", "l", 'E');
    home.WriteFile("UTIL/FILES.BBS", crlf({bbs("LIST.COM", "Text file lister")}), 'E');
    home.WriteFile("UTIL/GAMES/GO.ZIP", "go", 'E');
    home.WriteFile("PERL5.36/PERL.TXT", "p", 'E');
}

// Runs one block with sh in the start directory C:\LISTS\MYCD, headless, as the guide's
// environment names it (PC_CURDRIVE and PC_CWD_C, COMSPEC and PATH to the programs).
std::string runBlock(e2e::BbsHome& home, const std::string& block)
{
    static int n = 0;
    const std::string file = home.Root() + "/block-" + std::to_string(++n) + ".sh";
    e2e::SPIT(file, block);
    home.CurDir['C'] = "\\LISTS\\MYCD";
    e2e::Options o;
    o.Path = "/bin/sh";
    o.Args = {"-e", file};
    o.Line = e2e::LineKind::None;
    o.Console = e2e::ConsoleKind::None;
    o.Env = {{"TZ", "UTC"}, {"PC_CONSOLE", "none"}};
    o.HostCwd = home.Host("LISTS/MYCD");
    e2e::Program p(home, o);
    EXPECT_TRUE(p.WaitExit(e2e::Ms(60000))) << block;
    EXPECT_EQ(p.ExitCode(), 0) << block << p.Log();
    home.CurDir['C'] = "\\DOOR";
    return p.Log();
}

// A door home with the demo's screens, the catalogue naming the new CD's list file.
struct NewCdHome : doortest::DoorHome {
    NewCdHome() : DoorHome(true)
    {
        for (const auto& f : fs::directory_iterator(e2e::SOURCEPATH("demo/home/DOOR"))) {
            const std::string n = f.path().filename().string();
            if (n == "opsc" || n == "opscg" || n.rfind("main.", 0) == 0) continue;
            if (n == "TARN2DOR.CFG" || n == "NODE1.CFG" || n == "USERS.DAT") continue;
            fs::copy_file(f.path(), Home.Host("DOOR") + "/" + n,
                          fs::copy_options::overwrite_existing);
        }
        fixtureCd(Home);
        Home.MakeDir("LISTS/MYCD");
        Home.WriteFile("DOOR/cdsonlin.lst", crlf({"My CD,10,MYCD.LST,OK,E:,*"}));
    }
    // The sysop's edit of temp.lst: each directory's description replaced, saved as the list
    // file the catalogue names.
    void SaveList(const std::string& draft, const std::map<std::string, std::string>& descs)
    {
        std::istringstream lines(draft);
        std::string line, out;
        for (bool header = true; std::getline(lines, line); header = false) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!header) {
                for (const auto& [dir, desc] : descs) {
                    const std::string key = ":" + dir + ":";
                    const size_t at = line.find(key);
                    if (at != std::string::npos)
                        line = line.substr(0, at + key.size()) + desc;
                    else if (line.rfind(dir + ":", 0) == 0)
                        line = dir + ":" + desc;
                }
            }
            out += line + "\r\n";
        }
        Home.WriteFile("DOOR/MYCD.LST", out);
    }
};

// The caller: the CD, its directory menu, the GAMES listing page (where README has the letter
// given: an innie listing lists itself too), a search for the lister.
void callerSees(NewCdHome& h, char readme)
{
    auto p = h.Start();
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    p->CallerType("A\r");
    ASSERT_TRUE(p->WaitCaller("My CD"));
    p->CallerType("1\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    p->CallerType("C\r");
    ASSERT_TRUE(p->WaitCaller("Games for two"));
    ASSERT_TRUE(p->WaitCaller("Utilities"));
    p->CallerType("1\r");
    ASSERT_TRUE(p->WaitCaller("Files listing for Subdirectory Games"));
    ASSERT_TRUE(p->WaitCaller("End of List"));
    const auto at = p->Caller().Find("CHESS.ZIP    A");
    ASSERT_TRUE(at.has_value()) << p->Caller().Dump();
    EXPECT_TRUE(p->Caller().At(at->Row, 15, "   1234")) << p->Caller().Dump();
    EXPECT_TRUE(p->Caller().At(at->Row, 32, "Chess against the machine")) << p->Caller().Dump();
    const auto rd = p->Caller().Find(std::string("README       ") + readme + "     13 ");
    ASSERT_TRUE(rd.has_value()) << p->Caller().Dump();
    EXPECT_TRUE(p->Caller().At(rd->Row, 32, "About these games")) << p->Caller().Dump();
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

TEST(NewCd, TheGuidesOuttieRoadOnAReadOnlyCd)
{
    NewCdHome h;
    e2e::BbsHome& home = h.Home;
    const std::string cd = snapshot(home.DriveDir('E'), true);

    const std::vector<std::string> blocks = guideBlocks("### The outtie road");
    ASSERT_EQ(blocks.size(), 3u);  // the drive report, the command, the hopengin runs
    std::string out = runBlock(home, blocks[0]);
    ASSERT_NE(out.find("All Done!"), std::string::npos) << out;
    out = runBlock(home, blocks[1]);
    // The second GAMES and the dotted name get no listing, and say so.
    EXPECT_NE(out.find("no listing: E:\\UTIL\\GAMES\n"), std::string::npos) << out;
    EXPECT_NE(out.find("no listing: E:\\PERL5.36\n"), std::string::npos) << out;
    EXPECT_NE(out.find("2 directories\n"), std::string::npos) << out;
    EXPECT_EQ(home.ReadFile("LISTS/MYCD/HOPDIRX1.CFG"),
              crlf({"E:", "OUT", "0", "N", "GAMES", "UTIL"}));
    const auto draft = home.ReadFile("LISTS/MYCD/TEMP.LST");
    EXPECT_EQ(draft, crlf({"My CD:dirx.lst:OUT:LISTS\\MYCD:C:", "Games.lst:GAMES:GAMES",
                           "Util.lst:UTIL:UTIL"}));
    out = runBlock(home, blocks[2]);
    ASSERT_NE(out.find("HopDirx Engine signing off! :-)"), std::string::npos) << out;
    EXPECT_EQ(out.find("Not listed"), std::string::npos) << out;
    const auto games = home.ReadFile("LISTS/MYCD/Games.lst");
    ASSERT_TRUE(games) << out;
    EXPECT_NE(games->find("CHESS.ZIP        1234 "), std::string::npos) << *games;
    EXPECT_EQ(games->find("GO.ZIP"), std::string::npos) << *games;
    // Nothing was written onto the CD.
    EXPECT_EQ(snapshot(home.DriveDir('E')), cd);

    ASSERT_TRUE(draft);
    h.SaveList(*draft, {{"GAMES", "Games for two"}, {"UTIL", "Utilities"}});
    callerSees(h, 'C');
}

TEST(NewCd, TheGuidesInnieRoadOnACopyBeingMastered)
{
    NewCdHome h;
    e2e::BbsHome& home = h.Home;
    const std::vector<std::string> outtie = guideBlocks("### The outtie road");
    const std::vector<std::string> innie = guideBlocks("### The innie road");
    ASSERT_EQ(outtie.size(), 3u);
    ASSERT_EQ(innie.size(), 1u);  // the second report and shelfgen
    // The report, the draft and the listings are made as on the outtie road, with IN for OUT.
    runBlock(home, outtie[0]);
    std::string cfg = outtie[1];
    const size_t layout = cfg.find("LAYOUT=OUT");
    ASSERT_NE(layout, std::string::npos);
    cfg.replace(layout, 10, "LAYOUT=IN");
    std::string out = runBlock(home, cfg);
    EXPECT_NE(out.find("4 directories\n"), std::string::npos) << out;
    EXPECT_FALSE(home.Exists("LISTS/MYCD/TEMP.LST"));
    EXPECT_EQ(home.ReadFile("LISTS/MYCD/HOPDIRX1.CFG"),
              crlf({"E:", "IN", "0", "N", "GAMES", "PERL5.36", "UTIL", "UTIL\\GAMES"}));
    runBlock(home, outtie[2]);
    for (const char* dir : {"GAMES", "PERL5.36", "UTIL", "UTIL/GAMES"})
        EXPECT_TRUE(home.Exists(std::string(dir) + "/DIRX.LST", 'E')) << dir;
    out = runBlock(home, innie[0]);
    const auto draft = home.ReadFile("LISTS/MYCD/TEMP.LST");
    EXPECT_EQ(draft, crlf({"MY CD:DIRX.LST:IN", "GAMES:Dir GAMES User Desc$ here",
                           "PERL5.36:Dir PERL5.36 User Desc$ here", "UTIL:Dir UTIL User Desc$ here",
                           "UTIL\\GAMES:Dir UTIL\\GAMES User Desc$ here"}))
        << out;
    ASSERT_TRUE(draft);
    h.SaveList(*draft, {{"GAMES", "Games for two"},
                        {"PERL5.36", "Perl"},
                        {"UTIL", "Utilities"},
                        {"UTIL\\GAMES", "More games"}});
    callerSees(h, 'D');
}

}  // namespace
