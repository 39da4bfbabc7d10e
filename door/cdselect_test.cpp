// Reading rules of the CD catalogue, the CD list file and the answers of the two menus.
#include <gtest/gtest.h>

#include "door/cdselect.h"
#include "door/dirmenu.h"

namespace {

TEST(CatalogFields, SplitsLikeTheCatalogueReader)
{
    // The field count is part of what is tested, since READCATALOGUE accepts a line only when it
    // has six. Five and seven must therefore come out as they are, and a trailing comma must yield
    // a sixth, empty field.
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    } cases[] = {
        {"Games CD,10,GAMES.LST,OK,E:,*", {"Games CD", "10", "GAMES.LST", "OK", "E:", "*"}},
        {"  Spaced,  5, A.LST,ro,F:,users.lst", {"Spaced", "5", "A.LST", "ro", "F:", "users.lst"}},
        {"\"Quoted, with comma\",1,B.LST,-,G:,*",
         {"Quoted, with comma", "1", "B.LST", "-", "G:", "*"}},
        {"Five,1,C.LST,OK,E:", {"Five", "1", "C.LST", "OK", "E:"}},
        {"Seven,1,C.LST,OK,E:,*,extra", {"Seven", "1", "C.LST", "OK", "E:", "*", "extra"}},
        {"Trailing,1,C.LST,OK,E:,", {"Trailing", "1", "C.LST", "OK", "E:", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(CATALOGFIELDS(c.line), c.fields) << c.line;
}

TEST(AnswerNumber, TakesTheLeadingNumberRoundedHalfToEven)
{
    // "2.5" and "3.5" together pin the rounding: the first goes down to 2, the second up to 4.
    // "35" comes back unchanged because the limit of the menu is applied by PICKCD, not here.
    struct Case {
        const char* answer;
        int n;
    } cases[] = {{"1.4", 1}, {"2.5", 2}, {"3.5", 4}, {"0", 0},  {"35", 35}, {"3X", 3},
                 {"Q", 0},   {"", 0},    {".3", 0},  {" 7", 7}, {"-1", -1}, {"1.6", 2}};
    for (const auto& c : cases) EXPECT_EQ(ANSWERNUMBER(c.answer), c.n) << c.answer;
    double v = 0;
    ANSWERNUMBER(".3", &v);
    EXPECT_GT(v, 0.0);  // a positive answer that rounds to 0: the "Oops" case, not a redraw
}

TEST(ListHeader, InnieAndOuttieForms)
{
    // A drive such as "D:" contains the separator itself, so its colon must survive the split. The
    // row without a drive expects an empty one, and the innie rows expect both outtie fields
    // empty.
    struct Case {
        const char* line;
        const char* title;
        const char* listing;
        const char* layout;
        const char* outDir;
        const char* outDrive;
    } cases[] = {
        {"Games for All:dirx.lst:IN", "Games for All", "dirx.lst", "IN", "", ""},
        {"Tools:dirx.lst:in", "Tools", "dirx.lst", "in", "", ""},
        {"Shareware:x.lst:OUT:LISTS:D:", "Shareware", "x.lst", "OUT", "LISTS", "D:"},
        {"Shareware:x.lst:OUT:LISTS", "Shareware", "x.lst", "OUT", "LISTS", ""},
        {"Deep:x.lst:OUT:CD\\LISTS:C:", "Deep", "x.lst", "OUT", "CD\\LISTS", "C:"},
    };
    for (const auto& c : cases) {
        // A fresh header for each row keeps values left by an earlier row from satisfying a later
        // check.
        CdListHeader h;
        ASSERT_TRUE(PARSELISTHEADER(c.line, h)) << c.line;
        EXPECT_EQ(h.Title, c.title);
        EXPECT_EQ(h.ListingName, c.listing);
        EXPECT_EQ(h.Layout, c.layout);
        EXPECT_EQ(h.OuttieDir, c.outDir) << c.line;
        EXPECT_EQ(h.OuttieDrive, c.outDrive) << c.line;
    }
    CdListHeader h;
    // A header needs at least two separators; none or one is refused.
    EXPECT_FALSE(PARSELISTHEADER("No separators", h));
    EXPECT_FALSE(PARSELISTHEADER("One:only", h));
    // The layout word is compared whole and in any letter case, so a longer word that merely
    // starts with it does not count.
    EXPECT_TRUE(INNIELAYOUT("in"));
    EXPECT_FALSE(INNIELAYOUT("INSIDE"));
}

TEST(OpenDir, SixStringsForEachLayout)
{
    CdListHeader innieHead, outHead;
    ASSERT_TRUE(PARSELISTHEADER("Games:dirx.lst:IN", innieHead));
    ASSERT_TRUE(PARSELISTHEADER("Share:x.lst:OUT:LISTS:D:", outHead));

    CdListLine in;
    ASSERT_TRUE(PARSELISTLINE("UTIL\\DOS@files.txt:Utilities: for DOS", true, in));
    EXPECT_EQ(in.Description, "Utilities: for DOS");  // further ":" belong to the text
    // For an innie line, the text before the first ":" serves as both Second and Dir, with the "@"
    // part still attached. The listing name comes from the header.
    OpenDirArgs a = OPENDIRARGS(innieHead, in, true);
    EXPECT_EQ(a.ListingName, "dirx.lst");
    EXPECT_EQ(a.Second, "UTIL\\DOS@files.txt");
    EXPECT_EQ(a.Dir, "UTIL\\DOS@files.txt");
    EXPECT_EQ(a.OuttieDir, "");
    EXPECT_EQ(a.LineListing, "");
    EXPECT_EQ(a.Description, "Utilities: for DOS");
    EXPECT_TRUE(SAFEDIRARGS(a, true));

    CdListLine out;
    ASSERT_TRUE(PARSELISTLINE("XX1.LST:GAMES:Games for DOS", false, out));
    // For an outtie line, the header's directory fills Second and OuttieDir, while the line
    // supplies its own listing first and then Dir.
    a = OPENDIRARGS(outHead, out, false);
    EXPECT_EQ(a.ListingName, "x.lst");
    EXPECT_EQ(a.Second, "LISTS");
    EXPECT_EQ(a.Dir, "GAMES");
    EXPECT_EQ(a.OuttieDir, "LISTS");
    EXPECT_EQ(a.LineListing, "XX1.LST");
    EXPECT_EQ(a.Description, "Games for DOS");
    EXPECT_TRUE(SAFEDIRARGS(a, false));

    // An innie line needs one separator and an outtie line two, so each of these is one short for
    // its layout.
    CdListLine bad;
    EXPECT_FALSE(PARSELISTLINE("no separator at all", true, bad));
    EXPECT_FALSE(PARSELISTLINE("ONE.LST:only one", false, bad));
}

TEST(OpenDir, NamesThatMayNotBecomePathsAreRefused)
{
    CdListHeader innieHead, outHead;
    ASSERT_TRUE(PARSELISTHEADER("Games:dirx.lst:IN", innieHead));
    ASSERT_TRUE(PARSELISTHEADER("Share:x.lst:OUT:LISTS", outHead));
    // The rows expected to be unsafe must still parse, since the refusal under test belongs to
    // SAFEDIRARGS and not to the parser. An empty directory, a leading backslash and blanks around
    // a name are accepted. ".." is refused in the directory as well as in the listing name, and a
    // listing must be a plain name, although an outtie directory may be nested.
    struct Case {
        const char* line;
        bool innie;
        bool safe;
    } cases[] = {
        {":The root", true, true},
        {"\\GAMES:Leading backslash", true, true},
        {" GAMES :Blanks around", true, true},
        {"..\\SECRET:Up and out", true, false},
        {"GAMES@..\\x.lst:Listing elsewhere", true, false},
        {"GAMES@A\\B.LST:Listing in a subdirectory", true, false},
        {"WAY TOO LONG NAME:Bad", true, false},
        {"X.LST:..:Up", false, false},
        {"..\\X.LST:GAMES:Listing out", false, false},
        {"X.LST:UTIL\\DOS:Nested", false, true},
    };
    for (const auto& c : cases) {
        CdListLine e;
        ASSERT_TRUE(PARSELISTLINE(c.line, c.innie, e)) << c.line;
        // The innie flag picks the header as well as the rules, so a line is paired with a header
        // of its own layout.
        EXPECT_EQ(SAFEDIRARGS(OPENDIRARGS(c.innie ? innieHead : outHead, e, c.innie), c.innie),
                  c.safe)
            << c.line;
    }
}

}  // namespace
