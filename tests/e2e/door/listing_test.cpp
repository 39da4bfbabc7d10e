// The whole road through a CD's listing pages, end to end with a caller on a pty: the CD
// selection, the directory menu, the page with its selection letters, tagging, viewing a
// text file and a ZIP, the sysop's file locks and a directory whose listing is missing.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "tests/e2e/door/doorhome.h"
#include "tests/e2e/harness/files.h"

namespace fs = std::filesystem;

namespace {

using doortest::DoorHome;

// A door home with the demo's screens and catalogue, and the demo's CDs as drives E: and F:
// (copies, so a test may change them).
struct CdHome : DoorHome {
    CdHome() : DoorHome(true)
    {
        const fs::path demo = e2e::SOURCEPATH("demo/home/DOOR");
        for (const auto& f : fs::directory_iterator(demo)) {
            const std::string n = f.path().filename().string();
            if (n == "opsc" || n == "opscg" || n.rfind("main.", 0) == 0) continue;  // fixture's
            if (n == "TARN2DOR.CFG" || n == "NODE1.CFG" || n == "USERS.DAT") continue;
            fs::copy_file(f.path(), Home.Host("DOOR") + "/" + n,
                          fs::copy_options::overwrite_existing);
        }
        fs::copy(e2e::SOURCEPATH("demo/cds/SHARE"), Home.AddDrive('E'),
                 fs::copy_options::recursive);
        fs::copy(e2e::SOURCEPATH("demo/cds/TEXTLIB"), Home.AddDrive('F'),
                 fs::copy_options::recursive);
    }
};

// From the opening screen through the selection (seen when `selection` shows) and CD cd to
// its directory menu (seen when `menu` shows).
::testing::AssertionResult toDirectories(e2e::Program& p, const std::string& cd,
                                         std::string_view selection = "Sample Shareware CD",
                                         std::string_view menu = "Directory menu")
{
    const std::pair<std::string, std::string_view> road[] = {{"", "OPENING SCREEN"},
                                                             {"\r", "MAIN MENU"},
                                                             {"A\r", selection},
                                                             {cd + "\r", "MAIN MENU"},
                                                             {"C\r", menu}};
    for (const auto& [keys, seen] : road) {
        if (!keys.empty()) p.CallerType(keys);
        if (auto r = p.WaitCaller(seen); !r) return r;
    }
    return ::testing::AssertionSuccess();
}

// From the opening screen to the first page of directory dir of CD cd.
::testing::AssertionResult openDirectory(e2e::Program& p, const std::string& cd,
                                         const std::string& dir)
{
    if (auto r = toDirectories(p, cd); !r) return r;
    p.CallerType(dir + "\r");
    return p.WaitCaller("F I L E   L I S T I N G");
}

// Answers the page prompt with key (T, V or D in either case) and the question it asks with
// letter; then, unless answer is empty, waits for the door's answer among the caller's bytes
// (it may be drawn over at once).
::testing::AssertionResult pick(e2e::Program& p, char key, std::string_view letter,
                                std::string_view answer = {})
{
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    const char* question = up == 'T'   ? "Tag which file?"
                           : up == 'V' ? "View which file?"
                                       : "Send which file now?";
    p.CallerType(std::string(1, key) + "\r");
    if (auto r = p.WaitCaller(question); !r) return r;
    p.CallerType(std::string(letter) + "\r");
    return answer.empty() ? ::testing::AssertionSuccess() : p.WaitCallerBytes(answer);
}

// Download-now of the file at letter by ZMODEM, received by rz: what arrived as name, once
// the listing page is drawn again.
::testing::AssertionResult sendNow(CdHome& h, e2e::Program& p, std::string_view letter,
                                   const std::string& name, std::string& sent)
{
    if (auto r = pick(p, 'D', letter, name + " prepared for download."); !r) return r;
    if (auto r = p.WaitCaller("Q Quit :"); !r) return r;
    p.CallerType("Z\r");
    const std::string rzdir = h.Home.Root() + "/rz";
    fs::create_directories(rzdir);
    const e2e::RzResult rz = e2e::RECEIVEWITHRZ(p, rzdir);
    if (rz.BytesIn == 0) return ::testing::AssertionFailure() << "rz received nothing: " << rz.Log;
    if (auto r = p.WaitCaller("F I L E   L I S T I N G"); !r) return r;
    sent = e2e::SLURP(rzdir + "/" + name);
    return ::testing::AssertionSuccess();
}

TEST(ListingRoad, PageShowsLettersTagsAndLeaves)
{
    CdHome h;
    auto p = h.Start();
    ASSERT_TRUE(openDirectory(*p, "1", "1"));  // GAMES
    // The title line in cyan one column right, then the files with their letters.
    ASSERT_TRUE(p->WaitCaller("End of List"));
    ASSERT_TRUE(p->WaitCaller("Files listing for Subdirectory Games"));
    ASSERT_TRUE(p->WaitUntil([&] { return p->Caller().Find("CHESS.TXT    A").has_value(); },
                             "letter A in column 14"));
    const auto chess = p->Caller().Find("CHESS.TXT    A");
    EXPECT_EQ(chess->Col, 1);
    EXPECT_EQ(chess->Row, 5);  // row 4 is the title line
    EXPECT_TRUE(p->Caller().Find("MAZE.ZIP     B").has_value());
    EXPECT_TRUE(p->Caller().Find("TETRIS.DOC   C").has_value());
    EXPECT_TRUE(p->Caller().At(2, 49, "Games and puzzles"));

    // T and a lower-case letter tag the file; the message counts the visit's picks.
    ASSERT_TRUE(pick(*p, 't', "b", "MAZE.ZIP is now tagged. (1)"));
    ASSERT_TRUE(p->WaitCaller("[Y]es"));
    ASSERT_TRUE(pick(*p, 'T', "A", "CHESS.TXT is now tagged. (2)"));
    // A letter past the last file tags nothing.
    ASSERT_TRUE(pick(*p, 'T', "D"));
    p->Settle();

    const auto tags = h.Home.ReadFile("DOOR/1TAGLIST.DAT");
    ASSERT_TRUE(tags.has_value());
    EXPECT_EQ(*tags,
              "MAZE.ZIP|C:\\TEMP\\1\\MAZE.ZIP|E:\\GAMES\\MAZE.ZIP\r\n"
              "CHESS.TXT|C:\\TEMP\\1\\CHESS.TXT|E:\\GAMES\\CHESS.TXT\r\n");

    // At the end of the listing, Y leaves it: back in the directory menu's caller, the menu.
    p->CallerType("Y\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    // The node's copy of the listing is gone again, and no node lock is left.
    EXPECT_FALSE(h.Home.Exists("TEMP/1/DIRX.LST"));
    EXPECT_FALSE(h.Home.Exists("DOOR/W.NOW"));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

TEST(ListingRoad, ViewsATextFileAndAZipMember)
{
    CdHome h;
    auto p = h.Start();
    ASSERT_TRUE(openDirectory(*p, "1", "1"));
    ASSERT_TRUE(p->WaitCaller("End of List"));

    ASSERT_TRUE(pick(*p, 'V', "A", "Preparing CHESS.TXT for viewing.  Hold on!"));
    ASSERT_TRUE(p->WaitCaller("Chess openings"));
    // Page length 23: the MORE prompt comes; C runs on to the end.
    ASSERT_TRUE(p->WaitCaller("MORE"));
    p->CallerType("C");
    ASSERT_TRUE(p->WaitCaller("Press [Any Key] To Continue"));
    p->CallerType(" ");
    ASSERT_TRUE(p->WaitCaller("F I L E   L I S T I N G"));  // the page is drawn again
    EXPECT_FALSE(h.Home.Exists("TEMP/1/CHESS.TXT"));        // the viewing copy is gone
    EXPECT_FALSE(h.Home.Exists("DOOR/W.NOW"));

    ASSERT_TRUE(pick(*p, 'V', "B"));
    ASSERT_TRUE(p->WaitCaller("Extract textfile?"));
    EXPECT_TRUE(p->Caller().Contains("README.TXT"));
    EXPECT_TRUE(p->Caller().Contains("MAZE.TXT"));
    EXPECT_FALSE(p->Caller().Contains("SRC/MAZE.BAS"));  // a member in a directory
    p->CallerType("1\r");
    ASSERT_TRUE(p->WaitCaller("Maze readme"));
    ASSERT_TRUE(p->WaitCaller("Press [Any Key] To Continue"));
    p->CallerType(" ");
    ASSERT_TRUE(p->WaitCaller("View another textfile?"));
    p->CallerType("N\r");
    ASSERT_TRUE(p->WaitCaller("F I L E   L I S T I N G"));
    EXPECT_FALSE(h.Home.Exists("TEMP/1/TEMPO.ZIP"));
    EXPECT_FALSE(h.Home.Exists("TEMP/1/TEMP.TXT"));
    EXPECT_FALSE(h.Home.Exists("TEMP/1/TMP.TXT"));

    // A .DOC file is a text type too.
    ASSERT_TRUE(pick(*p, 'V', "C"));
    ASSERT_TRUE(p->WaitCaller("Falling blocks manual"));
    ASSERT_TRUE(p->WaitCaller("Press [Any Key] To Continue"));
    p->CallerType(" ");
    ASSERT_TRUE(p->WaitCaller("F I L E   L I S T I N G"));
}

TEST(ListingRoad, AViewedFileNamedLikeTheZipCommentFileLeavesTheNodesCopy)
{
    CdHome h;
    // The zip comment file is CHESS.TXT, like a file of the CD: viewing that file must not
    // replace (and then delete) the node's copy of the sysop's comment.
    std::string cfg = *h.Home.ReadFile("DOOR/tarn2dor.cfg");
    cfg.replace(cfg.find("note.txt"), 8, "CHESS.TXT");
    h.Home.WriteFile("DOOR/tarn2dor.cfg", cfg);
    h.Home.WriteFile("DOOR/CHESS.TXT", "The sysop's comment\r\n");
    auto p = h.Start();
    ASSERT_TRUE(openDirectory(*p, "1", "1"));
    ASSERT_TRUE(p->WaitCaller("End of List"));
    EXPECT_EQ(h.Home.ReadFile("TEMP/1/CHESS.TXT"), "The sysop's comment\r\n");
    ASSERT_TRUE(pick(*p, 'V', "A"));
    ASSERT_TRUE(p->WaitCaller("Chess openings"));
    ASSERT_TRUE(p->WaitCaller("MORE"));
    p->CallerType("C");
    ASSERT_TRUE(p->WaitCaller("Press [Any Key] To Continue"));
    p->CallerType(" ");
    ASSERT_TRUE(p->WaitCaller("F I L E   L I S T I N G"));
    EXPECT_EQ(h.Home.ReadFile("TEMP/1/CHESS.TXT"), "The sysop's comment\r\n");
    EXPECT_FALSE(h.Home.Exists("TEMP/1/VIEW.TMP"));  // the viewing copy is gone
}

TEST(ListingRoad, ACallerWhoHangsUpWhileAnotherNodeCopiesIsGoneWithinASecond)
{
    CdHome h;
    // Another node holds the node lock for as long as DOOR\hold.fla exists.
    h.Home.WriteFile("DOOR/hold.fla", "hold");
    e2e::Options o;
    o.Path = e2e::TESTBIN("lockprobe");
    o.Args = {"hold.fla"};
    o.Line = e2e::LineKind::None;
    e2e::Program other(h.Home, o);
    ASSERT_TRUE(other.WaitConsole("lockprobe LOCKED"));

    auto p = h.Start();
    ASSERT_TRUE(toDirectories(*p, "1"));
    p->CallerType("1\r");  // the listing copy waits for the lock
    ASSERT_TRUE(p->WaitCaller("Please wait while other node is done."));
    const auto dropped = std::chrono::steady_clock::now();
    p->DropLine();
    ASSERT_TRUE(p->WaitExit(std::chrono::milliseconds(5000)));
    EXPECT_LT(std::chrono::steady_clock::now() - dropped, std::chrono::milliseconds(1500));
    // The other node still holds its lock; this one never took it.
    EXPECT_EQ(h.Home.ReadFile("DOOR/w.now"), "Wait\r\n");
    h.Home.Remove("DOOR/hold.fla");
    ASSERT_TRUE(other.WaitExit());
}

TEST(ListingRoad, LockedOfflineAndMissing)
{
    CdHome h;
    // TETRIS.DOC forbidden, MAZE.ZIP behind a key; CHESS.TXT gone from the CD (offline).
    h.Home.WriteFile("DOOR/lock.lst", "tetris.doc\r\nMAZE.ZIP,open\r\n");
    h.Home.Remove("GAMES/CHESS.TXT", 'E');
    h.Home.Remove("TEXTS/DIRX.LST", 'E');  // directory 4 has no listing
    auto p = h.Start();
    ASSERT_TRUE(openDirectory(*p, "1", "1"));
    ASSERT_TRUE(p->WaitCaller("End of List"));

    ASSERT_TRUE(pick(*p, 'T', "C", "may not be taken here"));
    ASSERT_TRUE(p->WaitCaller("[Y]es"));

    ASSERT_TRUE(pick(*p, 'T', "B"));
    ASSERT_TRUE(p->WaitCaller("Enter its key"));
    p->CallerType("wrong\r");
    ASSERT_TRUE(p->WaitCallerBytes("may not be taken here"));
    EXPECT_FALSE(p->CallerBytes().find("wrong") != std::string::npos);  // the key is masked

    ASSERT_TRUE(pick(*p, 'T', "B"));
    ASSERT_TRUE(p->WaitCaller("Enter its key"));
    p->CallerType("Open\r");  // the key in another case
    ASSERT_TRUE(p->WaitCaller("[Y]es"));

    ASSERT_TRUE(pick(*p, 'T', "A", "CHESS.TXT is offline :-(."));
    p->Settle();
    const auto tags = h.Home.ReadFile("DOOR/1TAGLIST.DAT");
    ASSERT_TRUE(tags.has_value());
    EXPECT_EQ(*tags, "MAZE.ZIP|C:\\TEMP\\1\\MAZE.ZIP|E:\\GAMES\\MAZE.ZIP\r\n");

    // The missing listing ends only that visit: the menu comes back and the door goes on.
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    p->CallerType("C\r");
    ASSERT_TRUE(p->WaitCaller("Directory menu"));
    p->CallerType("4\r");
    ASSERT_TRUE(p->WaitCaller("The listing of this directory is not available."));
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    EXPECT_FALSE(h.Home.Exists("DOOR/W.NOW"));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

// A CD drive whose host directory is missing (a disc not mounted where PC_DRIVE_E says): the
// caller is told the listing is not available, and the sysop why, on standard error (with
// the mapping to check) and in the error log; the visit goes on.
TEST(ListingRoad, ACdDriveWithoutItsDirectoryTellsTheSysop)
{
    CdHome h;
    const std::string cd = h.Home.DriveDir('E');
    fs::remove_all(cd);
    auto p = h.Start();
    ASSERT_TRUE(openDirectory(*p, "1", "1"));  // GAMES
    ASSERT_TRUE(p->WaitCaller("The listing of this directory is not available."));
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    EXPECT_NE(p->Log().find("tarn2dor: E:\\GAMES\\dirx.lst cannot be read: Invalid drive; "
                            "PC_DRIVE_E=" +
                            cd + " does not exist\n"),
              std::string::npos)
        << p->Log();
    const auto log = h.Home.ReadFile("DOOR/ERR.LOG");
    ASSERT_TRUE(log.has_value());
    EXPECT_EQ(log->rfind("Error  15 in device: E: on ", 0), 0u) << *log;
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

TEST(ListingRoad, SixteenLinesFillAPageAndTheNextPageIsTheEnd)
{
    CdHome h;
    // A directory whose listing has exactly 16 taken lines (and skipped ones between).
    std::string listing;
    for (int i = 0; i < 16; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "FILE%02d.TXT", i + 1);
        listing += std::string(name) + std::string(12 - std::string(name).size(), ' ') +
                   "      100 01-01-24 File number " + std::to_string(i + 1) + "\r\n";
        listing += "NOEXTENSION line that is skipped\r\n";
    }
    h.Home.WriteFile("TEXTS/DIRX.LST", listing, 'E');
    auto p = h.Start();
    ASSERT_TRUE(openDirectory(*p, "1", "4"));
    ASSERT_TRUE(p->WaitCaller("[Y]es"));
    EXPECT_TRUE(p->Caller().Find("FILE16.TXT   P").has_value());
    EXPECT_FALSE(p->Caller().Contains("End of List"));
    EXPECT_FALSE(p->Caller().Contains("NOEXTENSION"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("End of List"));
    // The empty last page: no letter is valid.
    ASSERT_TRUE(pick(*p, 'T', "A"));
    p->Settle();
    EXPECT_FALSE(h.Home.Exists("DOOR/1TAGLIST.DAT"));
    p->CallerType("Y\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
}

TEST(ListingRoad, OuttieCdFindsItsListingsInTheListsDirectory)
{
    CdHome h;
    auto p = h.Start();
    ASSERT_TRUE(toDirectories(*p, "2", "Sample Text Library", "Popular science"));
    p->CallerType("2\r");
    ASSERT_TRUE(p->WaitCaller("STARS.TXT    B"));
    ASSERT_TRUE(pick(*p, 'T', "B", "STARS.TXT is now tagged. (1)"));
    p->Settle();
    const auto tags = h.Home.ReadFile("DOOR/1TAGLIST.DAT");
    ASSERT_TRUE(tags.has_value());
    // The listed files lie in the directory itself on the CD's drive.
    EXPECT_EQ(*tags, "STARS.TXT|C:\\TEMP\\1\\STARS.TXT|F:\\SCIENCE\\STARS.TXT\r\n");
}

TEST(ListingRoad, DownloadNowSendsThePickedFileByZmodem)
{
    CdHome h;
    auto p = h.Start("", 10);
    ASSERT_TRUE(openDirectory(*p, "1", "1"));
    ASSERT_TRUE(p->WaitCaller("End of List"));
    std::string sent;
    ASSERT_TRUE(sendNow(h, *p, "C", "TETRIS.DOC", sent));  // back on the page, drawn again
    EXPECT_EQ(sent, e2e::SLURP(h.Home.Host("GAMES/TETRIS.DOC", 'E')));
    const auto log = h.Home.ReadFile("DOOR/DL.LOG");
    ASSERT_TRUE(log.has_value());
    EXPECT_NE(log->find("E:\\GAMES\\TETRIS.DOC Z OK"), std::string::npos) << *log;
    EXPECT_FALSE(h.Home.Exists("DOOR/W.NOW"));
}

// Files without an extension, listed in the listing maker's columns: shown with their
// letters on the page, tagged, viewed by their type rule, found by the search and tagged
// there, and sent. A line of text in their place is still no entry.
TEST(ListingRoad, FilesWithoutAnExtensionAreEntries)
{
    CdHome h;
    h.Home.WriteFile("GAMES/README", "Read me", 'E');
    h.Home.WriteFile("GAMES/AUTHORS", std::string(1200, 'a'), 'E');
    const std::string listing = *h.Home.ReadFile("GAMES/DIRX.LST", 'E');
    h.Home.WriteFile("GAMES/DIRX.LST",
                     listing +
                         "README              7 01-01-01 Read me first\r\n"
                         "NOTES     are no entry of this listing 01-01-01\r\n"
                         "AUTHORS          1200 12-31-99\r\n",
                     'E');
    auto p = h.Start("", 10);
    ASSERT_TRUE(openDirectory(*p, "1", "1"));
    ASSERT_TRUE(p->WaitCaller("End of List"));
    ASSERT_TRUE(p->WaitCaller("AUTHORS      E"));
    const auto readme = p->Caller().Find("README       D");
    ASSERT_TRUE(readme) << p->Caller().Dump();
    EXPECT_TRUE(p->Caller().At(readme->Row, 1, "README       D      7 01-01-01 Read me first"))
        << p->Caller().Dump();
    EXPECT_TRUE(p->Caller().At(readme->Row + 1, 1, "AUTHORS      E   1200 12-31-99"))
        << p->Caller().Dump();
    EXPECT_FALSE(p->Caller().Contains("NOTES")) << p->Caller().Dump();

    // A view picks it; its type (the last three characters) is not one the door shows.
    ASSERT_TRUE(pick(*p, 'V', "D", "Preparing README for viewing.  Hold on!"));
    ASSERT_TRUE(p->WaitCallerBytes("Viewing this filetype is not supported."));
    ASSERT_TRUE(p->WaitCaller("[Y]es"));
    // Sent at once.
    std::string sent;
    ASSERT_TRUE(sendNow(h, *p, "E", "AUTHORS", sent));
    EXPECT_EQ(sent, std::string(1200, 'a'));
    ASSERT_TRUE(p->WaitCaller("[Y]es"));
    ASSERT_TRUE(pick(*p, 'T', "D", "README is now tagged."));
    ASSERT_TRUE(p->WaitCaller("[Y]es"));
    p->CallerType("Y\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));

    // The search finds one by a word of its name, and its prompt tags it.
    p->CallerType("S\r");
    ASSERT_TRUE(p->WaitCaller("Please Enter your 8 character (max) search string:"));
    p->CallerType("authors\r");
    ASSERT_TRUE(p->WaitCaller("More? [Y/n/(t)ag/(q)uit]:"));
    EXPECT_TRUE(p->Caller().At(4, 1, "AUTHORS      A   1200 12-31-99")) << p->Caller().Dump();
    ASSERT_TRUE(pick(*p, 'T', "A", "AUTHORS is now tagged."));
    ASSERT_TRUE(p->WaitCaller("More? [Y/n/(t)ag/(q)uit]:"));
    p->CallerType("Q\r");
    ASSERT_TRUE(p->WaitCaller("MAIN MENU"));
    EXPECT_EQ(h.Home.ReadFile("DOOR/1TAGLIST.DAT"),
              "README|C:\\TEMP\\1\\README|E:\\GAMES\\README\r\n"
              "AUTHORS|C:\\TEMP\\1\\AUTHORS|E:\\GAMES\\AUTHORS\r\n");
}

TEST(ListingRoad, EmptyLinesInTheListFileNameNoDirectory)
{
    CdHome h;
    const std::string list = *h.Home.ReadFile("DOOR/SHARE.LST");
    h.Home.WriteFile("DOOR/SHARE.LST", list + "\r\n   \r\n");
    auto p = h.Start();
    ASSERT_TRUE(openDirectory(*p, "1", "4"));
    ASSERT_TRUE(p->WaitCaller("STORY.TXT"));
    EXPECT_TRUE(p->Caller().At(2, 49, "Texts, poems and stories"));
}

TEST(ListingRoad, AContinuationLineIsShownWhole)
{
    CdHome h;
    // The writer's longest continuation piece: 47 characters, the last in file column 78.
    const std::string piece = "and a second line of the description, up to its";
    ASSERT_EQ(piece.size(), 47u);
    h.Home.WriteFile("TEXTS/DIRX.LST",
                     "STORY.TXT        4040 09-30-21 A long story in sixty lines, good for "
                     "the MORE\r\n" +
                         std::string(31, ' ') + piece + "\r\n",
                     'E');
    auto p = h.Start();
    ASSERT_TRUE(openDirectory(*p, "1", "4"));
    ASSERT_TRUE(p->WaitCaller("End of List"));
    // One blank, then the whole line: the piece runs from column 33 to column 79.
    EXPECT_TRUE(p->Caller().At(5, 33, piece)) << p->Caller().Dump();
}

TEST(ListingRoad, ALayoutThatIsNotInIsOuttieForTheMenuAndTheListing)
{
    CdHome h;
    // "INX:LISTS" is not "IN": the directory menu reads the lines as outtie lines, and the
    // listing is the line's own, in the outtie directory.
    h.Home.WriteFile("DOOR/TEXTLIB.LST",
                     "Sample Text Library:dirx.lst:INX:LISTS\r\n"
                     "CLASSIC.LST:CLASSICS:Classic literature\r\n");
    auto p = h.Start();
    ASSERT_TRUE(toDirectories(*p, "2", "Sample Text Library", "Classic literature"));
    p->CallerType("1\r");
    ASSERT_TRUE(p->WaitCaller("ODYSSEY.TXT  A"));
    EXPECT_FALSE(p->Caller().Contains("not available"));
}

// The sample screens as a newcomer's caller sees them: the main menu's frame on every row,
// the selection's headings apart, and prompt screens that cover what the last prompt left.
TEST(SampleScreens, DrawnForTheCaller)
{
    CdHome h;
    fs::copy_file(e2e::SOURCEPATH("demo/home/DOOR/main.ans"), h.Home.Host("DOOR") + "/main.ans",
                  fs::copy_options::overwrite_existing);
    auto p = h.Start();
    ASSERT_TRUE(p->WaitCaller("OPENING SCREEN"));
    p->CallerType("\r");
    ASSERT_TRUE(p->WaitCaller("M A I N   M E N U"));
    p->Settle();
    e2e::Screen& s = p->Caller();
    EXPECT_TRUE(s.At(3, 1, "║")) << s.Dump();
    EXPECT_TRUE(s.At(3, 78, "║")) << s.Dump();
    EXPECT_TRUE(s.At(3, 39, "Harness Test BBS")) << s.Dump();

    p->CallerType("A\r");
    ASSERT_TRUE(p->WaitCaller("Sample Shareware CD"));
    EXPECT_TRUE(s.At(3, 36, "State Num")) << s.Dump();
    p->CallerType("1\r");
    ASSERT_TRUE(p->WaitCaller("M A I N   M E N U"));
    p->CallerType("C\r");
    ASSERT_TRUE(p->WaitCaller("Directory menu"));
    p->CallerType("1\r");
    ASSERT_TRUE(p->WaitCaller("End of List"));

    p->CallerType("T\r");
    ASSERT_TRUE(p->WaitCaller("Tag which file?"));
    p->Settle();
    EXPECT_FALSE(s.Row(21).find("ownload now") != std::string::npos) << s.Dump();
    EXPECT_FALSE(s.Row(21).find("End of List") != std::string::npos) << s.Dump();
    p->CallerType("A\r");
    ASSERT_TRUE(p->WaitCallerBytes("CHESS.TXT is now tagged. (1)"));
    ASSERT_TRUE(p->WaitUntil(
        [&] {
            return s.Row(21).find("[Y]es") != std::string::npos &&
                   s.Row(21).find("tagged") == std::string::npos;
        },
        "the page prompt again, without the tag message"));
}

}  // namespace
