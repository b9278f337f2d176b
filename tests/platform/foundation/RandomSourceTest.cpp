// The one seedable random source: a seed repeats its sequence, bounds hold.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/foundation/RandomSource.h"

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
