// The directory menu end to end with a caller on a pty: its pages of 34, the wrap back to the
// first page, the title, the way in without a chosen CD, and the hand-over of the chosen
// directory to its listing page for innie and outtie CDs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/door/cdhome.h"

namespace {

using cdtest::CdHome;
using cdtest::CHOOSE;
using cdtest::COUNT;
using cdtest::CURSORAT;
using cdtest::MENUS;
using cdtest::TOMENU;
using cdtest::TOSELECTION;

// Directory lines "D001:Directory 1" .. for an innie CD; named lines replace some of them.
std::string innieList(const std::string& title, int count)
{
    std::string text = title + ":dirx.lst:IN\r\n";
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        text += "D" + std::string(3 - std::min<size_t>(3, n.size()), '0') + n + ":Directory " + n +
                "\r\n";
    }
    return text;
}

// A home whose catalogue shows one CD (after a hidden one) with the given list file.
struct MenuHome : CdHome {
    explicit MenuHome(const std::string& list, bool ansi = true) : CdHome(ansi)
    {
        Catalogue({"Hidden CD,200,HIDDEN.LST,OK,Z:,*", "Menu CD,10,MENU.LST,OK,E:,*"});
        HomeFile("HIDDEN.LST", innieList("Hidden", 3));
        HomeFile("MENU.LST", list);
    }
};

// The label sequence as it goes to the caller.
std::string label(int row, int col, const std::string& label, bool ansi)
{
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H" +
           (ansi ? "\x1b[0;1;37m" : "") + label;
}

int fieldCol(bool ansi) { return ansi ? 65 : 74; }

// From the start to the directory menu of CD 1.
::testing::AssertionResult toDirMenu(e2e::Program& p, bool ansi = true)
{
    auto r = TOMENU(p);
    if (!r) return r;
    r = TOSELECTION(p);
    if (!r) return r;
    r = CHOOSE(p, "1", 2);
    if (!r) return r;
    p.CallerType("C\r");
    r = p.WaitCaller("DIRECTORY MENU");
    if (!r) return r;
    return CURSORAT(p, 22, fieldCol(ansi));
}

// Types an answer that turns the page and waits until (row, col) shows text and the cursor is
// back in the field.
::testing::AssertionResult turn(e2e::Program& p, std::string_view answer, int row, int col,
                                const std::string& text, bool ansi = true)
{
    p.CallerType(std::string(answer) + "\r");
    auto r = p.WaitUntil([&] { return p.Caller().At(row, col, text); },
                         text + " at " + std::to_string(row) + "," + std::to_string(col));
    if (!r) return r;
    return CURSORAT(p, 22, fieldCol(ansi));
}

class FiveDirs : public ::testing::TestWithParam<bool> {};

TEST_P(FiveDirs, ShowsAllLabelsOfTheFirstPageAndTurnsBackToIt)
{
    const bool ansi = GetParam();
    MenuHome h(innieList("Five Directories", 5), ansi);
    auto p = h.Start();
    ASSERT_TRUE(toDirMenu(*p, ansi));
    e2e::Screen& s = p->Caller();
    EXPECT_TRUE(s.At(2, 26, "Five Directories")) << s.Dump();
    EXPECT_NE(p->CallerBytes().find(ansi ? "\x1b[2;26H\x1b[0;1;47mFive Directories"
                                         : "\x1b[2;26HFive Directories"),
              std::string::npos);
    EXPECT_TRUE(s.At(4, 5, "001"));
    EXPECT_TRUE(s.At(4, 10, "Directory 1"));
    EXPECT_TRUE(s.At(8, 5, "005"));
    EXPECT_TRUE(s.At(8, 10, "Directory 5"));
    EXPECT_NE(
        p->CallerBytes().find(ansi ? "\x1b[8;10H\x1b[0;1;32mDirectory 5" : "\x1b[8;10HDirectory 5"),
        std::string::npos);
    // Labels 006 to 034 without descriptions.
    EXPECT_TRUE(s.At(9, 5, "006     "));
    EXPECT_EQ(s.Text(9, 9, 30), std::string(30, ' '));
    EXPECT_TRUE(s.At(20, 5, "017"));
    EXPECT_TRUE(s.At(4, 42, "018"));
    EXPECT_TRUE(s.At(20, 42, "034"));
    EXPECT_FALSE(s.Contains("035"));

    // 6 names no directory: the first page again (there is no next one).
    const std::string first = label(4, 5, "001", ansi);
    const size_t menuAt = p->CallerBytes().find("DIRECTORY MENU");
    auto drawn = [&] { return COUNT(std::string_view(p->CallerBytes()).substr(menuAt), first); };
    ASSERT_EQ(drawn(), 1u);
    p->CallerType("6\r");
    ASSERT_TRUE(p->WaitUntil([&] { return drawn() == 2; }, "the first page drawn again"));
    ASSERT_TRUE(CURSORAT(*p, 22, fieldCol(ansi)));
    EXPECT_TRUE(s.At(8, 10, "Directory 5"));
    EXPECT_FALSE(s.Contains("Files listing"));

    // Q: back to the main menu, the CD still chosen.
    ASSERT_TRUE(CHOOSE(*p, "Q", 3));
    EXPECT_EQ(h.NodeCd(), innieList("Five Directories", 5));
}

INSTANTIATE_TEST_SUITE_P(Form, FiveDirs, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "Ansi" : "Plain"; });

TEST(DirMenu, ThirtyFiveDirectoriesTurnToTheLastOneAndBack)
{
    std::string list = innieList("Thirty-five", 34) + "GAMES:The thirty-fifth: games\r\n";
    MenuHome h(list);
    auto p = h.Start();
    ASSERT_TRUE(toDirMenu(*p));
    e2e::Screen& s = p->Caller();
    EXPECT_TRUE(s.At(20, 42, "034"));
    EXPECT_TRUE(s.At(20, 47, "Directory 34"));

    ASSERT_TRUE(turn(*p, "", 4, 5, "035"));
    EXPECT_TRUE(s.At(4, 10, "The thirty-fifth: games")) << s.Dump();
    // The rest of the page is blank.
    EXPECT_EQ(s.Text(5, 5, 35), std::string(35, ' '));
    EXPECT_EQ(s.Text(20, 5, 35), std::string(35, ' '));
    EXPECT_EQ(s.Text(4, 42, 35), std::string(35, ' '));
    EXPECT_EQ(s.Text(20, 42, 35), std::string(35, ' '));

    ASSERT_TRUE(turn(*p, "X", 4, 10, "Directory 1"));
    EXPECT_TRUE(s.At(4, 5, "001"));
    EXPECT_TRUE(s.At(5, 5, "002"));
    EXPECT_TRUE(s.At(20, 47, "Directory 34"));

    // 35 opens the last directory from the first page.
    p->CallerType("35\r");
    ASSERT_TRUE(p->WaitCaller("Files listing for Subdirectory Games"));
    ASSERT_TRUE(p->WaitUntil([&] { return s.Find("CHESS.TXT    A").has_value(); },
                             "the first file of GAMES"));
    EXPECT_TRUE(s.At(2, 49, "The thirty-fifth: games"));
}

// Descriptions longer than their column are cut where the column ends (the place the page
// turn blanks): none runs into the next column or wraps at column 80, and the next page
// shows nothing of them. The list file stays as the sysop wrote it.
TEST(DirMenu, LongDescriptionsAreCutAtTheirColumn)
{
    const std::string longer = "Documentation of git\\contrib\\contents and more";  // 46
    std::string list = "Long:dirx.lst:IN\r\nD1:" + longer + "\r\n";
    for (int i = 2; i <= 34; ++i) list += "D" + std::to_string(i) + ":" + longer + "\r\n";
    list += "GAMES:Short\r\n";
    MenuHome h(list);
    auto p = h.Start();
    ASSERT_TRUE(toDirMenu(*p));
    e2e::Screen& s = p->Caller();
    const std::string cut = longer.substr(0, 29);
    for (int row = 4; row <= 20; ++row) {
        EXPECT_EQ(s.Text(row, 10, 32), cut + "   ") << s.Dump();
        EXPECT_TRUE(s.At(row, 42, "0" + std::to_string(row + 14))) << s.Dump();
        EXPECT_EQ(s.Text(row, 47, 34), cut + "     ") << s.Dump();
    }
    EXPECT_EQ(s.Text(21, 1, 80), std::string(80, ' ')) << s.Dump();  // nothing wrapped

    ASSERT_TRUE(turn(*p, "", 4, 5, "035"));
    EXPECT_TRUE(s.At(4, 10, "Short     ")) << s.Dump();
    for (int row = 4; row <= 20; ++row) {
        EXPECT_EQ(s.Text(row, 15, 66), std::string(66, ' ')) << row << "\n" << s.Dump();
    }
    EXPECT_EQ(h.NodeCd(), list);
}

// Answers at the menu of 35 directories: 1 is TEXTS, 2 UTIL and 35 GAMES on the CD.
struct DirAnswer {
    const char* name;
    const char* typed;
    const char* opens;  // the directory whose listing page comes; nullptr: the second page
};
void PrintTo(const DirAnswer& a, std::ostream* os) { *os << '"' << a.typed << '"'; }
const DirAnswer DirAnswerTable[] = {
    {"PointThreeOpensTheFirst", ".3", "Texts"},
    {"OnePointFive", "1.5", "Util"},
    {"TwoPointFive", "2.5", "Util"},
    {"TwoThenLetter", "2X", "Util"},
    {"TheLast", "35", "Games"},
    {"PastTheLast", "36", nullptr},
    {"ThreeCharactersOnly", "35.4", "Games"},
    {"Zero", "0", nullptr},
};

class DirAnswers : public ::testing::TestWithParam<DirAnswer> {};

TEST_P(DirAnswers, OpenOrTurn)
{
    const DirAnswer& a = GetParam();
    std::string list = "Answers:dirx.lst:IN\r\nTEXTS:Texts\r\nUTIL:Utilities\r\n";
    for (int i = 3; i <= 34; ++i)
        list += "D" + std::to_string(i) + ":Directory " + std::to_string(i) + "\r\n";
    list += "GAMES:Games\r\n";
    MenuHome h(list);
    auto p = h.Start();
    ASSERT_TRUE(toDirMenu(*p));
    if (a.opens) {
        p->CallerType(std::string(a.typed) + "\r");
        ASSERT_TRUE(p->WaitCaller(std::string("Files listing for Subdirectory ") + a.opens));
        ASSERT_TRUE(p->WaitCaller("[Y]es"));
    } else {
        ASSERT_TRUE(turn(*p, a.typed, 4, 5, "035"));
        EXPECT_TRUE(p->Caller().At(4, 10, "Games"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DirAnswers, ::testing::ValuesIn(DirAnswerTable),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DirMenu, SixtyNineDirectoriesPageByThirtyFour)
{
    MenuHome h(innieList("Sixty-nine", 69));
    auto p = h.Start();
    ASSERT_TRUE(toDirMenu(*p));
    e2e::Screen& s = p->Caller();
    ASSERT_TRUE(turn(*p, "", 4, 10, "Directory 35"));
    EXPECT_TRUE(s.At(4, 5, "035"));
    EXPECT_TRUE(s.At(20, 5, "051"));
    EXPECT_TRUE(s.At(4, 42, "052"));
    EXPECT_TRUE(s.At(20, 42, "068"));
    EXPECT_TRUE(s.At(20, 47, "Directory 68"));
    ASSERT_TRUE(turn(*p, "0", 4, 10, "Directory 69"));
    EXPECT_TRUE(s.At(4, 5, "069"));
    EXPECT_EQ(s.Text(5, 5, 35), std::string(35, ' '));
    EXPECT_EQ(s.Text(4, 42, 35), std::string(35, ' '));
    // Back to the first page, every entry in its place again.
    ASSERT_TRUE(turn(*p, "70", 4, 10, "Directory 1"));
    EXPECT_TRUE(s.At(4, 5, "001"));
    EXPECT_TRUE(s.At(20, 5, "017"));
    EXPECT_TRUE(s.At(4, 47, "Directory 18"));
    EXPECT_TRUE(s.At(20, 47, "Directory 34"));
    ASSERT_TRUE(turn(*p, "", 20, 47, "Directory 68"));
}

TEST(DirMenu, MoreThan230DirectoriesOfferTheFirst230)
{
    MenuHome h(innieList("Many", 232));
    auto p = h.Start();
    ASSERT_TRUE(toDirMenu(*p));
    e2e::Screen& s = p->Caller();
    // Pages 35-68, ..., 205-230.
    for (int first = 35; first <= 205; first += 34)
        ASSERT_TRUE(turn(*p, "", 4, 10, "Directory " + std::to_string(first)));
    EXPECT_TRUE(s.At(12, 42, "230"));
    EXPECT_TRUE(s.At(12, 47, "Directory 230"));
    EXPECT_EQ(s.Text(13, 42, 35), std::string(35, ' '));
    EXPECT_FALSE(s.Contains("231"));
    ASSERT_TRUE(turn(*p, "231", 4, 10, "Directory 1"));
}

TEST(DirMenu, WithoutAChosenCdTheSelectionComesFirst)
{
    MenuHome h(innieList("Later", 2));
    auto p = h.Start();
    ASSERT_TRUE(TOMENU(*p));
    p->CallerType("C\r");
    ASSERT_TRUE(p->WaitCallerAt(
        12, 5, "You must select a CD to work with prior to accessing subdirectories."));
    EXPECT_NE(p->CallerBytes().find("\x1b[12;5H\x1b[0;1;31mYou must select a CD"),
              std::string::npos);
    ASSERT_TRUE(p->WaitCaller("Press [Any Key] To Continue"));
    EXPECT_EQ(p->Caller().Find("Press")->Row, 14);
    EXPECT_EQ(p->Caller().Find("Press")->Col, 27);
    p->CallerType(" ");
    ASSERT_TRUE(p->WaitCaller("CD SELECTION"));
    ASSERT_TRUE(CURSORAT(*p, 22, 36));
    // After the choice the caller is back in the main menu, and C now opens the menu.
    ASSERT_TRUE(CHOOSE(*p, "1", 2));
    EXPECT_FALSE(p->Caller().Contains("DIRECTORY MENU"));
    p->CallerType("C\r");
    ASSERT_TRUE(p->WaitCaller("DIRECTORY MENU"));
    ASSERT_TRUE(p->WaitCallerAt(2, 26, "Later"));
}

// A list file without a header tells the caller and returns to the menu; a directory line
// without its ':' is skipped. Neither ends the caller's visit.
TEST(DirMenu, BrokenListFilesLoseTheCallerNothing)
{
    struct Case {
        const char* what;
        const char* list;
        bool menu;          // the directory menu is shown
        const char* shown;  // its first entry
    };
    for (const Case& c :
         {Case{"header without separators", "Just a title\r\nGAMES:Games\r\n", false, ""},
          Case{"empty list file", "", false, ""},
          Case{"directory line without colon", "T:dirx.lst:IN\r\nGAMES\r\nTEXTS:Texts\r\n", true,
               "Texts"},
          Case{"outtie line with one colon",
               "T:dirx.lst:OUT:LISTS\r\nY.LST:TEXTS\r\nX.LST:GAMES:Games\r\n", true, "Games"}}) {
        SCOPED_TRACE(c.what);
        MenuHome h(c.list);
        auto p = h.Start();
        ASSERT_TRUE(TOMENU(*p));
        ASSERT_TRUE(TOSELECTION(*p));
        ASSERT_TRUE(CHOOSE(*p, "1", 2));
        p->CallerType("C\r");
        if (c.menu) {
            ASSERT_TRUE(p->WaitCaller("DIRECTORY MENU"));
            ASSERT_TRUE(p->WaitCallerAt(4, 10, c.shown));
            EXPECT_FALSE(p->Caller().At(5, 10, "G"));
            p->CallerType("Q\r");
        } else {
            ASSERT_TRUE(p->WaitCaller("The directory list of this CD cannot be read."));
            p->CallerType(" ");
        }
        ASSERT_TRUE(p->WaitUntil([&] { return MENUS(*p) >= 3; }, "the main menu again"));
        p->CallerType("Q\r");
        ASSERT_TRUE(p->WaitExit());
        EXPECT_EQ(p->ExitCode(), 0);
        EXPECT_FALSE(h.Home.Exists("DOOR/ERR.LOG"));
    }
}

// Which listing a chosen directory opens, by layout.
struct Layout {
    const char* name;
    const char* list;       // the list file
    const char* answer;     // the directory chosen
    const char* shownDesc;  // its description in the menu (row 4 + answer - 1, column 10)
    const char* firstFile;  // the first file of the listing page (letter A)
    const char* tagged;     // that file's place on the CD in the tag list
};
const char* const Tetris = "TETRIS.DOC       1020 05-05-99 Manual of a falling-blocks game.\r\n";
const char* const Maze = "MAZE.ZIP         2550 01-20-24 Maze game.\r\n";
const Layout Layouts[] = {
    {"InnieInLowerCase", "Innie CD:dirx.lst:in\r\nTEXTS:Texts\r\nGAMES:Games: puzzles and more\r\n",
     "2", "Games: puzzles and more", "CHESS.TXT", "E:\\GAMES\\CHESS.TXT"},
    {"InnieOwnListingName", "Innie CD:dirx.lst:IN\r\nGAMES@OTHER.LST:Other listing\r\n", "1",
     "Other listing", "MAZE.ZIP", "E:\\GAMES\\MAZE.ZIP"},
    {"InnieNested", "Innie CD:dirx.lst:IN\r\nUTIL:Utilities\r\nUTIL\\DOS:For the DOS prompt\r\n",
     "2", "For the DOS prompt", "DOSTIPS.TXT", "E:\\UTIL\\DOS\\DOSTIPS.TXT"},
    {"OuttieOnAnotherDrive", "Outtie CD:dirx.lst:OUT:LISTS:D:\r\nXX1.LST:GAMES:Games for DOS\r\n",
     "1", "Games for DOS", "TETRIS.DOC", "E:\\GAMES\\TETRIS.DOC"},
    {"OuttieOnTheCdsDrive", "Outtie CD:dirx.lst:OUT:LISTS\r\nXX1.LST:GAMES:Games for DOS\r\n", "1",
     "Games for DOS", "MAZE.ZIP", "E:\\GAMES\\MAZE.ZIP"},
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class Opens : public ::testing::TestWithParam<Layout> {};

TEST_P(Opens, TheChosenDirectorysListingPage)
{
    const Layout& l = GetParam();
    MenuHome h(l.list);
    // Outtie listings: TETRIS.DOC on D:, MAZE.ZIP on the CD's own drive; each layout must
    // find its own.
    h.Home.AddDrive('D');
    h.Home.WriteFile("LISTS/XX1.LST", std::string("\r\n  Games on D\r\n\r\n") + Tetris, 'D');
    h.Home.WriteFile("LISTS/XX1.LST", std::string("\r\n  Games on E\r\n\r\n") + Maze, 'E');
    h.Home.WriteFile("GAMES/OTHER.LST", std::string("\r\n  Other listing\r\n\r\n") + Maze, 'E');
    auto p = h.Start();
    ASSERT_TRUE(toDirMenu(*p));
    e2e::Screen& s = p->Caller();
    const int row = 3 + std::stoi(l.answer);
    EXPECT_TRUE(s.At(row, 10, l.shownDesc)) << s.Dump();
    EXPECT_TRUE(s.At(2, 26, std::string(l.list).substr(0, std::string(l.list).find(':'))));

    p->CallerType(std::string(l.answer) + "\r");
    std::string first(l.firstFile);
    first += std::string(13 - first.size(), ' ') + "A";
    ASSERT_TRUE(p->WaitUntil([&] { return s.Find(first).has_value(); }, first));
    EXPECT_TRUE(p->WaitCallerAt(2, 49, l.shownDesc));
    ASSERT_TRUE(p->WaitCaller("[Y]es"));
    p->CallerType("T\r");
    ASSERT_TRUE(p->WaitCaller("Tag which file?"));
    p->CallerType("A\r");
    ASSERT_TRUE(p->WaitCallerBytes(std::string(l.firstFile) + " is now tagged. (1)"));
    p->Settle();
    EXPECT_EQ(h.Home.ReadFile("DOOR/1TAGLIST.DAT"),
              std::string(l.firstFile) + "|C:\\TEMP\\1\\" + l.firstFile + "|" + l.tagged + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Table, Opens, ::testing::ValuesIn(Layouts),
                         [](const auto& i) { return std::string(i.param.name); });

// List files whose names would lead out of the CD's directories.
struct Risky {
    const char* name;
    const char* list;
};
void PrintTo(const Risky& r, std::ostream* os) { *os << r.name; }
const Risky RiskyLists[] = {
    {"InnieDirUpAndOut", "Risky:dirx.lst:IN\r\n..\\GAMES:Up and out\r\n"},
    {"InnieListingUpAndOut", "Risky:dirx.lst:IN\r\nGAMES@..\\X.LST:Listing out\r\n"},
    {"InnieHeaderListing", "Risky:..\\dirx.lst:IN\r\nGAMES:Games\r\n"},
    {"OuttieListingUpAndOut", "Risky:dirx.lst:OUT:LISTS\r\n..\\X.LST:GAMES:Listing out\r\n"},
    {"OuttieListsDirUpAndOut", "Risky:dirx.lst:OUT:..\\LISTS\r\nX.LST:GAMES:Games\r\n"},
};

class Refused : public ::testing::TestWithParam<Risky> {};

TEST_P(Refused, BeforeItBecomesAPath)
{
    MenuHome h(GetParam().list);
    h.Home.WriteFile("LISTS/X.LST", std::string("\r\n  Listing\r\n\r\n") + Maze, 'E');
    h.Home.WriteFile("X.LST", std::string("\r\n  Listing\r\n\r\n") + Maze, 'E');
    // A menu screen with its prompt text on row 22, as the sample's.
    std::string directs = "\x1b[0;1;35mDIRECTORY MENU ANSI\r\n";
    for (int row = 2; row <= 21; ++row) directs += "\r\n";
    directs += " Directory number, Enter next page, Q quits:\r\n";
    h.Home.WriteFile("DOOR/directs.ans", directs);
    auto p = h.Start();
    ASSERT_TRUE(toDirMenu(*p));
    const std::vector<std::string> node = h.Home.ListDir("TEMP/1");
    p->CallerType("1\r");
    ASSERT_TRUE(p->WaitCaller("That directory cannot be opened."));
    // It stands alone on the prompt row.
    EXPECT_EQ(p->Caller().Row(22), "    That directory cannot be opened.") << p->Caller().Dump();
    ASSERT_TRUE(p->WaitUntil([&] { return MENUS(*p) >= 3 && p->Caller().Contains("Choice:"); },
                             "the main menu"));
    EXPECT_FALSE(p->Caller().Contains("Files listing"));
    EXPECT_EQ(h.Home.ListDir("TEMP/1"), node);  // no listing copied
    // The door goes on: the menu opens again.
    p->CallerType("C\r");
    ASSERT_TRUE(p->WaitUntil([&] { return COUNT(p->CallerBytes(), "DIRECTORY MENU") == 2; },
                             "the directory menu again"));
    ASSERT_TRUE(CURSORAT(*p, 22, 65));
}

INSTANTIATE_TEST_SUITE_P(Table, Refused, ::testing::ValuesIn(RiskyLists),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
