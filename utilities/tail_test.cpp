// Command tails taken apart: values introduced by one character, and SHIPDESK's two paths.
#include "utilities/shipdesk.h"
#include "utilities/tail.h"

#include <gtest/gtest.h>

namespace {

TEST(TailValues, EachIntroStartsTheNextValue)
{
    using V = std::vector<std::string>;
    // "lead " is dropped, and only the last value has no blank, since nothing follows it.
    EXPECT_EQ(TAILVALUES("lead -A -B C -D", '-', 3), (V{"A ", "B C ", "D"}));
    // Two intros in a row make an empty value that still takes its place.
    EXPECT_EQ(TAILVALUES("-A--C", '-', 3), (V{"A", "", "C"}));
    EXPECT_EQ(TAILVALUES("-A", '-', 3), (V{"A", "", ""}));
    EXPECT_EQ(TAILVALUES("no intro", '-', 2), (V{"", ""}));
    EXPECT_EQ(TAILVALUES("", '/', 2), (V{"", ""}));
}

TEST(ShipArgs, DirectoriesBeforeTheLastBackslash)
{
    ShipArgs a = SHIPARGS("/C:\\TARNHOME\\ICONS\\JF*.* /B:\\TINY\\");
    EXPECT_EQ(a.SourceDir, "C:\\TARNHOME\\ICONS");
    EXPECT_EQ(a.Pattern, "JF*.* ");
    EXPECT_EQ(a.DestDir, "B:\\TINY");
    EXPECT_TRUE(a.DestNamed);
    // Without a closing "\" TINY counts as the file part, which leaves B: as the directory.
    EXPECT_EQ(SHIPARGS("/C:\\X\\*.* /B:\\TINY").DestDir, "B:");
    EXPECT_EQ(SHIPARGS("/C:\\X\\*.* /B:\\TINY\\*.*").DestDir, "B:\\TINY");
    // With no "\" the whole source value becomes the pattern, drive included, and DestNamed stays
    // false.
    ShipArgs bare = SHIPARGS("/C:*.* /B:");
    EXPECT_EQ(bare.SourceDir, "");
    EXPECT_EQ(bare.Pattern, "C:*.* ");
    EXPECT_FALSE(bare.DestNamed);
}

}  // namespace
