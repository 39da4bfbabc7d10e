// The CD selection end to end with a caller on a pty: which CDs are shown and where, their
// colours, the user lists, the answers and the node CD file the choice leaves.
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
using cdtest::SELECTIONS;
using cdtest::TOMENU;
using cdtest::TOSELECTION;

// A list file whose bytes a text copy would change: high bytes, a ^Z, no last line end.
std::string listFile(const std::string& title)
{
    // Tests compare the node CD file with this string, so a changed byte, a cut at the ^Z or an
    // added line end fails them. The title keeps the files of different CDs apart.
    return title + ":dirx.lst:IN\r\nGAMES:Games \xB0\xDB\r\nTEXTS:Texts\x1A";
}

// Waits for the "Oops" text at row 22, column 36, then for its 36 blanks and the prompt.
::testing::AssertionResult oops(e2e::Program& p)
{
    // The text must be seen before the blanks are awaited: a field still empty would meet the
    // second wait at once.
    auto r = p.WaitCallerAt(22, 36, "Oops!  Please select an 'OK' CDRom.");
    if (!r) return r;
    r = p.WaitUntil([&] { return p.Caller().Text(22, 36, 36) == std::string(36, ' '); },
                    "the Oops text blanked");
    if (!r) return r;
    return CURSORAT(p, 22, 36);
}

// The parameter is true for an ANSI caller and false for a plain one.
class Shown : public ::testing::TestWithParam<bool> {};

TEST_P(Shown, HiddenAndUnusableLinesTakeNoNumber)
{
    const bool ansi = GetParam();
    CdHome h(ansi);
    h.Catalogue({"First CD,10,FIRST.LST,OK,E:,*", "Hidden CD,200,HIDDEN.LST,OK,E:,*",
                 "Only five fields,10,FIVE.LST,OK,E:", "Third CD,10,THIRD.LST,ro,E:,*",
                 "Path CD,10,..\\OUT.LST,OK,E:,*", "Last CD,20,LAST.LST,-,E:,*"});
    h.HomeFile("FIRST.LST", listFile("First"));
    h.HomeFile("THIRD.LST", listFile("Third"));
    h.HomeFile("LAST.LST", listFile("Last"));
    auto p = h.Start();
    ASSERT_TRUE(TOMENU(*p));
    // Marks the end of the opening and main menu output, so that the sequences below are looked
    // for in what comes after it.
    const size_t from = p->CallerBytes().size();
    ASSERT_TRUE(TOSELECTION(*p));

    struct Cell {
        int row, col;
        const char* text;
    };
    // Entries start on row 4, with number, name and status at columns 5, 10 and 37. The
    // catalogue's "ro" is shown as RO.
    for (const Cell& c : {Cell{4, 5, "001"}, Cell{4, 10, "First CD"}, Cell{4, 37, "OK"},
                          Cell{5, 5, "002"}, Cell{5, 10, "Third CD"}, Cell{5, 37, "RO"},
                          Cell{6, 5, "003"}, Cell{6, 10, "Last CD"}, Cell{6, 37, "-"}}) {
        EXPECT_TRUE(p->Caller().At(c.row, c.col, c.text)) << c.text << "\n" << p->Caller().Dump();
        // The console is drawn on its own schedule: wait for it.
        EXPECT_TRUE(p->WaitConsoleAt(c.row, c.col, c.text)) << c.text;
    }
    // Row 7 is where a fourth entry would stand.
    EXPECT_EQ(p->Caller().Text(7, 5, 3), "   ");
    for (const char* gone : {"Hidden", "five", "Path", "004"})
        EXPECT_FALSE(p->Caller().Contains(gone)) << gone;

    const std::string bytes = p->CallerBytes().substr(from);
    if (ansi) {
        // Each colour goes out with its text.
        for (const char* seq : {"\x1b[4;5H\x1b[0;1;37m001", "\x1b[4;10H\x1b[0;1;32mFirst CD",
                                "\x1b[4;37H\x1b[0;1;33mOK", "\x1b[5;10H\x1b[0;1;35mThird CD",
                                "\x1b[6;10H\x1b[0;35mLast CD", "\x1b[6;37H\x1b[0;1;33m-"})
            EXPECT_NE(bytes.find(seq), std::string::npos) << seq;
        // Bold tells the bright colours from the dark ones: the offline CD is plain magenta, while
        // a read-only one is bright magenta.
        EXPECT_EQ(p->Caller().Cell(4, 10).Fg, 2);
        EXPECT_TRUE(p->Caller().Cell(4, 10).Bold);
        EXPECT_EQ(p->Caller().Cell(6, 10).Fg, 5);
        EXPECT_FALSE(p->Caller().Cell(6, 10).Bold);
    } else {
        for (const char* seq :
             {"\x1b[4;5H001", "\x1b[4;10HFirst CD", "\x1b[5;37HRO", "\x1b[6;10HLast CD"})
            EXPECT_NE(bytes.find(seq), std::string::npos) << seq;
        EXPECT_EQ(bytes.find("\x1b[0;"), std::string::npos) << "a colour in the plain form";
    }

    // 3 is the offline CD; 2 is the third line of the catalogue.
    p->CallerType("3\r");
    ASSERT_TRUE(oops(*p));
    EXPECT_FALSE(h.NodeCd().has_value());
    ASSERT_TRUE(CHOOSE(*p, "2", 2));
    // The shown number must lead back to the right catalogue line: 2 is THIRD.LST, the fourth
    // string given to Catalogue. A missing node file compares unequal, so it fails here too.
    EXPECT_EQ(h.NodeCd(), listFile("Third"));
    EXPECT_EQ(SELECTIONS(*p), 1u);  // the Oops does not redraw the screen
}

INSTANTIATE_TEST_SUITE_P(Form, Shown, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "Ansi" : "Plain"; });

// Four CDs at a level the caller has, differing in their user lists. The first names the caller
// exactly, the second in other letter case (its file name too), the third has just a longer and a
// shorter name, and the fourth list does not exist.
TEST(CdSelection, UserListsNameWhoMayChoose)
{
    CdHome h;
    h.Catalogue({"Listed,10,A.LST,OK,E:,LISTED.USR", "Other case,10,B.LST,OK,E:,Case.Usr",
                 "Not listed,10,C.LST,RO,E:,NOTME.USR", "No list file,10,D.LST,OK,E:,GONE.USR"});
    h.HomeFile("LISTED.USR", "SYSOP\r\nJOHN SMITH\r\n");
    h.HomeFile("CASE.USR", "jane doe\r\nJohn Smith\r\n");
    h.HomeFile("NOTME.USR", "JANE DOE\r\nJOHN SMITHSON\r\nJOHN\r\n");
    for (const char* l : {"A", "B", "C", "D"}) h.HomeFile(std::string(l) + ".LST", listFile(l));
    auto p = h.Start();
    ASSERT_TRUE(TOMENU(*p));
    ASSERT_TRUE(TOSELECTION(*p));
    EXPECT_TRUE(p->Caller().At(4, 37, "OK"));
    EXPECT_TRUE(p->Caller().At(5, 37, "OK"));
    // The catalogue says RO for this CD; the user list overrules it.
    EXPECT_TRUE(p->Caller().At(6, 37, "- "));
    EXPECT_TRUE(p->Caller().At(7, 37, "OK"));
    // Not listed: shown in magenta, as a CD that is not available.
    EXPECT_NE(p->CallerBytes().find("\x1b[6;10H\x1b[0;35mNot listed"), std::string::npos);
    EXPECT_NE(p->CallerBytes().find("\x1b[6;37H\x1b[0;1;33m-"), std::string::npos);

    p->CallerType("3\r");
    ASSERT_TRUE(oops(*p));
    ASSERT_TRUE(CHOOSE(*p, "4", 2));  // a missing user list restricts nobody
    EXPECT_EQ(h.NodeCd(), listFile("D"));
    // Visit n to the selection is followed by main menu n + 1, hence the pairs 2 and 3, 3 and 4, 4
    // and 5 from here on.
    ASSERT_TRUE(TOSELECTION(*p, 2));
    EXPECT_FALSE(h.NodeCd().has_value());  // the selection drops the earlier choice
    ASSERT_TRUE(CHOOSE(*p, "2", 3));       // listed in other letter case
    EXPECT_EQ(h.NodeCd(), listFile("B"));
    ASSERT_TRUE(TOSELECTION(*p, 3));
    ASSERT_TRUE(CHOOSE(*p, "1", 4));
    EXPECT_EQ(h.NodeCd(), listFile("A"));
    // Q leaves no CD chosen, even after a choice.
    ASSERT_TRUE(TOSELECTION(*p, 4));
    ASSERT_TRUE(CHOOSE(*p, "Q", 5));
    EXPECT_FALSE(h.NodeCd().has_value());
}

// Gives lines such as "CD number 07,10,CD07.LST,OK,E:,*", padded to two digits so that one name is
// not the start of another. The list files are not created; a test writes the one it chooses.
std::vector<std::string> numberedCds(int count)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        const std::string nn = (i < 10 ? "0" : "") + std::to_string(i);
        lines.push_back("CD number " + nn + ",10,CD" + nn + ".LST,OK,E:,*");
    }
    return lines;
}

// A column holds 17 entries, rows 4 to 20. Number 18 goes back to row 4 and 37 columns to the
// right: 5, 10 and 37 become 42, 47 and 74. Number 20 is then on row 6.
TEST(CdSelection, TheEighteenthCdStandsBesideTheFirst)
{
    CdHome h;
    h.Catalogue(numberedCds(20));
    h.HomeFile("CD18.LST", listFile("Eighteen"));
    auto p = h.Start();
    ASSERT_TRUE(TOMENU(*p));
    ASSERT_TRUE(TOSELECTION(*p));
    EXPECT_TRUE(p->Caller().At(20, 5, "017")) << p->Caller().Dump();
    EXPECT_TRUE(p->Caller().At(20, 10, "CD number 17"));
    EXPECT_TRUE(p->Caller().At(4, 42, "018"));
    EXPECT_TRUE(p->Caller().At(4, 47, "CD number 18"));
    EXPECT_TRUE(p->Caller().At(4, 74, "OK"));
    EXPECT_TRUE(p->Caller().At(6, 42, "020"));
    EXPECT_EQ(p->Caller().Text(7, 42, 3), "   ");
    // Of the 20 list files this one alone exists, yet all the CDs could be listed: a list file is
    // needed when its CD is chosen.
    ASSERT_TRUE(CHOOSE(*p, "18", 2));
    EXPECT_EQ(h.NodeCd(), listFile("Eighteen"));
}

// Two columns of 17 make 34 places. Entries 35 and 36 must be dropped without spoilng those
// already drawn, and 34 must still be selectable.
TEST(CdSelection, MoreThan34CdsShowTheFirst34)
{
    CdHome h;
    h.Catalogue(numberedCds(36));
    h.HomeFile("CD34.LST", listFile("Thirty-four"));
    auto p = h.Start();
    ASSERT_TRUE(TOMENU(*p));
    ASSERT_TRUE(TOSELECTION(*p));
    EXPECT_TRUE(p->Caller().At(20, 42, "034"));
    EXPECT_TRUE(p->Caller().At(20, 47, "CD number 34"));
    EXPECT_FALSE(p->Caller().Contains("CD number 35"));
    // This text would appear if a further entry were drawn right behind the first one's name.
    EXPECT_FALSE(p->Caller().Contains("CD number 01CD")) << p->Caller().Dump();
    ASSERT_TRUE(CHOOSE(*p, "34", 2));
    EXPECT_EQ(h.NodeCd(), listFile("Thirty-four"));
}

TEST(CdSelection, NoCdToSeeForALowLevel)
{
    CdHome h;
    h.Catalogue({"One,10,A.LST,OK,E:,*", "Two,30,B.LST,OK,E:,*"});
    h.HomeFile("A.LST", listFile("A"));
    // Level 5 is below both catalogue levels, 10 and 30. The drop file has to be written before
    // Start for the door to read it.
    h.Drop.Set(e2e::ds::SecurityLevel, "5");
    h.WriteDrop();
    auto p = h.Start();
    ASSERT_TRUE(TOMENU(*p));
    // TOSELECTION is not used here, since it waits for a selection prompt.
    p->CallerType("A\r");
    ASSERT_TRUE(p->WaitCallerAt(22, 36, "Sorry, you have no CDRom access."));
    // After the pause the text is blanked and the main menu comes again, with no CD chosen.
    ASSERT_TRUE(p->WaitUntil([&] { return MENUS(*p) >= 2 && p->Caller().Contains("Choice:"); },
                             "the main menu again"));
    // Looked for in the bytes sent, because the main menu has replaced the screen by now. A longer
    // run of blanks matches as well.
    EXPECT_NE(p->CallerBytes().find("\x1b[22;36H" + std::string(31, ' ')), std::string::npos);
    EXPECT_FALSE(h.NodeCd().has_value());
    EXPECT_FALSE(p->Caller().Contains("One"));
}

// The two files are missed at different moments: without the catalogue the door leaves right after
// A, while a missing list file shows up when its CD is chosen.
TEST(CdSelection, AMissingCatalogueOrListFileGoesToTheErrorExit)
{
    for (const bool catalogue : {true, false}) {
        SCOPED_TRACE(catalogue ? "no cdsonlin.lst" : "no list file");
        CdHome h;
        h.Catalogue({"Gone,10,GONE.LST,OK,E:,*"});
        // True stands for the missing catalogue. In the other round GONE.LST is the missing file,
        // as nothing writes it.
        if (catalogue) h.Home.Remove("DOOR/cdsonlin.lst");
        auto p = h.Start();
        ASSERT_TRUE(TOMENU(*p));
        p->CallerType("A\r");
        if (!catalogue) {
            ASSERT_TRUE(CURSORAT(*p, 22, 36));
            p->CallerType("1\r");
        }
        ASSERT_TRUE(p->WaitCaller("Returning to Harness Test BBS."));
        ASSERT_TRUE(p->WaitExit());
        // The error exit still ends with code 0, so the log is what tells it from a normal end.
        EXPECT_EQ(p->ExitCode(), 0);
        auto log = h.Home.ReadFile("DOOR/ERR.LOG");
        ASSERT_TRUE(log.has_value()) << p->Log();
        EXPECT_EQ(log->rfind("Error  ", 0), 0u) << *log;
        EXPECT_FALSE(h.NodeCd().has_value());
    }
}

// One answer at the prompt of a selection with four CDs shown and a hidden fifth read last.
enum class Outcome { Chosen, Redraw, Oops, Quit };
// A `cd` left at 0 points at the empty entry of the names table in the test; the outcomes other
// than Chosen do not read it.
struct Answer {
    const char* name;
    const char* typed;
    Outcome outcome;
    int cd = 0;  // Chosen: the CD whose list file becomes the node CD file
};
// GoogleTest finds this by argument lookup and prints the typed text for a failing case instead of
// the struct's bytes.
void PrintTo(const Answer& a, std::ostream* os) { *os << '"' << a.typed << '"'; }
const Answer AnswerTable[] = {
    {"OnePointFour", "1.4", Outcome::Chosen, 1},
    {"TwoPointFive", "2.5", Outcome::Chosen, 2},
    {"ThreePointFive", "3.5", Outcome::Chosen, 4},
    {"ThreeThenLetter", "3X", Outcome::Chosen, 3},
    {"BlankThenFour", " 4", Outcome::Chosen, 4},
    {"Zero", "0", Outcome::Redraw},
    {"ThirtyFive", "35", Outcome::Redraw},
    {"Letters", "ABC", Outcome::Redraw},
    {"Empty", "", Outcome::Redraw},
    {"Negative", "-2", Outcome::Redraw},
    {"PointThree", ".3", Outcome::Oops},
    {"FiveWithTheFifthHidden", "5", Outcome::Oops},
    {"ThirtyFour", "34", Outcome::Oops},
    {"Q", "Q", Outcome::Quit},
    {"LowerQ", "q", Outcome::Quit},
};

class Answers : public ::testing::TestWithParam<Answer> {};

// Each answer is typed at a fresh prompt in its own home, then followed until the caller is back
// at the main menu.
TEST_P(Answers, AtTheSelectionPrompt)
{
    const Answer& a = GetParam();
    CdHome h;
    h.Catalogue({"CD one,10,ONE.LST,OK,E:,*", "CD two,10,TWO.LST,RO,E:,*",
                 "CD three,10,THREE.LST,OK,E:,*", "CD four,10,FOUR.LST,OK,E:,*",
                 "CD five,100,FIVE.LST,OK,E:,*"});
    // The empty first entry makes the index equal to the CD's number on the screen.
    const char* names[] = {"", "ONE", "TWO", "THREE", "FOUR", "FIVE"};
    // FIVE.LST is written too, so if the hidden CD could be chosen, its list would turn up as the
    // node CD file instead of the door stopping over a missing one.
    for (int i = 1; i <= 5; ++i)
        h.HomeFile(std::string(names[i]) + ".LST", listFile(std::string("CD ") + names[i]));
    auto p = h.Start();
    ASSERT_TRUE(TOMENU(*p));
    ASSERT_TRUE(TOSELECTION(*p));
    EXPECT_TRUE(p->Caller().At(7, 5, "004"));
    switch (a.outcome) {
    case Outcome::Chosen:
        ASSERT_TRUE(CHOOSE(*p, a.typed, 2));
        EXPECT_EQ(h.NodeCd(), listFile(std::string("CD ") + names[a.cd]));
        break;
    case Outcome::Redraw:
        p->CallerType(std::string(a.typed) + "\r");
        // A new drawing is what separates this outcome from the Oops, which leaves the count at 1.
        ASSERT_TRUE(p->WaitUntil([&] { return SELECTIONS(*p) >= 2; }, "the screen drawn again"));
        ASSERT_TRUE(CURSORAT(*p, 22, 36));
        EXPECT_TRUE(p->Caller().At(7, 10, "CD four"));
        // The main menu is number 2 here however often the selection was drawn, as a redraw does
        // not pass through the menu.
        ASSERT_TRUE(CHOOSE(*p, "Q", 2));
        EXPECT_FALSE(h.NodeCd().has_value());
        break;
    case Outcome::Oops:
        p->CallerType(std::string(a.typed) + "\r");
        ASSERT_TRUE(oops(*p));
        // Q after the Oops shows that the prompt still takes an answer.
        ASSERT_TRUE(CHOOSE(*p, "Q", 2));
        EXPECT_EQ(SELECTIONS(*p), 1u);
        EXPECT_FALSE(h.NodeCd().has_value());
        break;
    case Outcome::Quit:
        ASSERT_TRUE(CHOOSE(*p, a.typed, 2));
        EXPECT_EQ(SELECTIONS(*p), 1u);
        EXPECT_FALSE(h.NodeCd().has_value());
        break;
    }
    // All four outcomes end at the main menu, where this Q leaves the door.
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

// The name becomes part of the test's name, so each row needs a unique one of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, Answers, ::testing::ValuesIn(AnswerTable),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
