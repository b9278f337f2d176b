/*
 * Checks that colour components are brought into 0 to 1 on construction, that grey and RGB forms
 * of one colour compare equal, and that HSB converts to RGB and back. The conversion table is read
 * in both directions, with a tolerance for float rounding.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/Color.h"

using namespace platform::graphics;

TEST(ColorTest, ComponentsAreClampedAndNaNReadsAsZero) {
    // Each argument breaks the range differently: 1.5 and 2 drop to 1, while -0.2 and NaN become
    // 0.
    const Color c = Color::rgb(1.5f, -0.2f, NAN, 2);
    EXPECT_EQ(c, Color::rgb(1, 0, 0, 1));
    EXPECT_EQ(Color::white(0.5f, 0.25f), Color::rgb(0.5f, 0.5f, 0.5f, 0.25f));
    EXPECT_EQ(Color(), Color::black());
    EXPECT_NE(Color::black(), Color::clear());
    EXPECT_EQ(Color::rgbHex(0xFF8000), Color::rgb(1, 128 / 255.0f, 0));
    EXPECT_EQ(Color::black().withAlpha(0.5f).alpha(), 0.5f);
}

TEST(ColorTest, HueSaturationBrightnessRoundTrip) {
    struct Row {
        const char* note;
        float h, s, b;
        Color rgb;
    } rows[] = {
        {"red", 0, 1, 1, Color::rgb(1, 0, 0)},
        {"green", 1.0f / 3, 1, 1, Color::rgb(0, 1, 0)},
        {"blue", 2.0f / 3, 1, 1, Color::rgb(0, 0, 1)},
        {"half-bright yellow", 1.0f / 6, 1, 0.5f, Color::rgb(0.5f, 0.5f, 0)},
        {"pale magenta", 5.0f / 6, 0.5f, 1, Color::rgb(1, 0.5f, 1)},
        {"grey has no hue", 0, 0, 0.25f, Color::white(0.25f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        const Color c = Color::hsb(row.h, row.s, row.b);
        EXPECT_NEAR(c.red(), row.rgb.red(), 1e-5f);
        EXPECT_NEAR(c.green(), row.rgb.green(), 1e-5f);
        EXPECT_NEAR(c.blue(), row.rgb.blue(), 1e-5f);
        // Converted from the table's RGB, not from c, so matching errors in the two directions
        // cannot cancel out.
        const Color::HSB back = row.rgb.hsb();
        EXPECT_NEAR(back.hue, row.h, 1e-5f);
        EXPECT_NEAR(back.saturation, row.s, 1e-5f);
        EXPECT_NEAR(back.brightness, row.b, 1e-5f);
    }
    // Hue wraps around a full turn.
    EXPECT_EQ(Color::hsb(1.25f, 1, 1), Color::hsb(0.25f, 1, 1));
}
