// The tag list editor: its numbers and totals against the limits, the 12-row wrap, and the
// removals by number and by A, on a tag list of files on drive E.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door/hooks.h"
#include "door/tagedit.h"
#include "door/taglist.h"
#include "pc/bios/bios.h"
#include "session/session.h"
#include "tests/search/fixture.h"

using namespace searchtest;

namespace {

TEST(TagEditTexts, NumbersLabelsAndAnswers)
{
    EXPECT_EQ(TAGENTRYLABEL(1), "001");
    EXPECT_EQ(TAGENTRYLABEL(12), "012");
    EXPECT_EQ(TAGENTRYLABEL(100), "100");
    EXPECT_EQ(TAGENTRYLABEL(1234), "1234");
    EXPECT_EQ(SIGNEDNUM(0), " 0");
    EXPECT_EQ(SIGNEDNUM(9600), " 9600");
    EXPECT_EQ(SIGNEDNUM(-1024), "-1024");
    EXPECT_EQ(SIGNEDNUM(INT64_MIN), "-9223372036854775808");
    struct Case {
        const char* answer;
        int64_t n;
    };
    for (const Case& c : std::vector<Case>{{"", 0},
                                           {"A", 0},
                                           {"0", 0},
                                           {"99", 99},
                                           {"-1", -1},
                                           {" 7", 7},
                                           {"+3", 3},
                                           {"1.", 1},
                                           {"12X", 12},
                                           {"-0", 0}})
        EXPECT_EQ(ANSWERLEAD(c.answer), c.n) << c.answer;
    EXPECT_GT(ANSWERLEAD("99999999999999999999999"), int64_t(100000000000000000));
    EXPECT_EQ(TAGFIELDWIDTH(0), 2);
    EXPECT_EQ(TAGFIELDWIDTH(99), 2);
    EXPECT_EQ(TAGFIELDWIDTH(100), 3);
}

class TagEdit : public SearchTest {
protected:
    // Files on the CD and their tag lines, in order.
    std::string Tags(const std::vector<std::pair<std::string, int64_t>>& files)
    {
        std::string text;
        for (const auto& [name, size] : files) {
            const std::string path = CdFile("UTIL/" + name);
            SPIT(path, "");
            if (::truncate(path.c_str(), size) != 0) ADD_FAILURE() << path;
            text += name + "|C:\\TEMP\\1\\" + name + "|E:\\UTIL\\" + name + "\r\n";
        }
        SPIT(HomeFile("1TAGLIST.DAT"), text);
        return text;
    }
    std::vector<std::pair<std::string, int64_t>> Files(int n, int64_t size)
    {
        std::vector<std::pair<std::string, int64_t>> v;
        for (int i = 1; i <= n; ++i) v.push_back({"F" + std::to_string(i) + ".ZIP", size});
        return v;
    }
    std::string At(int row, int col, size_t len) { return ROWTEXT(row).substr(col - 1, len); }
    std::string Message() { return ROWTEXT(23).substr(2, 55); }
};

TEST_F(TagEdit, ShowsSizesTimesTotalsAndTheLimitMessage)
{
    Session.ConnectBaud = 0;  // read as 2400: 240 characters a second
    Session.KToday = 10;
    Session.KDailyLimit = 20;  // 10 KiB left
    Tags({{"A.ZIP", 2400}, {"B.ZIP", 14400}});
    Script({{"Q\r", [&] {
                 EXPECT_EQ(At(2, 24, 20), "Time left: 60 min.  ");
                 EXPECT_EQ(At(22, 2, 65),
                           " 10240 bytes remain available to you today.  Adjust as necessary.");
                 EXPECT_EQ(At(6, 5, 3), "001");
                 EXPECT_EQ(At(6, 10, 5), "A.ZIP");
                 EXPECT_EQ(At(6, 24, 5), " 2400");
                 // 2400 bytes at 240 characters a second take 10 seconds; B.ZIP below takes 14400
                 // / 240 = 60 seconds.
                 EXPECT_EQ(At(6, 36, 4), "0:10");
                 EXPECT_EQ(At(6, 44, 5), " 2400");
                 EXPECT_EQ(At(6, 59, 1), "*");
                 EXPECT_EQ(At(7, 5, 3), "002");
                 EXPECT_EQ(At(7, 36, 4), "1:00");
                 EXPECT_EQ(At(19, 24, 6), " 16800");
                 EXPECT_EQ(At(19, 36, 4), "1:10");
                 // 16800 bytes: 16 KiB of 10 left.
                 EXPECT_EQ(Message(), "Taglist exceeds kilobyte allotment.  Adjust taglist.   ");
             }}});
    EDITTAGS();
    EXPECT_EQ(Session.ConnectBaud, 2400);
    EXPECT_EQ(StepsLeft(), 0u);
}

TEST_F(TagEdit, MeetsAtExactlyTheKilobytesLeftAndTimeComesLast)
{
    struct Case {
        int64_t bytes;
        int minutes;
        const char* message;
    };
    // 10 KiB are left. Only whole KiB count, so 11263 bytes count as 10 and pass, while 11264
    // count as 11 and fail. The last case breaks both limits, and the time message wins.
    const std::vector<Case> cases = {
        {10 * 1024 + 1023, 60, "Taglist meets time and kilobyte requirements."},
        {11 * 1024, 60, "Taglist exceeds kilobyte allotment.  Adjust taglist."},
        {10 * 1024, 0, "Taglist exceeds time allotment.  Adjust taglist."},
        {11 * 1024, 0, "Taglist exceeds time allotment.  Adjust taglist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Session.KToday = 90;
        Session.KDailyLimit = 100;
        Session.ConnectBaud = 1;  // 0.1 characters a second: every byte is 10 seconds
        Session.MinutesLeft = static_cast<int16_t>(c.minutes);
        // The 60-minute cases get a fast line, 100000 characters a second, so that only the
        // kilobytes can break a limit.
        if (c.minutes == 60) Session.ConnectBaud = 1000000;
        Tags({{"A.ZIP", c.bytes}});
        std::string shown;
        Script({{"Q\r", [&] { shown = Message(); }}});
        EDITTAGS();
        EXPECT_EQ(shown.substr(0, std::string(c.message).size()), c.message);
    }
}

TEST_F(TagEdit, TheThirteenthEntryWrapsToRowSix)
{
    Tags(Files(13, 1000));
    Script({{"Q\r", [&] {
                 EXPECT_EQ(At(6, 5, 3), "013");
                 EXPECT_EQ(At(6, 10, 7), "F13.ZIP");
                 // Twelve entries fill rows 6 to 17, so the thirteenth needs those rows wiped
                 // first; leftovers of entries 2 to 12 would show here.
                 for (int row = 7; row <= 17; ++row)
                     EXPECT_EQ(At(row, 5, 60).find_first_not_of(' '), std::string::npos)
                         << ROWTEXT(row);
                 EXPECT_EQ(At(19, 24, 6), " 13000");
             }}});
    EDITTAGS();
}

TEST_F(TagEdit, RemovesByNumberAndRenumbers)
{
    const std::string text = Tags(Files(5, 100));
    bool marked = false;
    Script({{"1\r", nullptr}, {"Q\r", [&] {
                                   EXPECT_EQ(At(6, 10, 6), "F2.ZIP");
                                   EXPECT_EQ(At(9, 5, 3), "004");
                                   EXPECT_EQ(At(10, 5, 3), "   ");
                                   marked = true;
                               }}});
    EDITTAGS();
    EXPECT_TRUE(marked);
    EXPECT_EQ(READ(HomeFile("1TAGLIST.DAT")), "+" + text);
    EXPECT_FALSE(EXISTS(HomeFile("1RTAGLIS.DAT")));
}

TEST_F(TagEdit, AnOfflineTagIsShownCountsNothingAndCanBeRemoved)
{
    // The second file is gone from the disc: the entry shows "Offline", adds nothing to the
    // totals, and is removed like any other (before, measuring it ended the visit).
    const std::string text = Tags({{"A.ZIP", 2400}, {"GONE.ZIP", 100}});
    std::remove(CdFile("UTIL/GONE.ZIP").c_str());
    bool shown = false;
    Script({{"2\r",
             [&] {
                 EXPECT_EQ(At(7, 10, 8), "GONE.ZIP");
                 EXPECT_EQ(At(7, 24, 8), " Offline");
                 EXPECT_EQ(At(19, 24, 6), " 2400 ");
                 shown = true;
             }},
            {"Q\r", nullptr}});
    EDITTAGS();
    EXPECT_TRUE(shown);
    EXPECT_EQ(READ(HomeFile("1TAGLIST.DAT")),
              text.substr(0, text.find("GONE")) + "+" + text.substr(text.find("GONE")));
    EXPECT_FALSE(EXISTS(CdFile("UTIL/GONE.ZIP")));
}

TEST_F(TagEdit, AMarksFromTheFirstEntryOverTheLimit)
{
    Session.KToday = 0;
    Session.KDailyLimit = 2;  // 2 KiB: the third 1 KiB file breaks it
    Tags(Files(5, 1024));
    Script({{"A\r", nullptr},
            {"A\r",
             [&] {  // the rest fits now: A does nothing
                 EXPECT_EQ(At(7, 5, 3), "002");
                 EXPECT_EQ(At(8, 5, 3), "   ");
                 EXPECT_EQ(Message().substr(0, 13), "Taglist meets");
             }},
            {"Q\r", nullptr}});
    EDITTAGS();
    const auto lines = READ(HomeFile("1TAGLIST.DAT"));
    EXPECT_EQ(lines,
              "F1.ZIP|C:\\TEMP\\1\\F1.ZIP|E:\\UTIL\\F1.ZIP\r\n"
              "F2.ZIP|C:\\TEMP\\1\\F2.ZIP|E:\\UTIL\\F2.ZIP\r\n"
              "+F3.ZIP|C:\\TEMP\\1\\F3.ZIP|E:\\UTIL\\F3.ZIP\r\n"
              "+F4.ZIP|C:\\TEMP\\1\\F4.ZIP|E:\\UTIL\\F4.ZIP\r\n"
              "+F5.ZIP|C:\\TEMP\\1\\F5.ZIP|E:\\UTIL\\F5.ZIP\r\n");
    EXPECT_EQ(StepsLeft(), 0u);
}

TEST_F(TagEdit, ZeroNinetyNineAndMinusOneAskAgainWithoutRedrawing)
{
    const std::string text = Tags(Files(3, 100));
    // Puts a # where a redraw would overwrite it, then returns the cursor so that the editor's
    // prompt is not displaced. These bios positions count from 0, so 12,70 here is 13,71 for
    // CELLCH.
    auto mark = [] {
        int row = 0, col = 0;
        bios::GETCURSORPOS(row, col);
        bios::SETCURSORPOS(12, 70);
        bios::WRITECHARATTR('#', 0x07, 1);
        bios::SETCURSORPOS(row, col);
    };
    auto still = [&] { EXPECT_EQ(CELLCH(13, 71), '#'); };
    // Each check runs at the prompt after the previous answer, so the one on Q covers the empty
    // answer.
    Script({{"0\r", mark}, {"99\r", still}, {"-1\r", still}, {"\r", still}, {"Q\r", still}});
    EDITTAGS();
    EXPECT_EQ(READ(HomeFile("1TAGLIST.DAT")), text);
    EXPECT_EQ(StepsLeft(), 0u);
}

TEST_F(TagEdit, NoneTaggedSetsTheFlag)
{
    SPIT(HomeFile("1TAGLIST.DAT"), "+A.ZIP|C:\\TEMP\\1\\A.ZIP|E:\\UTIL\\A.ZIP\r\n\r\n");
    Script({{"A\r", nullptr}, {"1\r", nullptr}, {"Q\r", [&] {
                                                     EXPECT_EQ(At(6, 10, 11), "None Tagged");
                                                     EXPECT_EQ(
                                                         At(19, 24, 10).find_first_not_of(' '),
                                                         std::string::npos);
                                                 }}});
    EDITTAGS();
    EXPECT_EQ(TaglistEmpty, 1);
    // Without any list as well.
    std::remove(HomeFile("1TAGLIST.DAT").c_str());
    TaglistEmpty = 0;
    Script({{"Q\r", nullptr}});
    EDITTAGS();
    EXPECT_EQ(TaglistEmpty, 1);
}

TEST_F(TagEdit, EntriesFromOneHundredOnAreShownAndChosen)
{
    const std::string text = Tags(Files(101, 1));
    Script({{"100\r",
             [&] {
                 EXPECT_EQ(At(9, 5, 3), "100");  // group 97-101 from row 6
                 EXPECT_EQ(At(10, 5, 3), "101");
             }},
            {"Q\r", [&] { EXPECT_EQ(At(9, 10, 8), "F101.ZIP"); }}});
    EDITTAGS();
    const std::string after = READ(HomeFile("1TAGLIST.DAT"));
    EXPECT_NE(after.find("\r\n+F100.ZIP|"), std::string::npos);
    EXPECT_EQ(after.size(), text.size() + 1);
}

TEST_F(TagEdit, TotalsBeyond32BitsAndAHugeAllowance)
{
    // 2147483647 - (-2147483647) is 4294967294 KiB, or 4398046509056 bytes; neither step fits in a
    // signed 32-bit number.
    Session.KToday = -2147483647;
    Session.KDailyLimit = 2147483647;
    Tags({{"BIG1.ZIP", int64_t(3) << 30}, {"BIG2.ZIP", int64_t(3) << 30}});
    Script({{"Q\r", [&] {
                 EXPECT_EQ(At(19, 24, 11), " 6442450944");
                 EXPECT_EQ(At(22, 2, 15), " 4398046509056 ");
             }}});
    EDITTAGS();
}

}  // namespace
