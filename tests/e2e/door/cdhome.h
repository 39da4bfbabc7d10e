// A door home for the CD selection and the directory menu: the fixture screens (with their
// markers) for the selection and the menus, the demo's listing screens, the demo's shareware
// CD copied as drive E:, and helpers that walk the caller to the selection prompt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tests/e2e/door/doorhome.h"

namespace cdtest {

struct CdHome : doortest::DoorHome {
    explicit CdHome(bool ansi = true);
    // Replaces cdsonlin.lst (lines joined with CR LF, one after the last).
    void Catalogue(const std::vector<std::string>& lines);
    void HomeFile(std::string_view name, std::string_view content);
    // The node CD file (1CDTEMP.LST in the door's home), when it exists.
    std::optional<std::string> NodeCd() const;
};

// How often needle occurs in hay.
size_t COUNT(std::string_view hay, std::string_view needle);

// Opening screen, then the main menu.
::testing::AssertionResult TOMENU(e2e::Program& p);
// Waits until the caller's cursor stands at (row, col).
::testing::AssertionResult CURSORAT(e2e::Program& p, int row, int col);
// Types A and waits for the selection screen's drawing number `drawings` (counted from the
// start) and its prompt at row 22, column 36.
::testing::AssertionResult TOSELECTION(e2e::Program& p, size_t drawings = 1);
// Types the answer at the selection prompt and waits for the main menu's drawing number
// `menus`.
::testing::AssertionResult CHOOSE(e2e::Program& p, std::string_view answer, size_t menus);
// Number of times the selection screen / main menu has been drawn for the caller.
size_t SELECTIONS(e2e::Program& p);
size_t MENUS(e2e::Program& p);

}  // namespace cdtest
