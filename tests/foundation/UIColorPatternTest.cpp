/*
 * Checks that the image behind a pattern colour can be read and replaced, and that replacing it
 * keeps the colour's alpha. A plain colour has no image; trying to set one leaves it unchanged and
 * logs one line.
 */
#include <gtest/gtest.h>

#include "foundation/UIColorPattern.h"
#include "support/TestSupport.h"

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Image;

TEST(UIColorPatternTest, PatternColoursKeepTheirImage) {
    auto tile = Image::imageWithCGImage(Bitmap::createFilled(2, 2, 0xFFFF0000u));
    auto other = Image::imageWithCGImage(Bitmap::createFilled(4, 4, 0xFF0000FFu));
    Color pattern = Color::patternWithImage(tile).withAlpha(0.5f);
    EXPECT_EQ(UIColorPattern::patternImage(pattern), tile);

    UIColorPattern::setPatternImage(pattern, other);
    EXPECT_EQ(UIColorPattern::patternImage(pattern), other);
    EXPECT_TRUE(pattern.isPattern());
    EXPECT_EQ(pattern.alpha(), 0.5f);
    EXPECT_EQ(pattern.patternImage(), other) << "and it paints the new image";

    Color plain = Color::rgb(1, 0, 0);
    EXPECT_EQ(UIColorPattern::patternImage(plain), nullptr);
    // The capture starts after the pattern colour is done, so the single line can only come from
    // the call on the plain colour.
    snapora::testing::LogCapture log;
    UIColorPattern::setPatternImage(plain, tile);
    EXPECT_EQ(plain, Color::rgb(1, 0, 0)) << "a plain colour keeps painting its colour";
    EXPECT_EQ(log.lines().size(), 1u);
}
