/*
 * Checks that fitting an aspect ratio into bounds gives the largest centred rectangle of that
 * ratio, and that a ratio with a zero side collapses to an empty one.
 */
#include "platform/capture/RectFitting.h"

#include <gtest/gtest.h>

using platform::capture::AVMakeRectWithAspectRatioInsideRect;
using platform::graphics::Rect;
using platform::graphics::Size;

TEST(RectFittingTest, TheLargestRectOfTheRatioSitsCentredInTheBounds) {
    struct Row {
        const char* note;
        Size ratio;
        Rect bounds;
        Rect expected;
    };
    // In the first row the scale is the smaller of 320/640 and 480/480, so 0.5: the result is 320
    // x 240, and half of the 240 left over puts y at 120.
    const Row rows[] = {
        {"wider ratio: bars above and below", {640, 480}, {0, 0, 320, 480}, {0, 120, 320, 240}},
        {"taller ratio: bars left and right", {480, 640}, {0, 0, 480, 320}, {120, 0, 240, 320}},
        {"same ratio fills, offset kept", {2, 1}, {10, 20, 200, 100}, {10, 20, 200, 100}},
        {"zero ratio: empty at the centre", {0, 480}, {0, 0, 320, 480}, {160, 240, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        const Rect fitted = AVMakeRectWithAspectRatioInsideRect(row.ratio, row.bounds);
        EXPECT_FLOAT_EQ(fitted.origin.x, row.expected.origin.x);
        EXPECT_FLOAT_EQ(fitted.origin.y, row.expected.origin.y);
        EXPECT_FLOAT_EQ(fitted.size.width, row.expected.size.width);
        EXPECT_FLOAT_EQ(fitted.size.height, row.expected.size.height);
    }
}
