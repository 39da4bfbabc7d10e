// HOPENGIN: one HOPDIRX run per directory of HopDirx.cfg, through the command interpreter,
// with the exact command tails; the delete flag; the engine's errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/e2e/catalog/tools.h"
#include "tests/e2e/harness/files.h"

namespace {

using cattest::CRLF;
using cattest::RUN;

// A stand-in HOPDIRX in C:\DOOR (found before the real one) that notes its command tail and
// fails for a directory named FAILS.
struct Engine {
    e2e::BbsHome Home;
    Engine()
    {
        Home.AddDrive('E');
        const std::string stub = Home.Host("DOOR/hopdirx");
        e2e::SPIT(stub, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Home.Root() +
                            "/tails'\n"
                            "case \"$1\" in *FAILS*) exit 1;; esac\n");
        ::chmod(stub.c_str(), 0755);
    }
    cattest::Ran Run(const std::vector<std::string>& cfg)
    {
        Home.WriteFile("DOOR/HopDirx.cfg", CRLF(cfg));
        return RUN(Home, "hopengin");
    }
    std::string Tails() { return e2e::SLURP(Home.Root() + "/tails"); }
};

const char* const Oops =
    "Ooops.... an error.\n\nYou must have a HOPDIRX.CFG in an appropriate structure to use\n"
    "HopEngine.  Hopdirx.exe must also be in HOPENGINE's same subdirectory.\n";

TEST(Hopengin, RunsHopdirxForEachDirectory)
{
    Engine e;
    auto r = e.Run({"; the shareware CD", "E:", "in", "0", "n", "UTILS", "GAMES\\ARCADE"});
    EXPECT_EQ(e.Tails(), "E:\\UTILS IN 0\nE:\\GAMES\\ARCADE IN 0\n");
    EXPECT_EQ(r.Out,
              "\nWorking on: E:\\UTILS as an IN with dlc=0\n"
              "\nWorking on: E:\\GAMES\\ARCADE as an IN with dlc=0\n"
              "\nHopDirx Engine signing off! :-)\n");
}

TEST(Hopengin, ValuesLoseTrailingBlanksAndDlcIsPassedAsWritten)
{
    Engine e;
    e.Run({"E:\\SHARE  ", "Out ", "06", "no", "UTILS   "});
    EXPECT_EQ(e.Tails(), "E:\\SHARE\\UTILS OUT 06\n");
}

TEST(Hopengin, HeaderAloneRunsNothing)
{
    Engine e;
    auto r = e.Run({"E:", "IN", "0", "N"});
    EXPECT_EQ(e.Tails(), "");
    EXPECT_EQ(r.Out, "\nHopDirx Engine signing off! :-)\n");
}

TEST(Hopengin, ACommentAfterABlankIsAValue)
{
    Engine e;
    e.Run({"E:", " ; not a comment", "IN", "0", "UTILS"});
    // The layout is now " ; NOT A COMMENT", dlc "IN", the flag "0", UTILS still a directory.
    EXPECT_EQ(e.Tails(), "E:\\UTILS  ; NOT A COMMENT IN\n");
}

TEST(Hopengin, DeleteFlagRemovesOldInnieListings)
{
    Engine e;
    e.Home.WriteFile("UTILS/DIRX.LST", "old", 'E');
    e.Home.WriteFile("GAMES/README", "", 'E');
    // A directory without a dirx.lst is no error: its run is made too.
    auto r = e.Run({"E:", "OUT", "0", "yes", "UTILS", "GAMES"});
    EXPECT_FALSE(e.Home.Exists("UTILS/DIRX.LST", 'E'));
    EXPECT_EQ(e.Tails(), "E:\\UTILS OUT 0\nE:\\GAMES OUT 0\n");
    EXPECT_EQ(r.Out.find("Ooops"), std::string::npos) << r.Out;
}

TEST(Hopengin, AFailedRunIsReportedForItsDirectory)
{
    Engine e;
    auto r = e.Run({"E:", "IN", "0", "N", "FAILS", "UTILS"});
    EXPECT_EQ(e.Tails(), "E:\\FAILS IN 0\nE:\\UTILS IN 0\n");
    EXPECT_EQ(r.Out,
              "\nWorking on: E:\\FAILS as an IN with dlc=0\n"
              "HOPDIRX could not make the listing of E:\\FAILS.\n"
              "\nWorking on: E:\\UTILS as an IN with dlc=0\n"
              "\nNot listed: 1 of 2 directories:\n  E:\\FAILS (HOPDIRX failed)\n"
              "\nHopDirx Engine signing off! :-)\n");
}

// The screen's text with the lines that the 80th column broke joined again.
std::string unwrap(const std::string& out)
{
    std::string joined;
    size_t start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
        joined += out.substr(start, nl - start);
        if (nl - start != 80) joined += '\n';
    }
    return joined + out.substr(start);
}

// A DOS path of exactly len characters on drive E: 8-character directories and a shorter
// last one.
std::string longPath(size_t len)
{
    std::string path = "E:";
    for (int i = 0; path.size() + 9 < len; ++i)
        path += "\\DEEP" + std::to_string(1000 + i).substr(1);
    path += "\\" + std::string(len - path.size() - 1, 'Z');
    return path;
}

// Outtie listings named after the same last directory would be one listing: only the first
// of them is listed, the others are named on the screen, before the run and at its end.
TEST(Hopengin, DirectoriesOfOneLastNameShareNoListing)
{
    e2e::BbsHome home;
    home.AddDrive('E');
    home.WriteFile("AFRICA/CAIRO.TXT", "c", 'E');
    home.WriteFile("POSIX/AFRICA/LAGOS.TXT", "l", 'E');
    home.WriteFile("RIGHT/AFRICA/ACCRA.TXT", "a", 'E');
    home.WriteFile("ASIA/TOKYO.TXT", "t", 'E');
    home.WriteFile("DOOR/HopDirx.cfg", CRLF({"E:", "OUT", "0", "N", "AFRICA", "ASIA",
                                             "POSIX\\AFRICA", "RIGHT\\Africa"}));
    auto r = RUN(home, "hopengin");
    auto africa = home.ReadFile("DOOR/Africa.lst");
    ASSERT_TRUE(africa) << r.Out;
    EXPECT_NE(africa->find("CAIRO.TXT"), std::string::npos) << *africa;
    EXPECT_EQ(africa->find("LAGOS.TXT"), std::string::npos) << *africa;
    EXPECT_EQ(africa->find("ACCRA.TXT"), std::string::npos) << *africa;
    EXPECT_TRUE(home.Exists("DOOR/Asia.lst"));
    EXPECT_NE(
        r.Out.find(
            "\nThese directories would share one outtie listing; the first of each is listed:\n"
            "Africa.lst: E:\\AFRICA\n"
            "    not listed: E:\\POSIX\\AFRICA\n"
            "    not listed: E:\\RIGHT\\Africa\n"
            "\nWorking on: E:\\AFRICA as an OUT with dlc=0\n"),
        std::string::npos)
        << r.Out;
    EXPECT_NE(
        r.Out.find("\nNot listed: E:\\POSIX\\AFRICA (its listing Africa.lst is E:\\AFRICA's)\n"),
        std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("\nNot listed: 2 of 4 directories:\n"
                         "  E:\\POSIX\\AFRICA (its listing Africa.lst is E:\\AFRICA's)\n"
                         "  E:\\RIGHT\\Africa (its listing Africa.lst is E:\\AFRICA's)\n"
                         "\nHopDirx Engine signing off! :-)\n"),
              std::string::npos)
        << r.Out;
    // Innie listings lie in their own directories: nothing is shared.
    home.WriteFile("DOOR/HopDirx.cfg", CRLF({"E:", "IN", "0", "N", "AFRICA", "POSIX\\AFRICA"}));
    r = RUN(home, "hopengin");
    EXPECT_TRUE(home.Exists("AFRICA/DIRX.LST", 'E'));
    EXPECT_TRUE(home.Exists("POSIX/AFRICA/DIRX.LST", 'E'));
    EXPECT_EQ(r.Out.find("Not listed"), std::string::npos) << r.Out;
}

// A command tail that DOS would cut is not run: the directory is reported as failed and the
// next one follows. 126 characters still fit.
TEST(Hopengin, ACommandLineTooLongForDosIsNotRun)
{
    e2e::BbsHome home;
    home.AddDrive('E');
    const std::string tooLong = longPath(123), fits = longPath(120);  // + " OUT 0"
    ASSERT_EQ((tooLong + " OUT 0").size(), 129u);
    ASSERT_EQ((fits + " OUT 0").size(), 126u);
    home.WriteFile(std::string(tooLong.substr(3)) + "\\LONG.TXT", "x", 'E');
    home.WriteFile(std::string(fits.substr(3)) + "\\FITS.TXT", "x", 'E');
    home.WriteFile("DOOR/HopDirx.cfg",
                   CRLF({"E:", "OUT", "0", "N", tooLong.substr(3), fits.substr(3)}));
    const std::string before = cattest::SNAPSHOT(home.DriveDir('E'));
    auto r = RUN(home, "hopengin");
    r.Out = unwrap(r.Out);
    EXPECT_NE(
        r.Out.find("\nWorking on: " + tooLong +
                   " as an OUT with dlc=0\n"
                   "Its command line is 129 characters long, more than DOS takes (126): not run.\n"
                   "HOPDIRX could not make the listing of " +
                   tooLong + ".\n"),
        std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("\nNot listed: 1 of 2 directories:\n  " + tooLong +
                         " (command line too long)\n"),
              std::string::npos)
        << r.Out;
    // Nothing written on the CD; the directory that fits is listed.
    EXPECT_EQ(cattest::SNAPSHOT(home.DriveDir('E')), before);
    auto zz =
        home.ReadFile("DOOR/" + std::string(fits.size() - fits.rfind('\\') - 1, 'Z') + ".lst");
    ASSERT_TRUE(zz) << r.Out;
    EXPECT_NE(zz->find("FITS.TXT"), std::string::npos);
    EXPECT_EQ(zz->find("LONG.TXT"), std::string::npos);
}

TEST(Hopengin, Errors)
{
    {
        Engine e;  // no HopDirx.cfg
        auto r = RUN(e.Home, "hopengin");
        EXPECT_NE(r.Out.find(Oops), std::string::npos) << r.Out;
        EXPECT_EQ(r.Code, 0);
    }
    {
        Engine e;  // 201 values
        std::vector<std::string> cfg = {"E:", "IN", "0", "N"};
        for (int i = 0; i < 197; ++i) cfg.push_back("D" + std::to_string(i));
        auto r = e.Run(cfg);
        EXPECT_NE(r.Out.find(Oops), std::string::npos) << r.Out;
        EXPECT_EQ(e.Tails(), "");
    }
    {
        Engine e;  // a dirx.lst that cannot be deleted ends the run before its directory
        e.Home.WriteFile("RO/DIRX.LST", "old", 'E');
        cattest::READONLY(e.Home.DriveDir('E'));
        auto r = e.Run({"E:", "IN", "0", "Y", "RO", "UTILS"});
        EXPECT_NE(r.Out.find(Oops), std::string::npos) << r.Out;
        EXPECT_EQ(e.Tails(), "");
        EXPECT_TRUE(e.Home.Exists("RO/DIRX.LST", 'E'));
    }
}

}  // namespace
