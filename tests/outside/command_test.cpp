// The command interpreter: one-line commands, batch files, redirection, the search for
// outside commands, and what has no meaning.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/outside/run.h"

using outside_test::COMMAND;
using outside_test::RUN;
using outside_test::TOOLS;

namespace {

// One row of the table: what is laid out on disk before the run, the line to run, and what must
// hold afterwards. The rows are brace-initialized by position, so adding or reordering a field
// here means going through the rows as well.
struct LineCase {
    const char* Name;
    // These are written without a drive letter, so a row can't place a file on D: through this
    // list. Content that begins with "#!" also makes the file executable.
    std::vector<std::pair<std::string, std::string>> Files;  // C: relative path, content
    const char* Line;                                        // the /C line
    // Compared byte for byte, line endings included: the built-ins end a line with \r\n, while
    // tell ends its own with a bare \n. An empty string demands that nothing at all was printed.
    const char* Out;                                         // its whole output
    // The code of the last program run outlives the built-ins after it: ErrorLevelAtLeast runs
    // "code 3", then only IF and echo lines, and still expects 3. A built-in that prints an error
    // can leave 0, as DelMissing and CdMissing do.
    int Code;
    // A path may start with a drive, as in "D:SUB/Y.TXT"; without one it means C:. Empty content
    // asks for a file that exists and is empty, which is not the same as a missing one.
    std::vector<std::pair<const char*, const char*>> After;  // files and content afterwards
    // Passed on as written, without the drive prefix handling that After gets, so keep these to C:
    // paths.
    std::vector<const char*> Gone;                           // files that must not exist
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. A failing row is then printed by its name instead of as a dump of the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.Name; }

class CommandLines : public ::testing::TestWithParam<LineCase> {};

// Runs once for each row: prepare the disk, run the line, then compare output, exit code and
// files.
TEST_P(CommandLines, Run)
{
    const LineCase& c = GetParam();
    e2e::BbsHome home;
    // DriveAndDirectoryChangeInBatch needs D: with a SUB directory, and each row gets it. Q: must
    // stay absent, because BadDrive and OutputOnBadDrive rely on there being no such drive.
    home.AddDrive('D');
    home.MakeDir("SUB", 'D');
    for (auto& [path, text] : c.Files) {
        home.WriteFile(path, text);
        // With 0 as the start position, rfind can match only at the very beginning, so this is a
        // "starts with" test. The execute bit lets CurrentDirectoryFirstAnyCase run its script
        // Which, and chmod needs the host's path rather than the one used inside the home.
        if (text.rfind("#!", 0) == 0) ::chmod(home.Host(path).c_str(), 0755);
    }
    auto r = COMMAND(home, c.Line);
    // EXPECT rather than ASSERT, so a wrong output still leaves the exit code and the files to be
    // checked and reported.
    EXPECT_EQ(r.Out, c.Out) << c.Line;
    EXPECT_EQ(r.Code, c.Code) << c.Line;
    for (auto& [path, text] : c.After) {
        char drive = 'C';
        std::string p = path;
        // "D:SUB/Y.TXT" splits into drive D and "SUB/Y.TXT"; "DOOR/X.TXT" has no colon in second
        // place and stays whole on C.
        if (p.size() > 2 && p[1] == ':') {
            drive = p[0];
            p = p.substr(2);
        }
        auto got = home.ReadFile(p, drive);
        // Must be an ASSERT, because the next line dereferences got. It leaves the test body, so a
        // missing file also skips the remaining After entries and the Gone list.
        ASSERT_TRUE(got) << path << " missing after " << c.Line;
        EXPECT_EQ(*got, text) << path;
    }
    for (const char* g : c.Gone) EXPECT_FALSE(home.Exists(g)) << g << " still there";
}

// IF ERRORLEVEL n holds for any code of n or more, so the test for 1 has to come before the test
// for 0, which a failure would pass too. With "0" the first test fails, the second jumps to oksend
// and on to finish, and 1ok.fla stays. With "2" the first test already holds, badsend deletes the
// file, and the batch ends with code 2.
std::string dnBat(const char* code)
{
    // The door's transfer batch, with the transfer replaced by a program ending with code.
    return std::string("@echo off\r\ncode ") + code +
           "\r\nIF ERRORLEVEL 1 GOTO badsend\r\nIF ERRORLEVEL 0 GOTO oksend\r\n:oksend\r\n"
           "   goto finish\r\n:badsend\r\n   del 1ok.fla\r\n:finish\r\n";
}

// Each row's Name becomes part of the test's name, so it must be unique and made of letters and
// digits. In OutputMidLine only the redirection is cut out, and the blanks on both sides of it
// remain: "one " and " two" give "[one  two]". In CtrlZEndsBatch the literal is split after \x1a
// because a hex escape takes every hex digit that follows, and would swallow the "ec" of echo.
// DriveAndDirectoryChangeInBatch shows that changing directory on D: leaves the one on C: alone.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLines,
    ::testing::Values(
        LineCase{"Echo", {}, "echo hello  world", "hello  world\r\n", 0, {}, {}},
        LineCase{"EchoAlone", {}, "ECHO", "ECHO is on\r\n", 0, {}, {}},
        LineCase{"PercentAmpersandPipeInert",
                 {},
                 "echo 100% & a|b %PATH%",
                 "100% & a|b %PATH%\r\n",
                 0,
                 {},
                 {}},
        LineCase{"AmpersandRunsNothing",
                 {{"DOOR/KEEP.TXT", "k"}},
                 "echo a & del keep.txt",
                 "a & del keep.txt\r\n",
                 0,
                 {{"DOOR/KEEP.TXT", "k"}},
                 {}},
        LineCase{"NotFound", {}, "nosuch arg", "Bad command or file name\r\n", 1, {}, {}},
        LineCase{"NotFoundMessageStaysOutOfTheFile",
                 {},
                 "nosuch >x.txt",
                 "Bad command or file name\r\n",
                 1,
                 {{"DOOR/X.TXT", ""}},
                 {}},
        LineCase{"PipeIsNoPipe", {}, "tell a|code 3", "[a|code 3]\n", 0, {}, {}},
        LineCase{"ExitCodeIsErrorLevel", {}, "code 7", "", 7, {}, {}},
        LineCase{
            "ProgramGetsTailAsOneArgument", {}, "tell  one   two ", "[one   two]\n", 0, {}, {}},
        LineCase{"OutputNoBlank", {}, "echo hi>out.txt", "", 0, {{"DOOR/OUT.TXT", "hi\r\n"}}, {}},
        LineCase{"OutputMidLine",
                 {},
                 "tell one > \\BBS\\O.TXT two",
                 "",
                 0,
                 {{"BBS/O.TXT", "[one  two]\n"}},
                 {}},
        LineCase{"OutputAppend",
                 {{"DOOR/LOG.TXT", "a\r\n"}},
                 "echo b>>log.txt",
                 "",
                 0,
                 {{"DOOR/LOG.TXT", "a\r\nb\r\n"}},
                 {}},
        LineCase{"OutputToNul", {}, "echo gone > nul", "", 0, {}, {"DOOR/NUL"}},
        LineCase{
            "InputNoBlank", {{"DOOR/IN.TXT", "abc\r\n"}}, "upcase <in.txt", "ABC\r\n", 0, {}, {}},
        LineCase{"InputAndOutputBothWays",
                 {{"DOOR/IN.TXT", "xyz"}},
                 "upcase >C:\\BBS\\UP.TXT < IN.TXT",
                 "",
                 0,
                 {{"BBS/UP.TXT", "XYZ"}},
                 {}},
        LineCase{"InputMissing", {}, "tell x <nofile.txt", "File not found\r\n", 1, {}, {}},
        LineCase{"RedirectWithoutName", {}, "echo x >", "Syntax error\r\n", 0, {}, {}},
        LineCase{"OutputOnBadDrive", {}, "echo x >Q:\\X.TXT", "File creation error\r\n", 1, {}, {}},
        LineCase{"CurrentDirectoryFirstAnyCase",
                 {{"DOOR/Which", "#!/bin/sh\necho here\n"}},
                 "WHICH",
                 "here\n",
                 0,
                 {},
                 {}},
        LineCase{
            "DelAndMissingDel", {{"DOOR/1OK.FLA", ""}}, "del 1ok.fla", "", 0, {}, {"DOOR/1OK.FLA"}},
        LineCase{"DelMissing", {}, "del gone.txt", "File not found\r\n", 0, {}, {}},
        LineCase{"DelWildcardRefused",
                 {{"DOOR/A.TXT", "a"}},
                 "del *.txt",
                 "File not found\r\n",
                 0,
                 {{"DOOR/A.TXT", "a"}},
                 {}},
        LineCase{"CdAlone", {}, "cd", "C:\\DOOR\r\n", 0, {}, {}},
        LineCase{"CdMissing", {}, "cd \\nowhere", "Invalid directory\r\n", 0, {}, {}},
        LineCase{"BadDrive", {}, "Q:", "Invalid drive\r\n", 0, {}, {}},
        LineCase{"DosPathToBatch",
                 {{"X/1dn.bat", "@echo off\r\necho from x\r\n"}},
                 "C:\\X\\1DN.BAT",
                 "from x\r\n",
                 0,
                 {},
                 {}},
        LineCase{"BatchWithoutExtension",
                 {{"DOOR/PMND.BAT", "@echo off\r\necho mend\r\n"}},
                 "pmnd",
                 "mend\r\n",
                 0,
                 {},
                 {}},
        LineCase{"DnBatGoodSend",
                 {{"DOOR/1DN.BAT", dnBat("0")}, {"DOOR/1OK.FLA", ""}},
                 "1dn.bat",
                 "",
                 0,
                 {{"DOOR/1OK.FLA", ""}},
                 {}},
        LineCase{"DnBatFailedSend",
                 {{"DOOR/1DN.BAT", dnBat("1")}, {"DOOR/1OK.FLA", ""}},
                 "1dn.bat",
                 "",
                 1,
                 {},
                 {"DOOR/1OK.FLA"}},
        LineCase{"DnBatFailedSendTwo",
                 {{"DOOR/1DN.BAT", dnBat("2")}, {"DOOR/1OK.FLA", ""}},
                 "1dn.bat",
                 "",
                 2,
                 {},
                 {"DOOR/1OK.FLA"}},
        LineCase{"LabelsAnyCaseLeadingBlanks",
                 {{"DOOR/T.BAT",
                   "@echo off\r\n  GoTo End\r\necho skipped\r\n   :END\r\n\techo done\r\n"}},
                 "t.bat",
                 "done\r\n",
                 0,
                 {},
                 {}},
        LineCase{"LabelNotFoundEndsBatch",
                 {{"DOOR/T.BAT", "@echo off\r\ngoto nowhere\r\necho after\r\n"}},
                 "t.bat",
                 "Label not found\r\n",
                 0,
                 {},
                 {}},
        LineCase{"ErrorLevelAtLeast",
                 {{"DOOR/T.BAT",
                   "@echo off\r\ncode 3\r\nif errorlevel 3 echo three\r\n"
                   "IF ERRORLEVEL 4 echo four\r\nIf ErrorLevel 2 If errorlevel 1 echo both\r\n"}},
                 "t.bat",
                 "three\r\nboth\r\n",
                 3,
                 {},
                 {}},
        LineCase{"IfOtherFormsHaveNoMeaning",
                 {{"DOOR/T.BAT", "@echo off\r\nif exist t.bat echo yes\r\n"}},
                 "t.bat",
                 "Syntax error\r\n",
                 0,
                 {},
                 {}},
        LineCase{"IfRedirected",
                 {{"DOOR/T.BAT", "@echo off\r\nif errorlevel 0 echo in>r.txt\r\n"}},
                 "t.bat",
                 "",
                 0,
                 {{"DOOR/R.TXT", "in\r\n"}},
                 {}},
        LineCase{"EchoOnShowsLines",
                 {{"DOOR/T.BAT", "echo hi\r\n@echo quiet\r\n"}},
                 "t.bat",
                 "C:\\DOOR>echo hi\r\nhi\r\nquiet\r\n",
                 0,
                 {},
                 {}},
        LineCase{"BatchCalledFromBatchDoesNotReturn",
                 {{"DOOR/A.BAT", "@echo off\r\nb.bat\r\necho back\r\n"},
                  {"DOOR/B.BAT", "echo in b\r\n"}},
                 "a.bat",
                 "in b\r\n",
                 0,
                 {},
                 {}},
        LineCase{"BatchRunsProgramOnPath",
                 {{"DOOR/T.BAT", "@echo off\r\nTell from batch\r\n"}},
                 "t",
                 "[from batch]\n",
                 0,
                 {},
                 {}},
        LineCase{
            "DriveAndDirectoryChangeInBatch",
            {{"DOOR/T.BAT", "@echo off\r\nD:\r\ncd sub\r\necho x>y.txt\r\ncd\r\nC:\r\ncd\r\n"}},
            "t.bat",
            "D:\\SUB\r\nC:\\DOOR\r\n",
            0,
            {{"D:SUB/Y.TXT", "x\r\n"}},
            {}},
        LineCase{"PercentInBatchInert",
                 {{"DOOR/T.BAT", "@echo off\r\necho %1 %PATH%\r\n"}},
                 "t.bat",
                 "%1 %PATH%\r\n",
                 0,
                 {},
                 {}},
        LineCase{"CtrlZEndsBatch",
                 {{"DOOR/T.BAT",
                   "@echo off\r\necho a\r\n\x1a"
                   "echo b\r\n"}},
                 "t.bat",
                 "a\r\n",
                 0,
                 {},
                 {}},
        LineCase{"BatchOutputRedirected",
                 {{"DOOR/T.BAT", "@echo off\r\necho one\r\ntell two\r\n"}},
                 "t.bat >all.txt",
                 "",
                 0,
                 {{"DOOR/ALL.TXT", "one\r\n[two]\n"}},
                 {}}),
    [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.Name); });

TEST(Command, LabelsAndBuiltinsAreNotFoundOnPath)
{
    // A program on PATH named like a built-in never replaces it.
    e2e::BbsHome home;
    // The decoy prints another word and ends in a bare \n, so choosing it over the built-in would
    // change the output in both respects.
    outside_test::SCRIPT(TOOLS(home), "echo", "printf 'wrong\\n'");
    auto r = COMMAND(home, "echo right");
    EXPECT_EQ(r.Out, "right\r\n");
}

// Drives a live process through its pipes, where the table's rows each hand over a single line and
// collect the result.
TEST(Command, InteractiveUntilExit)
{
    // Without /C (the sysop's DOS shell): lines from standard input until EXIT.
    e2e::BbsHome home;
    TOOLS(home);
    e2e::Options o;
    o.Path = e2e::BIN("command");
    o.Line = e2e::LineKind::Pipes;  // standard input and output are the harness's pipe
    o.Console = e2e::ConsoleKind::None;
    e2e::Program p(home, o);
    // Waiting for the prompt proves that the program is up and starts in C:\DOOR before anything
    // is typed. Without it the remaining steps would tell nothing, hence the ASSERT.
    ASSERT_TRUE(p.WaitCallerBytes("C:\\DOOR>"));
    // All four lines go in at once, so "echo never" can already be waiting when exit is read. The
    // interpreter has to stop there and not work through the rest of its input.
    p.CallerType("echo one\r\ncd \\BBS\r\nexit\r\necho never\r\n");
    // The exit code and the absence of "never" mean something only once the process has ended.
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), 0);
    // Searched for rather than compared whole, since prompts stand between the outputs.
    EXPECT_NE(p.CallerBytes().find("one\r\n"), std::string::npos);
    // The prompt after cd names the new directory, so the change lasts from one typed line to the
    // next.
    EXPECT_NE(p.CallerBytes().find("C:\\BBS>"), std::string::npos);
    EXPECT_EQ(p.CallerBytes().find("never"), std::string::npos);
}

}  // namespace
