/*
 * Checks colour helpers: building from integers, the integer code, brightness, similarity, and an
 * adjustment of hue, saturation, brightness and transparency. Adjusted colours are turned back
 * into 8-bit channels before they are compared, because the expected results are whole bytes.
 * Pattern colours, which have no RGB components, are tried as the special case in several tests.
 */
#include <gtest/gtest.h>

#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIColorTQAdditions.h"
#include "platform/graphics/Image.h"

using namespace UIColorSPXAdditions;

namespace {

// The 8-bit channels of a colour, as the adjustment produces them.
struct Bytes {
    int red, green, blue;
    friend bool operator==(const Bytes&, const Bytes&) = default;
    // Lets a failed comparison print the three channels instead of raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const Bytes& b) {
        return os << "(" << b.red << ", " << b.green << ", " << b.blue << ")";
    }
};

Bytes bytesOf(const Color& c) {
    // Adding 0.5 before the cast rounds to nearest. The cast alone cuts, and a channel stored as
    // 84/255 could come back as 83 after float rounding.
    return {static_cast<int>(c.red() * 255 + 0.5f), static_cast<int>(c.green() * 255 + 0.5f),
            static_cast<int>(c.blue() * 255 + 0.5f)};
}

Color patternColor() {
    auto bitmap = platform::graphics::Bitmap::createFilled(2, 2, 0xFFFF0000u);
    return Color::patternWithImage(platform::graphics::Image::imageWithCGImage(bitmap));
}

}  // namespace

TEST(UIColorSPXAdditionsTest, ColoursFromIntegersUseTheLowest24Bits) {
    // The highest byte, 7F, is dropped and not taken as alpha, so the result is opaque 28A7B9.
    const Color c = colorWithRGB(0x7F28A7B9u);
    EXPECT_EQ(c, Color::rgb(0x28 / 255.0f, 0xA7 / 255.0f, 0xB9 / 255.0f, 1));
    EXPECT_EQ(UIColorTQAdditions::colorWithRGB(0x7F28A7B9u), c);
    EXPECT_EQ(defaultTintColor(), c);
    EXPECT_EQ(colorWithRGB_WithAlpha(0x28A7B9, 0.25f).alpha(), 0.25f);
}

TEST(UIColorSPXAdditionsTest, ColourCodeRoundsToNearest) {
    EXPECT_EQ(colorCode(colorWithRGB(0xF3F4F6)), 0xF3F4F6u);
    EXPECT_EQ(colorCode(Color::rgb(0.5f, 0.2f, 1)), 0x8033FFu) << "127.5 rounds up, 51 stays";
    EXPECT_EQ(colorCode(Color::white(0.5f)), 0x808080u);
    EXPECT_EQ(colorCode(patternColor()), 0u);
}

TEST(UIColorSPXAdditionsTest, BrightnessWeighsGreenMost) {
    // White adds up to 1, which leaves 0.299 for red next to 0.587 for green and 0.114 for blue. A
    // grey therefore gives its own value.
    EXPECT_FLOAT_EQ(brightness(colorWithRGB(0xFFFFFF)), 1);
    EXPECT_FLOAT_EQ(brightness(colorWithRGB(0x00FF00)), 0.587f);
    EXPECT_FLOAT_EQ(brightness(colorWithRGB(0x0000FF)), 0.114f);
    EXPECT_FLOAT_EQ(brightness(Color::white(0.4f)), 0.4f);
    EXPECT_FLOAT_EQ(brightness(patternColor()), 0);
}

TEST(UIColorSPXAdditionsTest, SimilarWhenTwoChannelsAgree) {
    struct Row {
        std::uint32_t a, b;
        bool similar;
    } rows[] = {
        {0x000000, 0x00000A, true},   // all three within 0.04
        {0x000000, 0x0000FF, true},   // red and green agree
        {0x000000, 0x00FFFF, false},  // only red agrees
        {0x000000, 0x0A0A00, true},   // 10/255 = 0.039 is below 0.04
        {0x000000, 0x0B0B00, false},  // 11/255 = 0.043 is not
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.a) + " vs " + std::to_string(row.b));
        EXPECT_EQ(isSimilarColor(colorWithRGB(row.a), colorWithRGB(row.b)), row.similar);
        // Both orders are tried, since the result must not depend on which colour comes first.
        EXPECT_EQ(isSimilarColor(colorWithRGB(row.b), colorWithRGB(row.a)), row.similar);
    }
    EXPECT_TRUE(isSimilarColor(Color::rgb(0, 0, 0, 0), Color::rgb(0, 0, 1, 1))) << "alpha is ignored";
    // Without components there is nothing to compare, so two pattern colours are not similar even
    // when built the same way.
    EXPECT_FALSE(isSimilarColor(patternColor(), patternColor()));
}

TEST(UIColorSPXAdditionsTest, AdjustmentOfHueSaturationBrightnessAndTransparency) {
    struct Row {
        const char* note;
        Color input;
        int hue, saturation, brightness, transparency;
        Bytes expected;
        float alpha;
    } rows[] = {
        {"no change, own alpha dropped", colorWithRGB_WithAlpha(0x3C8AD2, 0.5f), 0, 0, 0, 0, {0x3C, 0x8A, 0xD2}, 1},
        {"darkest: a third", colorWithRGB(0xFFFFFF), 0, 0, -100, 0, {84, 84, 84}, 1},
        {"brightest: doubled, capped", colorWithRGB(0xC86400), 0, 0, 100, 0, {255, 200, 0}, 1},
        {"half a turn: red to cyan", colorWithRGB(0xFF0000), 100, 0, 0, 0, {0, 255, 255}, 1},
        {"half a turn backwards", colorWithRGB(0xFF0000), -100, 0, 0, 0, {0, 255, 255}, 1},
        {"a whole turn is no turn", colorWithRGB(0x3C8AD2), 200, 0, 0, 0, {0x3C, 0x8A, 0xD2}, 1},
        {"a third of a turn: red to green", colorWithRGB(0xFF0000), 200 / 3 + 1, 0, 0, 0, {0, 255, 2}, 1},
        {"saturation +100 triples it (0.2 to 0.6)", colorWithRGB(0x966464), 0, 100, 0, 0, {200, 49, 49}, 1},
        {"saturation -100 makes grey", colorWithRGB(0xFF0000), 0, -100, 0, 0, {127, 127, 127}, 1},
        {"grey ignores hue and saturation", colorWithRGB(0x808080), 70, 80, 0, 0, {128, 128, 128}, 1},
        {"black ignores hue and saturation", colorWithRGB(0x000000), 70, 80, 50, 0, {0, 0, 0}, 1},
        {"grey still takes brightness", colorWithRGB(0x808080), 70, 80, 50, 0, {192, 192, 192}, 1},
        {"transparency", colorWithRGB(0x3C8AD2), 0, 0, 0, 40, {0x3C, 0x8A, 0xD2}, 0.6f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        const Color out = convertUIColor2HSB_hue_saturation_brightness_alpha(row.input, row.hue, row.saturation,
                                                                             row.brightness, row.transparency);
        EXPECT_EQ(bytesOf(out), row.expected);
        // Alpha comes from the transparency argument alone: 40 gives 0.6, and 0 gives 1 even for
        // the first row, whose input has alpha 0.5.
        EXPECT_FLOAT_EQ(out.alpha(), row.alpha);
    }
    const Color pattern = patternColor();
    // A pattern colour is returned as it was, so here even the transparency of 50 has no effect.
    EXPECT_EQ(convertUIColor2HSB_hue_saturation_brightness_alpha(pattern, 50, 50, 50, 50), pattern);
}
