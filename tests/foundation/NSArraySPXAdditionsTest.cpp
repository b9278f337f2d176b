/*
 * Checks bounds-checked access, shuffling and random picking, on the platform's Array as well as
 * on std::vector. The random functions take no seed here, so their tests repeat many rounds and
 * assert only what must hold for every outcome, or collect the outcomes and compare the whole set.
 * The functions return new values, and the source arrays are reused from round to round.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "foundation/NSArraySPXAdditions.h"
#include "platform/foundation/Value.h"

using namespace NSArraySPXAdditions;
using platform::foundation::Array;
using platform::foundation::Value;

TEST(NSArraySPXAdditionsTest, CheckedAccessAnswersNothingOutOfRange) {
    const Array empty;
    EXPECT_TRUE(checkObjectAtIndex(empty, 0).isNull());
    Array words{"a", 2};
    EXPECT_TRUE(checkObjectAtIndex(words, 2).isNull());
    // The cast gives the largest index there is. A bounds test that added one to the index would
    // wrap to zero and let it through.
    EXPECT_TRUE(checkedObjectAtIndex(words, static_cast<std::size_t>(-1)).isNull());
    EXPECT_EQ(checkObjectAtIndex(words, 1), Value(2));

    // The answer is a copy: changing the element later does not change it.
    Value answer = checkObjectAtIndex(words, 0);
    words[0] = "changed";
    EXPECT_EQ(answer, Value("a"));

    const std::vector<std::shared_ptr<int>> pointers{std::make_shared<int>(7)};
    // For a vector of pointers the answer out of range is a null pointer, where an Array answers a
    // null Value.
    EXPECT_EQ(checkObjectAtIndex(pointers, 1), nullptr);
    EXPECT_EQ(*checkObjectAtIndex(pointers, 0), 7);
}

TEST(NSArraySPXAdditionsTest, ShuffleIsACyclicPermutation) {
    EXPECT_EQ(shuffle(std::vector<int>{}), std::vector<int>{});
    EXPECT_EQ(shuffle(std::vector<int>{5}), std::vector<int>{5});
    // Two elements have just one order in which both move, so the result is certain in each round.
    for (int round = 0; round < 50; ++round) EXPECT_EQ(shuffle(std::vector<int>{1, 2}), (std::vector<int>{2, 1}));

    std::set<std::vector<int>> seen;
    for (int round = 0; round < 200; ++round) seen.insert(shuffle(std::vector<int>{1, 2, 3}));
    // Of the six orders of three elements only these two are a single cycle. If both are equally
    // likely, the chance that 200 rounds miss one is about 1 in 2 to the power 199.
    EXPECT_EQ(seen, (std::set<std::vector<int>>{{2, 3, 1}, {3, 1, 2}}));

    // No element keeps its place, and nothing is lost.
    const std::vector<int> source{0, 1, 2, 3, 4, 5, 6, 7};
    for (int round = 0; round < 50; ++round) {
        const auto shuffled = shuffle(source);
        EXPECT_EQ(std::multiset<int>(shuffled.begin(), shuffled.end()), std::multiset<int>(source.begin(), source.end()));
        for (std::size_t i = 0; i < source.size(); ++i) EXPECT_NE(shuffled[i], source[i]);
    }
}

TEST(NSArraySPXAdditionsTest, RandomSelectionPicksDistinctElements) {
    const std::vector<int> source{1, 2, 3, 4, 5};
    for (int round = 0; round < 50; ++round) {
        const auto picked = randomSelectionInArrayWithCount(source, 3);
        ASSERT_EQ(picked.size(), 3u);
        EXPECT_EQ(std::set<int>(picked.begin(), picked.end()).size(), 3u);
        for (int p : picked) EXPECT_TRUE(p >= 1 && p <= 5);
    }
    // A count above the size is cut down to the five elements there are. Sets are compared because
    // the order is random.
    const auto all = randomSelectionInArrayWithCount(source, 99);
    EXPECT_EQ(std::set<int>(all.begin(), all.end()), std::set<int>(source.begin(), source.end()));
    EXPECT_TRUE(randomSelectionInArrayWithCount(std::vector<int>{}, 3).empty());
    EXPECT_TRUE(randomSelectionInArrayWithCount(source, 0).empty());
}

TEST(NSArraySPXAdditionsTest, RandomSelectionEndsWhenElementsRepeat) {
    // Asking for more than the distinct elements once looped forever; now it answers them all.
    const Array repeated{"x", "x", "y", "x"};
    const auto picked = randomSelectionInArrayWithCount(repeated, 3);
    // Elements are told apart by value, not by position, so three "x" and one "y" can give two
    // picks at most.
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_NE(picked[0], picked[1]);
}
