// The drop-file converter end to end: the door.sys it writes from DORINFOx.DEF files as BBS
// programs write them, with the password setting, and the conversions that fail. (The door serving the caller of a
// converted drop file: tests/e2e/door/dropfile_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/utilities/tools.h"

namespace {

using tooltest::ToolRun;

// Both fixtures are read once, before the tests start. The helpers below change copies, so one
// case cannot alter the baseline of another.
const std::string Dorinfo = e2e::SLURP(e2e::SOURCEPATH("tests/fixtures/utilities/DORINFO1.DEF"));
const std::string Golden = e2e::SLURP(e2e::SOURCEPATH("tests/fixtures/utilities/door.sys"));
constexpr int64_t At2151 = 1797889860;  // 21 December 2026, 21:51:00 UTC

// A conversion at 21:51 by the clock of the drop file's time lines (the clock at its own
// pace); a failing one with its pause shortened.
ToolRun convert(std::string tail, bool fails = false)
{
    ToolRun r = tooltest::TOOL("tarndcn1", std::move(tail));
    r.ClockScale = fails ? 50 : 1;
    // With TZ at UTC the start time reads as 21:51 on a host in any time zone. It starts at second
    // 0, so at normal pace a run has a full minute before the written time could differ from the
    // golden file.
    r.Env = {{"TZ", "UTC"}, {"PC_CLOCK_START", std::to_string(At2151)}};
    return r;
}

// The fixture's DORINFO lines with some changed, joined by `end`, the last one with or
// without its line end.
std::string dorInfo(const std::vector<std::pair<int, std::string>>& changes, const std::string& end,
                    bool lastEnd = true, int count = 13)
{
    // Line numbers in `changes` count from 1, as in the format: {7, "THE DUDE"} sets lines[6]. The
    // cut to `count` comes first, so a changed line must lie within the count.
    std::vector<std::string> lines = e2e::CRLFLINES(Dorinfo);
    lines.resize(static_cast<size_t>(count));
    for (const auto& [n, v] : changes) lines[static_cast<size_t>(n - 1)] = v;
    std::string text;
    // Each line but the last always gets `end`; the last gets it only with lastEnd. Twelve lines
    // without it hold eleven line ends.
    for (size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() || lastEnd ? end : "");
    return text;
}

// The golden door.sys with some of its lines changed.
std::string doorSys(const std::vector<std::pair<int, std::string>>& changes)
{
    // Each line is written back with CR LF whatever the drop file used, so the LF-only shapes
    // expect the same door.sys as the CR LF ones.
    std::vector<std::string> lines = e2e::CRLFLINES(Golden);
    for (const auto& [n, v] : changes) lines[static_cast<size_t>(n - 1)] = v;
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

// One drop file and the door.sys expected from it. Tail has to name the same file as File, and an
// empty Lines means the golden file byte for byte.
struct Shape {
    const char* Name;
    const char* File;  // the drop file's name on the disk
    std::string Text;
    const char* Tail;
    std::vector<std::pair<int, std::string>> Lines;  // door.sys lines that differ from golden
};
// GoogleTest finds this by its name and signature and prints the case's name in place of the bytes
// of the struct.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.Name; }

class ConverterShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(ConverterShapes, WriteTheDoorSysOfTheCall)
{
    const Shape& s = GetParam();
    e2e::BbsHome home;
    home.WriteFile(std::string("BBS/") + s.File, s.Text);
    tooltest::ToolOutput out;
    ASSERT_TRUE(tooltest::RUNTOEND(home, convert(s.Tail), &out));
    // A door.sys that was not written reads as "" and fails the comparison, with the tool's screen
    // as the explanation.
    EXPECT_EQ(home.ReadFile("BBS/door.sys").value_or(""), doorSys(s.Lines)) << out.Screen;
}

INSTANTIATE_TEST_SUITE_P(
    Writers, ConverterShapes,
    ::testing::Values(
        Shape{"LfOnly", "DORINFO1.DEF", dorInfo({}, "\n"), "-DORINFO1.DEF -38400 -13", {}},
        Shape{"NoLastLineEnd",
              "DORINFO1.DEF",
              dorInfo({}, "\r\n", false),
              "-DORINFO1.DEF -38400 -13",
              {}},
        Shape{"TwelveLinesLfNoLastEnd",
              "DORINFO1.DEF",
              dorInfo({}, "\n", false, 12),
              "-DORINFO1.DEF -38400 -12",
              {}},
        Shape{"LowerCaseName", "dorinfo1.def", Dorinfo, "-dorinfo1.def -38400 -13", {}},
        Shape{"AliasEmptyLastName",
              "DORINFO1.DEF",
              dorInfo({{7, "THE DUDE"}, {8, ""}}, "\r\n"),
              "-DORINFO1.DEF -38400 -13",
              {{10, "THE DUDE"}}},
        Shape{"EmptySysopLastName",
              "DORINFO1.DEF",
              dorInfo({{3, ""}}, "\n", false),
              "-DORINFO1.DEF -38400 -13",
              {{35, "SAM"}}},
        Shape{"LocalCall",
              "DORINFO1.DEF",
              dorInfo({{4, "COM0"}, {5, "0 BAUD,N,8,1"}}, "\r\n"),
              "-DORINFO1.DEF -38400 -13",
              {{1, "COM0:"}, {2, "0"}}},
        Shape{"NodeTenByLetter", "DORINFOA.DEF", Dorinfo, "-DORINFOA.DEF -38400 -13", {{4, "10"}}},
        Shape{"NodeThirtyFiveLowerCase",
              "DORINFOz.DEF",
              dorInfo({}, "\n"),
              "-DORINFOz.DEF -38400 -13",
              {{4, "35"}}},
        Shape{"NodeTenByDigits", "DORINF10.DEF", Dorinfo, "-DORINF10.DEF -38400 -13", {{4, "10"}}}),
    [](const ::testing::TestParamInfo<Shape>& i) { return std::string(i.param.Name); });

TEST(Converter, PasswordComesFromTheSetting)
{
    e2e::BbsHome home;
    home.WriteFile("BBS/DORINF10.DEF", Dorinfo);
    ToolRun r = convert("-DORINF10.DEF -N -13");
    // Added to the variables that convert() has set; assigning a new list here would lose the
    // fixed clock and time zone.
    r.Env.emplace_back("TARNDCN1_PASSWORD", "OPEN SESAME");
    ASSERT_TRUE(tooltest::RUNTOEND(home, r));
    std::string want = Golden;
    // The 13 characters replaced are node 1 and rate 38400 with their line ends. They become node
    // 10, from the file name, and the rate "N" as given, with the blank after it kept. If the
    // fixture no longer held this text, find() would return npos and replace() would throw,
    // failing the test.
    want.replace(want.find("\r\n1\r\n38400 \r\n"), 13, "\r\n10\r\nN \r\n");
    want.replace(want.find("QUOKKAMX"), 8, "OPEN SESAME");
    EXPECT_EQ(home.ReadFile("BBS/door.sys").value_or(""), want);
}

TEST(Converter, ReadsAsManyLinesAsTheCountSays)
{
    e2e::BbsHome home;
    // Both runs use this home. The second has to replace the door.sys of the first, or the golden
    // text would still be there and fail the last comparison.
    home.WriteFile("BBS/DORINFO1.DEF", Dorinfo + "EXTRA 14\r\nEXTRA 15\r\n");
    // Lines past the 13th are read and ignored.
    ASSERT_TRUE(tooltest::RUNTOEND(home, convert("-DORINFO1.DEF -38400 -15")));
    EXPECT_EQ(home.ReadFile("BBS/door.sys").value_or(""), Golden);
    // Lines past the count are not read: no minutes (lines 18 and 19).
    ASSERT_TRUE(tooltest::RUNTOEND(home, convert("-DORINFO1.DEF -38400 -11")));
    std::string want = Golden;
    want.replace(want.find("\r\n2700\r\n45\r\n"), 12, "\r\n0\r\n\r\n");
    EXPECT_EQ(home.ReadFile("BBS/door.sys").value_or(""), want);
}

// A command line that must fail, and the part of the log that tells its reason from the others.
struct Failure {
    const char* Name;
    const char* Tail;
    const char* Why;  // what the sysop's log line says
};
void PrintTo(const Failure& f, std::ostream* os) { *os << f.Name; }

class ConverterFails : public ::testing::TestWithParam<Failure> {};

TEST_P(ConverterFails, LeavesNoDoorSysAndSaysSo)
{
    const Failure& f = GetParam();
    e2e::BbsHome home;
    home.WriteDoorSys();  // the last caller's drop file
    home.WriteFile("BBS/DORINFO1.DEF", Dorinfo);
    // This file and DORINFO2 exist so that their cases fail on the name itself and not because the
    // file cannot be found.
    home.WriteFile("BBS/DORINFO_.DEF", Dorinfo);
    home.WriteFile("BBS/DORINFO2", Dorinfo);
    tooltest::ToolOutput out;
    ASSERT_TRUE(tooltest::RUNTOEND(home, convert(f.Tail, true), &out));
    const std::string& screen = out.Screen;
    EXPECT_FALSE(home.Exists("BBS/DOOR.SYS"));
    EXPECT_NE(screen.find("You need a commandline argument with this program."), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("C:>tarndcn1 -dorinfo1.def -2400 -12"), std::string::npos) << screen;
    EXPECT_NE(screen.find("The old door.sys has been removed"), std::string::npos) << screen;
    // The reason is looked for in the log, while the help and the removal notice above are looked
    // for on the screen.
    EXPECT_NE(out.Log.find(f.Why), std::string::npos) << out.Log;
}

// The fields are split at the dashes, so "--38400 -13" has an empty file name. A missing rate and
// a missing count differ: the first gives the general message, the second a line count of "". The
// fixture has 13 lines, which makes 14 the smallest count that asks for too many.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConverterFails,
    ::testing::Values(
        Failure{"EmptyTail", "", "no DORINFOx.DEF file or port rate"},
        Failure{"NoRate", "-DORINFO1.DEF", "no DORINFOx.DEF file or port rate"},
        Failure{"EmptyFile", "--38400 -13", "no DORINFOx.DEF file or port rate"},
        Failure{"MissingFile", "-DORINFO3.DEF -38400 -13", "cannot find DORINFO3.DEF"},
        Failure{"TooFewLines", "-DORINFO1.DEF -38400 -14", "holds fewer lines than 14"},
        Failure{"CountZero", "-DORINFO1.DEF -38400 -0", "line count \"0\" reads no line"},
        Failure{"CountEmpty", "-DORINFO1.DEF -38400", "line count \"\" reads no line"},
        Failure{"CountNotANumber", "-DORINFO1.DEF -38400 -ABC", "line count \"ABC\" reads no line"},
        Failure{"NoNodeCharacter", "-DORINFO_.DEF -38400 -13", "ends in no node number"},
        Failure{"NoDot", "-DORINFO2 -38400 -13", "ends in no node number"}),
    [](const ::testing::TestParamInfo<Failure>& i) { return std::string(i.param.Name); });

// The home holds neither a drop file nor a door.sys, so the conversion fails with nothing to
// remove. The help still appears, but the removal notice may not.
TEST(Converter, FailureWithoutAnOldDoorSysSaysNothingOfIt)
{
    e2e::BbsHome home;
    tooltest::ToolOutput out;
    ASSERT_TRUE(tooltest::RUNTOEND(home, convert("-DORINFO1.DEF -38400 -13", true), &out));
    const std::string& screen = out.Screen;
    EXPECT_NE(screen.find("You need a commandline argument"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("door.sys has been removed"), std::string::npos) << screen;
    EXPECT_FALSE(home.Exists("BBS/DOOR.SYS"));
}

}  // namespace
