// PATHMEND's rules: its command line and kilobytes, which record a name credits, and the
// counters that never wrap.
#include "utilities/pathmend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

TEST(MendArgs, FiveTrimmedValuesAndWholeKilobytes)
{
    // The blanks before each "-" are trimmed off, but the one inside JOHN SMITH stays. -EXTRA is a
    // sixth value and is dropped.
    MendArgs a = PARSEMENDARGS("-USER.BBS -D: -\\MAX -JOHN SMITH -4096 -EXTRA");
    EXPECT_EQ(a.UserFile, "USER.BBS");
    EXPECT_EQ(a.Drive, "D:");
    EXPECT_EQ(a.Dir, "\\MAX");
    EXPECT_EQ(a.UserName, "JOHN SMITH");
    EXPECT_EQ(a.Bytes, "4096");
    EXPECT_EQ(a.KBytes, 4);
    // Part kilobytes are dropped: 2047 / 1024 gives 1. The last size comes to about 97 billion
    // kilobytes, more than 32 bits hold, and stops at the maximum.
    for (const auto& [bytes, k] : {std::pair{"1023", 0},
                                   {"1024", 1},
                                   {"2047", 1},
                                   {"0", 0},
                                   {"", 0},
                                   {"99999999999999", std::numeric_limits<int32_t>::max()}})
        EXPECT_EQ(PARSEMENDARGS(std::string("-U -C: -\\ -N -") + bytes).KBytes, k) << bytes;
}

// The bytes after the name stay zero, so a shorter name ends at a NUL. One of 36 characters fills
// the field and has none.
UserFileRecord record(std::string_view name)
{
    UserFileRecord r;
    std::memcpy(r.Bytes.data(), name.data(), std::min<size_t>(name.size(), 36));
    return r;
}

TEST(UserFileRecord, WholeNameMatchesInAnyCase)
{
    // Exactly 26 + 10 = 36 characters: with no NUL to stop at, Name() must end at the field's
    // size.
    const std::string n36 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    struct Case {
        std::string Record, Name;
        bool Match;
    } cases[] = {
        {"John Smith", "JOHN SMITH", true},
        {"JOHN SMITHERS", "JOHN SMITH", false},
        {"JOHN SMITH", "JOHN SMITHERS", false},
        {"JOHN SMITH   ", "JOHN SMITH", true},
        {n36, n36, true},
        {n36, n36 + "X", false},
        {n36, n36.substr(0, 35), false},
        {"", "", false},
        {"JOHN", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RECORDMATCHES(record(c.Record), c.Name), c.Match) << c.Record << " / " << c.Name;
}

TEST(UserFileRecord, CountersAreLittleEndianAndStopAtTheirLimits)
{
    UserFileRecord r = record("X");
    r.SetKDownTotal(0x01020304);
    // The lowest byte comes first: 0x04 at 206, up to 0x01 at 209.
    EXPECT_EQ(r.Bytes[206], 0x04);
    EXPECT_EQ(r.Bytes[209], 0x01);
    // One below the maximum, so adding 5 would wrap to a negative count if the sum were not held.
    r.SetKDownToday(std::numeric_limits<int32_t>::max() - 1);
    CREDITRECORD(r, 5);
    EXPECT_EQ(r.KDownTotal(), 0x01020309);
    EXPECT_EQ(r.KDownToday(), std::numeric_limits<int32_t>::max());
    // The same at the lower end, with a negative credit.
    r.SetKDownTotal(std::numeric_limits<int32_t>::min() + 1);
    CREDITRECORD(r, -5);
    EXPECT_EQ(r.KDownTotal(), std::numeric_limits<int32_t>::min());
}

}  // namespace
