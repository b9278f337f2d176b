/*
 * Checks that grey, RGB and pattern colours each report their own model and components, and that a
 * pattern colour used as a fill draws its image. The first test queries colours directly; the
 * second paints through a BitmapContext and reads one pixel of the result.
 */
#include <gtest/gtest.h>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"

using namespace platform::graphics;

TEST(ColorModelTest, ModelsAnswerTheirOwnComponents) {
    const Color grey = Color::white(0.5f, 0.25f);
    EXPECT_EQ(grey.colorSpaceModel(), ColorSpaceModel::Monochrome);
    EXPECT_EQ(grey.components(), (std::vector<CGFloat>{0.5f, 0.25f}));
    CGFloat w = 0, a = 0, r = 0, g = 0, b = 0;
    EXPECT_TRUE(grey.getWhite_alpha(&w, &a));
    EXPECT_EQ(w, 0.5f);
    // A grey answers as RGB by repeating its white in each channel, while an RGB colour refuses to
    // answer as white.
    EXPECT_TRUE(grey.getRed_green_blue_alpha(&r, &g, &b, &a));
    EXPECT_EQ(b, 0.5f);

    const Color red = Color::rgb(1, 0, 0, 0.5f);
    EXPECT_EQ(red.colorSpaceModel(), ColorSpaceModel::RGB);
    EXPECT_EQ(red.components(), (std::vector<CGFloat>{1, 0, 0, 0.5f}));
    EXPECT_FALSE(red.getWhite_alpha(&w, &a));

    auto tile = Image::imageWithCGImage(Bitmap::createFilled(2, 2, 0xFF00FF00u));
    const Color pattern = Color::patternWithImage(tile);
    EXPECT_EQ(pattern.colorSpaceModel(), ColorSpaceModel::Pattern);
    EXPECT_EQ(pattern.patternImage(), tile);
    EXPECT_EQ(pattern.components(), (std::vector<CGFloat>{1}));
    // A marker value, so that a failed query that still wrote to its outputs would show.
    r = 0.75f;
    EXPECT_FALSE(pattern.getRed_green_blue_alpha(&r, &g, &b, &a));
    EXPECT_EQ(r, 0.75f);  // left alone
    // Equality of patterns is by image object; alpha changes keep the pattern.
    EXPECT_EQ(pattern, Color::patternWithImage(tile));
    EXPECT_NE(pattern, Color::patternWithImage(Image::imageWithCGImage(tile->CGImage())));
    EXPECT_TRUE(pattern.withAlpha(0.5f).isPattern());
    EXPECT_NE(pattern, Color::black());
}

TEST(ColorModelTest, PatternColourPaintsItsTileFadedByItsAlpha) {
    auto tile = Image::imageWithCGImage(Bitmap::createFilled(2, 2, 0xFF0000FFu));
    auto ctx = BitmapContext::create(4, 4);
    ctx->setFillColor(Color::patternWithImage(tile).withAlpha(0.5f));
    ctx->fillRect(Rect(0, 0, 4, 4));
    auto image = ctx->makeImage();
    std::uint32_t p = image->pixelAt(1, 1);
    // Pixels are premultiplied: opaque blue at alpha 0.5 gives 255 * 0.5 = 127.5 in both the alpha
    // and the blue byte, hence 128 give or take one. The last check covers green and red together.
    EXPECT_NEAR(static_cast<int>(p >> 24), 128, 1);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 1);
    EXPECT_EQ((p >> 8) & 0xFFFF, 0u);
}
