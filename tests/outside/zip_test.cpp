// pkzip -v / -z and pkunzip -e on archives made here with libzip, run through the command
// interpreter as the door runs them.
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <sstream>

#include "outside/zip.h"
#include "tests/outside/run.h"
#include "tests/e2e/harness/files.h"
#include "tests/e2e/harness/zips.h"

using outside_test::COMMAND;
using outside_test::RUN;

namespace {

using Member = e2e::ZipMember;
using e2e::MAKEZIP;

// Splits at CR LF without keeping it: "a\r\nb\r\n" gives "a" and "b". A last line without CR LF
// fails the test but is still returned.
std::vector<std::string> crlfLines(const std::string& text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find("\r\n", i);
        EXPECT_NE(j, std::string::npos) << "a line without CR LF: " << text.substr(i);
        if (j == std::string::npos) j = text.size();
        out.push_back(text.substr(i, j - i));
        i = j + 2;
    }
    return out;
}

// What the door's archive viewer takes from a listing: the member names it numbers.
std::vector<std::string> viewerMembers(const std::vector<std::string>& lines)
{
    std::vector<std::string> names;
    bool inlist = false;
    int marker = 0;
    for (const std::string& l : lines) {
        // Nothing counts before a line that starts with " Length", which is why the tests care
        // where that text appears.
        if (!inlist && l.rfind(" Length", 0) == 0) inlist = true;
        if (!inlist) continue;
        size_t w = l.find("--w-");
        if (w != std::string::npos) ++marker;
        // A rule or a "/" switches collecting off until the next "--w-" line. It comes after the
        // increment, so a member line holding "/" is itself dropped.
        if (l.find(" ------") != std::string::npos || l.find('/') != std::string::npos) marker = 0;
        // The 6 skips "--w-" and two blanks: "--w-  READ.ME" gives "READ.ME". While collecting is
        // on, a line without the mark is taken as a name too, from its sixth character.
        if (marker > 0) names.push_back(w == std::string::npos ? l.substr(5) : l.substr(w + 6));
    }
    return names;
}

// Repeats a twelve-byte line, so memberSize(14) is "abcdefghij", CR, LF, "ab".
std::string memberSize(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>("abcdefghij\r\n"[i % 12]);
    return s;
}

// The order matters: the stamp test expects READ.ME to be listed first and takes NOTES.TXT as
// Sample[1]. The flag asks for compression. The explicit length 4 keeps the zero byte in
// FILE.EXE's data.
const std::vector<Member> Sample = {
    {"READ.ME", "stored text\r\n", false},
    {"NOTES.TXT", memberSize(5000), true},
    {"DOCS/", "", false},
    {"DOCS/IN.TXT", "inside", false},
    {"DOCS\\WIN.TXT", "backslash path", false},
    {"FILE.EXE", std::string("MZ\0\1", 4), true},
    {"a_very_long_member_name_indeed.txt", "long", false},
    {"sub/dir/a_very_long_member_name.txt", "long", false},
    {"BAD\nNAME.TXT", "control", false},
    {"EMPTY.TXT", "", false},
};

TEST(Pkzip, ListingHasTheLinesTheViewerReads)
{
    e2e::BbsHome home;
    MAKEZIP(home.Host("DOOR/TEMPO.ZIP"), Sample);
    auto r = COMMAND(home, "pkzip -v C:\\DOOR\\TEMPO.ZIP > C:\\DOOR\\tmp.txt");
    EXPECT_EQ(r.Code, 0) << r.Out;
    auto text = home.ReadFile("DOOR/TMP.TXT");
    ASSERT_TRUE(text);
    auto lines = crlfLines(*text);
    int headers = 0, rules = 0;
    for (const std::string& l : lines) {
        EXPECT_LE(l.size(), 75u) << l;
        if (l.rfind(" Length", 0) == 0) ++headers;
        if (l.find(" ------") != std::string::npos) ++rules;
    }
    EXPECT_EQ(headers, 1);
    // The viewer needs the rule below the members: it switches collecting off, or text after the
    // last member would be read as more names.
    EXPECT_EQ(rules, 2);
    // Four of the ten members lie under a directory and drop out. The long name is cut to 15
    // characters and the line feed in BAD\nNAME.TXT shows as "?".
    EXPECT_EQ(viewerMembers(lines),
              (std::vector<std::string>{"READ.ME", "NOTES.TXT", "FILE.EXE", "a_very_long_mem",
                                        "BAD?NAME.TXT", "EMPTY.TXT"}));
    // Every member has its line; only the members under a directory hold "/".
    for (const Member& m : Sample) {
        std::string shown = outside::SHOWNNAME(m.Name).substr(0, 15);
        bool found = false;
        for (const std::string& l : lines) {
            size_t w = l.find("--w-");
            // Compares 14 of the 15 characters, so the last column is left open. A short name such
            // as "DOCS/" also matches the lines of members below it, which hold "/" as well.
            if (w == std::string::npos || l.substr(w + 6).rfind(shown.substr(0, 14), 0) != 0)
                continue;
            found = true;
            bool underdir = m.Name.find_first_of("/\\") != std::string::npos;
            // Looks at the whole line, so a "/" in another column, such as a date, would fail for
            // a plain member. DOCS\WIN.TXT has to be shown with "/".
            EXPECT_EQ(l.find('/') != std::string::npos, underdir) << l;
        }
        EXPECT_TRUE(found) << m.Name;
    }
}

TEST(Pkzip, NoLengthLineForWhatIsNoArchive)
{
    e2e::BbsHome home;
    MAKEZIP(home.Host("DOOR/GOOD.ZIP"), Sample);
    std::string good = e2e::SLURP(home.Host("DOOR/GOOD.ZIP"));
    // A zip's directory and end record are at its end, so the first half has lost them.
    home.WriteFile("DOOR/CUT.ZIP", good.substr(0, good.size() / 2));
    home.WriteFile("DOOR/NOISE.ZIP", std::string(3000, '\x5a'));
    home.WriteFile("DOOR/EMPTY.ZIP", "");
    for (const char* name : {"CUT.ZIP", "NOISE.ZIP", "EMPTY.ZIP", "MISSING.ZIP"}) {
        auto r = COMMAND(home, std::string("pkzip -v ") + name + " >tmp.txt");
        auto text = home.ReadFile("DOOR/TMP.TXT");
        // The shell's redirection creates the file whatever pkzip does, so there is a text to
        // check even for MISSING.ZIP.
        ASSERT_TRUE(text) << name;
        EXPECT_EQ(text->find(" Length"), std::string::npos) << name << ":\n" << *text;
        EXPECT_TRUE(viewerMembers(crlfLines(*text)).empty()) << name;
    }
}

TEST(Pkzip, StampedCommentShowsAndMembersStayIntact)
{
    e2e::BbsHome home;
    home.MakeDir("NODE1");
    MAKEZIP(home.Host("NODE1/X.ZIP"), Sample);
    // A comment line that looks like the header must not start the member list early.
    const std::string comment =
        "Downloaded from Harness Test BBS\r\n Length of stay: forever --w-  FAKE.TXT\r\n";
    // The 0x1a is the DOS end-of-file mark: the stamped comment must stop before it. The literal
    // is split because the "a" and "f" of "after" would otherwise be read as part of the hex
    // escape.
    home.WriteFile("NODE1/ZIPCMT.TXT", comment +
                                           "\x1a"
                                           "after eof");
    auto r = COMMAND(home, "pkzip -z <C:\\NODE1\\ZIPCMT.TXT C:\\NODE1\\X.ZIP");
    EXPECT_EQ(r.Code, 0) << r.Out;

    int err = 0;
    zip_t* za = zip_open(home.Host("NODE1/X.ZIP").c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    int len = 0;
    // Raw mode returns the stored bytes without converting their encoding, so the comparison is
    // byte for byte.
    const char* got = zip_get_archive_comment(za, &len, ZIP_FL_ENC_RAW);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(got, static_cast<size_t>(len)), comment);
    EXPECT_EQ(zip_get_num_entries(za, 0), static_cast<zip_int64_t>(Sample.size()));
    zip_discard(za);

    r = COMMAND(home, "pkzip -v C:\\NODE1\\X.ZIP >C:\\NODE1\\TMP.TXT");
    auto lines = crlfLines(*home.ReadFile("NODE1/TMP.TXT"));
    bool shown = false;
    for (const std::string& l : lines)
        shown |= l.find("Downloaded from Harness Test BBS") != std::string::npos;
    EXPECT_TRUE(shown);
    // Were the comment's second line printed from column 0, it would open the list and FAKE.TXT
    // would come first. Blanks put in front of it prevent the match on " Length".
    EXPECT_EQ(viewerMembers(lines).front(), "READ.ME");

    r = COMMAND(home, "pkunzip C:\\NODE1\\X.ZIP -e NOTES.TXT C:\\NODE1");
    EXPECT_EQ(r.Code, 0) << r.Out;
    // Stamping rewrites the archive, so a compressed member is unpacked afterwards to show that
    // its data survived.
    EXPECT_EQ(home.ReadFile("NODE1/NOTES.TXT"), Sample[1].Data);
}

TEST(Pkzip, StampRefusesWhatIsNoArchive)
{
    e2e::BbsHome home;
    home.WriteFile("DOOR/NOTZIP.ZIP", "plain text, not an archive");
    home.WriteFile("DOOR/C.TXT", "comment");
    auto r = COMMAND(home, "pkzip -z <c.txt notzip.zip");
    EXPECT_NE(r.Code, 0);
    // Refusing is not enough: the file must also keep its bytes.
    EXPECT_EQ(home.ReadFile("DOOR/NOTZIP.ZIP"), "plain text, not an archive");
}

// File and Data are looked at when Code is 0; the refused cases leave them empty.
struct ExtractCase {
    const char* Name;
    const char* Member;  // as given on the command line
    int Code;            // the exit code, 0 when extracted
    const char* File;    // the file then in C:\NODE1 (DOS name)
    std::string Data;
};

// Found by GoogleTest through the argument's type, so a failure shows the case's name instead of a
// dump of the struct.
void PrintTo(const ExtractCase& c, std::ostream* os) { *os << c.Name; }

class Pkunzip : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(Pkunzip, OneMember)
{
    const ExtractCase& c = GetParam();
    e2e::BbsHome home;
    home.MakeDir("NODE1");
    std::vector<Member> members = Sample;
    // Names that pkunzip must refuse although the archive really holds them: one climbs out of the
    // target directory, one carries a drive, one is a wildcard taken literally.
    members.push_back({"../EVIL.TXT", "escape", false});
    members.push_back({"C:EVIL2.TXT", "drive", false});
    members.push_back({"*.TXT", "wild", false});
    MAKEZIP(home.Host("NODE1/TEMPO.ZIP"), members);
    auto r =
        COMMAND(home, std::string("pkunzip C:\\NODE1\\TEMPO.ZIP -e ") + c.Member + " C:\\NODE1");
    // Compares just success with failure, so the 1 in the table stands for any nonzero code.
    EXPECT_EQ(r.Code != 0, c.Code != 0) << r.Out;
    std::vector<std::string> expect{"TEMPO.ZIP"};
    if (c.Code == 0) {
        EXPECT_EQ(home.ReadFile(std::string("NODE1/") + c.File), c.Data);
        expect.push_back(c.File);
        std::sort(expect.begin(), expect.end());
    }
    // The complete directory is compared, so a partial or temporary file left behind fails the
    // case too. The sort above puts the extracted name in its place, such as NOTES.TXT before
    // TEMPO.ZIP.
    EXPECT_EQ(home.ListDir("NODE1"), expect);
    // From C:\NODE1 "..\EVIL.TXT" is the drive's root; DOOR is the current directory.
    EXPECT_FALSE(home.Exists("EVIL.TXT"));
    EXPECT_FALSE(home.Exists("DOOR/EVIL.TXT"));
}

// IN.TXT and EVIL.TXT exist just as the last part of longer names, which must not match.
// BAD?NAME.TXT is the name as listed, not as stored, and does not extract either. Case names
// become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, Pkunzip,
    ::testing::Values(ExtractCase{"Stored", "READ.ME", 0, "READ.ME", "stored text\r\n"},
                      ExtractCase{"Deflated", "NOTES.TXT", 0, "NOTES.TXT", memberSize(5000)},
                      ExtractCase{"Empty", "EMPTY.TXT", 0, "EMPTY.TXT", ""},
                      ExtractCase{"AnyCase", "notes.txt", 0, "NOTES.TXT", memberSize(5000)},
                      ExtractCase{"UnderDirectory", "DOCS/IN.TXT", 1, "", ""},
                      ExtractCase{"UnderBackslashDirectory", "DOCS\\WIN.TXT", 1, "", ""},
                      ExtractCase{"OnlyUnderDirectory", "IN.TXT", 1, "", ""},
                      ExtractCase{"DotDot", "../EVIL.TXT", 1, "", ""},
                      ExtractCase{"DotDotBackslash", "..\\EVIL.TXT", 1, "", ""},
                      ExtractCase{"NotStoredAsPlain", "EVIL.TXT", 1, "", ""},
                      ExtractCase{"Drive", "C:EVIL2.TXT", 1, "", ""},
                      ExtractCase{"Wildcard", "*.TXT", 1, "", ""},
                      ExtractCase{"ControlCharacter", "BAD?NAME.TXT", 1, "", ""},
                      ExtractCase{"Missing", "NONE.TXT", 1, "", ""}),
    [](const ::testing::TestParamInfo<ExtractCase>& i) { return std::string(i.param.Name); });

TEST(Pkunzip, DamagedMemberLeavesNothingAndOldFileStays)
{
    e2e::BbsHome home;
    home.MakeDir("NODE1");
    // Stored without compression, so the run of "a" can be found in the archive's bytes and
    // changed below without touching a header.
    MAKEZIP(home.Host("NODE1/TEMPO.ZIP"), {{"A.TXT", std::string(4000, 'a'), false}});
    std::string z = e2e::SLURP(home.Host("NODE1/TEMPO.ZIP"));
    size_t at = z.find(std::string(100, 'a'));
    ASSERT_NE(at, std::string::npos);
    z[at + 50] = 'b';  // the CRC no longer matches
    home.WriteFile("NODE1/TEMPO.ZIP", z);
    home.WriteFile("NODE1/A.TXT", "old");
    auto r = COMMAND(home, "pkunzip C:\\NODE1\\TEMPO.ZIP -e A.TXT C:\\NODE1");
    EXPECT_NE(r.Code, 0) << r.Out;
    // The damage shows once the data has been read through, so the old file may not be overwritten
    // before the check.
    EXPECT_EQ(home.ReadFile("NODE1/A.TXT"), "old");
    EXPECT_EQ(home.ListDir("NODE1"), (std::vector<std::string>{"A.TXT", "TEMPO.ZIP"}));
}

TEST(Pkunzip, ReplacesAnOldFileAndDefaultsToTheCurrentDirectory)
{
    e2e::BbsHome home;
    MAKEZIP(home.Host("DOOR/T.ZIP"), Sample);
    // The old text has 30 bytes and the member 13: writing over it without truncating would leave
    // a tail. The command names no target, so the file must land in C:\DOOR.
    home.WriteFile("DOOR/read.me", "old and longer than the member");
    auto r = COMMAND(home, "pkunzip t.zip -e READ.ME");
    EXPECT_EQ(r.Code, 0) << r.Out;
    EXPECT_EQ(home.ReadFile("DOOR/read.me"), "stored text\r\n");
}

}  // namespace
