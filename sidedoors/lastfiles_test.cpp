// The recent downloads door's reading of the log: fields taken from the line's end, the
// table row's columns, and the last lines of a file read backwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "pc/dos/dos.h"
#include "sidedoors/lastfiles.h"
#include "tests/e2e/harness/files.h"

namespace {

// The downloader and file are compared only when form is true, so a rejected line carries empty
// strings there.
struct FieldCase {
    const char* line;
    bool form;
    const char* downloader;
    const char* file;
};

const FieldCase FieldCases[] = {
    {"JOHN SMITH 10:11:12 12-28-2026 E:\\UTIL\\ZIP\\PKZ204G.EXE Z OK", true, "JOHN SMITH",
     "PKZ204G.EXE"},
    {"SYSOP 10:11:12 12-28-2026 E:\\A.TXT X OK", true, "SYSOP", "A.TXT"},
    {"MARY ANN JONES 10:11:12 12-28-2026 E:\\B\\C.ZIP 1 OK", true, "MARY ANN JONES", "C.ZIP"},
    {"JOHN  SMITH 10:11:12 12-28-2026 C.ZIP Y BAD  ", true, "JOHN  SMITH", "C.ZIP"},
    {"10:11:12 12-28-2026 E:\\A.TXT Z OK", false, "", ""},          // no name
    {"JOHN 10:11:12 12-28-2026 E:\\A.TXT Z MAYBE", false, "", ""},  // outcome
    {"JOHN 10:11:12 12-28-2026 E:\\A.TXT ZZ OK", false, "", ""},    // protocol
    {"JOHN 10:11 12-28-2026 E:\\A.TXT Z OK", false, "", ""},        // time
    {"JOHN 10:11:12 2026-12-28 E:\\A.TXT Z OK", false, "", ""},     // date
    {"JOHN 10:11:12 12-28-2026 E:\\ Z OK", false, "", ""},          // no file name
    {"", false, "", ""},
    {"garbage without any form", false, "", ""},
};

TEST(LastFiles, FieldsAreTakenFromTheLinesEnd)
{
    for (const FieldCase& c : FieldCases) {
        SCOPED_TRACE(c.line);
        DownloadLogFields f;
        ASSERT_EQ(LOGFIELDS(c.line, f), c.form);
        // LOGFIELDS may already have filled some fields when it returns false, so they are not
        // looked at.
        if (!c.form) continue;
        EXPECT_EQ(f.Downloader, c.downloader);
        EXPECT_EQ(f.File, c.file);
        EXPECT_EQ(f.Time, "10:11:12");
        EXPECT_EQ(f.Date, "12-28-2026");
    }
}

TEST(LastFiles, RowKeepsItsColumnsAndCutsLongFields)
{
    // The values follow the member order of DownloadLogFields, in which File comes last although
    // it is the first column of the row.
    DownloadLogFields f{"A VERY LONG NAME OF THIRTY CHARS", "10:11:12", "12-28-2026", "FILE.ZIP"};
    const std::string plain = TABLEROW(f, false);
    EXPECT_EQ(plain, "   FILE.ZIP" + std::string(20, ' ') + "A VERY LONG NAME OF THIR" +
                         "10:11:12    12-28-2026");
    // The colour sequences stand between the padded columns and take nothing from their widths:
    // FILE.ZIP still gets 20 blanks to reach 28.
    EXPECT_EQ(TABLEROW(f, true), "   \x1b[0;1;35mFILE.ZIP" + std::string(20, ' ') +
                                     "\x1b[0;1;33mA VERY LONG NAME OF THIR\x1b[0;1;32m10:11:12    "
                                     "\x1b[0;1;36m12-28-2026");
}

class LastLines : public ::testing::Test {
protected:
    std::string Root;
    void SetUp() override
    {
        Root = e2e::TEMPHOME("lastlines");
        e2e::STARTINPROCESS({{'C', Root + "/c"}}, "lastlines_test");
    }
    void TearDown() override
    {
        // Closing comes first, so no file number still refers to a file in the directory being
        // deleted, even when a check failed halfway.
        dos::CLOSEALL();
        std::filesystem::remove_all(Root);
    }
    // Writes text through the host path and reads it back through the DOS path, which works
    // because SetUp maps drive C to Root/c.
    std::vector<std::string> Last(const std::string& text, size_t want)
    {
        e2e::SPIT(Root + "/c/DOOR/DL.LOG", text);
        const int f = dos::FREEFILE();
        dos::OPEN(f, "C:\\DOOR\\DL.LOG", dos::OpenMode::Input);
        auto lines = LASTLINES(f, want);
        dos::CLOSE(f);
        return lines;
    }
};

struct TailCase {
    const char* what;
    std::string text;
    size_t want;
    std::vector<std::string> lines;
};

TEST_F(LastLines, AreTheFilesLastLinesWhateverItsEnd)
{
    std::string big;
    for (int i = 0; i < 3000; ++i) big += "line " + std::to_string(i) + "\r\n";
    // 5000 bytes exceed the 4096 that LASTLINES gathers for one line, so the text is dropped but
    // the line still counts.
    const std::string longLine(5000, 'x');
    const TailCase cases[] = {
        {"empty", "", 3, {}},
        {"fewer than wanted", "a\r\nb\r\n", 3, {"a", "b"}},
        {"exactly", "a\r\nb\r\nc\r\n", 3, {"a", "b", "c"}},
        {"more", "a\r\nb\r\nc\r\nd\r\n", 3, {"b", "c", "d"}},
        {"last line without its end", "a\r\nb\r\nc", 2, {"b", "c"}},
        {"bare LF", "a\nb\n", 5, {"a", "b"}},
        {"empty lines count", "a\r\n\r\nb\r\n", 5, {"a", "", "b"}},
        {"a lone line end", "\r\n", 5, {""}},
        {"across pieces", big, 2, {"line 2998", "line 2999"}},
        {"an overlong line comes back empty", "a\r\n" + longLine + "\r\nb\r\n", 5, {"a", "", "b"}},
    };
    for (const TailCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Last(c.text, c.want), c.lines);
    }
}

}  // namespace
