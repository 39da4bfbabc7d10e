// The text file viewer and the archive viewer end to end, run by the view probe for a caller
// on a pty: the exact bytes the caller receives, the markers, the MORE prompt, the stop keys
// from either end, and the archive viewer's listing, choices and clean-up.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/door/doorhome.h"
#include "tests/e2e/harness/zips.h"

namespace fs = std::filesystem;

namespace {

using doortest::DoorHome;

// The colour sequence the viewer sends ahead of a file when ANSI is on. The tests search for it
// joined to the file's bytes, so a byte inserted or lost between the two makes the search fail.
const std::string Yellow = "\x1b[0;1;33m";
// The probe prints this once the view has returned. A test that has waited for it holds all the
// output of the view, so a count of zero after it is final and not just early.
const std::string Done = "VIEWPROBE DONE\r\n";

// Passes the view to run through the environment: "text:" and a path, or "zip:" and two paths
// parted by a bar. With wait set, the tests look for WAITING and send a key there, so the key is
// already pending when the view begins. Each test declares its home before the program, which is
// therefore destroyed first.
std::unique_ptr<e2e::Program> probe(DoorHome& h, const std::string& what, bool wait = false)
{
    e2e::Options o;
    o.Path = e2e::TESTBIN("viewprobe");
    o.Args = {h.Cfg};
    o.Line = h.Remote ? e2e::LineKind::Pty : e2e::LineKind::None;
    o.Env = {{"VIEWPROBE", what}, {"VIEWPROBE_WAIT", wait ? "1" : ""}};
    return std::make_unique<e2e::Program>(h.Home, o);
}

size_t count(std::string_view hay, std::string_view needle)
{
    // The search moves on by one byte after a match, not by the needle's length, so overlapping
    // matches would each count: "aa" is found twice in "aaa". The needle must not be empty.
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, at + 1))
        ++n;
    return n;
}

// Numbered lines of `width` bytes each (CR LF included) with CP437 bytes in them.
std::string lines(int count, size_t width = 52)
{
    // The head takes 10 bytes, so width must be at least 12 for lines to come out at exactly that
    // length. By default 10 + 40 fill + 2 for CR LF make 52, and tests work out page and block
    // positions from this: line n starts at offset (n - 1) * 52.
    std::string text;
    for (int i = 1; i <= count; ++i) {
        char head[32];
        std::snprintf(head, sizeof head, "Line %04d ", i);
        std::string line = head;
        // The blank after \xDB also ends the hex escape; without it the letters abc would be read
        // as more hex digits. The index below leaves out the closing NUL, so the 10 fill bytes
        // repeat according to the column.
        const char fill[] = "\xB0\xB1\xB2\xDB abc\xC4\xCD";
        while (line.size() < width - 2) line += fill[line.size() % (sizeof fill - 1)];
        text += line + "\r\n";
    }
    return text;
}

// ---- the text file viewer ----------------------------------------------------------------

struct Size {
    const char* name;
    size_t size;
    long lfAt;  // 1-based position of an extra line feed (0: none)
};
// GoogleTest finds this by the argument's namespace and prints the case name in its messages
// instead of the raw bytes of the struct. The other PrintTo functions here do the same for their
// types.
void PrintTo(const Size& s, std::ostream* os) { *os << s.name; }

class ViewerSize : public ::testing::TestWithParam<Size> {};

TEST_P(ViewerSize, TheCallerGetsExactlyTheFileBytes)
{
    const Size& c = GetParam();
    std::string content = lines(60).substr(0, c.size);
    // With lfAt 1023, offsets 1021 and 1022 become CR and LF and offset 1023 becomes Z. The line
    // thus ends one byte short of 1024. lfAt must be at least 2 and less than the size, or the
    // writes leave the string.
    if (c.lfAt > 0) {
        content[c.lfAt - 2] = '\r';
        content[c.lfAt - 1] = '\n';
        content[c.lfAt] = 'Z';  // byte 1024: a piece of its own
    }
    DoorHome h(true);
    h.Drop.Set(e2e::ds::PageLength, "0");  // no MORE prompt comes
    h.WriteDrop();
    h.Home.WriteFile("DOOR/VIEW.TXT", content);
    auto p = probe(h, "text:C:\\DOOR\\VIEW.TXT");
    ASSERT_TRUE(p->WaitCallerBytes(Done));
    const std::string& bytes = p->CallerBytes();
    // The session start's clear screen, then the viewer's line end and colour.
    const std::string start = "\x1b[2J\x1b[H\r\n" + Yellow + content + "\r\n" + Done;
    // Compared from the first byte received, not searched for, so a stray byte ahead of the file
    // fails as well as one inside it.
    EXPECT_EQ(bytes.substr(0, start.size()), start);
    // Nothing of the file before the viewer's own line end and colour.
    EXPECT_EQ(count(bytes, "Line 0001"), c.size >= 9 ? 1u : 0u);
    EXPECT_EQ(count(bytes, "MORE"), 0u);
    // The local screen shows it too.
    if (c.size >= 2049) {
        ASSERT_TRUE(p->WaitConsole("Line 0039"));
    }
    ASSERT_TRUE(p->WaitExit());
}

// The sizes sit on a multiple of 1024 and one byte past it, where a wrong block count would drop
// or repeat data. The last case puts the line end just before such a boundary.
INSTANTIATE_TEST_SUITE_P(
    Table, ViewerSize,
    ::testing::Values(Size{"Empty", 0, 0}, Size{"OneByte", 1, 0}, Size{"OneBlock", 1024, 0},
                      Size{"OneBlockAndOne", 1025, 0}, Size{"TwoBlocks", 2048, 0},
                      Size{"TwoBlocksAndOne", 2049, 0}, Size{"LineFeedAt1023", 1100, 1023}),
    [](const auto& i) { return std::string(i.param.name); });

// The long line covers offsets 0 to 1499 and so runs over offset 1024. The three numbered lines
// after it show that output goes on in the right place once the long line ends.
TEST(Viewer, ALongLineWithoutLineFeedCrossesTheBlock)
{
    // 1500 bytes without a line feed, then one: one MORE count for it, bytes unchanged.
    std::string content = "L" + std::string(1499, 'x') + "\r\n" + lines(3);
    DoorHome h(true);
    h.Drop.Set(e2e::ds::PageLength, "0");
    h.WriteDrop();
    h.Home.WriteFile("DOOR/LONG.TXT", content);
    auto p = probe(h, "text:C:\\DOOR\\LONG.TXT");
    ASSERT_TRUE(p->WaitCallerBytes(Done));
    EXPECT_NE(p->CallerBytes().find(Yellow + content + "\r\n" + Done), std::string::npos);
}

TEST(Viewer, BraceFirstMeansNoMorePromptsAndGoesOutAsNul)
{
    const std::string content = "{" + lines(60).substr(1);
    DoorHome h(true);  // page length 23
    h.Home.WriteFile("DOOR/NOMORE.TXT", content);
    auto p = probe(h, "text:C:\\DOOR\\NOMORE.TXT");
    ASSERT_TRUE(p->WaitCallerBytes(Done));
    // The NUL is built with a count because a string literal converted to std::string would end at
    // it.
    EXPECT_NE(
        p->CallerBytes().find(Yellow + std::string(1, '\0') + content.substr(1) + "\r\n" + Done),
        std::string::npos);
    EXPECT_EQ(count(p->CallerBytes(), "MORE"), 0u);
}

TEST(Viewer, AtFirstMeansTheAnyKeyPromptAndNoKeyWatch)
{
    // A Ctrl-X waiting before the view is not seen between lines: the any-key prompt after the
    // 23rd line takes it, and the file runs to its end.
    const std::string content = "@" + lines(30).substr(1);
    // 1196 bytes, which puts the end of the page in the second block of 1024. The 7 lines left
    // after it are too few for another prompt.
    const size_t page = 23 * 52;
    DoorHome h(true);
    h.Home.WriteFile("DOOR/ANYKEY.TXT", content);
    auto p = probe(h, "text:C:\\DOOR\\ANYKEY.TXT", true);
    ASSERT_TRUE(p->WaitCaller("WAITING"));
    // This is Ctrl-X, the key that stops a view in the ViewerStop cases. Here it must have no such
    // effect.
    p->CallerType("\x18");
    ASSERT_TRUE(p->WaitCallerBytes(Done));
    const std::string& bytes = p->CallerBytes();
    // The NUL stands for the marker and the next 1195 bytes complete the 23 lines, with the
    // prompt's colour directly behind them. The search for the remaining lines starts from this
    // hit, which also proves their order.
    const size_t first = bytes.find(Yellow + std::string(1, '\0') + content.substr(1, page - 1) +
                                    "\x1b[1;33;40mPress [");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(bytes.find(content.substr(page) + "\r\n" + Done, first), std::string::npos);
    EXPECT_EQ(count(bytes, "MORE -"), 0u);
}

TEST(Viewer, ClearScreenInTheFirstLineReachesTheCallerAndSparesTheStatusBar)
{
    const std::string content = "\x1b[2JTitle of the file\r\nSecond line\r\n";
    DoorHome h(true);
    h.Home.WriteFile("DOOR/CLEAR.TXT", content);
    auto p = probe(h, "text:C:\\DOOR\\CLEAR.TXT");
    ASSERT_TRUE(p->WaitCallerBytes(Done));
    EXPECT_NE(p->CallerBytes().find(Yellow + content + "\r\n" + Done), std::string::npos);
    ASSERT_TRUE(p->WaitConsole("Second line"));
    EXPECT_TRUE(p->Console().Contains("Title of the file"));
    // The console must carry out the sequence, not print its characters. Row 24 must still hold
    // text afterwards, as a clear of the whole screen would have emptied it.
    EXPECT_FALSE(p->Console().Contains("[2J"));
    EXPECT_NE(p->Console().Row(24), "") << p->Console().Dump();
}

// One case of the choice between NEWS and NEWSG: whether the caller has ANSI, which of the two
// files exist, and the text expected first on the line, colour codes included.
struct Form {
    const char* name;
    bool ansi;
    bool plainFile, ansiFile;
    const char* shown;  // nullptr: nothing
};
void PrintTo(const Form& f, std::ostream* os) { *os << f.name; }

class ViewerName : public ::testing::TestWithParam<Form> {};

TEST_P(ViewerName, TheGFormFirstWithAnsiOn)
{
    const Form& f = GetParam();
    DoorHome h(true);
    // A changed drop value has to be written out before the probe starts; every test here that
    // calls Set follows it with WriteDrop.
    if (!f.ansi) {
        h.Drop.Set(e2e::ds::Graphics, "NG");
        h.WriteDrop();
    }
    if (f.plainFile) h.Home.WriteFile("DOOR/NEWS", "PLAIN FORM\r\n");
    if (f.ansiFile) h.Home.WriteFile("DOOR/NEWSG", "\x1b[0;1;36mANSI FORM\r\n");
    auto p = probe(h, "text:C:\\DOOR\\NEWS");
    ASSERT_TRUE(p->WaitCallerBytes(Done));
    const std::string& bytes = p->CallerBytes();
    if (f.shown == nullptr) {
        // Nothing at all: no line end, no colour.
        EXPECT_EQ(bytes.substr(0, 7 + Done.size()), "\x1b[2J\x1b[H" + Done);
    } else if (f.ansi) {
        EXPECT_NE(bytes.find("\r\n" + Yellow + f.shown + "\r\n\r\n" + Done), std::string::npos);
    } else {
        // The text directly after the line end shows that no colour was sent. Of the two line ends
        // behind it, the first belongs to the file and the second to the viewer.
        EXPECT_NE(bytes.find(std::string("\r\n") + f.shown + "\r\n\r\n" + Done), std::string::npos);
    }
    if (f.shown) {
        // Both files contain this word, so one hit means that one form was shown and the other was
        // not sent as well.
        EXPECT_EQ(count(bytes, "FORM"), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ViewerName,
    ::testing::Values(Form{"AnsiBoth", true, true, true, "\x1b[0;1;36mANSI FORM"},
                      Form{"PlainBoth", false, true, true, "PLAIN FORM"},
                      Form{"AnsiOnlyPlainFile", true, true, false, "PLAIN FORM"},
                      Form{"AnsiNeither", true, false, false, nullptr}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Viewer, RedisplayStartsAgainAtTheFirstBlock)
{
    // 30 lines of 60 bytes: the first MORE prompt comes after line 23, in the last block.
    const std::string content = lines(30, 60);
    // 1380 bytes, past the first 1024, so the viewer is already in the second block when it asks.
    // A redisplay that went back only to the start of the current block would leave out the first
    // 17 lines.
    const size_t page = 23 * 60;
    DoorHome h(true);
    h.Home.WriteFile("DOOR/REDO.TXT", content);
    auto p = probe(h, "text:C:\\DOOR\\REDO.TXT");
    ASSERT_TRUE(p->WaitCaller("MORE - [Y]es, [N]o, [C]ontinous, [R]edisplay"));
    EXPECT_EQ(count(p->CallerBytes(), "Line 0024"), 0u);
    p->CallerType("R");
    // Counted in the bytes received because the first prompt may still be on the screen and would
    // satisfy a search there.
    ASSERT_TRUE(p->WaitUntil([&] { return count(p->CallerBytes(), "MORE - ") == 2; },
                             "the second MORE prompt"));
    p->CallerType("C");
    ASSERT_TRUE(p->WaitCallerBytes(Done));
    const std::string& bytes = p->CallerBytes();
    // Both times the first 23 lines whole, each after the yellow colour; the rest once.
    EXPECT_EQ(count(bytes, Yellow + content.substr(0, page) + "\x1b[1;31;40mMORE - "), 2u);
    EXPECT_EQ(count(bytes, content.substr(page) + "\r\n" + Done), 1u);
    EXPECT_EQ(count(bytes, "Line 0001"), 2u);
    EXPECT_EQ(count(bytes, "Line 0030"), 1u);
}

TEST(Viewer, NoAtTheMorePromptStops)
{
    DoorHome h(true);
    h.Home.WriteFile("DOOR/STOP.TXT", lines(40));
    auto p = probe(h, "text:C:\\DOOR\\STOP.TXT");
    ASSERT_TRUE(p->WaitCaller("MORE - "));
    p->CallerType("N");
    ASSERT_TRUE(p->WaitCallerBytes(Done));
    EXPECT_EQ(count(p->CallerBytes(), "Line 0023"), 1u);
    EXPECT_EQ(count(p->CallerBytes(), "Line 0024"), 0u);
}

// One stop key and the side it comes from: the sysop's keyboard or the caller's line.
struct Stop {
    const char* name;
    bool sysop;
    char key;  // letter of the control key
};
void PrintTo(const Stop& s, std::ostream* os) { *os << s.name; }

class ViewerStop : public ::testing::TestWithParam<Stop> {};

TEST_P(ViewerStop, AfterTheFirstPiece)
{
    const Stop& s = GetParam();
    const std::string content = lines(40);
    DoorHome h(true);
    h.Home.WriteFile("DOOR/ABORT.TXT", content);
    auto p = probe(h, "text:C:\\DOOR\\ABORT.TXT", true);
    // The key must be sent while the probe is waiting. Sent later, it would race with the output,
    // and the number of lines shown before the stop would vary.
    ASSERT_TRUE(p->WaitCaller("WAITING"));
    if (s.sysop)
        p->SysopCtrl(s.key);
    else
        p->CallerType(std::string(1, static_cast<char>(s.key - 'A' + 1)));
    ASSERT_TRUE(p->WaitCallerBytes(Done));
    // The first line, the stop's line end, the viewer's last line end.
    EXPECT_NE(p->CallerBytes().find(Yellow + content.substr(0, 52) + "\r\n\r\n" + Done),
              std::string::npos);
    EXPECT_EQ(count(p->CallerBytes(), "Line 0002"), 0u);
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

// A local caller has no line whose bytes could be compared, so everything is checked on the
// console. The inner block ends the first program before the second one starts in the same home.
TEST(Viewer, ALocalCallerSeesTheFileOnTheConsoleAndTheSysopStopsIt)
{
    DoorHome h(false);
    h.Home.WriteFile("DOOR/LOCAL.TXT", "First local line\r\nSecond local line\r\n");
    h.Home.WriteFile("DOOR/ABORT.TXT", lines(40));
    {
        auto p = probe(h, "text:C:\\DOOR\\LOCAL.TXT");
        ASSERT_TRUE(p->WaitConsole("VIEWPROBE DONE"));
        EXPECT_TRUE(p->Console().Contains("First local line"));
        EXPECT_TRUE(p->Console().Contains("Second local line"));
        ASSERT_TRUE(p->WaitExit());
    }
    auto p = probe(h, "text:C:\\DOOR\\ABORT.TXT", true);
    ASSERT_TRUE(p->WaitConsole("WAITING"));
    p->SysopCtrl('X');
    ASSERT_TRUE(p->WaitConsole("VIEWPROBE DONE"));
    EXPECT_TRUE(p->Console().Contains("Line 0001"));
    EXPECT_FALSE(p->Console().Contains("Line 0002"));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ViewerStop,
                         ::testing::Values(Stop{"CallerCtrlX", false, 'X'},
                                           Stop{"CallerCtrlK", false, 'K'},
                                           Stop{"SysopCtrlX", true, 'X'},
                                           Stop{"SysopCtrlK", true, 'K'}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- the archive viewer ------------------------------------------------------------------

using Member = e2e::ZipMember;
using e2e::MAKEZIP;

// The first path supplies the name in the header, and the second is the archive copy that ZipHome
// creates. These tests write only the second, at TEMP/1/TEMPO.ZIP.
const std::string Archive = "zip:E:\\GAMES\\TEST.ZIP|C:\\TEMP\\1\\TEMPO.ZIP";
const std::string Prompt = "Extract textfile? [#/N]:";
const std::string Another = "View another textfile? [y/N]:";
const std::string Sorry = "Sorry, viewing filetype not supported.";

// A door home with Fin.ans and the archive copy in the node directory.
struct ZipHome : DoorHome {
    explicit ZipHome(const std::vector<Member>& members, bool ansi = true) : DoorHome(true)
    {
        fs::copy_file(e2e::SOURCEPATH("demo/home/DOOR/Fin.ans"), Home.Host("DOOR") + "/Fin.ans");
        MAKEZIP(Home.Host("TEMP/1/TEMPO.ZIP"), members);
        if (!ansi) {
            Drop.Set(e2e::ds::Graphics, "NG");
            WriteDrop();
        }
    }
};

// The byte stream keeps every prompt sent, while the screen shows just its present state. The
// count can therefore tell a new prompt from an old one.
size_t prompts(e2e::Program& p) { return count(p.CallerBytes(), "Extract textfile? "); }

// Waits for the member prompt number n (counted from the start).
::testing::AssertionResult atPrompt(e2e::Program& p, size_t n)
{
    // Both conditions are needed. After the first answer the old prompt may still be on the
    // screen, but the count stays 1 until the archive is listed again, so a wait for number 2
    // cannot end early.
    return p.WaitUntil([&] { return prompts(p) >= n && p.Caller().Contains(Prompt); },
                       "member prompt number " + std::to_string(n));
}

// The row of the caller's screen that begins with label ("[01]"), or "".
std::string rowOf(e2e::Screen& s, const std::string& label)
{
    // The label has to start in column 1; found anywhere else, it gives an empty string, which
    // callers treat as a missing row.
    auto at = s.Find(label);
    return at && at->Col == 1 ? s.Row(at->Row) : std::string();
}

std::string text(const std::string& title, int lines)
{
    std::string t;
    for (int i = 1; i <= lines; ++i) t += title + " line " + std::to_string(i) + "\r\n";
    return t;
}

// The expected numbers skip SRC/ and the member in it: README.TXT is 1, DATA.TXT 2, READ.ME 3,
// FILE.EXE 4 and notes.txt 5. The flag selects deflated or stored, so views of both kinds are
// covered.
const std::vector<Member> Mixed = {
    {"README.TXT", text("Readme deflated", 12), true},
    {"DATA.TXT", text("Data stored", 3), false},
    {"SRC/", ""},
    {"SRC/MAIN.BAS", "10 PRINT \"HELLO\"\r\n", true},
    {"READ.ME", text("Read me", 2), false},
    {"FILE.EXE", "MZ\x90\x00", false},
    {"notes.txt", "lower case\r\n", false},
};

class ZipWalk : public ::testing::TestWithParam<bool> {};

TEST_P(ZipWalk, ListsNumbersViewsAndRefuses)
{
    const bool ansi = GetParam();
    ZipHome h(Mixed, ansi);
    // Leftovers of an earlier view change nothing.
    h.Home.WriteFile("TEMP/1/TEMP.TXT", "LEFTOVER VIEW\r\n");
    // Shaped like a listing, with a header line and a member row, so a viewer that read this old
    // file would show GHOST.TXT as a member.
    h.Home.WriteFile("TEMP/1/TMP.TXT", " Length\r\n 1 --w-  GHOST.TXT\r\n");
    auto p = probe(h, Archive);
    ASSERT_TRUE(atPrompt(*p, 1));
    e2e::Screen& s = p->Caller();

    // Header: the name after the drive and the first directory, at row 2, column 15.
    EXPECT_TRUE(s.At(2, 15, "TEST.ZIP")) << s.Dump();
    if (ansi) {
        EXPECT_NE(p->CallerBytes().find("\x1b[2;15H\x1b[0;1;47mTEST.ZIP"), std::string::npos);
        EXPECT_NE(p->CallerBytes().find("\x1b[4;1H\x1b[0;1;31m   Please wait...\r\n\x1b[0;1;35m"),
                  std::string::npos);
    } else {
        // The plain frame is 74 characters wide inside: "  Files in" takes 10 and the blanks the
        // other 64. The archive's name is placed over those blanks afterwards.
        EXPECT_NE(p->CallerBytes().find("\x1b[1;1H  \xDB" + std::string(74, '\xDF') + "\xDC\r\n" +
                                        "  \xDB  Files in" + std::string(64, ' ') + "\xDB\r\n" +
                                        "  \xDF" + std::string(74, '\xDC') + "\xDB\r\n"),
                  std::string::npos);
        EXPECT_EQ(p->CallerBytes().find("\x1b[0;"), std::string::npos);
    }
    // Members numbered in order; the directory and the member in it neither shown nor counted.
    struct Row {
        const char* label;
        const char* name;
    };
    for (const Row& r : {Row{"[01]", "README.TXT"}, Row{"[02]", "DATA.TXT"}, Row{"[03]", "READ.ME"},
                         Row{"[04]", "FILE.EXE"}, Row{"[05]", "notes.txt"}}) {
        const std::string row = rowOf(s, r.label);
        ASSERT_FALSE(row.empty()) << r.label << "\n" << s.Dump();
        EXPECT_EQ(row.substr(row.size() - std::string(r.name).size()), r.name) << row;
        EXPECT_NE(row.find("--w-  "), std::string::npos) << row;
    }
    EXPECT_FALSE(s.Contains("[06]"));
    EXPECT_FALSE(s.Contains("SRC/"));
    EXPECT_FALSE(s.Contains("MAIN.BAS"));
    EXPECT_FALSE(s.Contains("GHOST"));
    EXPECT_FALSE(s.Contains("Searching"));  // lines before the header line
    // 13 listing lines: other lines are indented by 5 blanks.
    auto length = s.Find(" Length");
    ASSERT_TRUE(length.has_value());
    // Five blanks put the line's own first character, itself a blank, in column 6.
    EXPECT_EQ(length->Col, 6) << s.Dump();

    // Members 1 to 3 (deflated, stored, read-me), each shown whole; then Y (either case)
    // lists the archive again.
    size_t n = 1;
    struct View {
        const char* answer;
        std::string text;
        const char* again;
    };
    for (const View& v :
         {View{"1", text("Readme deflated", 12), "Y"}, View{"2", text("Data stored", 3), "y"},
          View{"3", text("Read me", 2), "Y"}}) {
        SCOPED_TRACE(v.answer);
        // Taken before the key is sent, so the checks on this view cannot match text from an
        // earlier one.
        const size_t from = p->CallerBytes().size();
        p->CallerType(std::string(v.answer) + "\r");
        ASSERT_TRUE(p->WaitCaller("Press [Any Key] To Continue"));
        const std::string shown = p->CallerBytes().substr(from);
        EXPECT_NE(shown.find((ansi ? Yellow : std::string()) + v.text + "\r\n"), std::string::npos)
            << shown;
        EXPECT_EQ(shown.find("LEFTOVER"), std::string::npos);
        p->CallerType(" ");
        ASSERT_TRUE(p->WaitCallerAt(23, 1, Another));
        // The extracted text must already be gone when the question appears, so that the next view
        // cannot show it again.
        EXPECT_FALSE(h.Home.Exists("TEMP/1/TEMP.TXT"));
        p->CallerType(std::string(v.again) + "\r");
        ASSERT_TRUE(atPrompt(*p, ++n));
    }

    // Not viewable: an .EXE, a lower-case extension, a number without a member.
    for (const char* answer : {"4", "5", "9", "1.5"}) {
        SCOPED_TRACE(answer);
        const size_t from = p->CallerBytes().size();
        p->CallerType(std::string(answer) + "\r");
        ASSERT_TRUE(p->WaitCaller(Sorry));
        ASSERT_TRUE(p->WaitCaller("Press [Any Key] To Continue"));
        if (ansi) {
            EXPECT_NE(p->CallerBytes().find("\x1b[0;1;31m" + Sorry, from), std::string::npos);
        }
        p->CallerType(" ");
        ASSERT_TRUE(atPrompt(*p, ++n));
    }
    p->CallerType("N\r");
    ASSERT_TRUE(p->WaitCallerBytes(Done));
    ASSERT_TRUE(p->WaitExit());
    EXPECT_EQ(p->ExitCode(), 0);
    // Only the archive copy is left in the node directory.
    EXPECT_EQ(h.Home.ListDir("TEMP/1"), std::vector<std::string>{"TEMPO.ZIP"});
}

INSTANTIATE_TEST_SUITE_P(Form, ZipWalk, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "Ansi" : "Plain"; });

TEST(ZipView, TwentyMembersOfferTheFirstSixteen)
{
    std::vector<Member> members;
    for (int i = 1; i <= 20; ++i) {
        const std::string nn = (i < 10 ? "0" : "") + std::to_string(i);
        // Names and texts carry the number, so a view of the wrong member is noticed. Even members
        // are deflated and odd ones stored.
        members.push_back({"M" + nn + ".TXT", "Member " + nn + " text\r\n", i % 2 == 0});
    }
    ZipHome h(members);
    auto p = probe(h, Archive);
    ASSERT_TRUE(atPrompt(*p, 1));
    e2e::Screen& s = p->Caller();
    EXPECT_NE(rowOf(s, "[16]").find("M16.TXT"), std::string::npos) << s.Dump();
    // Checked in all the bytes received, not on the screen, where a row that had scrolled away
    // would be missed.
    EXPECT_EQ(p->CallerBytes().find("M17.TXT"), std::string::npos);
    EXPECT_EQ(count(p->CallerBytes(), " ------- ------ --------"), 1u);  // nor the totals
    p->CallerType("16\r");
    ASSERT_TRUE(p->WaitCaller("Member 16 text"));
    ASSERT_TRUE(p->WaitCaller("Press [Any Key] To Continue"));
    p->CallerType(" ");
    ASSERT_TRUE(p->WaitCallerAt(23, 1, Another));
    p->CallerType("Y\r");
    ASSERT_TRUE(atPrompt(*p, 2));
    p->CallerType("17\r");  // beyond the table: the end
    ASSERT_TRUE(p->WaitCallerBytes(Done));
    EXPECT_EQ(h.Home.ListDir("TEMP/1"), std::vector<std::string>{"TEMPO.ZIP"});
}

// Each answer is to end the viewer at once: one prompt in all and no refusal. The empty string is
// a bare Enter.
class ZipEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(ZipEnd, AnswersOutsideTheTableEndTheViewer)
{
    ZipHome h(Mixed);
    auto p = probe(h, Archive);
    ASSERT_TRUE(atPrompt(*p, 1));
    p->CallerType(std::string(GetParam()) + "\r");
    ASSERT_TRUE(p->WaitCallerBytes(Done));
    EXPECT_EQ(prompts(*p), 1u);
    EXPECT_EQ(count(p->CallerBytes(), Sorry), 0u);
    EXPECT_EQ(h.Home.ListDir("TEMP/1"), std::vector<std::string>{"TEMPO.ZIP"});
}

std::string answerName(const ::testing::TestParamInfo<const char*>& i)
{
    // GoogleTest allows only letters, digits and underscores in these names, so "-1" and the empty
    // answer need words. The string_view makes the comparison one of text, not of pointers, and
    // keeps "N" and "n" apart.
    static const std::pair<std::string_view, const char*> names[] = {
        {"N", "UpperN"},     {"", "Empty"},      {"0", "Zero"},
        {"17", "Seventeen"}, {"-1", "MinusOne"}, {"n", "LowerN"}};
    for (const auto& [answer, name] : names)
        if (answer == i.param) return name;
    return "Answer" + std::to_string(i.index);
}

INSTANTIATE_TEST_SUITE_P(Table, ZipEnd, ::testing::Values("N", "", "0", "17", "-1", "n"),
                         answerName);

TEST(ZipView, ADamagedArchiveListsNothing)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A real archive is built in a home of its own and read back, then that home goes away. Its
    // first 40 bytes make the damaged case: a ZIP file keeps its directory at the end, so the cut
    // removes it.
    std::string good;
    {
        ZipHome tmp(Mixed);
        good = *tmp.Home.ReadFile("TEMP/1/TEMPO.ZIP");
    }
    for (const Case& c : {Case{"cut short", good.substr(0, 40)},
                          Case{"not an archive", "This is not a ZIP file at all.\r\n"}}) {
        SCOPED_TRACE(c.what);
        ZipHome h(Mixed);
        // Replaces the intact archive that ZipHome has just written at the same path.
        h.Home.WriteFile("TEMP/1/TEMPO.ZIP", c.bytes);
        auto p = probe(h, Archive);
        ASSERT_TRUE(atPrompt(*p, 1));
        EXPECT_FALSE(p->Caller().Contains("[01]"));
        EXPECT_FALSE(p->Caller().Contains("Length"));
        // Every number is then not viewable.
        p->CallerType("1\r");
        ASSERT_TRUE(p->WaitCaller(Sorry));
        ASSERT_TRUE(p->WaitCaller("Press [Any Key] To Continue"));
        p->CallerType(" ");
        ASSERT_TRUE(atPrompt(*p, 2));
        p->CallerType("N\r");
        ASSERT_TRUE(p->WaitCallerBytes(Done));
        EXPECT_EQ(h.Home.ListDir("TEMP/1"), std::vector<std::string>{"TEMPO.ZIP"});
    }
}

TEST(ZipView, MembersNamedLikeTheViewersOwnFilesAreShown)
{
    // temp.txt and tmp.txt are the names the viewer itself uses in the node directory.
    ZipHome h({{"TEMP.TXT", text("Member called temp", 2), true},
               {"TMP.TXT", text("Member called tmp", 2), false}});
    auto p = probe(h, Archive);
    size_t n = 1;
    // Going back to member 1 after member 2 shows that each view extracts its file anew; text left
    // from the view before would give the wrong title.
    for (const char* answer : {"1", "2", "1"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(atPrompt(*p, n));
        EXPECT_NE(rowOf(p->Caller(), "[02]").find("TMP.TXT"), std::string::npos)
            << p->Caller().Dump();
        const size_t from = p->CallerBytes().size();
        p->CallerType(std::string(answer) + "\r");
        ASSERT_TRUE(p->WaitCaller("Press [Any Key] To Continue"));
        const std::string shown = p->CallerBytes().substr(from);
        EXPECT_NE(
            shown.find(Yellow +
                       text(answer[0] == '1' ? "Member called temp" : "Member called tmp", 2)),
            std::string::npos)
            << shown;
        p->CallerType(" ");
        ASSERT_TRUE(p->WaitCallerAt(23, 1, Another));
        p->CallerType("Y\r");
        ++n;
    }
    ASSERT_TRUE(atPrompt(*p, n));
    p->CallerType("N\r");
    ASSERT_TRUE(p->WaitCallerBytes(Done));
    EXPECT_EQ(h.Home.ListDir("TEMP/1"), std::vector<std::string>{"TEMPO.ZIP"});
}

TEST(ZipView, AMemberNamedLikeTheZipCommentFileLeavesTheNodesCopy)
{
    // The member is extracted into the node's own working directory, never over the node's
    // copy of the zip comment file (note.txt here).
    ZipHome h({{"NOTE.TXT", text("Member called note", 2), true}});
    h.Home.WriteFile("TEMP/1/note.txt", "The sysop's comment\r\n");
    auto p = probe(h, Archive);
    ASSERT_TRUE(atPrompt(*p, 1));
    p->CallerType("1\r");
    ASSERT_TRUE(p->WaitCaller("Member called note line 2"));
    ASSERT_TRUE(p->WaitCaller("Press [Any Key] To Continue"));
    p->CallerType(" ");
    ASSERT_TRUE(p->WaitCallerAt(23, 1, Another));
    p->CallerType("N\r");
    ASSERT_TRUE(p->WaitCallerBytes(Done));
    EXPECT_EQ(h.Home.ReadFile("TEMP/1/note.txt"), "The sysop's comment\r\n");
    // The order counts in this comparison. Both files must remain, while the extracted NOTE.TXT
    // may not add a third.
    EXPECT_EQ(h.Home.ListDir("TEMP/1"), (std::vector<std::string>{"TEMPO.ZIP", "note.txt"}));
}

TEST(ZipView, MemberNamesThatCannotBecomeACommandOrAPathAreRefused)
{
    ZipHome h({{"A|B.TXT", "pipe\r\n"},
               {"C>D.TXT", "redirect\r\n"},
               {"100%.TXT", "percent\r\n"},
               {"..\\EVIL.TXT", "up and out\r\n"},
               {"LONGNAME1.TXT", "too long\r\n"}});
    auto p = probe(h, Archive);
    ASSERT_TRUE(atPrompt(*p, 1));
    // The number of rows comes from the listing, since a name this odd may not be listed. At least
    // 4 of the 5 must be, or the loop would prove little.
    const size_t members = count(p->CallerBytes(), "--w-");
    ASSERT_GE(members, 4u) << p->Caller().Dump();
    for (size_t n = 1; n <= members; ++n) {
        SCOPED_TRACE(n);
        p->CallerType(std::to_string(n) + "\r");
        // Earlier refusals stay in the byte stream, so the n-th answer needs the n-th message; a
        // plain search would accept the first one again.
        ASSERT_TRUE(p->WaitUntil([&] { return count(p->CallerBytes(), Sorry) >= n; }, Sorry));
        ASSERT_TRUE(p->WaitCaller("Press [Any Key] To Continue"));
        p->CallerType(" ");
        ASSERT_TRUE(atPrompt(*p, n + 1));
    }
    p->CallerType("N\r");
    ASSERT_TRUE(p->WaitCallerBytes(Done));
    EXPECT_EQ(h.Home.ListDir("TEMP/1"), std::vector<std::string>{"TEMPO.ZIP"});
    // Seen from TEMP/1, "..\EVIL.TXT" would land in TEMP, so that directory may hold nothing but
    // the node's own. B.TXT and D.TXT below are the names that would follow the pipe or the
    // redirection if a command line were to interpret them.
    EXPECT_EQ(h.Home.ListDir("TEMP"), std::vector<std::string>{"1"});
    for (const char* f :
         {"DOOR/B.TXT", "DOOR/D.TXT", "TEMP/1/B.TXT", "TEMP/1/D.TXT", "DOOR/EVIL.TXT"})
        EXPECT_FALSE(h.Home.Exists(f)) << f;
}

}  // namespace
