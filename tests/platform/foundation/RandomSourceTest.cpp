// The process's shared pseudo-random sequence: seeding repeats it; values are non-negative and
// spread over a small range as the roller uses them.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/foundation/RandomSource.h"

using platform::foundation::RandomSource;

TEST(RandomSourceTest, ASeedRepeatsTheSequenceOfNonNegativeValues) {
    RandomSource::seed(42);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(RandomSource::next());
    RandomSource::seed(42);
    std::set<int> residues;
    for (int i = 0; i < 50; ++i) {
        const int value = RandomSource::next();
        EXPECT_EQ(value, first[i]);
        EXPECT_GE(value, 0);
        residues.insert(value % 4);
    }
    EXPECT_EQ(residues.size(), 4u);  // all four roller frames come up
    RandomSource::seed(43);
    EXPECT_NE(RandomSource::next(), first[0]);
}
