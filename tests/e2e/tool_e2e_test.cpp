// A sysop's console tool without a terminal: its screen's text on standard output, its
// answers from standard input, and the end of the input as an empty answer; and the same
// tool on a console pty, where the sysop types the answers.
#include "tests/e2e/harness/harness.h"
#include "tests/e2e/harness/files.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits at LF and strips trailing blanks and CRs, so "Got [one] \r\n" compares as "Got [one]" and
// a CR LF screen equals the LF-only lists below. Empty lines stay as empty strings, and a last
// line without its line end still counts.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
        out.push_back(l);
    }
    return out;
}

struct Case {
    const char* Name;
    const char* Input;
    std::vector<std::string> Want;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class ToolHeadless : public ::testing::TestWithParam<Case> {};

TEST_P(ToolHeadless, TextOnStandardOutputAnswersFromStandardInput)
{
    const Case& c = GetParam();
    e2e::BbsHome home;
    const std::string input = home.Root() + "/input.txt";
    e2e::SPIT(input, c.Input);
    e2e::Options o;
    o.Path = e2e::TESTBIN("toolprobe");
    o.Line = e2e::LineKind::None;
    o.Console = e2e::ConsoleKind::None;
    o.StdinFile = input;
    e2e::Program p(home, o);
    // The exit code and the complete output exist only once the tool has ended, so a tool still
    // waiting for input stops the test here.
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
    EXPECT_EQ(linesOf(p.Log()), c.Want) << p.Log();
}

const std::vector<std::string> Head = {"┌──┐ Title", std::string(80, '='), "wrapped",
                                       "runs on across the wrap", "at five ten"};
// Works on a copy, so Head stays the same for each case; the questions and answers follow it in
// order.
std::vector<std::string> with(std::vector<std::string> rest)
{
    std::vector<std::string> v = Head;
    v.insert(v.end(), rest.begin(), rest.end());
    return v;
}

// CR LF, LF and a lone CR each end one answer: "three\rfour" gives "three", and "four" stays
// unread because the tool stops after three answers. An empty answer ends it sooner, whether it
// comes from an empty line or from the end of the input; "only" without a line end is still a full
// answer.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ToolHeadless,
    ::testing::Values(Case{"ThreeAnswers", "one\r\ntwo\nthree\rfour\n",
                           with({"Answer 1? one", "Got [one]", "Answer 2? two", "Got [two]",
                                 "Answer 3? three", "Got [three]", "Bye"})},
                      Case{"EndOfInputIsAnEmptyAnswer", "only",
                           with({"Answer 1? only", "Got [only]", "Answer 2?", "Got []", "Bye"})},
                      Case{"NoInputAtAll", "", with({"Answer 1?", "Got []", "Bye"})},
                      Case{"EmptyLineEnds", "\nnot read\n", with({"Answer 1?", "Got []", "Bye"})}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.Name); });

TEST(ToolConsole, SysopTypesTheAnswersOnTheTerminal)
{
    e2e::BbsHome home;
    e2e::Options o;
    o.Path = e2e::TESTBIN("toolprobe");
    o.Line = e2e::LineKind::None;
    e2e::Program p(home, o);
    // The prompt must be up before any key is sent.
    ASSERT_TRUE(p.WaitConsoleAt(8, 1, "Answer 1?"));
    EXPECT_TRUE(p.Console().At(1, 1, "┌──┐ Title"));
    p.SysopType("abc\r");
    ASSERT_TRUE(p.WaitConsole("Got [abc]"));
    // Return alone is the empty answer, which ends the tool at its second question.
    p.SysopType("\r");
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
    // With a terminal nothing of the screen goes to standard output.
    EXPECT_EQ(p.Log().find("Got"), std::string::npos) << p.Log();
}

}  // namespace
