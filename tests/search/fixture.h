// Shared set-up of the search and tag editor tests: a fresh temporary tree per test mounted
// as drive C (the door's home C:\DOOR with the demo's screens, the node directory C:\TEMP\1)
// and drive E (a CD), a headless console, the door configuration, a session record of a
// caller on node 1, and keys that arrive only when the program waits for them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include "tests/e2e/harness/files.h"

namespace searchtest {

// One answer typed when the program next waits with no key queued: first the action runs
// (it may look at the screen or change files), then the keys are queued.
struct Step {
    std::string Keys;
    std::function<void()> Action;
};

class SearchTest : public ::testing::Test {
protected:
    std::string Root, C, E;  // host directories: the tree, drive C, drive E

    void SetUp() override;
    void TearDown() override;

    std::string HomeFile(const std::string& name) const { return C + "/DOOR/" + name; }
    std::string NodeFile(const std::string& name) const { return C + "/TEMP/1/" + name; }
    std::string CdFile(const std::string& rel) const { return E + "/" + rel; }

    // The chosen CD: its list file as the node CD file, drive E: in the CD table.
    void ChooseCd(const std::string& listFile);
    // The answers the program gets, in order, each when it waits.
    void Script(std::vector<Step> steps);
    // Steps not yet taken.
    size_t StepsLeft() const;
};

// Inside EXPECT_EXIT: the session's end that follows is what the test expects.
void EXITOK();

// Files are found without regard to the case of their names' last part.
std::string READ(const std::string& path);
using e2e::SPIT;
bool EXISTS(const std::string& path);
// Text of a screen row (1-based), 80 characters, from the local screen model.
std::string ROWTEXT(int row);
// The character code and attribute at (row, col), 1-based.
unsigned char CELLCH(int row, int col);
unsigned char CELLATTR(int row, int col);
// A listing file line: name in 12 columns, size right-aligned in 8 from column 14, date,
// description.
std::string ENTRY(const std::string& name, long size, const std::string& date,
                  const std::string& desc);

}  // namespace searchtest
