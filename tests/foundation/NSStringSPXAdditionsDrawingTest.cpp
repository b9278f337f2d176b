/*
 * Checks the measuring, drawing and shortening of text with real fonts. Glyph sizes depend on the
 * fonts at hand, so the tests compare measurements with each other instead of with fixed numbers.
 * Drawing is judged by counting pixels in a small bitmap, and a shortened text by measuring it
 * again with the same function that gave the limit.
 */
#include <gtest/gtest.h>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"

using namespace NSStringSPXAdditions;
using platform::graphics::Color;

namespace {

std::shared_ptr<const Font> font14() { return Font::systemFontOfSize(14); }

}  // namespace

TEST(NSStringSPXAdditionsDrawingTest, MeasuresOneLineAndWrappedText) {
    const Size shortText = compatibleSizeWithFont("Reset", font14());
    const Size longText = compatibleSizeWithFont("Reset all the settings now", font14());
    EXPECT_GT(shortText.height, 0);
    EXPECT_GT(longText.width, shortText.width);
    EXPECT_EQ(longText.height, shortText.height) << "still one line";
    EXPECT_GT(compatibleSizeWithFont("Reset", Font::systemFontOfSize(28)).width, shortText.width);

    const Size wrapped = compatibleSizeWithFont_constrainedToSize("Reset all the settings now", font14(), {60, 1000});
    EXPECT_LE(wrapped.width, 60);
    // Two lines are about twice as high as one, so a factor of 1.5 tells wrapped text from a
    // single line and leaves room for rounding.
    EXPECT_GT(wrapped.height, 1.5f * shortText.height) << "wrapped onto several lines";
    // Asking for clipping does not alter the measured size: the text is still wrapped to the
    // width.
    EXPECT_EQ(compatibleSizeWithFont_constrainedToSize_lineBreakMode("Reset all the settings now", font14(), {60, 1000},
                                                                     platform::graphics::LineBreakMode::Clipping),
              wrapped);

    // The same text and width as above, but this call measures a single line and so must stay
    // within its height.
    const Size oneLine = compatibleSizeWithFont_forWidth_lineBreakMode("Reset all the settings now", font14(), 60,
                                                                       platform::graphics::LineBreakMode::WordWrapping);
    EXPECT_LE(oneLine.width, 60);
    EXPECT_LE(oneLine.height, shortText.height) << "never more than one line high";
    EXPECT_GT(oneLine.height, 0);
}

TEST(NSStringSPXAdditionsDrawingTest, DrawsAtAPointInTheColour) {
    // Scale 1 makes one point one pixel, and the context is not opaque, so untouched pixels stay
    // transparent and are not counted below.
    platform::graphics::ImageContextScope scope({60, 30}, false, 1);
    const Size answer = compatibleDrawAtPoint_withFont_color("WW", {2, 2}, Font::boldSystemFontOfSize(20),
                                                              Color::rgb(1, 0, 0));
    // The answer is the zero size even though glyphs are drawn, so a caller cannot use it to place
    // what comes next.
    EXPECT_EQ(answer, Size::zero());
    auto bitmap = scope.image()->CGImage();
    int red = 0, other = 0;
    for (int y = 0; y < bitmap->height(); ++y) {
        for (int x = 0; x < bitmap->width(); ++x) {
            const std::uint32_t p = bitmap->pixelAt(x, y);
            // The top byte is alpha and the next is red. Smoothed glyph edges are only partly
            // covered, have an alpha below 0xFF and fall into neither count, so "other" counts
            // only solid pixels of a wrong colour.
            if (p == 0xFFFF0000u) ++red;
            else if (p >> 24 == 0xFF) ++other;
        }
    }
    EXPECT_GT(red, 20) << "solid red glyph pixels";
    EXPECT_EQ(other, 0);
}

TEST(NSStringSPXAdditionsDrawingTest, TruncatesToTheWidthWithDots) {
    const std::string text = "Photo decoration";
    const CGFloat full = compatibleSizeWithFont(text, font14()).width;
    // Text that fits comes back as it was, with no dots added.
    EXPECT_EQ(truncatedStringToFitWidth_withFont(text, full + 1, font14()), text);

    const CGFloat limit = full / 2;
    const std::optional<std::string> cut = truncatedStringToFitWidth_withFont(text, limit, font14());
    ASSERT_TRUE(cut);
    ASSERT_TRUE(cut->ends_with("..."));
    // Takes off the three dots to leave the part that was kept.
    const std::string prefix = cut->substr(0, cut->size() - 3);
    EXPECT_TRUE(text.starts_with(prefix));
    EXPECT_FALSE(prefix.empty());
    EXPECT_LE(compatibleSizeWithFont(*cut, font14()).width, limit) << "the dots fit too";
    // One more character would no longer fit. Adding one to the byte count is one whole character
    // because this text is plain ASCII.
    EXPECT_GT(compatibleSizeWithFont(text.substr(0, prefix.size() + 1) + "...", font14()).width, limit)
        << "the longest such prefix";

    // Whole characters only: a Japanese text is never cut inside a character.
    const std::string japanese = "写真をデコレーション";
    const std::optional<std::string> cutJapanese = truncatedStringToFitWidth_withFont(
        japanese, compatibleSizeWithFont(japanese, font14()).width / 2, font14());
    ASSERT_TRUE(cutJapanese);
    // A cut inside a character would leave one or two bytes over after dividing by three.
    EXPECT_EQ((cutJapanese->size() - 3) % 3, 0u) << "three bytes per character here";

    // When not even one character fits together with the dots, the answer is no text rather than
    // an empty one or the dots alone.
    EXPECT_EQ(truncatedStringToFitWidth_withFont(text, 2, font14()), std::nullopt) << "not even W... fits";
}
