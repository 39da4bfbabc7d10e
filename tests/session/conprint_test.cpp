// CONPRINT hands whole texts to the console driver. Each case here runs twice on the same
// starting screen: once through CONPRINT, once through a reference that tests the cursor
// before every character and writes the characters one by one. Screen, attributes and
// cursor must come out the same after every step, and the status bar rows untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pc/bios/bios.h"
#include "session/session.h"
#include "tests/session/fixture.h"

namespace {

// One character at a time, the cursor read before each one.
void referencePrint(std::string_view text)
{
    for (char c : text) {
        if ((GETCURSOR() >> 8) >= bios::TextRows) SCROLLWINDOW();
        bios::CONOUT(std::string_view(&c, 1));
    }
    if (!text.empty() && (GETCURSOR() >> 8) >= bios::TextRows) SCROLLWINDOW();
}

struct Step {
    int Cursor = -1;   // packed position set with SETCURSOR before the text (-1: none)
    std::string Text;  // one CONPRINT
};

struct Case {
    std::string Name;
    std::vector<Step> Steps;
};

Step at(int row, int col, std::string text)
{
    return {(row - 1) * 256 + (col - 1), std::move(text)};
}
Step text(std::string text) { return {-1, std::move(text)}; }

struct Snapshot {
    bios::Cell Cells[bios::Rows][bios::Cols];
    int Row, Col;
    uint8_t Attr;
};

Snapshot take()
{
    Snapshot s;
    const bios::ScreenModel& m = bios::SCREEN();
    std::memcpy(s.Cells, m.Cells, sizeof s.Cells);
    s.Row = m.Row;
    s.Col = m.Col;
    s.Attr = m.Attr;
    return s;
}

// The first difference in cursor, attribute or window rows, readable; empty when none.
std::string difference(const Snapshot& a, const Snapshot& b)
{
    std::ostringstream out;
    if (a.Row != b.Row || a.Col != b.Col)
        out << "cursor " << a.Row << "," << a.Col << " against " << b.Row << "," << b.Col << "; ";
    if (a.Attr != b.Attr) out << "attribute " << int(a.Attr) << " against " << int(b.Attr) << "; ";
    for (int r = 0; r < bios::TextRows; ++r)
        for (int c = 0; c < bios::Cols; ++c)
            if (a.Cells[r][c].Ch != b.Cells[r][c].Ch || a.Cells[r][c].Attr != b.Cells[r][c].Attr) {
                out << "first cell " << r << "," << c << ": '" << char(a.Cells[r][c].Ch) << "'/"
                    << int(a.Cells[r][c].Attr) << " against '" << char(b.Cells[r][c].Ch) << "'/"
                    << int(b.Cells[r][c].Attr);
                return out.str();
            }
    return out.str();
}

// A local session with the status bar drawn and every window row holding its own text in
// its own colour, so that a wrong scroll or a wrong fill shows.
void start()
{
    sessiontest::FRESHHOME();
    Session.LocalMode = 1;
    Session.CrLf = "\r\n";
    LOCALFLAGREF(&Session.LocalMode);
    STATUSBAR(2);
    for (int r = 1; r <= bios::TextRows; ++r) {
        SETCURSOR((r - 1) * 256);
        bios::CONOUT("\x1b[0;3" + std::to_string(r % 8) + "mrow " + std::to_string(r) + " " +
                     std::string(r * 3, char('a' + r % 26)));
    }
    bios::CONOUT("\x1b[0m");
    SETCURSOR(0);
}

bool sameBar(const Snapshot& a, const Snapshot& b)
{
    return std::memcmp(a.Cells[bios::TextRows], b.Cells[bios::TextRows],
                       sizeof a.Cells[0] * (bios::Rows - bios::TextRows)) == 0;
}

// The screen after each step; the status bar rows are checked against the run's own start.
std::vector<Snapshot> run(const Case& t, void (*print)(std::string_view))
{
    start();
    Snapshot start = take();
    std::vector<Snapshot> after;
    for (const Step& s : t.Steps) {
        if (s.Cursor >= 0) SETCURSOR(s.Cursor);
        print(s.Text);
        after.push_back(take());
        EXPECT_TRUE(sameBar(start, after.back()))
            << "status bar rows changed at step " << after.size();
    }
    return after;
}

std::string longWithSequences()
{
    std::string s;
    for (int i = 0; i < 60; ++i)
        s += "word" + std::to_string(i) + "\x1b[1;3" + std::to_string(i % 8) + "m ";
    return s;
}

// Seeded texts of the bytes that matter to the driver, cut into pieces at random places
// (inside sequences too).
std::vector<Case> mixed()
{
    const std::vector<std::string> atoms = {
        "a",
        "Hello",
        std::string(37, 'z'),
        "\r",
        "\n",
        "\r\n",
        "\b",
        "\t",
        "\a",
        std::string(1, '\0'),
        "\xdb",
        "\x1b",
        "[",
        "\x1b[",
        "1",
        "23",
        ";",
        "m",
        "H",
        "K",
        "J",
        "A",
        "B",
        "C",
        "D",
        "s",
        "u",
        "\x1b[0;1;33m",
        "\x1b[44m",
        "\x1b[2J",
        "\x1b[K",
        "\x1b[1K",
        "\x1b[J",
        "\x1b[23;70H",
        "\x1b[99B",
        "\x1b[s",
        "\x1b[u",
        "\x1b(B",
        "\x1b[?25l",
        "\x1b[\"x\"p",
        "\b \b",
    };
    std::vector<Case> out;
    std::mt19937 rng(20261221);
    for (int n = 0; n < 40; ++n) {
        std::string text;
        int len = 20 + int(rng() % 120);
        for (int i = 0; i < len; ++i) text += atoms[rng() % atoms.size()];
        Case c{"mixed " + std::to_string(n), {}};
        size_t at = 0;
        while (at < text.size()) {
            size_t piece = 1 + rng() % 200;
            Step s;
            if (rng() % 5 == 0)
                s.Cursor = int(rng() % 25) * 256 + int(rng() % 80);  // may be a bar row
            s.Text = text.substr(at, piece);
            c.Steps.push_back(s);
            at += piece;
        }
        out.push_back(c);
    }
    return out;
}

std::vector<Case> cases()
{
    std::vector<Case> cases = {
        {"long line at row 23", {at(23, 1, std::string(200, 'x'))}},
        {"long line from the middle", {at(10, 50, std::string(1000, 'y'))}},
        {"exactly 80 columns on row 23", {at(23, 1, std::string(80, 'w'))}},
        {"79 columns and CR LF on row 23", {at(23, 1, std::string(79, 'v') + "\r\n")}},
        {"CR LF on row 23", {at(23, 1, "last"), text("\r\n"), text("\r\n\r\n")}},
        {"lines in one text",
         {at(5, 1,
             [] {
                 std::string s;
                 for (int i = 0; i < 40; ++i) s += "line " + std::to_string(i) + "\r\n";
                 return s;
             }())}},
        {"LF alone keeps the column", {at(22, 30, "ab\n\n\ncd")}},
        {"wrap at column 80 then CR LF", {at(23, 75, "12345\r\nnext")}},
        {"sequence split across texts",
         {at(23, 70, "\x1b[1;3"), text("3;44mcol"), text("our\x1b"), text("[K"), text("\x1b[5;"),
          text("10Hhere"), text("\x1b"), text("["), text("0m"), text(std::string(90, 'q'))}},
        {"colour then a scroll fills with it",
         {at(23, 1, "\x1b[0;1;37;41m" + std::string(150, 'r'))}},
        {"sequences inside a long line", {at(21, 1, longWithSequences())}},
        {"backspaces", {at(3, 1, "abc\b\b\bX"), text("\r\b\bY"), text("hello\b \b\b \b\b \b")}},
        {"backspace after a wrap", {at(23, 79, "ab\b\b\bc")}},
        {"tabs", {at(2, 1, "a\tb\tc"), at(23, 75, "\tT"), at(23, 1, std::string(12, '\t'))}},
        {"cursor on the bar rows", {at(24, 5, "ab"), at(25, 80, "\x1b[2Jtop"), at(25, 1, "")}},
        {"sequence begun, cursor moved to the bar", {at(10, 1, "\x1b["), at(25, 3, "31mX")}},
        {"saved position and moves",
         {at(23, 40, "\x1b[s"), text("\x1b[30;90HZ\x1b[99B\x1b[99Cq"), text("\x1b[uS"),
          at(24, 1, "\x1b[s"), text("\x1b[1;1H\x1b[uR")}},
        {"erasing",
         {at(12, 10, "\x1b[J"), at(5, 5, "\x1b[1J"), at(23, 40, "\x1b[1K\x1b[2K"),
          at(24, 2, "\x1b[K")}},
        {"control bytes as characters", {at(23, 77, std::string("\x01\x02\0\x7f\xdb\x18\a", 7))}},
        {"swallowed sequences",
         {at(23, 60,
             "\x1b(B\x1b[?25l\x1b[=7h\x1b[0;68;\"dir\";13pX\x1b"
             "cY")}},
        {"many colours", {at(1, 1, "\x1b[1;5;7;8;31;42;28;27;22;25;39;49;33mx\x1b[m\x1b[;1my")}},
    };
    for (Case& c : mixed()) cases.push_back(std::move(c));
    return cases;
}

TEST(WholeTextOutput, MatchesCharacterByCharacter)
{
    for (const Case& t : cases()) {
        SCOPED_TRACE(t.Name);
        std::vector<Snapshot> want = run(t, referencePrint);
        std::vector<Snapshot> got = run(t, CONPRINT);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(difference(got[i], want[i]), "") << "after step " << i + 1;
            if (!t.Steps[i].Text.empty()) {
                EXPECT_LT(got[i].Row, bios::TextRows) << "after step " << i + 1;
            }
        }
    }
}

}  // namespace
