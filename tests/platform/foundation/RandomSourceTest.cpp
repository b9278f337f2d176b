// The shared pseudo-random sources: random()'s sequence repeats from a seed with non-negative
// values spread over a small range as the brush roller uses them; the arc4random source repeats
// from a seed and keeps its bounds.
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

namespace {

namespace pf = platform::foundation;

TEST(RandomSourceTest, ASeedRepeatsItsSequence) {
    const auto draw = [] {
        std::vector<std::uint32_t> values;
        for (int i = 0; i < 20; ++i) values.push_back(i % 2 ? pf::arc4random() : pf::arc4random_uniform(1000));
        return values;
    };
    pf::seedRandomSourceForTesting(5);
    const auto first = draw();
    pf::seedRandomSourceForTesting(5);
    EXPECT_EQ(draw(), first);
    pf::seedRandomSourceForTesting(6);
    EXPECT_NE(draw(), first);
}

TEST(RandomSourceTest, UniformValuesStayBelowTheBound) {
    pf::seedRandomSourceForTesting(1);
    EXPECT_EQ(pf::arc4random_uniform(0), 0u);
    EXPECT_EQ(pf::arc4random_uniform(1), 0u);
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 400; ++i) {
        const auto value = pf::arc4random_uniform(7);
        ASSERT_LT(value, 7u);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 7u) << "every value of a small range is drawn";
}

}  // namespace
