// The tools at the sysop's terminal: drawn on the console, answers typed there, a timed
// pause that a key ends.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/e2e/harness/harness.h"

namespace {

e2e::Options atConsole(const std::string& prog, std::vector<std::string> args = {})
{
    e2e::Options o;
    o.Path = e2e::BIN(prog);
    o.Args = std::move(args);
    o.Line = e2e::LineKind::None;
    o.Console = e2e::ConsoleKind::Pty;
    return o;
}

TEST(ToolConsole, HopdirxAsksAtTheTerminal)
{
    e2e::BbsHome home;
    home.AddDrive('E');
    home.WriteFile("UTILS/PKZ.EXE", "pk", 'E');
    e2e::Program p(home, atConsole("hopdirx"));
    ASSERT_TRUE(p.WaitConsole("What pathname/subdirectory (e.g., C:\\max\\file\\bbs) to do?"));
    EXPECT_TRUE(p.Console().Contains("via HOPENGin for long automated jobs."))
        << p.Console().Dump();
    p.SysopType("e:\\utilx");
    p.SysopKey(e2e::Key::Backspace);
    p.SysopType("s\r");
    ASSERT_TRUE(p.WaitConsole("Is this configuration an 'innie' or 'outtie?' [IN/OUT]"));
    p.SysopType("out\r");
    ASSERT_TRUE(p.WaitConsole("What number of spaces to adjust?"));
    p.SysopType("0\r");
    ASSERT_TRUE(p.WaitConsole("All done!  Thanks.  Look for Utils.lst in this subdirectory."));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_TRUE(p.Console().Contains("e:\\utils")) << p.Console().Dump();
    auto lst = home.ReadFile("DOOR/Utils.lst");
    ASSERT_TRUE(lst);
    EXPECT_NE(lst->find("PKZ.EXE             2 "), std::string::npos) << *lst;
}

TEST(ToolConsole, AKeyEndsTheTimedPause)
{
    e2e::BbsHome home;
    e2e::Program p(home, atConsole("drvprobe"));
    ASSERT_TRUE(
        p.WaitConsole("This program needs a commandline entry of which Drive to diagnose,"));
    const auto t0 = std::chrono::steady_clock::now();
    p.SysopType("x");
    ASSERT_TRUE(p.WaitExit());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
    // The last picture stays on the terminal.
    EXPECT_TRUE(p.Console().Contains("the format Drive letter and colon.")) << p.Console().Dump();
}

// A tool's last screen stays on a terminal with an alternate screen (as xterm's) after the
// tool has ended, below what the terminal showed before: its closing text, its failures.
TEST(ToolConsole, TheLastScreenStaysAfterTheToolEnds)
{
    struct Case {
        const char* Prog;
        std::vector<std::string> Args;
        std::vector<std::string> Stays;  // texts of the last screen, each from column 1
    };
    const Case cases[] = {
        {"hopdirx",
         {"E:\\UTILS", "OUT", "0"},
         {"Make DIRX.LST files in a flash.",
          "All done!  Thanks.  Look for Utils.lst in this subdirectory."}},
        {"hopengin",
         {},
         {"HOPDIRX could not make the listing of E:\\NOSUCH.", "Not listed: 1 of 2 directories:",
          "  E:\\NOSUCH (HOPDIRX failed)", "HopDirx Engine signing off! :-)"}},
        {"shelfgen",
         {"/CD /FILES.BBS /IN /YES"},
         {"Oops...  you must have a report.dia file prior to running this file.  Thanks."}},
    };
    for (const Case& c : cases) {
        e2e::BbsHome home;
        home.AddDrive('E');
        home.WriteFile("UTILS/PKZ.EXE", "pk", 'E');
        home.WriteFile("DOOR/HopDirx.cfg", "E:\r\nOUT\r\n0\r\nN\r\nNOSUCH\r\nUTILS\r\n");
        e2e::Options o = atConsole(c.Prog, c.Args);
        o.ConsoleAltScreen = true;
        o.ClockScale = 50;  // SHELFGEN's opening pause
        e2e::Program p(home, o);
        ASSERT_TRUE(p.WaitExit()) << c.Prog;
        for (const std::string& text : c.Stays) {
            const auto at = p.Console().Find(text);
            EXPECT_TRUE(at && at->Col == 1) << c.Prog << ": " << text << "\n" << p.Console().Dump();
        }
        // In its colours: SHELFGEN's error text is light red.
        if (std::string(c.Prog) == "shelfgen") {
            const auto at = p.Console().Find(c.Stays[0]);
            ASSERT_TRUE(at.has_value());
            EXPECT_EQ(p.Console().Cell(at->Row, at->Col).Fg, 1);
            EXPECT_TRUE(p.Console().Cell(at->Row, at->Col).Bold);
        }
    }
}

}  // namespace
