// The node tag list: the line rules, appends, reading and the rewrite with removal marks.
#include <gtest/gtest.h>

#include "door/taglist.h"
#include "tests/download/fixture.h"

using namespace dltest;

namespace {

// A line is live if it is not empty and does not start with a plus. Missing fields come back empty
// instead of making the line invalid.
TEST(TagLines, LiveRemovedEmptyAndFields)
{
    struct Case {
        const char* line;
        bool live;
        const char *name, *send, *source;
    };
    const std::vector<Case> cases = {
        {"A.ZIP|C:\\TEMP\\1\\A.ZIP|D:\\UTIL\\A.ZIP", true, "A.ZIP", "C:\\TEMP\\1\\A.ZIP",
         "D:\\UTIL\\A.ZIP"},
        {"+A.ZIP|C:\\TEMP\\1\\A.ZIP|D:\\UTIL\\A.ZIP", false, "", "", ""},
        {"++A.ZIP|x|y", false, "", "", ""},
        {"", false, "", "", ""},
        {" A.ZIP|x|y", true, " A.ZIP", "x", "y"},    // only the first character counts
        {"A.ZIP|x|y|z", true, "A.ZIP", "x", "y|z"},  // the source is all after the 2nd
        {"A.ZIP|x", true, "A.ZIP", "x", ""},
        {"A.ZIP", true, "A.ZIP", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TAGLIVE(c.line), c.live);
        auto e = PARSETAGLINE(c.line);
        ASSERT_EQ(e.has_value(), c.live);
        // Removed and empty lines yield no entry, so there are no fields to compare.
        if (!e) continue;
        EXPECT_EQ(e->Name, c.name);
        EXPECT_EQ(e->SendPath, c.send);
        EXPECT_EQ(e->SourcePath, c.source);
    }
    // Marking trims the blanks at both ends, although parsing keeps a leading one. A line marked
    // twice gets a second plus and stays removed.
    EXPECT_EQ(TAGREMOVED("  A.ZIP|x|y  "), "+A.ZIP|x|y");
    EXPECT_EQ(TAGREMOVED("+A|x|y"), "++A|x|y");
}

class TagFile : public DownloadTest {};

TEST_F(TagFile, AppendReadAndNumbering)
{
    EXPECT_FALSE(TAGSEXIST());
    EXPECT_TRUE(READTAGS().empty());
    // Set beforehand to show that a successful append clears the flag; otherwise the next download
    // would refuse the list.
    TaglistEmpty = 1;
    ASSERT_TRUE(APPENDTAG({"A.ZIP", "C:\\TEMP\\1\\A.ZIP", "D:\\UTIL\\A.ZIP"}));
    EXPECT_EQ(TaglistEmpty, 0);
    EXPECT_TRUE(TAGSEXIST());
    EXPECT_EQ(SLURP(HomeFile("1taglist.dat")), "A.ZIP|C:\\TEMP\\1\\A.ZIP|D:\\UTIL\\A.ZIP\r\n");

    // Removed and empty lines take no number; duplicates are kept.
    SPIT(HomeFile("1taglist.dat"),
         "+OLD.TXT|a|b\r\nA.ZIP|s1|d1\r\n\r\n++GONE|a|b\r\nB.TXT|s2|d2\r\nA.ZIP|s1|d1\r\n");
    auto tags = READTAGS();
    // Three of the six lines are live. The assertion stops the test before the indexing below
    // could run past the end.
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].Name, "A.ZIP");
    EXPECT_EQ(tags[1].Name, "B.TXT");
    EXPECT_EQ(tags[2].SourcePath, "d1");
}

// Each entry would read back as something else: a bar shifts the fields, a line break would add
// B|c|d as an entry of its own, and a leading plus means removed. A refusal leaves the flag as it
// was.
TEST_F(TagFile, UnstorableEntriesAreRefusedAndNothingIsWritten)
{
    TaglistEmpty = 1;
    for (const TaglistEntry& e : std::vector<TaglistEntry>{
             {"A|B", "x", "y"}, {"A", "x|", "y"}, {"A", "x", "y\r\nB|c|d"}, {"+A", "x", "y"}}) {
        SCOPED_TRACE(TAGLINE(e));
        EXPECT_FALSE(APPENDTAG(e));
    }
    EXPECT_FALSE(TAGSEXIST());
    EXPECT_EQ(TaglistEmpty, 1);
}

TEST_F(TagFile, RewriteMarksChosenLiveEntries)
{
    SPIT(HomeFile("1taglist.dat"), "A|1|1\r\n+X|0|0\r\n\r\n  B|2|2  \r\nC|3|3\r\nD|4|4\r\n");
    // The number counts live entries from 1, so A to D are 1 to 4 while +X and the empty line are
    // passed over and kept as they stand. B also loses its outer blanks when it is marked.
    REWRITETAGS([](int n) { return n == 2 || n == 4; });
    EXPECT_EQ(SLURP(HomeFile("1taglist.dat")),
              "A|1|1\r\n+X|0|0\r\n\r\n+B|2|2\r\nC|3|3\r\n+D|4|4\r\n");
    EXPECT_FALSE(EXISTS(HomeFile("1rtaglis.dat")));
    auto tags = READTAGS();
    ASSERT_EQ(tags.size(), 2u);
    // Numbers are not lasting: with B marked, C moves up from third to second place.
    EXPECT_EQ(tags[1].Name, "C");

    DELETETAGS();
    EXPECT_FALSE(TAGSEXIST());
    REWRITETAGS([](int) { return true; });  // a missing list stays missing
    EXPECT_FALSE(TAGSEXIST());
    // Deleting a list that is already gone must be harmless.
    DELETETAGS();
}

TEST_F(TagFile, NodeNumberInFrontOfEveryName)
{
    EXPECT_EQ(TAGLISTPATH(), "C:\\DOOR\\1taglist.dat");
    // This name stops at "rtaglis" because with the node digit it fills the eight characters DOS
    // allows.
    EXPECT_EQ(RTAGLISTPATH(), "C:\\DOOR\\1rtaglis.dat");
    EXPECT_EQ(EXTREQPATH(), "C:\\DOOR\\1extreq.fla");
    ASSERT_TRUE(APPENDEXTREQ("A.ZIP"));
    EXPECT_EQ(SLURP(HomeFile("1extreq.fla")), "A.ZIP\r\n");
}

}  // namespace
