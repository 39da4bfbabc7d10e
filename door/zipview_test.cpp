// The archive viewer's reading of pkzip's listing and its choice of what may be shown.
#include <gtest/gtest.h>

#include "door/zipview.h"

namespace {

TEST(ZipShowName, DropsDriveRootAndFirstLevel)
{
    struct Case {
        const char* source;
        const char* cd;
        const char* home;
        const char* shown;
    } cases[] = {
        {"E:\\UTIL\\DOS\\X.ZIP", "E:", "C:", "DOS\\X.ZIP"},
        {"E:\\GAMES\\MAZE.ZIP", "E:", "C:", "MAZE.ZIP"},
        {"E:\\MAZE.ZIP", "E:", "C:", "E:\\MAZE.ZIP"},
        // With the CD on the home drive: the last 12 characters, after their first "\".
        {"C:\\CDS\\GAMES\\MAZE.ZIP", "c:", "C:", "MAZE.ZIP"},
        {"C:\\LONGDIRNAME\\ARCHIVE1.ZIP", "C:", "C:", "ARCHIVE1.ZIP"},
        {"C:\\A\\B.ZIP", "C:", "C:", "A\\B.ZIP"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZIPSHOWNAME(c.source, c.cd, c.home), c.shown) << c.source;
}

TEST(ZipMemberName, FromTheSixthCharacterAfterTheAttributes)
{
    EXPECT_EQ(ZIPMEMBERNAME("    1234  Defl:N    567  54%  03-15-2024 12:00  --w-  README.TXT"),
              "README.TXT");
    EXPECT_EQ(ZIPMEMBERNAME("  --w-  "), "");
    EXPECT_EQ(ZIPMEMBERNAME("12345NAME.TXT"), "NAME.TXT");  // no attributes: sixth character on
}

TEST(ZipViewable, ExtensionsComparedExactlyAndNamesSafe)
{
    struct Case {
        const char* member;
        bool viewable;
    } cases[] = {
        {"README.TXT", true}, {"READ.ME", true},     {"FILE_ID.DIZ", true}, {"NOTES.1ST", true},
        {"GO.BAT", true},     {"notes.txt", false},  {"README", false},     {"FILE.EXE", false},
        {"A|B.TXT", false},   {"A>B.TXT", false},    {"100%.TXT", false},   {"BAD\x01.TXT", false},
        {"..\\X.TXT", false}, {"SUB\\X.TXT", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ZIPVIEWABLE(c.member), c.viewable) << c.member;
}

}  // namespace
