// The whole-CD search: how a text is found in a listing's bytes, and the search's screens,
// pages, keys and tags on a CD mounted as drive E.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "door/config.h"
#include "door/doormain.h"
#include "door/filelock.h"
#include "door/hooks.h"
#include "door/search.h"
#include "door/taglist.h"
#include "pc/dos/dos.h"
#include "session/session.h"
#include "tests/search/fixture.h"

using namespace searchtest;

namespace {

// The lines a scan hands on, with the bytes fed in pieces cut at the given places.
std::vector<std::string> scan(const std::string& text, const std::string& bytes,
                              std::vector<size_t> cuts = {}, bool* found = nullptr)
{
    std::vector<std::string> lines;
    HitScanner s(text, [&](std::string_view l) {
        lines.emplace_back(l);
        return true;
    });
    size_t at = 0;
    cuts.push_back(bytes.size());
    for (size_t c : cuts) {
        s.Feed(bytes.data() + at, c - at);
        at = c;
    }
    s.Finish();
    if (found) *found = s.Found();
    return lines;
}

const std::string Cont(31, ' ');

TEST(Scanner, FindsLinesAsStoredWhateverTheCase)
{
    const std::string l1 = ENTRY("PKZIP.EXE", 4000, "01-01-95", "The ZIP packer");
    const std::string l2 = ENTRY("A.TXT", 10, "01-01-95", "Zip it, zip it: twice in one line");
    const std::string l3 = ENTRY("B.TXT", 10, "01-01-95", "nothing here");
    const std::string l4 = ENTRY("unzip.exe", 10, "01-01-95", "lower-case name");
    const auto lines = scan("zip", l1 + "\r\n" + l2 + "\r\n" + l3 + "\r\n" + l4 + "\r\n");
    EXPECT_EQ(lines, (std::vector<std::string>{l1, l2, l4}));
    // Only a-z fold: other bytes match only themselves.
    EXPECT_TRUE(scan("\x84", "A.TXT \x8e\r\n").empty());
    EXPECT_EQ(scan("1-01", l3 + "\r\n").size(), 1u);
}

// Whatever its place in the line (the fold takes bytes eight at a time), a byte matches the
// text's byte only as the same byte or, for a-z, the other case; bytes from 80h on, and the
// neighbours of the letters, never fold.
TEST(Scanner, OnlyAToZFoldAtEveryPlace)
{
    auto up = [](int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    for (int t : {int{'A'}, int{'M'}, int{'Z'}, int{'@'}, int{'['}, 0x80, 0xC1, 0xDA, 0xE1, 0xFF})
        for (int c = 1; c < 256; ++c) {
            if (c == '\r' || c == '\n') continue;
            for (size_t at = 0; at < 17; ++at) {
                std::string line(24, '.');
                line[at] = static_cast<char>(c);
                SCOPED_TRACE(std::to_string(t) + " " + std::to_string(c) + " at " +
                             std::to_string(at));
                EXPECT_EQ(scan(std::string(1, static_cast<char>(t)), line + "\r\n").size(),
                          up(c) == up(t) ? 1u : 0u);
            }
        }
}

TEST(Scanner, LineEndsAndChunkBordersNeverSplitALine)
{
    const std::string l1 = ENTRY("CHESS.TXT", 2994, "11-02-23", "A guide to openings");
    const std::string body = "\r\n" + Cont + "Files listing for X\r\n" + l1 + "\r\n" + Cont +
                             "more about openings\r\n" + l1;  // the last line has no line end
    // Every line that holds the text is handed on; HITLINE then drops the continuation.
    const std::vector<std::string> want = {l1, Cont + "more about openings", l1};
    // Every place the bytes may be cut gives the same lines.
    for (size_t cut = 0; cut <= body.size(); ++cut)
        EXPECT_EQ(scan("OPENINGS", body, {cut}), want) << "cut at " << cut;
    // LF alone and CR alone end lines too.
    EXPECT_EQ(scan("GUIDE", l1 + "\n" + l1 + "\r" + l1).size(), 3u);
}

TEST(Scanner, ContinuationAndTitleLinesAreNoHitLines)
{
    struct Case {
        std::string line;
        bool hit;
    };
    const std::vector<Case> cases = {
        {ENTRY("CHESS.TXT", 2994, "11-02-23", "chess"), true},
        {Cont + "chess.txt and more", false},
        {std::string(22, ' ') + "Files listing for Subdirectory GAMES", false},
        {"README       1200 01-01-99 no dot in the name", false},
        {"LONGNAME1234.TXT  100 01-01-99 dot past column 12", false},
        {"A.B", true},
    };
    for (const Case& c : cases) EXPECT_EQ(HITLINE(c.line), c.hit) << c.line;
}

TEST(Scanner, LongLinesEndAt4KiBAndNothingIsLeftUnscanned)
{
    // A line of 10000 bytes: pieces of 4096, 4096, 1808. The text straddles the first cut:
    // it is found once, with the piece it starts in.
    std::string longLine =
        "X.TXT " + std::string(4096 - 6 - 3, 'a') + "NEEDLE" + std::string(10000 - 4096 - 3, 'b');
    bool found = false;
    auto lines = scan("NEEDLE", longLine + "\r\nZ.TXT needle\r\n", {5000, 8192}, &found);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], longLine.substr(0, 4096));
    EXPECT_EQ(lines[1], "Z.TXT needle");
    EXPECT_TRUE(found);

    // Memory stays bounded by the cut, whatever the line's length.
    HitScanner s("QQQ", [](std::string_view) { return true; });
    const std::string big(100000, 'q');
    s.Feed(big.data(), big.size());
    s.Finish();
    EXPECT_LE(s.LongestKept(), SearchLineMax);

    // A listing no longer than the text is scanned too.
    EXPECT_EQ(scan("A.B", "A.B").size(), 1u);
    // A text only in a continuation line is found, though no line is a hit line.
    bool f2 = false;
    auto l2 = scan("SECRET", Cont + "secret\r\n", {}, &f2);
    EXPECT_TRUE(f2);
    ASSERT_EQ(l2.size(), 1u);
    EXPECT_FALSE(HITLINE(l2[0]));
}

TEST(Scanner, StopsWhenAsked)
{
    int calls = 0;
    HitScanner s("A", [&](std::string_view) { return ++calls < 2; });
    const std::string body = "A.1\r\nA.2\r\nA.3\r\n";
    EXPECT_FALSE(s.Feed(body.data(), body.size()));
    EXPECT_EQ(calls, 2);
}

TEST(Texts, EndOfMatchlistAndTagged)
{
    EXPECT_EQ(MATCHLISTEND("ZIP"), "End of Matchlist for ZIP      ");
    EXPECT_EQ(MATCHLISTEND("ABCDEFGH"), "End of Matchlist for ABCDEFGH ");
    EXPECT_EQ(SEARCHTAGGED("MAZE.ZIP"), std::string(27, ' ') + "    MAZE.ZIP is now tagged.");
}

// ---- the search on a CD ----------------------------------------------------------------

class Search : public SearchTest {
protected:
    // A listing of the given lines in directory dir of the CD.
    void Listing(const std::string& dir, const std::vector<std::string>& lines,
                 const std::string& name = "DIRX.LST")
    {
        std::string text =
            "\r\n" + std::string(22, ' ') + "Files listing for Subdirectory " + dir + "\r\n\r\n";
        for (const std::string& l : lines) text += l + "\r\n";
        SPIT(CdFile(dir + "/" + name), text);
    }
    // n entries whose descriptions hold "FOO".
    std::vector<std::string> Foos(int n, int from = 1)
    {
        std::vector<std::string> v;
        for (int i = from; i < from + n; ++i)
            v.push_back(ENTRY("F" + std::to_string(i) + ".TXT", i, "01-01-01", "a foo file"));
        return v;
    }
    bool Lettered(int row, char letter, const std::string& name)
    {
        return CELLCH(row, 14) == static_cast<unsigned char>(letter) &&
               ROWTEXT(row).substr(0, name.size()) == name;
    }
    void NoLeftovers()
    {
        EXPECT_FALSE(EXISTS(HomeFile("W.NOW")));
        EXPECT_FALSE(EXISTS(NodeFile("DIRX.LST")));
        EXPECT_EQ(StepsLeft(), 0u);
    }
};

TEST_F(Search, SixteenHitsOnePageThenTheEndPrompt)
{
    ChooseCd("Test CD:dirx.lst:IN\r\nGAMES:Games\r\n");
    Listing("GAMES", Foos(16));
    bool checked = false;
    Script({{"foo\r", nullptr},
            {"\r", [&] {
                 for (int i = 1; i <= 16; ++i)
                     EXPECT_TRUE(Lettered(i + 3, static_cast<char>('A' + i - 1),
                                          "F" + std::to_string(i) + ".TXT"))
                         << ROWTEXT(i + 3);
                 EXPECT_NE(ROWTEXT(21).find("More? [Y/n/(t)ag/(q)uit]:"), std::string::npos);
                 EXPECT_NE(ROWTEXT(2).find("Searching for:"), std::string::npos);
                 EXPECT_EQ(ROWTEXT(2).substr(56, 3), "FOO");
                 EXPECT_EQ(ROWTEXT(2).substr(25, 6), "DIR: 1");
                 checked = true;
             }}});
    FINDCD();
    EXPECT_TRUE(checked);
    EXPECT_EQ(ROWTEXT(21).substr(46, 30), "End of Matchlist for FOO      ");
    NoLeftovers();
}

TEST_F(Search, SeventeenHitsPagePromptThenTheSeventeenthAsA)
{
    ChooseCd("Test CD:dirx.lst:IN\r\nGAMES:Games\r\n");
    Listing("GAMES", Foos(17));
    bool paged = false, second = false;
    Script({{"FOO\r", nullptr},
            {"Y\r",
             [&] {
                 EXPECT_TRUE(Lettered(19, 'P', "F16.TXT")) << ROWTEXT(19);
                 paged = true;
             }},
            {"N\r", [&] {
                 EXPECT_TRUE(Lettered(4, 'A', "F17.TXT")) << ROWTEXT(4);
                 EXPECT_EQ(ROWTEXT(5).find_first_not_of(' '), std::string::npos);
                 second = true;
             }}});
    FINDCD();
    EXPECT_TRUE(paged);
    EXPECT_TRUE(second);
    // N leaves at once: no end text.
    EXPECT_EQ(ROWTEXT(21).find("End of Matchlist"), std::string::npos);
    NoLeftovers();
}

TEST_F(Search, ColumnsContinuationLinesRepeatsAndMissingListings)
{
    // Directory 1: the text in a size, a date, a continuation line and a description.
    // Directory 2: the same entry again right after (shown once). Directory 3: no listing,
    // silent since something was found. Directory 4 through "@": its own listing name.
    ChooseCd("Test CD:dirx.lst:IN\r\nA:a\r\nB:b\r\nC:c\r\nD@OTHER.LST:d\r\nE:e\r\n");
    const std::string size = ENTRY("SIZE.TXT", 1977, "01-01-01", "plain");
    const std::string date = ENTRY("DATE.TXT", 5, "12-19-77", "plain");
    const std::string desc = ENTRY("DESC.TXT", 5, "01-01-01", "the year 1977");
    Listing("A", {size, date, Cont + "continued 1977", desc});
    Listing("B", {desc});
    const std::string other = ENTRY("OTHER.TXT", 1977, "01-01-01", "x");
    Listing("D", {other}, "OTHER.LST");
    Listing("E", {other});
    bool checked = false;
    Script({{"77\r", nullptr}, {"Q\r", [&] {
                                    EXPECT_TRUE(Lettered(4, 'A', "SIZE.TXT"));
                                    EXPECT_TRUE(Lettered(5, 'B', "DATE.TXT"));
                                    EXPECT_TRUE(Lettered(6, 'C', "DESC.TXT"));
                                    EXPECT_TRUE(Lettered(7, 'D', "OTHER.TXT"));
                                    EXPECT_EQ(ROWTEXT(8).find_first_not_of(' '), std::string::npos);
                                    EXPECT_EQ(ROWTEXT(12).find("Sorry"), std::string::npos);
                                    checked = true;
                                }}});
    FINDCD();
    EXPECT_TRUE(checked);
    NoLeftovers();
}

TEST_F(Search, MissingListingBeforeAnyFindRingsAndTellsSo)
{
    ChooseCd("Test CD:dirx.lst:IN\r\nGONE:gone\r\nB:b\r\n");
    Listing("B", {Cont + "only in a continuation: FOO"});
    Script(
        {{"FOO\r", nullptr}, {"Y\r", [&] {
                                  EXPECT_EQ(ROWTEXT(12).substr(26, 22), "Sorry, File not found.");
                                  EXPECT_EQ(ROWTEXT(4).find_first_not_of(' '), std::string::npos);
                              }}});
    FINDCD();
    EXPECT_EQ(ROWTEXT(21).substr(46, 30), "End of Matchlist for FOO      ");
    NoLeftovers();
}

TEST_F(Search, ListingOfMoreThan8KiBWithATextAcrossTheBorder)
{
    ChooseCd("Test CD:dirx.lst:IN\r\nBIG:big\r\n");
    // Entries of 80 bytes with CR LF; the listing's title block takes the first bytes. Find
    // the entry that stands across byte 8192 and put the text there.
    std::vector<std::string> lines;
    const size_t head = 2 + 22 + 31 + 3 + 2 + 2;
    for (int i = 0; i < 200; ++i)
        lines.push_back(
            ENTRY("E" + std::to_string(i) + ".TXT", i, "01-01-01", std::string(47, 'x')));
    const size_t across = (8192 - head) / 80;
    const size_t inLine = 8192 - head - across * 80;  // the border's column in that line
    ASSERT_GT(inLine, 3u);
    lines[across].replace(inLine - 3, 6, "ZQZQZQ");
    lines[150].replace(40, 6, "zqzqzq");
    Listing("BIG", lines);
    ASSERT_GT(READ(CdFile("BIG/DIRX.LST")).size(), 10000u);
    Script({{"ZQZQZQ\r", nullptr},
            {"Q\r", [&] {
                 EXPECT_TRUE(Lettered(4, 'A', "E" + std::to_string(across) + ".TXT")) << ROWTEXT(4);
                 EXPECT_TRUE(Lettered(5, 'B', "E150.TXT")) << ROWTEXT(5);
                 EXPECT_EQ(ROWTEXT(6).find_first_not_of(' '), std::string::npos);
             }}});
    FINDCD();
    NoLeftovers();
}

TEST_F(Search, AKeyStopsTheSearchBeforeTheNextDirectory)
{
    ChooseCd("Test CD:dirx.lst:IN\r\nA:a\r\nB:b\r\n");
    Listing("A", Foos(1, 1));
    Listing("B", Foos(1, 2));
    // Another node holds the lock while the first listing waits for it; the key comes then.
    dos::SharedLock other;
    ASSERT_TRUE(other.TryTake("C:\\DOOR\\W.LCK"));
    bool checked = false;
    Script({{"FOO\r", nullptr},
            {"x", [&] { other.Release(); }},
            {"Q\r", [&] {
                 EXPECT_TRUE(Lettered(4, 'A', "F1.TXT"));
                 EXPECT_EQ(ROWTEXT(5).find_first_not_of(' '), std::string::npos);
                 EXPECT_EQ(ROWTEXT(2).substr(25, 6), "DIR: 1");
                 checked = true;
             }}});
    FINDCD();
    EXPECT_TRUE(checked);
    NoLeftovers();
}

TEST_F(Search, PlainBoxesAndTitleRow)
{
    Session.AnsiOn = 0;
    ChooseCd("A Title Longer Than Thirty-Seven Characters:dirx.lst:IN\r\nGAMES:Games\r\n");
    Listing("GAMES", Foos(1));
    const std::string full = "\xDB", upper = "\xDF", lower = "\xDC";
    auto rep = [](const std::string& c, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += c;
        return r;
    };
    const std::string top = "  " + full + rep(upper, 74) + lower + "  ";
    const std::string bottom = "  " + upper + rep(lower, 74) + full + "  ";
    Script({{"foo\r",
             [&] {
                 EXPECT_EQ(ROWTEXT(1), top);
                 EXPECT_EQ(ROWTEXT(2), "  " + full +
                                           "  Please Enter your 8 character (max) "
                                           "search string:" +
                                           std::string(22, ' ') + full + "  ");
                 EXPECT_EQ(ROWTEXT(3), bottom);
             }},
            {"Q\r", [&] {
                 // The title cut to 37 columns; the directory count stands over it.
                 EXPECT_EQ(ROWTEXT(2).substr(3, 62),
                           " A Title Longer Than TDIR: 1  ven CharSearching for: FOO      ");
                 EXPECT_EQ(ROWTEXT(20), top);
                 EXPECT_EQ(ROWTEXT(21), "  " + full +
                                            "  More? [Y/n/(t)ag/(q)uit]:" + std::string(16, ' ') +
                                            "The SILVERLINEMEDIA CDRom Door " + full + "  ");
                 EXPECT_EQ(ROWTEXT(22), bottom);
                 EXPECT_EQ(ROWTEXT(4).substr(0, 22), "F1.TXT       A      1 ");
             }}});
    FINDCD();
    NoLeftovers();
}

TEST_F(Search, QLeavesAtOnceAndEnterAsksAgain)
{
    // No CD is chosen: Q still leaves before that is looked at.
    Script({{"\r", nullptr}, {"q\r", nullptr}});
    FINDCD();
    EXPECT_EQ(PendingAction, PendingNone);
    EXPECT_EQ(StepsLeft(), 0u);
    // A text with no CD chosen: the directory menu next.
    Script({{"FOO\r", nullptr}});
    FINDCD();
    EXPECT_EQ(PendingAction, PendingDirMenu);
}

TEST_F(Search, TheBoxAfterATagShowsNothingOfTheTagPrompt)
{
    ChooseCd("Test CD:dirx.lst:IN\r\nGAMES:Games\r\n");
    Listing("GAMES", {ENTRY("MAZE.ZIP", 10, "01-01-01", "foo")});
    SPIT(CdFile("GAMES/MAZE.ZIP"), "zip");
    bool checked = false;
    Script({{"FOO\r", nullptr},
            {"T\r", nullptr},
            {"A\r", nullptr},
            {"Q\r", [&] {
                 // The box starts in column 3; the tag prompt's rows are gone around it.
                 for (int row = 20; row <= 22; ++row)
                     EXPECT_EQ(ROWTEXT(row).substr(0, 2), "  ") << ROWTEXT(row);
                 EXPECT_NE(ROWTEXT(21).find("More? [Y/n/(t)ag/(q)uit]:"), std::string::npos);
                 checked = true;
             }}});
    FINDCD();
    EXPECT_TRUE(checked);
    NoLeftovers();
}

TEST_F(Search, TagsAppendOnlyUsableOnlineUnlockedNames)
{
    ChooseCd("Test CD:dirx.lst:IN\r\nGAMES:Games\r\n");
    Listing("GAMES",
            {ENTRY("MAZE.ZIP", 10, "01-01-01", "foo"), ENTRY("GONE.TXT", 10, "01-01-01", "foo"),
             ENTRY("A+B.TXT", 10, "01-01-01", "foo"), ENTRY("LOCKED.TXT", 10, "01-01-01", "foo")});
    SPIT(CdFile("GAMES/MAZE.ZIP"), "zip");
    SPIT(CdFile("GAMES/LOCKED.TXT"), "locked");
    SPIT(HomeFile("LOCK.LST"), "locked.txt\r\n");
    Script({{"FOO\r", nullptr},
            {"T\r", nullptr},
            {"a\r", nullptr},                                    // tagged
            {"T\r", [&] { EXPECT_EQ(CELLATTR(4, 14), 0x0D); }},  // letter in magenta
            {"B\r", nullptr},                                    // offline
            {"T\r",
             [&] { EXPECT_NE(ROWTEXT(21).find("GONE.TXT is offline :-(."), std::string::npos); }},
            {"C\r", nullptr},  // not a DOS name
            {"T\r",
             [&] {
                 EXPECT_NE(ROWTEXT(21).find("That file name cannot be used here."),
                           std::string::npos);
             }},
            {"D\r", nullptr},  // forbidden
            {"T\r", nullptr},
            {"E\r", nullptr},  // no such letter
            {"T\r", nullptr},
            {"A\r", nullptr},  // again: a second line
            {"Y\r", nullptr}});
    FINDCD();
    EXPECT_EQ(READ(HomeFile("1TAGLIST.DAT")),
              "MAZE.ZIP|C:\\TEMP\\1\\MAZE.ZIP|E:\\GAMES\\MAZE.ZIP\r\n"
              "MAZE.ZIP|C:\\TEMP\\1\\MAZE.ZIP|E:\\GAMES\\MAZE.ZIP\r\n");
    EXPECT_EQ(LockRefused, 0);
    EXPECT_EQ(TaglistEmpty, 0);
    NoLeftovers();
}

TEST_F(Search, AVisitHasRoomForSeventyTags)
{
    ChooseCd("Test CD:dirx.lst:IN\r\nGAMES:Games\r\n");
    Listing("GAMES", {ENTRY("MAZE.ZIP", 10, "01-01-01", "foo")});
    SPIT(CdFile("GAMES/MAZE.ZIP"), "zip");
    std::vector<Step> steps = {{"FOO\r", nullptr}};
    for (int i = 0; i < 71; ++i) {
        steps.push_back({"T\r", nullptr});
        steps.push_back({"A\r", nullptr});
    }
    // The 71st tag's message shows during its pause; the box comes back after it.
    steps.push_back(
        {"",
         [&] { EXPECT_NE(ROWTEXT(21).find("No more room in this visit"), std::string::npos); }});
    steps.push_back({"Q\r", nullptr});
    Script(std::move(steps));
    FINDCD();
    const std::string tags = READ(HomeFile("1TAGLIST.DAT"));
    EXPECT_EQ(std::count(tags.begin(), tags.end(), '\n'), 70);
    NoLeftovers();
}

TEST_F(Search, OuttieListingsFromTheOuttieDirectory)
{
    ChooseCd("Text CD:dirx.lst:OUT:LISTS\r\nCLASSIC.LST:CLASSICS:Classics\r\n");
    SPIT(CdFile("LISTS/CLASSIC.LST"), ENTRY("ODYSSEY.TXT", 5, "01-01-01", "Homer") + "\r\n");
    SPIT(CdFile("CLASSICS/ODYSSEY.TXT"), "text");
    Script({{"HOMER\r", nullptr}, {"T\r", nullptr}, {"A\r", nullptr}, {"Q\r", nullptr}});
    FINDCD();
    EXPECT_EQ(READ(HomeFile("1TAGLIST.DAT")),
              "ODYSSEY.TXT|C:\\TEMP\\1\\ODYSSEY.TXT|E:\\CLASSICS\\ODYSSEY.TXT\r\n");
    EXPECT_FALSE(EXISTS(NodeFile("CLASSIC.LST")));
    NoLeftovers();
}

TEST_F(Search, AHitShowsItsDescriptionToColumn79)
{
    ChooseCd("Test CD:dirx.lst:IN\r\nA:a\r\n");
    // A file list that runs past column 78: the hit shows up to column 79, nothing after.
    const std::string line = ENTRY("LONG.TXT", 5, "01-01-01", std::string(46, 'd') + "FOOXYZ");
    Listing("A", {line});
    Script({{"FOO\r", nullptr}, {"Q\r", [&] {
                                     EXPECT_EQ(ROWTEXT(4).substr(31, 48),
                                               std::string(46, 'd') + "FO");
                                     EXPECT_EQ(ROWTEXT(4)[79], ' ');
                                 }}});
    FINDCD();
    NoLeftovers();
}

TEST_F(Search, ALayoutThatIsNotInIsOuttie)
{
    // The same rule as the directory menu's: only "IN" (any case) is innie.
    ChooseCd("Text CD:dirx.lst:INX:LISTS\r\nCLASSIC.LST:CLASSICS:Classics\r\n");
    SPIT(CdFile("LISTS/CLASSIC.LST"), ENTRY("ODYSSEY.TXT", 5, "01-01-01", "Homer") + "\r\n");
    Script({{"HOMER\r", nullptr}, {"Q\r", [&] {
                                       EXPECT_TRUE(Lettered(4, 'A', "ODYSSEY.TXT")) << ROWTEXT(4);
                                       EXPECT_EQ(ROWTEXT(12).find("Sorry"), std::string::npos);
                                   }}});
    FINDCD();
    NoLeftovers();
}

TEST_F(Search, ABadListLineIsSkippedWithNothingLeftBehind)
{
    ChooseCd("Test CD:dirx.lst:IN\r\nA:a\r\nno separator\r\nB:b\r\n");
    Listing("A", Foos(1));
    Listing("B", Foos(1, 2));
    // Both good directories are searched: their hits stand as A and B on the page.
    Script({{"FOO\r", nullptr}, {"Q\r", [&] {
                                     EXPECT_TRUE(Lettered(4, 'A', "F1.TXT")) << ROWTEXT(4);
                                     EXPECT_TRUE(Lettered(5, 'B', "F2.TXT")) << ROWTEXT(5);
                                 }}});
    EXPECT_NO_THROW(FINDCD());
    NoLeftovers();
}

TEST_F(Search, EachListingCopyIsNotedOnceAVisitForTheCleanUp)
{
    // The clean-up after a killed node finds every copy name the search used, each noted
    // once per visit rather than once per directory.
    ChooseCd("Test CD:dirx.lst:IN\r\nA:a\r\nB:b\r\nC@OTHER.LST:c\r\nD:d\r\n");
    Listing("A", Foos(1));
    Listing("B", Foos(1, 2));
    Listing("C", Foos(1, 3), "OTHER.LST");
    Listing("D", Foos(1, 4));
    Script({{"FOO\r", nullptr}, {"Q\r", [&] {
                                     EXPECT_TRUE(Lettered(4, 'A', "F1.TXT")) << ROWTEXT(4);
                                     EXPECT_TRUE(Lettered(7, 'D', "F4.TXT")) << ROWTEXT(7);
                                 }}});
    FINDCD();
    EXPECT_EQ(READ(HomeFile("1copies.lst")), "C:\\TEMP\\1\\DIRX.LST\r\nC:\\TEMP\\1\\OTHER.LST\r\n");
    NoLeftovers();
}

TEST(ScanListing, ReadsInChunksOf8192)
{
    char tmpl[] = "/tmp/scanlistXXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    ::setenv("PC_DRIVE_C", dir.c_str(), 1);
    ::setenv("PC_CURDRIVE", "C", 1);
    ::setenv("PC_CWD_C", "\\", 1);
    char prog[] = "scan";
    char* argv[] = {prog, nullptr};
    dos::STARTUP(1, argv);
    struct Case {
        size_t size;
        int chunks;
    };
    for (const Case& c : std::vector<Case>{{0, 0}, {3, 1}, {8192, 1}, {8193, 2}, {10000, 2}}) {
        std::string body(c.size, 'x');
        if (c.size >= 3) body.replace(c.size - 3, 3, "A.B");
        SPIT(dir + "/L.LST", body);
        int chunks = 0, hits = 0;
        bool found = false;
        EXPECT_TRUE(SCANLISTING(
            "C:\\L.LST", "a.b", [&] { ++chunks; }, [&](std::string_view) { return ++hits, true; },
            &found));
        EXPECT_EQ(chunks, c.chunks) << c.size;
        EXPECT_EQ(found, c.size >= 3) << c.size;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
