/*
 * Checks Random(n), which yields a value from 0 to n-1, and 0 when n is at most 1. Also checks
 * ScopedRandomOverride, which routes calls to a given function while it lives. An override answer
 * outside the range is clamped into it.
 */
#include "platform/win/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace yb {
namespace {

TEST(Random, StaysWithinTheRangeAndReachesEveryValue) {
    Randomize();
    std::set<int> seen;
    // 2000 draws from five values make it very likely that each value turns up at least once.
    for (int i = 0; i < 2000; ++i) {
        const int r = Random(5);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 5);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(Random(1), 0);
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(Random(-3), 0);
}

TEST(Random, AnOverrideAnswersWithinTheRangeUntilItEnds) {
    std::vector<int> asked;
    {
        const ScopedRandomOverride fixed([&](int range) {
            asked.push_back(range);
            return range + 4;  // out of range on purpose
        });
        // 10 + 4 = 14 is clamped to 9, the top of 0 to 9.
        EXPECT_EQ(Random(10), 9);
        const ScopedRandomOverride inner([](int) { return -1; });
        // The inner override shadows the outer one, and its -1 is clamped up to 0.
        EXPECT_EQ(Random(3), 0);
    }
    // The outer override was asked only once, with range 10.
    EXPECT_EQ(asked, (std::vector<int>{10}));
    // With both overrides gone, calls reach the real generator again and stay in range.
    for (int i = 0; i < 50; ++i)
        EXPECT_LT(Random(2), 2);
}

}  // namespace
}  // namespace yb
