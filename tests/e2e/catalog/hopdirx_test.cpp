// HOPDIRX: the listing of one directory, innie and outtie, from the command line or asked
// for, over a read-only CD, with every size, date and description rule the door relies on.
#include <gtest/gtest.h>

#include <ctime>

#include "catalog/hopdirx.h"
#include "tests/e2e/catalog/tools.h"
#include "tests/e2e/harness/files.h"

namespace {

using cattest::CRLF;
using cattest::RUN;

std::string pad(std::string s, size_t n)
{
    s.resize(std::max(n, s.size()), ' ');
    return s;
}

// A FILES.BBS line as most CDs have it: the name in 12 columns, a blank, the description.
std::string bbs(const std::string& name, const std::string& desc)
{
    return pad(name, 12) + " " + desc;
}

// Exactly 47 characters, the longest description that stays on one line. Longer ones are cut at
// the last blank among their first 48 characters, or after 47 when there is none.
const std::string D47 = "Forty-seven characters long, fits in one piece.";
// Its last blank is character 43, so it splits into 42 characters and the word "blank".
const std::string D48 = "Forty-eight characters here, breaks at its blank";
// Its last blank is character 47, which leaves a first piece of 46 and a second of one character.
const std::string ONE = "Its last piece holds one character, like this: z";
// No blank to cut at, so the 60 characters split into 47 and 13.
const std::string RUNX = std::string(60, 'X');
const std::string Title = "                       Files listing for Subdirectory Bbs";
// Continuation lines stand under the description: 12 columns of name, 8 of size and 8 of date,
// each followed by one blank, make 31.
const std::string Cont(31, ' ');

std::string today()
{
    std::time_t now = std::time(nullptr);
    std::tm t{};
    ::gmtime_r(&now, &t);
    char b[16];
    std::strftime(b, sizeof b, "%m-%d-%y", &t);
    return b;
}

// C:\MAX\FILE\BBS, the directory of the examples.
struct BbsDir {
    e2e::BbsHome Home;
    explicit BbsDir(bool withBbs = true)
    {
        auto put = [&](const std::string& name, const std::string& body, int y, int m, int d) {
            Home.WriteFile("MAX/FILE/BBS/" + name, body);
            cattest::SETDATE(Home.Host("MAX/FILE/BBS/" + name), y, m, d);
        };
        put("EMPTY.TXT", "", 1985, 8, 15);
        put("D47.TXT", "x", 1999, 12, 31);
        put("D48.TXT", "xy", 1999, 12, 31);
        put("ONE.TXT", "xyz", 1999, 12, 31);
        put("LONGRUN.TXT", "1234", 1999, 12, 31);
        put("README.TXT", "r", 1999, 12, 31);
        cattest::SPARSE(Home.Host("MAX/FILE/BBS/SEVEN.ZIP"), 9999999);
        cattest::SETDATE(Home.Host("MAX/FILE/BBS/SEVEN.ZIP"), 2001, 1, 1);
        cattest::SPARSE(Home.Host("MAX/FILE/BBS/HUGE.ZIP"), 10000000);
        if (withBbs) {
            put("FILES.BBS",
                CRLF({bbs("D47.TXT", D47), bbs("D48.TXT", D48), bbs("ONE.TXT", ONE),
                      bbs("LONGRUN.TXT", RUNX), bbs("readme.txt", "lower case: no match"),
                      bbs("EMPTY.TXT", "Nothing in it"), "SEVEN.ZIP", bbs("HUGE.ZIP", "Too big")}),
                2001, 1, 1);
        }
    }
    std::string Bbs() const { return *Home.ReadFile("MAX/FILE/BBS/FILES.BBS"); }
};

// Name and size columns of an entry.
std::string sized(const std::string& name, size_t size)
{
    std::string n = std::to_string(size);
    return pad(name, 12) + " " + std::string(8 - n.size(), ' ') + n;
}

// The listing's own entry: its size when it was listed is everything written before it.
std::string self(const std::string& before, const std::string& tail)
{
    return sized("DIRX.LST", before.size()) + " " + today() + tail;
}

TEST(Hopdirx, InnieEntriesFromFilesBbs)
{
    BbsDir dir;
    auto r = RUN(dir.Home, "hopdirx", {"C:\\MAX\\FILE\\BBS", "IN", "0"});
    EXPECT_EQ(r.Code, 0) << r.Out;
    std::string expect =
        CRLF({"", Title, "", "D47.TXT             1 12-31-99 " + D47,
              "D48.TXT             2 12-31-99 Forty-eight characters here, breaks at its",
              Cont + "blank"});
    expect +=
        CRLF({self(expect, " "), "EMPTY.TXT           0 08-15-85 Nothing in it",
              sized("FILES.BBS", dir.Bbs().size()) + " 01-01-01 ",
              "LONGRUN.TXT         4 12-31-99 " + std::string(47, 'X'), Cont + std::string(13, 'X'),
              "ONE.TXT             3 12-31-99 Its last piece holds one character, like this:",
              Cont + "z", "README.TXT          1 12-31-99 ", "SEVEN.ZIP     9999999 01-01-01 "});
    EXPECT_EQ(dir.Home.ReadFile("MAX/FILE/BBS/DIRX.LST"), expect);
    // The file too big for the size column is named on the screen and left out.
    EXPECT_NE(r.Out.find("HUGE.ZIP is too big for the listing (10000000 bytes); left out"),
              std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("C             \\MAX\\FILE\\BBS dirx.lst\n"), std::string::npos) << r.Out;
    EXPECT_NE(
        r.Out.find("\nAll done!  Thanks.  Look for dirx.lst in subdirectory C:\\MAX\\FILE\\BBS\n"),
        std::string::npos)
        << r.Out;
    EXPECT_EQ(r.Out.find("Your subdirectory"), std::string::npos) << r.Out;
}

TEST(Hopdirx, WithoutFilesBbsLinesEndAtTheDate)
{
    BbsDir dir(false);
    auto r = RUN(dir.Home, "hopdirx", {"C:\\MAX\\FILE\\BBS\\", "in", "0"});
    std::string expect =
        CRLF({"", Title, "", "D47.TXT             1 12-31-99", "D48.TXT             2 12-31-99"});
    expect += CRLF({self(expect, ""), "EMPTY.TXT           0 08-15-85",
                    "LONGRUN.TXT         4 12-31-99", "ONE.TXT             3 12-31-99",
                    "README.TXT          1 12-31-99", "SEVEN.ZIP     9999999 01-01-01"});
    EXPECT_EQ(dir.Home.ReadFile("MAX/FILE/BBS/DIRX.LST"), expect) << r.Out;
}

TEST(Hopdirx, OuttieGoesToTheStartDirectoryAndARerunAppends)
{
    BbsDir dir;
    dir.Home.Remove("MAX/FILE/BBS/HUGE.ZIP");
    auto r = RUN(dir.Home, "hopdirx", {"C:\\MAX\\FILE\\BBS", "OUT", "0"});
    EXPECT_NE(r.Out.find("\nAll done!  Thanks.  Look for Bbs.lst in this subdirectory.\n"),
              std::string::npos)
        << r.Out;
    EXPECT_EQ(r.Out.find("dirx.lst"), std::string::npos) << r.Out;  // no innie screen lines
    EXPECT_FALSE(dir.Home.Exists("MAX/FILE/BBS/DIRX.LST"));
    const std::string once =
        CRLF({"", Title, "", "D47.TXT             1 12-31-99 " + D47,
              "D48.TXT             2 12-31-99 Forty-eight characters here, breaks at its",
              Cont + "blank", "EMPTY.TXT           0 08-15-85 Nothing in it",
              sized("FILES.BBS", dir.Bbs().size()) + " 01-01-01 ",
              "LONGRUN.TXT         4 12-31-99 " + std::string(47, 'X'), Cont + std::string(13, 'X'),
              "ONE.TXT             3 12-31-99 Its last piece holds one character, like this:",
              Cont + "z", "README.TXT          1 12-31-99 ", "SEVEN.ZIP     9999999 01-01-01 "});
    EXPECT_EQ(dir.Home.ReadFile("DOOR/Bbs.lst"), once);
    ASSERT_TRUE(dir.Home.ListDir("DOOR").size() == 1 && dir.Home.ListDir("DOOR")[0] == "Bbs.lst");
    RUN(dir.Home, "hopdirx", {"C:\\MAX\\FILE\\BBS", "OUT", "0"});
    EXPECT_EQ(dir.Home.ReadFile("DOOR/Bbs.lst"), once + once);
}

// The description starts where the usage text puts it, for innie and outtie alike: column 14
// without download counters, after the counter and its blank with them (15 + dlc).
TEST(Hopdirx, DescriptionsStartWhereTheUsageTextPutsThem)
{
    // FILES.BBS lines of E:\GAMES with a counter of the given text ("" for none).
    auto bbs = [](const std::string& counter) {
        auto line = [&](const std::string& name, const std::string& desc) {
            return pad(name, 12) + " " + (counter.empty() ? "" : counter + " ") + desc;
        };
        return CRLF(
            {line("CHESS.ZIP", "Chess against the machine, with forty openings and a teacher"),
             line("PONG.ZIP", "Bat and ball"), line("README", "Read me first"), "SHORT.TXT"});
    };
    struct Case {
        const char* Name;
        std::string Bbs;
        std::string Layout, Dlc;
    } cases[] = {
        {"no counters, innie", bbs(""), "IN", "0"},
        {"no counters, outtie", bbs(""), "OUT", "0"},
        {"4-character counters, outtie", bbs("[12]"), "OUT", "4"},
        {"[0000] counters, outtie", bbs("[0000]"), "OUT", "6"},
        {"4-character counters, innie", bbs("[12]"), "in", "4"},
    };
    for (const Case& c : cases) {
        e2e::BbsHome home;
        home.AddDrive('E');
        auto put = [&](const std::string& name, const std::string& body, int y, int m, int d) {
            home.WriteFile("GAMES/" + name, body, 'E');
            cattest::SETDATE(home.Host("GAMES/" + name, 'E'), y, m, d);
        };
        put("CHESS.ZIP", "chess", 1999, 12, 31);
        put("PONG.ZIP", "pong", 1999, 12, 31);
        put("README", "rea", 2001, 1, 1);
        put("SHORT.TXT", "", 2001, 1, 1);
        put("FILES.BBS", c.Bbs, 2001, 1, 1);
        auto r = RUN(home, "hopdirx", {"E:\\GAMES", c.Layout, c.Dlc});
        const bool innie = c.Layout != "OUT";
        const std::string title = "                      Files listing for Subdirectory Games";
        std::string expect =
            CRLF({"", title, "",
                  "CHESS.ZIP           5 12-31-99 Chess against the machine, with forty openings",
                  Cont + "and a teacher"});
        if (innie) expect += CRLF({self(expect, " ")});
        expect += CRLF({sized("FILES.BBS", c.Bbs.size()) + " 01-01-01 ",
                        "PONG.ZIP            4 12-31-99 Bat and ball",
                        "README              3 01-01-01 Read me first",
                        "SHORT.TXT           0 01-01-01 "});
        EXPECT_EQ(home.ReadFile(innie ? "GAMES/DIRX.LST" : "DOOR/Games.lst", innie ? 'E' : 'C'),
                  expect)
            << c.Name << "\n"
            << r.Out;
    }
}

TEST(Hopdirx, ANegativeCounterWidthIsRefused)
{
    BbsDir dir;
    auto r = RUN(dir.Home, "hopdirx", {"C:\\MAX\\FILE\\BBS", "OUT", "-1"});
    EXPECT_NE(r.Out.find("check to be sure you entered the correct commandline.  Thanks."),
              std::string::npos)
        << r.Out;
    EXPECT_EQ(r.Code, 1);
    EXPECT_FALSE(dir.Home.Exists("DOOR/Bbs.lst"));
}

TEST(Hopdirx, AsksWhenTheCommandLineIsEmpty)
{
    BbsDir dir(false);
    auto r = RUN(dir.Home, "hopdirx", {}, "  c:\\max\\file\\bbs  \r\nout\r\n 0 \r\n");
    EXPECT_NE(r.Out.find("Make DIRX.LST files in a flash.\n\nYou must enter on the command line"),
              std::string::npos)
        << r.Out;
    EXPECT_NE(
        r.Out.find(
            "via HOPENGin for long automated jobs.\n\n\n"
            "What pathname/subdirectory (e.g., C:\\max\\file\\bbs) to do?   c:\\max\\file\\bbs\n"
            "Is this configuration an 'innie' or 'outtie?' [IN/OUT] out\n"
            "What number of spaces to adjust?  0\n"),
        std::string::npos)
        << r.Out;
    EXPECT_TRUE(dir.Home.ReadFile("DOOR/Bbs.lst")->find("SEVEN.ZIP     9999999 01-01-01\r\n") !=
                std::string::npos);
    // Without answers (the input ended) the empty path is refused with the message.
    auto none = RUN(dir.Home, "hopdirx");
    EXPECT_NE(
        none.Out.find("Your subdirectory may contain too many files or you did not enter a valid"),
        std::string::npos)
        << none.Out;
}

TEST(Hopdirx, FilesPastTheFirst319AreCountedOnTheScreen)
{
    e2e::BbsHome home;
    home.AddDrive('E');
    for (int i = 0; i < 330; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.TXT", i);
        home.WriteFile(std::string("MANY/") + name, "", 'E');
        cattest::SETDATE(home.Host(std::string("MANY/") + name, 'E'), 1999, 1, 2);
    }
    auto r = RUN(home, "hopdirx", {"E:\\MANY", "OUT", "0"});
    std::vector<std::string> lines = {
        "", "                       Files listing for Subdirectory Many", ""};
    for (int i = 0; i < 319; ++i) {
        char l[64];
        std::snprintf(l, sizeof l, "F%03d.TXT            0 01-02-99", i);
        lines.push_back(l);
    }
    EXPECT_EQ(home.ReadFile("DOOR/Many.lst"), CRLF(lines)) << r.Out;
    // Said before the closing message.
    EXPECT_NE(
        r.Out.find("\n11 files of this directory left out: a listing holds the first 319 of 330.\n"
                   "\nAll done!  Thanks.  Look for Many.lst in this subdirectory.\n"),
        std::string::npos)
        << r.Out;
}

TEST(Hopdirx, ReadOnlyCd)
{
    e2e::BbsHome home;
    home.AddDrive('E');
    home.WriteFile("GAMES/ARCADE/PONG.ZIP", "pong", 'E');
    home.WriteFile("GAMES/ARCADE/FILES.BBS", CRLF({bbs("PONG.ZIP", "Bat and ball")}), 'E');
    cattest::READONLY(home.DriveDir('E'));
    const std::string before = cattest::SNAPSHOT(home.DriveDir('E'));
    // Innie: the listing cannot be written on the CD; the run ends with the message.
    auto in = RUN(home, "hopdirx", {"E:\\GAMES\\ARCADE", "IN", "0"});
    EXPECT_NE(in.Out.find(
                  "\n\nYour subdirectory may contain too many files or you did not enter a valid\n"
                  "full pathname to your subdirectory or innie/outtie specification.  Please\n"
                  "check to be sure you entered the correct commandline.  Thanks.\n"),
              std::string::npos)
        << in.Out;
    EXPECT_EQ(in.Code, 1);
    // Outtie: the listing goes to the start directory.
    auto out = RUN(home, "hopdirx", {"E:\\GAMES\\ARCADE", "OUT", "0"});
    EXPECT_EQ(out.Code, 0) << out.Out;
    auto lst = home.ReadFile("DOOR/Arcade.lst");
    ASSERT_TRUE(lst);
    EXPECT_NE(lst->find("PONG.ZIP            4 "), std::string::npos) << *lst;
    EXPECT_EQ(cattest::SNAPSHOT(home.DriveDir('E')), before);
}

TEST(Hopdirx, RefusedCommandLines)
{
    BbsDir dir(false);
    for (std::vector<std::string> args :
         std::vector<std::vector<std::string>>{{"C:\\", "IN", "0"},
                                               {"MAX\\FILE\\BBS", "IN", "0"},
                                               {"C:\\NOSUCH", "IN", "0"},
                                               {"C:\\MAX\\FILE\\BBS", "IN", "99999"}}) {
        auto r = RUN(dir.Home, "hopdirx", args);
        EXPECT_NE(r.Out.find("check to be sure you entered the correct commandline.  Thanks."),
                  std::string::npos)
            << args[0] << r.Out;
        EXPECT_NE(r.Out.find("hopdirx: "), std::string::npos) << r.Out;  // the reason, on stderr
    }
    EXPECT_FALSE(dir.Home.Exists("MAX/FILE/BBS/DIRX.LST"));
}

// The pieces of the rules, directly.
TEST(Hopdirx, ListerArgsSplitAtEveryBlank)
{
    ListerArgs a = LISTERARGS("E:\\GAMES OUT 6 EXTRA");
    EXPECT_EQ(a.Path, "E:\\GAMES\\");
    EXPECT_TRUE(a.Outtie);
    EXPECT_EQ(a.Dlc, 6);
    a = LISTERARGS("E:\\GAMES  OUT 6");  // two blanks: an empty layout word, "OUT" is dlc
    EXPECT_FALSE(a.Outtie);
    EXPECT_EQ(a.Dlc, 0);
    a = LISTERARGS("E:\\GAMES\\ out 2.5");
    EXPECT_EQ(a.Path, "E:\\GAMES\\");
    EXPECT_TRUE(a.Outtie);
    EXPECT_EQ(a.Dlc, 2);  // rounded half to even
}

TEST(Hopdirx, WrapdescPieces)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(WRAPDESC(""), V{""});
    EXPECT_EQ(WRAPDESC(D47), V{D47});
    EXPECT_EQ(WRAPDESC("  lead"), V{"  lead"});
    EXPECT_EQ(WRAPDESC(D47 + " " + "next"), (V{D47, "next"}));  // blank at 48
    EXPECT_EQ(WRAPDESC(D47 + "     z"), (V{D47, "z"}));         // blanks skipped
    EXPECT_EQ(WRAPDESC(std::string(100, 'Y')),
              (V{std::string(47, 'Y'), std::string(47, 'Y'), std::string(6, 'Y')}));
}

}  // namespace
