// users.dat records and what the start-up and a completed download make of them.
#include <gtest/gtest.h>

#include "door/userday.h"

namespace {

// Checks the record line's writer and reader and the two planning functions on lines held in
// memory, so no test here touches users.dat, its lock or the session. The first two tests fix the
// line format in both directions and the reader's limits. The other two pass whole line lists
// through the start-up plan and the credit plan and compare every resulting line, which also
// catches a change to another caller's record. This fixed date stands for the current day in the
// plan tests.
const char* Today = "12-21-2026";

TEST(UserDayRecord, FormatAndParse)
{
    struct Case {
        const char* what;
        UserDayRecord rec;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"plain", {"JOHN SMITH", "12-20-2026", 1234}, "\"JOHN SMITH\",\"12-20-2026\",1234"},
        {"zero", {"CHER", "12-21-2026", 0}, "\"CHER\",\"12-21-2026\",0"},
        {"comma in the name", {"SMITH, JOHN", "12-21-2026", 5}, "\"SMITH, JOHN\",\"12-21-2026\",5"},
        {"quote in the name",
         {"AL \"BIG\" O", "12-21-2026", 7},
         "\"AL \"\"BIG\"\" O\",\"12-21-2026\",7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FORMATDAYRECORD(c.rec), c.line);
        auto r = PARSEDAYRECORD(c.line);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->Name, c.rec.Name);
        EXPECT_EQ(r->Date, c.rec.Date);
        EXPECT_EQ(r->K, c.rec.K);
    }
}

TEST(UserDayRecord, ReadingRules)
{
    // When ok is false the name, date and k are placeholders that are not compared.
    struct Case {
        const char* line;
        bool ok;
        const char* name;
        const char* date;
        int32_t k;
    };
    // Unquoted fields and blanks around values are accepted. Fractions round half to even (12.5
    // gives 12, 13.5 gives 14), and a number too large for int32_t stops at 2147483647. Two or
    // four values, an unclosed quote, text behind a closing quote and a word in place of the
    // number reject the whole line.
    const std::vector<Case> cases = {
        {"  \"JOHN\" , \"12-21-2026\" ,  12 ", true, "JOHN", "12-21-2026", 12},
        {"JOHN,12-21-2026,12", true, "JOHN", "12-21-2026", 12},
        {"\"JOHN\",\"12-21-2026\",12.5", true, "JOHN", "12-21-2026", 12},  // half to even
        {"\"JOHN\",\"12-21-2026\",13.5", true, "JOHN", "12-21-2026", 14},
        {"\"JOHN\",\"12-21-2026\",99999999999", true, "JOHN", "12-21-2026", 2147483647},
        {"", false, "", "", 0},
        {"\"JOHN\",\"12-21-2026\"", false, "", "", 0},
        {"\"JOHN\",\"12-21-2026\",1,2", false, "", "", 0},
        {"\"JOHN,\"12-21-2026\",1", false, "", "", 0},
        {"\"JOHN\",\"12-21-2026\",many", false, "", "", 0},
        {"\"JOHN\"X,\"12-21-2026\",1", false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto r = PARSEDAYRECORD(c.line);
        ASSERT_EQ(r.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(r->Name, c.name);
        EXPECT_EQ(r->Date, c.date);
        EXPECT_EQ(r->K, c.k);
    }
}

TEST(UserDayRecord, StartUpPlan)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* user;
        int32_t doorSysK;
        std::vector<std::string> expected;
        int32_t kToday;
    };
    const std::string other = "\"MARY JONES\",\"12-20-2026\",300";
    const std::string odd = "this line is no record";
    const std::vector<Case> cases = {
        {"absent or empty file: a record for the caller",
         {},
         "John Smith",
         40,
         {"\"JOHN SMITH\",\"12-21-2026\",40"},
         40},
        {"today's record gives K today",
         {other, "\"JOHN SMITH\",\"12-21-2026\",700"},
         "John Smith",
         40,
         {other, "\"JOHN SMITH\",\"12-21-2026\",700"},
         700},
        {"another day: reset to today and 0, K from DOOR.SYS",
         {"\"JOHN SMITH\",\"12-20-2026\",700", other},
         "John Smith",
         40,
         {"\"JOHN SMITH\",\"12-21-2026\",0", other},
         40},
        {"other callers only: appended",
         {other, odd},
         "John Smith",
         40,
         {other, odd, "\"JOHN SMITH\",\"12-21-2026\",40"},
         40},
        {"lower-case record found, second record dropped",
         {"\"john smith\",\"12-21-2026\",9", other, "\"JOHN SMITH\",\"12-21-2026\",500"},
         "JOHN SMITH",
         40,
         {"\"john smith\",\"12-21-2026\",9", other},
         9},
        {"other callers kept byte for byte",
         {"  \"mary jones\" ,\"12-20-2026\",  300 ", odd, "\"JOHN SMITH\",\"12-01-2026\",1"},
         "john smith",
         0,
         {"  \"mary jones\" ,\"12-20-2026\",  300 ", odd, "\"JOHN SMITH\",\"12-21-2026\",0"},
         0},
        {"a quote in a name touches no other record",
         {other, "\"AL \"\"BIG\"\" O\",\"12-21-2026\",77", "\"O\",\"12-21-2026\",5"},
         "Al \"Big\" O",
         0,
         {other, "\"AL \"\"BIG\"\" O\",\"12-21-2026\",77", "\"O\",\"12-21-2026\",5"},
         77},
        {"a new caller with a quote and a comma",
         {other, "\"O\",\"12-21-2026\",5", "\"BIG\",\"12-21-2026\",6"},
         "O\"BIG\", X",
         3,
         {other, "\"O\",\"12-21-2026\",5", "\"BIG\",\"12-21-2026\",6",
          "\"O\"\"BIG\"\", X\",\"12-21-2026\",3"},
         3},
        {"control characters of a name are blanks in its record",
         {other},
         "Evil\x1b]0;X\x07Guy\x7f",
         3,
         {other, "\"EVIL ]0;X GUY \",\"12-21-2026\",3"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DayStart s = DAYSTARTPLAN(c.lines, c.user, Today, c.doorSysK);
        EXPECT_EQ(s.Lines, c.expected);
        EXPECT_EQ(s.KToday, c.kToday);
        // A second start the same day changes nothing more.
        EXPECT_EQ(DAYSTARTPLAN(s.Lines, c.user, Today, -1).Lines, s.Lines);
    }
}

TEST(UserDayRecord, CreditPlan)
{
    const std::string other = "\"MARY JONES\",\"12-20-2026\",300";
    std::vector<std::string> lines = {other, "\"john smith\",\"12-20-2026\",7", "junk"};
    // A record of another day: the session's count plus the download.
    DayCredit c = DAYCREDITPLAN(lines, "John Smith", Today, 1500, 2048);
    EXPECT_EQ(c.Lines,
              (std::vector<std::string>{other, "\"JOHN SMITH\",\"12-21-2026\",1502", "junk"}));
    EXPECT_EQ(c.K, 1502);
    // A caller without a record gets none.
    EXPECT_EQ(DAYCREDITPLAN({other}, "Nobody", Today, 5, 0).Lines, std::vector<std::string>{other});

    // The same caller on another node credited the record meanwhile: this download adds to
    // the record as it stands (10 K written there, 65,536 bytes here: 74), and to the
    // session's count when that is the larger.
    const std::vector<std::string> credited = {other, "\"JOHN SMITH\",\"12-21-2026\",10"};
    EXPECT_EQ(DAYCREDITPLAN(credited, "John Smith", Today, 0, 65536).Lines[1],
              "\"JOHN SMITH\",\"12-21-2026\",74");
    EXPECT_EQ(DAYCREDITPLAN(credited, "John Smith", Today, 100, 65536).K, 164);
}

}  // namespace
