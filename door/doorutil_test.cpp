// The sysop's notes on row 23.
#include <gtest/gtest.h>

#include <string>

#include "door/doorutil.h"

namespace {

TEST(NoteRow, ALongNoteIsCutAtAWord)
{
    struct Case {
        std::string text;
        std::string shown;  // without the blanks that fill the row
    } cases[] = {
        {"short note", "short note"},
        {std::string(79, 'x'), std::string(79, 'x')},
        // The word that would pass column 79 goes whole.
        {std::string(70, 'a') + " word12345 next", std::string(70, 'a')},
        {std::string(70, 'a') + " word1234 next", std::string(70, 'a') + " word1234"},
        // One word longer than the row is cut where the row ends.
        {std::string(90, 'z'), std::string(79, 'z')},
    };
    for (const Case& c : cases) {
        const std::string row = NOTEROW(c.text);
        EXPECT_EQ(row.size(), 79u) << c.text;
        EXPECT_EQ(row, c.shown + std::string(79 - c.shown.size(), ' ')) << c.text;
    }
}

}  // namespace
