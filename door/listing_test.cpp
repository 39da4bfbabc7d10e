// The listing file's reader rules, how a page shows its lines, and the lock list's lines.
#include <gtest/gtest.h>

#include "door/filelock.h"
#include "door/listing.h"
#include "door/pageprompt.h"

namespace {

TEST(ListingRules, TakesFileAndContinuationLines)
{
    struct Case {
        const char* line;
        ListingLine kind;
        const char* name;
    } cases[] = {
        {"CHESS.TXT        2994 11-02-23 A guide", ListingLine::FileLine, "CHESS.TXT"},
        {"                               more text", ListingLine::Continuation, ""},
        {"                      Files listing for Subdirectory GAMES", ListingLine::Continuation,
         ""},
        {"", ListingLine::Skipped, ""},
        // A name without an extension in the listing maker's columns is an entry too...
        {"README           1200 01-01-99 no extension", ListingLine::FileLine, "README"},
        {"AUTHORS             0 12-31-99", ListingLine::FileLine, "AUTHORS"},
        {"12345678      9999999 01-01-01 ", ListingLine::FileLine, "12345678"},
        // ... but no other text in their place.
        {"README is a text to read first", ListingLine::Skipped, ""},
        {"README           1200 01-01-99x", ListingLine::Skipped, ""},
        {"README           12x0 01-01-99", ListingLine::Skipped, ""},
        {"README           1200 01/01/99", ListingLine::Skipped, ""},
        {"README            1200 01-01-99", ListingLine::Skipped, ""},
        {"READ ME          1200 01-01-99", ListingLine::Skipped, ""},
        {"LONGNAMEX        1200 01-01-99", ListingLine::Skipped, ""},
        {"READ+ME          1200 01-01-99", ListingLine::Skipped, ""},
        {"README                01-01-99", ListingLine::Skipped, ""},
        {"README           1200 01-01-9", ListingLine::Skipped, ""},
        {"LONGNAMEXX.TXT    100 01-01-99 dot past column 9", ListingLine::Skipped, ""},
        {"12345678.ZIP      100 01-01-99 dot in column 9", ListingLine::FileLine, "12345678.ZIP"},
        {"A.B", ListingLine::FileLine, "A.B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LISTINGKIND(c.line), c.kind) << c.line;
        if (c.kind == ListingLine::FileLine) {
            EXPECT_EQ(LISTINGNAME(c.line), c.name);
        }
    }
}

TEST(ListingRules, LetterInColumn14AndTheCutAt78)
{
    const std::string line =
        "CHESS.TXT        2994 11-02-23 A short guide to chess openings for beginners and "
        "players who want more";
    const ShownLine plain = SHOWNLINE(line, 'C', false);
    EXPECT_EQ(plain.First, "CHESS.TXT    C   2994 ");
    EXPECT_EQ(plain.Second, "11-02-23 A short guide to chess openings for beginners a");
    EXPECT_EQ((plain.First + plain.Second).size(), 78u);

    const ShownLine ansi = SHOWNLINE(line, 'A', true);
    EXPECT_EQ(ansi.First,
              "\x1b[0;1;31mCHESS.TXT    \x1b[0;1;32mA\x1b[0;1;33m   2994 \x1b[0;37m11-02-23 "
              "\x1b[0;1;36mA short guide to chess openings for beginners a");
    EXPECT_TRUE(ansi.Second.empty());

    // A character in column 14 gives way to the letter; a short line still gets it.
    EXPECT_EQ(SHOWNLINE("ODD.TXT      X     12 01-01-01", 'B', false).First,
              "ODD.TXT      B     12 ");
    EXPECT_EQ(SHOWNLINE("A.B", 'A', false).First, "A.B          A");

    // A continuation line is one blank and the whole line: its 47th piece character, in
    // column 78 of the file, stands in screen column 79; only what would pass 79 is cut.
    const std::string cont(31, ' ');
    const std::string piece = std::string(46, 'x') + "Z";
    EXPECT_EQ(SHOWNLINE(cont + piece, 0, false).First, " " + cont + piece);
    EXPECT_EQ(SHOWNLINE(cont + piece + "cut", 0, false).First, " " + cont + piece);
    EXPECT_EQ(SHOWNLINE(cont + "end", 0, true).First, "\x1b[0;36m " + cont + "end");
}

TEST(ListingRules, SearchHitsShowTheDescriptionToColumn79)
{
    const std::string line =
        "LONG.TXT" + std::string(12, ' ') + "5 01-01-01 " + std::string(47, 'd') + "XYZ";
    ASSERT_EQ(line.size(), 81u);
    const ShownLine plain = SHOWNLINE(line, 'A', false, ScreenLastColumn);
    EXPECT_EQ(plain.First + plain.Second, line.substr(0, 13) + "A" + line.substr(14, 65));
    EXPECT_EQ((plain.First + plain.Second).back(), 'X');  // column 79; column 80 is cut
    const ShownLine ansi = SHOWNLINE(line, 'A', true, ScreenLastColumn);
    EXPECT_EQ(ansi.First.substr(ansi.First.size() - 48), std::string(47, 'd') + "X");
    // A short hit line shows what it has.
    EXPECT_EQ(SHOWNLINE("A.B          1     12 01-01-01 hi", 'B', false, ScreenLastColumn).Second,
              "01-01-01 hi");
}

TEST(ListingPaths, SourceAndTagTexts)
{
    EXPECT_EQ(SOURCEPATHOF("E:", "GAMES", "MAZE.ZIP"), "E:\\GAMES\\MAZE.ZIP");
    EXPECT_EQ(SOURCEPATHOF("E:", "", "ROOT.TXT"), "E:\\\\ROOT.TXT");        // the root directory
    EXPECT_EQ(SOURCEPATHOF("E:", " UTIL ", "A.TXT"), "E:\\ UTIL \\A.TXT");  // not trimmed
    EXPECT_EQ(TAGGEDTEXT("MAZE.ZIP", 3), std::string(23, ' ') + "    MAZE.ZIP is now tagged. (3)");
}

TEST(LockList, FileAndKeyParts)
{
    struct Case {
        const char* line;
        const char* file;
        const char* key;
    } cases[] = {
        {"SECRET.TXT", "SECRET.TXT", ""},           {"secret.txt,", "SECRET.TXT", ""},
        {"maze.zip,open", "MAZE.ZIP", "OPEN"},      {"MAZE.ZIP,,ignored", "MAZE.ZIP", ""},
        {"MAZE.ZIP, key,rest", "MAZE.ZIP", " KEY"}, {"MAZE.ZIP ,KEY", "MAZE.ZIP ", "KEY"},
    };
    for (const auto& c : cases) {
        const FileLockEntry e = PARSELOCKLINE(c.line);
        EXPECT_EQ(e.File, c.file) << c.line;
        EXPECT_EQ(e.Key, c.key) << c.line;
    }
}

}  // namespace
