/*
 * Checks colour conversions: hex text to colour and back, components in the RGB and HSB models,
 * and equality to three decimals. A pattern colour runs through the tests as the case without RGB
 * components, where the conversions answer nothing or zero. Hex results are compared with colours
 * built from integers by a second helper, so a mistake there would show up here as well.
 */
#include <gtest/gtest.h>

#include "foundation/UIColorColorSpaces.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/graphics/Image.h"

using namespace UIColorColorSpaces;
using platform::graphics::ColorSpaceModel;

namespace {

// Half alpha is chosen because it differs from both 0 and 1: reading 0.5 back shows that alpha is
// taken from the pattern and not from a default.
Color patternColor() {
    auto bitmap = platform::graphics::Bitmap::createFilled(2, 2, 0xFFFF0000u);
    return Color::patternWithImage(platform::graphics::Image::imageWithCGImage(bitmap)).withAlpha(0.5f);
}

}  // namespace

TEST(UIColorColorSpacesTest, HexTextSkipsItsFirstCharacter) {
    struct Row {
        const char* text;
        std::uint32_t rgb;
    } rows[] = {
        {"#00FF00", 0x00FF00}, {"x00FF00", 0x00FF00}, {"#ff8000", 0xFF8000}, {"#1FF8000", 0xFF8000},
        {"#", 0x000000},       {"#zz12", 0x000000},   {"", 0x000000},        {"#12zz", 0x000012},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const Color c = colorFromHexString(row.text);
        EXPECT_EQ(c, UIColorSPXAdditions::colorWithRGB(row.rgb));
        EXPECT_EQ(c.alpha(), 1);
    }
}

TEST(UIColorColorSpacesTest, WebColourRoundTripsEveryChannelValue) {
    EXPECT_EQ(hw_webColor(UIColorSPXAdditions::colorWithRGB(0x0A0B0C)), "#0A0B0C");
    for (std::uint32_t v = 0; v < 256; ++v) {
        // Green runs down while red and blue run up, so 256 rounds take every channel through all
        // its values. For v = 10 the colour is 0AF50A.
        const std::uint32_t rgb = v << 16 | (255 - v) << 8 | v;
        // Eight characters hold the #, six digits and the terminating zero.
        char want[8];
        std::snprintf(want, sizeof want, "#%06X", rgb);
        ASSERT_EQ(hw_webColor(UIColorSPXAdditions::colorWithRGB(rgb)), want);
        ASSERT_EQ(hw_webColor(colorFromHexString(want)), want);
    }
    EXPECT_EQ(hw_webColor(Color::white(1)), "#FFFFFF");
    EXPECT_EQ(hw_webColor(patternColor()), std::nullopt);
}

TEST(UIColorColorSpacesTest, ComponentsInTheRGBAndHSBModels) {
    // A grey has one component, which must be returned for red, green and blue alike. It has no
    // hue, and its saturation is 0.
    const Color grey = Color::white(0.5f, 0.25f);
    EXPECT_EQ(hw_colorSpaceModel(grey), ColorSpaceModel::Monochrome);
    EXPECT_TRUE(hw_canProvideRGBColor(grey));
    EXPECT_EQ(hw_redComponent(grey), 0.5f);
    EXPECT_EQ(hw_greenComponent(grey), 0.5f);
    EXPECT_EQ(hw_blueComponent(grey), 0.5f);
    EXPECT_EQ(hw_alphaValue(grey), 0.25f);
    EXPECT_EQ(hw_hueComponent(grey), 0);
    EXPECT_EQ(hw_saturationComponent(grey), 0);
    EXPECT_EQ(hw_brightnessComponent(grey), 0.5f);

    struct Row {
        Color color;
        float hue, saturation, brightness;
    } rows[] = {
        {Color::rgb(1, 0, 0), 0, 1, 1},
        {Color::rgb(0, 1, 0), 1.0f / 3, 1, 1},
        {Color::rgb(0, 0, 1), 2.0f / 3, 1, 1},
        {Color::rgb(1, 0, 0.5f), 330.0f / 360, 1, 1},  // red is largest, blue above green: wraps
        {Color::rgb(0.2f, 0.4f, 0.4f), 0.5f, 0.5f, 0.4f},
        {Color::rgb(0, 0, 0), 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(platform::graphics::toString(row.color));
        EXPECT_NEAR(hw_hueComponent(row.color), row.hue, 1e-6);
        EXPECT_NEAR(hw_saturationComponent(row.color), row.saturation, 1e-6);
        EXPECT_NEAR(hw_brightnessComponent(row.color), row.brightness, 1e-6);
    }

    const Color pattern = patternColor();
    EXPECT_EQ(hw_colorSpaceModel(pattern), ColorSpaceModel::Pattern);
    EXPECT_FALSE(hw_canProvideRGBColor(pattern));
    EXPECT_EQ(hw_redComponent(pattern), 0);
    EXPECT_EQ(hw_hueComponent(pattern), 0);
    EXPECT_EQ(hw_brightnessComponent(pattern), 0);
    // Only alpha is a real reading here; the zeros above mean that there is no component, so
    // callers should ask hw_canProvideRGBColor first.
    EXPECT_EQ(hw_alphaValue(pattern), 0.5f);
}

TEST(UIColorColorSpacesTest, EqualityToThreeDecimals) {
    EXPECT_TRUE(isEqualToColor(Color::hsb(0.1f, 1, 1), Color::hsb(0.1004f, 1, 1))) << "both round to 100";
    // 0.1006 times 1000 is 100.6 and rounds to 101, against 100 for 0.1.
    EXPECT_FALSE(isEqualToColor(Color::hsb(0.1f, 1, 1), Color::hsb(0.1006f, 1, 1)));
    EXPECT_FALSE(isEqualToColor(Color::hsb(0.1f, 1, 1), Color::hsb(0.1f, 1, 1, 0.5f))) << "alpha counts";
    EXPECT_TRUE(isEqualToColor(Color::white(0.3f), Color::rgb(0.3f, 0.3f, 0.3f)));

    EXPECT_TRUE(isEqualToColorRGBOnly(Color::rgb(0.2f, 0.4f, 0.6f), Color::rgb(0.2004f, 0.4f, 0.6f, 0.1f)));
    EXPECT_FALSE(isEqualToColorRGBOnly(Color::rgb(0.2f, 0.4f, 0.6f), Color::rgb(0.2f, 0.4006f, 0.6f)));
}
