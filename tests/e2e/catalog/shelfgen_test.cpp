// SHELFGEN: temp.lst from the drive report DRVPROBE writes, innie and outtie, and its texts.
#include <gtest/gtest.h>

#include <algorithm>

#include "catalog/shelfgen.h"
#include "tests/e2e/catalog/tools.h"

namespace {

using cattest::CRLF;
using cattest::RUN;

// A CD on E: and its drive report in C:\DOOR (DRVPROBE run first, as the sysop does).
struct Shelf {
    // Each Shelf owns its own home, so a report or draft left by one test or loop round can't be
    // read by another.
    e2e::BbsHome Home;
    explicit Shelf(bool atRoot = false)
    {
        // The order matters: the files are written before READONLY takes the write bits from the
        // tree, and DRVPROBE runs last so that its report covers all of them.
        Home.AddDrive('E');
        Home.WriteFile("FILES.BBS", "x", 'E');
        Home.WriteFile("UTILS/FILES.BBS", "x", 'E');
        Home.WriteFile("UTILS/FILE_ID.DIZ", "x", 'E');
        Home.WriteFile("GAMES/FILES.ZIP", "x", 'E');
        Home.WriteFile("10_UTIL/DIRX.LST", "x", 'E');
        cattest::READONLY(Home.DriveDir('E'));
        // Set before DRVPROBE runs, so that the report and the later draft both land in the root
        // of C: and Dir() looks there too.
        if (atRoot) Home.CurDir['C'] = "\\";
        auto r = RUN(Home, "drvprobe", {"E:"});
        EXPECT_NE(r.Out.find("All Done!"), std::string::npos) << r.Out;
    }
    // Where the tools leave their files, as a prefix for ReadFile: empty when the current
    // directory of C: is the root, "DOOR/" otherwise, also when CurDir has no entry for C. The
    // count comes first because at() throws on a missing key.
    std::string Dir() const
    {
        return Home.CurDir.count('C') && Home.CurDir.at('C') == "\\" ? "" : "DOOR/";
    }
    // Empty when no draft was written, which is what NoMatchingBlockWritesNothing checks.
    std::optional<std::string> Temp() const { return Home.ReadFile(Dir() + "TEMP.LST"); }
};

// The innie ending. InnieWithOneListingName compares the whole screen with it, so nothing may
// follow the last line.
const char* const Done =
    "Your temp.lst for this CD is done.  Try it out and see if it works and\n"
    "if it does, then edit your temp.lst with a text editor to supply needed\n"
    "information and rename temp.lst to a name of your choice.  Running this\n"
    "program again will over-write your just made temp.lst file.\n\nThanks!\n";
// The outtie ending: such a draft still needs its listing names edited by hand.
const char* const NearlyDone =
    "Your temp.lst for this CD is nearly done.  You will have to edit the file\n"
    "names, e.g., your DIR files to have the appropriate name/number with the\n"
    "appropriate subdirectory on your CD.  Do this first with a text editor.\n"
    "Then try your list out.  If it works, then rename your temp.lst to a name\n"
    "of your choice.  Running this program again will over-write your just-made\n"
    "temp.lst file.\n\nThanks!\n";

TEST(Shelfgen, InnieWithOneListingName)
{
    Shelf s;
    // The old draft must be gone afterwards: the exact comparison below would fail if the new
    // lines were appended to it.
    s.Home.WriteFile("DOOR/TEMP.LST", "an old draft");
    auto r = RUN(s.Home, "shelfgen", {"/powerpak", "/files.bbs", "/in", "/yes"});
    // The root has an empty directory name, hence the line that starts with a colon and the two
    // blanks after "Dir". GAMES and 10_UTIL hold no FILES.BBS and get no line. The values were
    // typed in lower case and come out in upper case.
    EXPECT_EQ(s.Temp(), CRLF({"POWERPAK:FILES.BBS:IN", ":Dir  User Desc$ here",
                              "UTILS:Dir UTILS User Desc$ here"}));
    EXPECT_EQ(r.Out,
              "Shelfgen   A utility to assist in rapid creation of CD.LST files for\n"
              "           TARN2DOR.\n\nStarting operations on C:\\DOOR\nPlease stand by...\n\n" +
                  std::string(Done));
}

TEST(Shelfgen, InnieWithTheNamePerDirectory)
{
    Shelf s;
    // All values in one argument here, separate arguments in the test above: both forms must be
    // split alike.
    RUN(s.Home, "shelfgen", {"/POWERPAK /FILES.BBS /IN /NO"});
    // With /NO the listing name stands in each line as directory@name; for the root only
    // "@FILES.BBS" is left before the colon.
    EXPECT_EQ(s.Temp(), CRLF({"POWERPAK:FILES.BBS:IN", "@FILES.BBS:Dir  User Desc$ here",
                              "UTILS@FILES.BBS:Dir UTILS User Desc$ here"}));
}

TEST(Shelfgen, OuttieLines)
{
    Shelf s;
    auto r = RUN(s.Home, "shelfgen", {"/NIGHTOWL 10 /DIRX.LST /OUT /YES /NIGHT\\TEXT"});
    // With /YES the line for 10_UTIL starts with DIR10, with /NO below it starts with the fixed
    // DIRXX. The header has dirx.lst in lower case though it was typed in capitals, and ends with
    // the fifth value.
    EXPECT_EQ(s.Temp(), CRLF({"NIGHTOWL 10:dirx.lst:OUT:NIGHT\\TEXT",
                              "DIR10:10_UTIL:Dir 10_UTIL User Desc$ here"}));
    EXPECT_NE(r.Out.find(NearlyDone), std::string::npos) << r.Out;
    // A second run in the same home: its draft replaces the first one.
    RUN(s.Home, "shelfgen", {"/NIGHTOWL 10 /DIRX.LST /OUT /NO /NIGHT\\TEXT"});
    EXPECT_EQ(s.Temp(), CRLF({"NIGHTOWL 10:dirx.lst:OUT:NIGHT\\TEXT",
                              "DIRXX:10_UTIL:Dir 10_UTIL User Desc$ here"}));
}

TEST(Shelfgen, StartedAtARootTheBlocksShiftByOne)
{
    Shelf s(true);
    RUN(s.Home, "shelfgen", {"/NIGHTOWL /DIRX.LST /OUT /Y /LISTS"});
    // The directory field between the two colons is empty and the name is DIR0, where the start
    // from C:\DOOR gave DIR10 and 10_UTIL.
    EXPECT_EQ(s.Temp(), CRLF({"NIGHTOWL:dirx.lst:OUT:LISTS", "DIR0::Dir  User Desc$ here"}));
}

TEST(Shelfgen, OuttieCountStopsAtTheLastDirectory)
{
    e2e::BbsHome home;
    home.AddDrive('E');
    // All three names lie in one directory and the root has none, so there are more candidates
    // than directories.
    for (const char* f : {"SUB/DIR1.LST", "SUB/DIR2.LST", "SUB/DIRX.LST"})
        home.WriteFile(f, "x", 'E');
    RUN(home, "drvprobe", {"E:"});
    RUN(home, "shelfgen", {"/CD /DIRX.LST /OUT /NO /LISTS"});
    // Three candidates, one directory after the root: one line, no empty directory field.
    EXPECT_EQ(home.ReadFile("DOOR/TEMP.LST"),
              CRLF({"CD:dirx.lst:OUT:LISTS", "DIRXX:SUB:Dir SUB User Desc$ here"}));
}

TEST(Shelfgen, NoMatchingBlockWritesNothing)
{
    // Just the start of the message, so the check holds for whatever names follow it.
    const std::string none = "No block of report.dia names";
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"/POWERPAK /DESCRIPT.ION /IN /YES"},  // nothing of that name
             {"/GAMES /FILES.ZIP /IN /YES"},        // a .ZIP is never a candidate
             {"/CD-ROM /FILES.BBS /IN /YES"},       // "-" splits: the display file is ROM
             {"/POWERPAK /DESCRIPT.ION /OUT /YES /LISTS"}}) {  // no outtie candidate
        // A new Shelf for each case, so that a draft found by Temp() can only come from this run.
        Shelf s;
        auto r = RUN(s.Home, "shelfgen", args);
        EXPECT_FALSE(s.Temp()) << args[0];
        EXPECT_NE(r.Out.find(none), std::string::npos) << args[0] << r.Out;
        EXPECT_EQ(r.Out.find("Your temp.lst"), std::string::npos) << args[0] << r.Out;
    }
}

TEST(Shelfgen, UsageAndMissingReport)
{
    e2e::BbsHome home;
    // Two values, the first of them empty, are too few: the usage text comes.
    auto usage = RUN(home, "shelfgen", {"/", "/FILES.BBS"});
    EXPECT_NE(usage.Out.find("This program needs commandline startup parameters of this format:\n\n"
                             "shelfgen /cdname /display-file-type /in or out /yes or no /where\n"),
              std::string::npos)
        << usage.Out;
    EXPECT_NE(usage.Out.find("Please see docs for more information.\n"), std::string::npos);
    // The values are complete this time, but DRVPROBE was never run in this home, so there is no
    // report.dia to read.
    auto missing = RUN(home, "shelfgen", {"/CD /FILES.BBS /IN /YES"});
    EXPECT_NE(missing.Out.find(
                  "Oops...  you must have a report.dia file prior to running this file.  Thanks.\n"
                  "Please use DRVPROBE.EXE prior to using SHELFGEN.EXE.  Thanks!\n"),
              std::string::npos)
        << missing.Out;
    EXPECT_FALSE(home.Exists("DOOR/TEMP.LST"));
}

TEST(Shelfgen, ValuesSplitAtSlashAndDash)
{
    // Calls the splitter directly. Text before the first slash is dropped, blanks around a value
    // are trimmed but kept inside it ("ROM 2"), and the surplus a and b must not run into the
    // fifth value.
    auto v = SHELFARGS("IGNORED /CD-ROM 2 / FILES.BBS /IN/Y/a/b");
    EXPECT_EQ(v[0], "CD");
    EXPECT_EQ(v[1], "ROM 2");
    EXPECT_EQ(v[2], "FILES.BBS");
    EXPECT_EQ(v[3], "IN");
    EXPECT_EQ(v[4], "Y");
}

// The door offers 230 directories of a list file: a draft with more says so on the screen.
TEST(Shelfgen, ADraftOfMoreThan230DirectoriesSaysSo)
{
    // Both sides of the limit: 230 directories give no warning, 231 do.
    for (int dirs : {230, 231}) {
        e2e::BbsHome home;
        // The report is written by hand, which spares making hundreds of directories. This head
        // says that the root of E: has no listing, so the root adds no line to the draft.
        std::vector<std::string> report = {"C",
                                           "DOOR",
                                           "C:\\DOOR",
                                           "",
                                           "E:\\",
                                           "Testing for E:\\*.bbs",
                                           "No other *.bbs detected."};
        for (int i = 0; i < dirs; ++i) {
            // Counting from 1000 keeps the names equally long: D1000 to D1229, or D1230 for 231
            // directories.
            const std::string d = "E:\\D" + std::to_string(1000 + i);
            report.insert(report.end(), {"", d, "Testing for " + d + "\\*.bbs",
                                         "First possible file is: " + d + "\\FILES.BBS"});
        }
        report.push_back("All Done!");
        home.WriteFile("DOOR/REPORT.DIA", CRLF(report));
        auto r = RUN(home, "shelfgen", {"/BIG /FILES.BBS /IN /YES"});
        auto temp = home.ReadFile("DOOR/TEMP.LST");
        ASSERT_TRUE(temp);
        // One line per directory and the header: 231 line ends for 230 directories, 232 for 231.
        // The draft is written in full even above the limit.
        EXPECT_EQ(std::count(temp->begin(), temp->end(), '\n'), dirs + 1);
        const std::string warning =
            "temp.lst names 231 directories; the door offers the first 230 of a list file.\n";
        // The warning must stand between the opening text and the closing one.
        if (dirs > 230)
            EXPECT_NE(r.Out.find("Please stand by...\n\n" + warning +
                                 "\nYour temp.lst for this CD is done."),
                      std::string::npos)
                << r.Out;
        else
            EXPECT_EQ(r.Out.find("the door offers"), std::string::npos) << r.Out;
    }
}

}  // namespace
