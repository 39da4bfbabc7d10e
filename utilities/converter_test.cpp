// The converter's rules: its command line, the node number from the file name, DORINFO line
// 5 taken apart, and the door.sys lines that depend on the DORINFO lines.
#include "utilities/converter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ConverterArgs, ValuesKeepTheirBlanksAndExtraValuesAreDropped)
{
    // The X stands before the first "-" and -99 is a fourth value, so neither reaches a field.
    // Each value runs up to the next "-", which is why the blank in front of that "-" stays in it.
    ConverterArgs a = CONVERTERARGS("X -DORINFO1.DEF -38400 -13 -99");
    EXPECT_EQ(a.DorinfoFile, "DORINFO1.DEF ");
    EXPECT_EQ(a.PortRate, "38400 ");
    EXPECT_EQ(a.LineCount, "13 ");
    // A command line with too few values leaves the later fields empty.
    EXPECT_EQ(CONVERTERARGS("-A.DEF").PortRate, "");
}

struct NodeCase {
    const char* File;
    int Node;  // -1: none
};
class DorinfoNode : public ::testing::TestWithParam<NodeCase> {};
TEST_P(DorinfoNode, LetterOrDigitsBeforeTheDot)
{
    // DORINFONODE gives nullopt for a name without a node; value_or turns that into the table's
    // -1.
    std::optional<int> n = DORINFONODE(GetParam().File);
    EXPECT_EQ(n.value_or(-1), GetParam().Node) << GetParam().File;
}
// A letter counts on from A = 10, in either case: Z is 10 + 25 = 35 and s is 10 + 18 = 28. Only
// the first eight characters before the dot count, so DORINF10 keeps both digits while DORINFO10
// loses its 0. Dots and colons in the path must not be taken for the name's own. The cases are
// named by index because test names cannot hold dots or backslashes.
INSTANTIATE_TEST_SUITE_P(
    Names, DorinfoNode,
    ::testing::Values(NodeCase{"DORINFO1.DEF ", 1}, NodeCase{"DORINF10.DEF", 10},
                      NodeCase{"C:\\BBS.1\\DORINFO2.DEF", 2}, NodeCase{"D:DORINFO3.DEF", 3},
                      NodeCase{"DORINFO10.DEF", 1},  // DOS reads DORINFO1.DEF
                      NodeCase{"DORINFOA.DEF", 10}, NodeCase{"DORINFOZ.DEF", 35},
                      NodeCase{"dorinfoz.def", 35}, NodeCase{"C:\\BBS\\DORINFOs.DEF", 28},
                      NodeCase{"DORINFOAB.DEF", 10},  // DOS reads DORINFOA.DEF
                      NodeCase{"DORINFO_.DEF", -1}, NodeCase{"DORINFO1A.DEF", 1},
                      NodeCase{".DEF", -1}, NodeCase{"DORINFO1", -1}, NodeCase{"", -1}),
    [](const ::testing::TestParamInfo<NodeCase>& i) { return "Case" + std::to_string(i.index); });

TEST(FullName, NoBlankAtTheEnd)
{
    EXPECT_EQ(FULLNAME("JOHN", "SMITH"), "JOHN SMITH");
    EXPECT_EQ(FULLNAME("THE DUDE", ""), "THE DUDE");
    // A last name of blanks counts as none, so the joining blank must go too.
    EXPECT_EQ(FULLNAME("SAM", " "), "SAM");
    EXPECT_EQ(FULLNAME("", ""), "");
}

TEST(ConnectionParts, RateBeforeTheBlankDataBitsAfterTheThirdSeparator)
{
    // The separators are the blank and the commas: the third one is the comma after N, and 8
    // follows it.
    EXPECT_EQ(CONNECTIONPARTS("2400 BAUD,N,8,1").Rate, "2400");
    EXPECT_EQ(CONNECTIONPARTS("2400 BAUD,N,8,1").DataBits, "8");
    EXPECT_EQ(CONNECTIONPARTS("0 BAUD,N,8,1").Rate, "0");
    EXPECT_EQ(CONNECTIONPARTS("0 BAUD,N,8,1").DataBits, "8");
    EXPECT_EQ(CONNECTIONPARTS("").Rate, "");
}

DorinfoLines lines(const char* graphics, const char* minutes)
{
    DorinfoLines d;
    d[4] = "2400 BAUD,N,8,1";
    d[9] = graphics;
    d[11] = minutes;
    return d;
}

TEST(DoorSysLines, GraphicsFlagAndMinutes)
{
    const ConverterArgs a = CONVERTERARGS("-DORINFO1.DEF -38400 -13");
    // The flag needs the exact text: "3" gives GR, but "3 " with its blank gives NG. The first
    // element spells out std::pair so that the type of the whole list can be deduced.
    for (const auto& [mode, flag] :
         {std::pair{"0", "NG"}, {"1", "GR"}, {"3", "GR"}, {"4", "NG"}, {"", "NG"}, {"3 ", "NG"}})
        EXPECT_EQ(DOORSYSLINES(a, lines(mode, "45"), 1, "PW", "21:51")[19], flag) << mode;
    auto l = DOORSYSLINES(a, lines("0", "45"), 7, "PW", "21:51");
    // ASSERT ends the test here on a wrong size, before the indexes below could read past the end.
    ASSERT_EQ(l.size(), 52u);
    // The minutes in seconds: 45 * 60 = 2700.
    EXPECT_EQ(l[17], "2700");
    EXPECT_EQ(l[18], "45");
    EXPECT_EQ(l[3], "7");
    EXPECT_EQ(l[4], "38400 ");
    EXPECT_EQ(l[13], "PW");
    EXPECT_EQ(l[0], ":");  // no port line read
    EXPECT_EQ(DOORSYSLINES(a, lines("0", ""), 1, "", "")[17], "0");
}

TEST(ConverterPassword, SettingOrTheDefault)
{
    ::unsetenv("TARNDCN1_PASSWORD");
    // Unset and empty differ: only an unset variable gives the default, an empty one gives an
    // empty password.
    EXPECT_EQ(CONVERTERPASSWORD(), "QUOKKAMX");
    ::setenv("TARNDCN1_PASSWORD", "", 1);
    EXPECT_EQ(CONVERTERPASSWORD(), "");
    ::setenv("TARNDCN1_PASSWORD", "A\r\nB", 1);
    // CR and LF are dropped, so the password cannot spread over two lines.
    EXPECT_EQ(CONVERTERPASSWORD(), "AB");
    ::unsetenv("TARNDCN1_PASSWORD");
}

}  // namespace
