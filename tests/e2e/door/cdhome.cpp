// The CD test home and its walking helpers.
#include "tests/e2e/door/cdhome.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace cdtest {

// The base is built with its fixture files first, the demo's files are laid over them, and the
// marker screens are written last, so a later step wins over an earlier one. The base gets true
// even for a plain caller; ansi decides below whether the drop file is rewritten.
CdHome::CdHome(bool ansi) : DoorHome(true)
{
    // The demo's screens for the listing pages and the viewers; the fixture's own opening,
    // main menu and selection screens (with their markers) stay.
    const fs::path demo = e2e::SOURCEPATH("demo/home/DOOR");
    for (const auto& f : fs::directory_iterator(demo)) {
        const std::string n = f.path().filename().string();
        // rfind with position 0 is a prefix test, so main.* and cdsonlin.* are skipped whatever
        // their extension.
        if (n == "opsc" || n == "opscg" || n.rfind("main.", 0) == 0 || n.rfind("cdsonlin.", 0) == 0)
            continue;
        // The length test must stand before the substr calls: for a shorter name size() - 4 wraps
        // round and substr throws. The suffixes match in capitals only.
        if (n == "TARN2DOR.CFG" || n == "NODE1.CFG" || n == "USERS.DAT" || n.size() < 4 ||
            n.substr(n.size() - 4) == ".LST" || n.substr(n.size() - 4) == ".USR")
            continue;
        fs::copy_file(f.path(), Home.Host("DOOR") + "/" + n, fs::copy_options::overwrite_existing);
    }
    // Both forms carry the words DIRECTORY MENU, so a test can wait for the same text whichever
    // the caller gets. Written after the copy loop, which could otherwise overwrite them.
    Home.WriteFile("DOOR/directs.ans", "\x1b[0;1;35mDIRECTORY MENU ANSI\r\n");
    Home.WriteFile("DOOR/directs.asc", "DIRECTORY MENU PLAIN\r\n");
    fs::copy(e2e::SOURCEPATH("demo/cds/SHARE"), Home.AddDrive('E'), fs::copy_options::recursive);
    if (!ansi) {
        // Set alone leaves the file on disk as it was; WriteDrop must follow, and before the door
        // starts.
        Drop.Set(e2e::ds::Graphics, "NG");
        WriteDrop();
    }
}

void CdHome::Catalogue(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    Home.WriteFile("DOOR/cdsonlin.lst", text);
}

void CdHome::HomeFile(std::string_view name, std::string_view content)
{
    Home.WriteFile("DOOR/" + std::string(name), content);
}

std::optional<std::string> CdHome::NodeCd() const { return Home.ReadFile("DOOR/1CDTEMP.LST"); }

// Overlapping finds count, as the search goes on one character further: "aa" in "aaa" gives 2.
size_t COUNT(std::string_view hay, std::string_view needle)
{
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, at + 1))
        ++n;
    return n;
}

// Counted in everything sent since the start, not on the screen, so the number does not fall when
// a screen is cleared.
size_t SELECTIONS(e2e::Program& p) { return COUNT(p.CallerBytes(), "CD SELECTION"); }
size_t MENUS(e2e::Program& p) { return COUNT(p.CallerBytes(), "MAIN MENU"); }

::testing::AssertionResult TOMENU(e2e::Program& p)
{
    auto r = p.WaitCaller("OPENING SCREEN");
    if (!r) return r;
    p.CallerType("\r");
    // The count proves the menu was drawn, the screen test that its prompt stands there now.
    return p.WaitUntil([&] { return MENUS(p) >= 1 && p.Caller().Contains("Choice:"); },
                       "the main menu");
}

::testing::AssertionResult CURSORAT(e2e::Program& p, int row, int col)
{
    return p.WaitUntil(
        [&] {
            return p.Caller().Cursor() == e2e::Pos{row, col};
        },
        "the cursor at " + std::to_string(row) + "," + std::to_string(col));
}

::testing::AssertionResult TOSELECTION(e2e::Program& p, size_t drawings)
{
    p.CallerType("A\r");
    // The test is >=, so on a second visit a `drawings` of 1 is met at once by the first drawing.
    // Pass the number of this visit.
    auto r = p.WaitUntil([&] { return SELECTIONS(p) >= drawings; }, "the selection screen");
    if (!r) return r;
    return CURSORAT(p, 22, 36);
}

::testing::AssertionResult CHOOSE(e2e::Program& p, std::string_view answer, size_t menus)
{
    // An empty answer sends Enter alone. The menu drawn by TOMENU is number 1, so the first choice
    // waits for 2.
    p.CallerType(std::string(answer) + "\r");
    return p.WaitUntil([&] { return MENUS(p) >= menus && p.Caller().Contains("Choice:"); },
                       "main menu number " + std::to_string(menus));
}

}  // namespace cdtest
