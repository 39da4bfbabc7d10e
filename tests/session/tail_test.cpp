// The command tail handed to the next program.
#include <gtest/gtest.h>

#include <string>

#include "session/session.h"
#include "tests/session/fixture.h"

namespace {

TEST(Tail, HoldsAtMost126Characters)
{
    sessiontest::FRESHHOME();
    EXPECT_TRUE(SETTAIL("C:\\BBS\\NODE1.CFG"));
    EXPECT_EQ(CURRENTTAIL(), "C:\\BBS\\NODE1.CFG");
    // DOS gives the tail 128 bytes, of which the length byte and the closing carriage return take
    // two.
    std::string full(126, 'A');
    EXPECT_TRUE(SETTAIL(full));
    EXPECT_EQ(CURRENTTAIL(), full);
    EXPECT_FALSE(SETTAIL(std::string(127, 'B')));
    EXPECT_EQ(CURRENTTAIL(), full);  // refused: unchanged
    // An empty tail is accepted and replaces the old one, unlike a refused one.
    EXPECT_TRUE(SETTAIL(""));
    EXPECT_EQ(CURRENTTAIL(), "");
}

}  // namespace
