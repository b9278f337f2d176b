/*
 * Checks MediaTime, a time kept as a whole number of ticks over a timescale, with extra kinds for
 * invalid, indefinite and infinite times. The tests cover conversion from seconds, ordering and
 * printing, and arithmetic, and each looks at how the special kinds behave beside ordinary
 * numbers.
 */
#include "platform/gl/MediaTime.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::gl::MediaTime;

TEST(MediaTimeTest, MakeWithSecondsRoundsToTheTimescaleAndFlagsIt) {
    // 0.1234 * 600 is 74.04, so the fraction is lost and the flag records it; 0.5 * 600 is exactly
    // 300 and leaves the flag clear.
    const MediaTime third = MediaTime::makeWithSeconds(0.1234, 600);  // 74.04 ticks
    EXPECT_EQ(third.value, 74);
    EXPECT_EQ(third.timescale, 600);
    EXPECT_TRUE(third.isNumeric());
    EXPECT_TRUE(third.flags & MediaTime::kHasBeenRounded);

    const MediaTime exact = MediaTime::makeWithSeconds(0.5, 600);
    EXPECT_EQ(exact.value, 300);
    EXPECT_FALSE(exact.flags & MediaTime::kHasBeenRounded);

    EXPECT_FALSE(MediaTime::makeWithSeconds(NAN, 600).isValid());
    EXPECT_TRUE(MediaTime::makeWithSeconds(INFINITY, 600).isPositiveInfinity());
    // A timescale of zero gives an invalid time, not a division by zero.
    EXPECT_FALSE(MediaTime::make(1, 0).isValid());
}

TEST(MediaTimeTest, KindsOrderAndPrint) {
    struct Row {
        MediaTime time;
        const char* text;
    };
    // In ascending order.
    const Row rows[] = {
        {MediaTime::negativeInfinity(), "{-INFINITY}"},
        {MediaTime::make(-1, 2), "{-1/2 = -0.500}"},
        {MediaTime::make(1, 30), "{1/30 = 0.033}"},
        {MediaTime::positiveInfinity(), "{+INFINITY}"},
        {MediaTime::indefinite(), "{INDEFINITE}"},
        {MediaTime::invalid(), "{INVALID}"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].text);
        EXPECT_EQ(rows[i].time.description(), rows[i].text);
        EXPECT_EQ(MediaTime::compare(rows[i].time, rows[i].time), 0);
        // Each row is compared with every later one in both directions, so a new row must go at
        // its sorted place. Indefinite and invalid sort even after positive infinity.
        for (std::size_t j = i + 1; j < std::size(rows); ++j) {
            EXPECT_EQ(MediaTime::compare(rows[i].time, rows[j].time), -1);
            EXPECT_EQ(MediaTime::compare(rows[j].time, rows[i].time), 1);
        }
    }
    EXPECT_EQ(MediaTime::make(1, 2), MediaTime::make(2, 4));
    EXPECT_TRUE(MediaTime::indefinite().isIndefinite());
    EXPECT_FALSE(MediaTime::indefinite().isNumeric());
}

TEST(MediaTimeTest, ArithmeticUsesACommonTimescaleAndPropagatesSpecialKinds) {
    // 1/30 becomes 20/600, and one more tick makes 21/600.
    const MediaTime sum = MediaTime::add(MediaTime::make(1, 30), MediaTime::make(1, 600));
    EXPECT_EQ(sum.timescale, 600);
    EXPECT_EQ(sum.value, 21);
    // Over a common timescale this is 3/6 - 2/6. Equality goes by the time meant, as with 1/2 and
    // 2/4 above, so the resulting timescale is not pinned here.
    EXPECT_EQ(MediaTime::subtract(MediaTime::make(1, 2), MediaTime::make(1, 3)), MediaTime::make(1, 6));
    EXPECT_DOUBLE_EQ(MediaTime::make(3, 4).seconds(), 0.75);
    EXPECT_TRUE(std::isnan(MediaTime::indefinite().seconds()));

    EXPECT_FALSE(MediaTime::add(MediaTime::invalid(), MediaTime::make(1, 1)).isValid());
    EXPECT_TRUE(MediaTime::add(MediaTime::indefinite(), MediaTime::make(1, 1)).isIndefinite());
    EXPECT_TRUE(MediaTime::add(MediaTime::positiveInfinity(), MediaTime::make(1, 1)).isPositiveInfinity());
    // Opposite infinities have no meaningful sum, and subtracting an infinity from itself is the
    // same case.
    EXPECT_FALSE(MediaTime::add(MediaTime::positiveInfinity(), MediaTime::negativeInfinity()).isValid());
    EXPECT_FALSE(MediaTime::subtract(MediaTime::positiveInfinity(), MediaTime::positiveInfinity()).isValid());
    EXPECT_TRUE(MediaTime::subtract(MediaTime::make(1, 1), MediaTime::negativeInfinity()).isPositiveInfinity());
}
