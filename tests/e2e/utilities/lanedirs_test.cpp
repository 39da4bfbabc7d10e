// LANEDIRS end to end: the sysop's answers to its question (headless, from standard input)
// and the node directories it makes from slot 5 of the door configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/utilities/tools.h"

namespace {

using tooltest::ToolOutput;
using tooltest::ToolRun;

// (Standard output drops the blank after the "?" when nothing follows it on the line.)
const char* const Question = "How many nodes do you have running on TARN2?";
// Printed only when the run made all its directories, so the tests of stopped runs check that it
// is absent.
const char* const AllDone =
    "All done.  Your temporary subdirectories for each node are now made.  Thanks!";

// A door configuration whose slot 5 is C:\TEMP\ (the comment lines are not counted; the one
// with blanks before its ";" is a comment to the door as well).
const std::string Config =
    "; door configuration\r\nC:\r\nC:\\DOOR\r\n   ; a comment after blanks\r\n"
    "unused\r\nC:\r\nC:\\TEMP\\\r\nnote.txt\r\n";

// The default tail names the file that the tests write as DOOR/TARN2DOR.CFG. Setting Stdin makes
// the run headless, which is why the console test calls TOOL itself.
ToolRun lane(std::string answers, std::string tail = "C:\\DOOR\\TARN2DOR.CFG")
{
    ToolRun r = tooltest::TOOL("lanedirs", std::move(tail), "\\DOOR");
    r.Stdin = std::move(answers);
    return r;
}

// Directories run from 0 to `last` inclusive, so an answer of 3 means four of them. They are
// sorted as text to compare with a directory listing: for 12 the order is 0, 1, 10, 11, 12, 2 and
// so on.
std::vector<std::string> nodes(int last)
{
    std::vector<std::string> v;
    for (int n = 0; n <= last; ++n) v.push_back(std::to_string(n));
    std::sort(v.begin(), v.end());
    return v;
}

struct Answers {
    const char* Name;
    const char* Input;
    int Last;          // last node directory made, -1 for none
    const char* Says;  // a text of the output
};
void PrintTo(const Answers& a, std::ostream* os) { *os << a.Name; }

class LaneAnswers : public ::testing::TestWithParam<Answers> {};

TEST_P(LaneAnswers, MakeTheNodeDirectories)
{
    const Answers& a = GetParam();
    e2e::BbsHome home;
    home.WriteFile("DOOR/TARN2DOR.CFG", Config);
    // The tool makes the node directories but not their parent, so TEMP has to exist first.
    home.MakeDir("TEMP");
    ToolOutput out;
    ASSERT_TRUE(tooltest::RUNTOEND(home, lane(a.Input), &out));
    // The whole listing is compared, so one directory too many fails as well as one too few.
    EXPECT_EQ(home.ListDir("TEMP"), a.Last < 0 ? std::vector<std::string>{} : nodes(a.Last))
        << out.Log;
    EXPECT_NE(out.Log.find(a.Says), std::string::npos) << out.Log;
    EXPECT_NE(out.Log.find(Question), std::string::npos) << out.Log;
}

// A fraction is cut, so 2.5 counts as 2, and blanks around a number are ignored. "3abc" is refused
// whole and not read as 3. After a refused answer the tool asks again, and when the input ends
// there, as after "0\n", nothing is made.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaneAnswers,
    ::testing::Values(
        Answers{"Three", "3\n", 3, AllDone}, Answers{"TwoAndAHalf", "2.5\n", 2, AllDone},
        Answers{"Twelve", "12\n", 12, AllDone},
        Answers{"Zero", "0\n", -1, "You must specify at least 1 node for me to work correctly."},
        Answers{"ZeroAskedAgain", "0\n2\n", 2, AllDone},
        Answers{"NotANumberAskedAgain", "abc\n2\n", 2, AllDone},
        Answers{"NumberAndLettersAskedAgain", "3abc\n1\n", 1, AllDone},
        Answers{"BlanksAroundANumber", "  2  \n", 2, AllDone},
        Answers{"NegativeRefused", "-1\n", -1, "Please give a number of nodes from 1 to 999."},
        Answers{"NegativeThenOne", "-1\n1\n", 1, AllDone},
        Answers{"AbsurdRefused", "100000\n", -1, "Please give a number of nodes from 1 to 999."},
        Answers{"NoAnswer", "", -1, "No number of nodes given: nothing made."}),
    [](const ::testing::TestParamInfo<Answers>& i) { return std::string(i.param.Name); });

TEST(LaneDirs, RerunWithMoreNodesMakesOnlyTheNewOnes)
{
    e2e::BbsHome home;
    home.WriteFile("DOOR/TARN2DOR.CFG", Config);
    home.MakeDir("TEMP");
    ASSERT_TRUE(tooltest::RUNTOEND(home, lane("2\n")));
    // Work in node 1's directory from the first run; it would be gone if the second run removed
    // and remade directories that exist.
    home.WriteFile("TEMP/1/WORK.TXT", "in use\r\n");
    ToolOutput out;
    ASSERT_TRUE(tooltest::RUNTOEND(home, lane("4\n"), &out));
    EXPECT_EQ(home.ListDir("TEMP"), nodes(4));
    EXPECT_EQ(home.ReadFile("TEMP/1/WORK.TXT").value_or(""), "in use\r\n");
    EXPECT_NE(out.Log.find(AllDone), std::string::npos) << out.Log;
}

TEST(LaneDirs, AnswerTypedAtTheConsole)
{
    e2e::BbsHome home;
    home.WriteFile("DOOR/TARN2DOR.CFG", Config);
    home.MakeDir("TEMP");
    auto p =
        tooltest::RUNTOOL(home, tooltest::TOOL("lanedirs", "C:\\DOOR\\TARN2DOR.CFG", "\\DOOR"));
    ASSERT_TRUE(p->WaitConsole(Question));
    p->SysopType("4");
    // The echo shows that the 4 has arrived before Backspace is sent. On the console the blank
    // after the "?" is there, unlike in Question.
    ASSERT_TRUE(p->WaitConsole("TARN2? 4"));
    p->SysopKey(e2e::Key::Backspace);
    // With the 4 erased the answer is 1, giving directories 0 and 1; without the erasing it would
    // read 41.
    p->SysopType("1\r");
    ASSERT_TRUE(p->WaitConsole(AllDone));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(home.ListDir("TEMP"), nodes(1));
}

TEST(LaneDirs, NodeNumberGoesAfterTheLastBackslash)
{
    e2e::BbsHome home;
    home.WriteFile("DOOR/TARN2DOR.CFG", "C:\r\nC:\\DOOR\r\nx\r\nC:\r\nC:\\TEMP\\N\r\n");
    home.MakeDir("TEMP");
    ASSERT_TRUE(tooltest::RUNTOEND(home, lane("1\n")));
    // "C:\TEMP\N" becomes C:\TEMP\0N and C:\TEMP\1N. A path that ends in its backslash, as in
    // Config, has nothing to follow the number and gives plain 0 and 1.
    EXPECT_EQ(home.ListDir("TEMP"), (std::vector<std::string>{"0N", "1N"}));
}

// A run that must stop early. Last is the highest node made before that, or -1 when it stopped
// before the first.
struct Stop {
    const char* Name;
    std::string Cfg;  // "" for none
    const char* Says;
    int Last;  // the node directories made before it stopped
};
void PrintTo(const Stop& s, std::ostream* os) { *os << s.Name; }

class LaneStops : public ::testing::TestWithParam<Stop> {};

TEST_P(LaneStops, WithTheReasonAndWhatWasMadeStays)
{
    const Stop& s = GetParam();
    e2e::BbsHome home;
    if (!s.Cfg.empty()) home.WriteFile("DOOR/TARN2DOR.CFG", s.Cfg);
    home.MakeDir("TEMP");
    // Present in each case, but only a run that gets as far as node 2 meets it: asked for 3 nodes,
    // such a run makes 0 and 1 and stops there.
    home.WriteFile("TEMP/2", "a file where node 2's directory belongs");
    ToolOutput out;
    ASSERT_TRUE(tooltest::RUNTOEND(home, lane("3\n"), &out));
    EXPECT_NE(out.Log.find(s.Says), std::string::npos) << out.Log;
    EXPECT_EQ(out.Log.find(AllDone), std::string::npos) << out.Log;
    std::vector<std::string> want = s.Last < 0 ? std::vector<std::string>{} : nodes(s.Last);
    want.push_back("2");
    // The blocking file is part of the listing too, so its name has to be sorted in among the
    // directories.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(home.ListDir("TEMP"), want);
    EXPECT_EQ(home.ReadFile("TEMP/2").value_or(""), "a file where node 2's directory belongs");
}

// The comment line in the fewer-than-five case is not counted, which leaves four values. With the
// parent missing, node 0 already fails, so nothing is made.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaneStops,
    ::testing::Values(Stop{"FileInTheWay", Config, "C:\\TEMP\\2 is a file, not a directory", 1},
                      Stop{"NoConfiguration", "",
                           "cannot find the door configuration C:\\DOOR\\TARN2DOR.CFG", -1},
                      Stop{"FewerThanFiveValues", "C:\r\n;x\r\nC:\\DOOR\r\nx\r\nC:\r\n",
                           "holds fewer than five values", -1},
                      Stop{"NoBackslash", "C:\r\nC:\\DOOR\r\nx\r\nC:\r\nTEMP\r\n",
                           "holds no \"\\\"", -1},
                      Stop{"ParentMissing", "C:\r\nC:\\DOOR\r\nx\r\nC:\r\nC:\\NOWHERE\\\r\n",
                           "cannot make C:\\NOWHERE\\0 (its parent directory is missing)", -1}),
    [](const ::testing::TestParamInfo<Stop>& i) { return std::string(i.param.Name); });

TEST(LaneDirs, EmptyCommandLineShowsHowToStartIt)
{
    e2e::BbsHome home;
    // An answer is ready on standard input, yet the question must not appear: without a
    // configuration path the tool shows its usage and ends.
    ToolRun r = lane("3\n", "");
    ToolOutput out;
    ASSERT_TRUE(tooltest::RUNTOEND(home, r, &out));
    EXPECT_NE(out.Log.find("lanedirs c:\\tarnhome\\tarn2dor.cfg"), std::string::npos) << out.Log;
    EXPECT_EQ(out.Log.find(Question), std::string::npos) << out.Log;
}

}  // namespace
