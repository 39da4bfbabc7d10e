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
    Engine() {
        Home.AddDrive('E');
        const std::string stub = Home.Host("DOOR/hopdirx");
        e2e::SPIT(stub, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Home.Root() + "/tails'\n"
                        "case \"$1\" in *FAILS*) exit 1;; esac\n");
        ::chmod(stub.c_str(), 0755);
    }
    cattest::Ran Run(const std::vector<std::string>& cfg) {
        Home.WriteFile("DOOR/HopDirx.cfg", CRLF(cfg));
        return RUN(Home, "hopengin");
    }
    std::string Tails() { return e2e::SLURP(Home.Root() + "/tails"); }
};

const char* const Oops =
    "Ooops.... an error.\n\nYou must have a HOPDIRX.CFG in an appropriate structure to use\n"
    "HopEngine.  Hopdirx.exe must also be in HOPENGINE's same subdirectory.\n";

TEST(Hopengin, RunsHopdirxForEachDirectory) {
    Engine e;
    auto r = e.Run({"; the shareware CD", "E:", "in", "0", "n", "UTILS", "GAMES\\ARCADE"});
    EXPECT_EQ(e.Tails(), "E:\\UTILS IN 0\nE:\\GAMES\\ARCADE IN 0\n");
    EXPECT_EQ(r.Out, "\nWorking on: E:\\UTILS as an IN with dlc=0\n"
                     "\nWorking on: E:\\GAMES\\ARCADE as an IN with dlc=0\n"
                     "\nHopDirx Engine signing off! :-)\n");
}

TEST(Hopengin, ValuesLoseTrailingBlanksAndDlcIsPassedAsWritten) {
    Engine e;
    e.Run({"E:\\SHARE  ", "Out ", "06", "no", "UTILS   "});
    EXPECT_EQ(e.Tails(), "E:\\SHARE\\UTILS OUT 06\n");
}

TEST(Hopengin, HeaderAloneRunsNothing) {
    Engine e;
    auto r = e.Run({"E:", "IN", "0", "N"});
    EXPECT_EQ(e.Tails(), "");
    EXPECT_EQ(r.Out, "\nHopDirx Engine signing off! :-)\n");
}

TEST(Hopengin, ACommentAfterABlankIsAValue) {
    Engine e;
    e.Run({"E:", " ; not a comment", "IN", "0", "UTILS"});
    // The layout is now " ; NOT A COMMENT", dlc "IN", the flag "0", UTILS still a directory.
    EXPECT_EQ(e.Tails(), "E:\\UTILS  ; NOT A COMMENT IN\n");
}

TEST(Hopengin, DeleteFlagRemovesOldInnieListings) {
    Engine e;
    e.Home.WriteFile("UTILS/DIRX.LST", "old", 'E');
    e.Home.WriteFile("GAMES/README", "", 'E');
    // A directory without a dirx.lst is no error: its run is made too.
    auto r = e.Run({"E:", "OUT", "0", "yes", "UTILS", "GAMES"});
    EXPECT_FALSE(e.Home.Exists("UTILS/DIRX.LST", 'E'));
    EXPECT_EQ(e.Tails(), "E:\\UTILS OUT 0\nE:\\GAMES OUT 0\n");
    EXPECT_EQ(r.Out.find("Ooops"), std::string::npos) << r.Out;
}

TEST(Hopengin, AFailedRunIsReportedForItsDirectory) {
    Engine e;
    auto r = e.Run({"E:", "IN", "0", "N", "FAILS", "UTILS"});
    EXPECT_EQ(e.Tails(), "E:\\FAILS IN 0\nE:\\UTILS IN 0\n");
    EXPECT_EQ(r.Out, "\nWorking on: E:\\FAILS as an IN with dlc=0\n"
                     "HOPDIRX could not make the listing of E:\\FAILS.\n"
                     "\nWorking on: E:\\UTILS as an IN with dlc=0\n"
                     "\nHopDirx Engine signing off! :-)\n");
}

TEST(Hopengin, Errors) {
    {
        Engine e;   // no HopDirx.cfg
        auto r = RUN(e.Home, "hopengin");
        EXPECT_NE(r.Out.find(Oops), std::string::npos) << r.Out;
        EXPECT_EQ(r.Code, 0);
    }
    {
        Engine e;   // 201 values
        std::vector<std::string> cfg = {"E:", "IN", "0", "N"};
        for (int i = 0; i < 197; ++i) cfg.push_back("D" + std::to_string(i));
        auto r = e.Run(cfg);
        EXPECT_NE(r.Out.find(Oops), std::string::npos) << r.Out;
        EXPECT_EQ(e.Tails(), "");
    }
    {
        Engine e;   // a dirx.lst that cannot be deleted ends the run before its directory
        e.Home.WriteFile("RO/DIRX.LST", "old", 'E');
        cattest::READONLY(e.Home.DriveDir('E'));
        auto r = e.Run({"E:", "IN", "0", "Y", "RO", "UTILS"});
        EXPECT_NE(r.Out.find(Oops), std::string::npos) << r.Out;
        EXPECT_EQ(e.Tails(), "");
        EXPECT_TRUE(e.Home.Exists("RO/DIRX.LST", 'E'));
    }
}

}  // namespace
