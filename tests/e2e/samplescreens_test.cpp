// The sample BBS's screen files on a caller's BBS terminal, which wraps a character written in
// column 80 at once: sent as the programs send them (each line, then CR LF), every line keeps
// its row, so no frame row moves; and the places where the programs write their texts into
// a screen are blank in it, each value of the statistics screen just after its label's ": ".
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/harness/harness.h"

namespace fs = std::filesystem;

namespace {

const std::string Dir = e2e::SOURCEPATH("demo/home/DOOR");

// The screen files of the sample home: the .ans and .asc pairs and the opening screen's two.
std::vector<std::string> screenFiles()
{
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(Dir)) {
        const std::string n = f.path().filename().string();
        const std::string ext = f.path().extension().string();
        if (ext == ".ans" || ext == ".asc" || n == "opsc" || n == "opscg") names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The lines of a screen file (CR LF ends each).
std::vector<std::string> screenLines(const std::string& name)
{
    return e2e::CRLFLINES(e2e::SLURP(Dir + "/" + name));
}

// The screen as the caller sees it once the file is sent.
void draw(e2e::Screen& s, const std::vector<std::string>& lines)
{
    s.Feed("\x1b[2J");
    for (const std::string& l : lines) s.Feed(l + "\r\n");
}

TEST(SampleScreens, EveryLineKeepsItsRow)
{
    const std::vector<std::string> names = screenFiles();
    ASSERT_GE(names.size(), 30u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::vector<std::string> lines = screenLines(name);
        ASSERT_LE(lines.size(), 23u);
        e2e::Screen s(e2e::Screen::Kind::Bbs);
        s.Feed("\x1b[2J");
        for (size_t i = 0; i < lines.size(); ++i) {
            s.Feed(lines[i] + "\r\n");
            ASSERT_EQ(s.Cursor(), (e2e::Pos{static_cast<int>(i) + 2, 1}))
                << "line " << i + 1 << " took more than its row\n"
                << s.Dump();
        }
        // Nothing was written over: each row shows its line's text (the files' sequences set
        // colours and clear the screen only).
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string text = e2e::CP437TOUTF8(
                std::regex_replace(lines[i], std::regex("\x1b\\[[0-9;]*[A-Za-z]"), ""));
            while (!text.empty() && text.back() == ' ') text.pop_back();
            EXPECT_EQ(s.Row(static_cast<int>(i) + 1), text) << "row " << i + 1;
        }
    }
}

TEST(SampleScreens, TheProgramsTextsLandOnBlanks)
{
    struct Place {
        const char* Screen;  // base name: both forms (for the opening screen, the ANSI name)
        int Row, Col, Width;
    };
    const Place places[] = {
        // the request door: the BBS name, the menu's field, the status and collecting lines
        {"freq", 3, 39, 39},
        {"freq", 10, 10, 1},
        {"freq", 12, 1, 80},
        // a new request: the BBS name, the questions and the file name, the summary
        {"oreq", 3, 39, 39},
        {"oreq", 6, 27, 40},
        {"oreq", 7, 27, 45},
        {"oreq", 12, 2, 79},
        {"oreq", 14, 2, 79},
        // the help door: the BBS name, the topic field, the topic rows
        {"helpscr", 2, 39, 39},
        {"helpscr", 13, 36, 1},
        {"helpscr", 15, 5, 76},
        {"helpscr", 20, 5, 76},
        // the statistics screen: the BBS name, the values, the wait
        {"bbsstat", 2, 39, 39},
        {"bbsstat", 8, 15, 25},
        {"bbsstat", 9, 14, 26},
        {"bbsstat", 10, 13, 27},
        {"bbsstat", 11, 20, 20},
        {"bbsstat", 8, 50, 30},
        {"bbsstat", 9, 54, 20},
        {"bbsstat", 10, 51, 29},
        {"bbsstat", 11, 50, 30},
        {"bbsstat", 12, 62, 18},
        {"bbsstat", 13, 64, 16},
        {"bbsstat", 14, 61, 19},
        {"bbsstat", 15, 62, 18},
        {"bbsstat", 16, 57, 23},
        {"bbsstat", 20, 32, 1},
        // the opening screen's field
        {"opscg", 16, 70, 1},
    };
    for (const Place& p : places) {
        const std::string base = p.Screen;
        const std::vector<std::string> files =
            base == "opscg" ? std::vector<std::string>{"opscg", "opsc"}
                            : std::vector<std::string>{base + ".ans", base + ".asc"};
        for (const std::string& f : files) {
            SCOPED_TRACE(f + " row " + std::to_string(p.Row) + " column " + std::to_string(p.Col));
            e2e::Screen s(e2e::Screen::Kind::Bbs);
            draw(s, screenLines(f));
            EXPECT_EQ(s.Text(p.Row, p.Col, p.Width), std::string(static_cast<size_t>(p.Width), ' '))
                << s.Dump();
            if (base == "bbsstat" && p.Row >= 8 && p.Row <= 16) {
                EXPECT_EQ(s.Text(p.Row, p.Col - 2, 2), ": ") << s.Dump();
            }
        }
    }
}

}  // namespace
