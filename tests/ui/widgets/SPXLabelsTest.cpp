/*
 * Checks label widgets mostly by what they paint. inkOf renders a label into a bitmap and returns
 * an Ink with colour counts and the mean position of the painted pixels. The stroke and highlight
 * tests take a new Ink after changing the label and compare it with loose bounds, so small
 * differences in glyph shapes do not matter. The strike-through test reads the frame and colour of
 * the line subview instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ViewTestSupport.h"
#include "ui/SPXHighlightLabel.h"
#include "ui/SPXStrikeThroughLabel.h"
#include "ui/SPXStrokeLabel.h"

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::TextAlignment;
using platform::ui::Screenshot;
using viewtest::Rect;

namespace {

// Counts of the pixels whose strongest channel is red, green or blue (faint edges left out),
// and the centre of every inked pixel.
struct Ink {
    int red = 0;
    int green = 0;
    int blue = 0;
    // Sums of pixel coordinates during the scan, their mean afterwards. Both stay 0 when nothing
    // is inked.
    double centerX = 0;
    double centerY = 0;
};

Ink inkOf(const std::shared_ptr<platform::ui::View>& view) {
    Screenshot::Options options;
    // One pixel per point, so the centre can be compared directly with label coordinates.
    options.scale = 1;
    options.values = platform::ui::LayerValues::Model;
    auto image = Screenshot::imageOfLayer(*view->layer(), options);
    Ink ink;
    if (!image) return ink;
    auto bitmap = image->uprightBitmap();
    int inked = 0;
    for (int y = 0; y < bitmap->height(); ++y) {
        for (int x = 0; x < bitmap->width(); ++x) {
            const std::uint32_t p = bitmap->pixelAt(x, y);
            // Alpha sits in the top byte, then red, green and blue: 0xFFFF0000 gives a = 255, r =
            // 255, g = 0, b = 0.
            const int a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (a < 128) continue;
            ++inked;
            ink.centerX += x;
            ink.centerY += y;
            // A pixel raises at most one counter, as the other two channels must stay below 80. A
            // blend such as (128, 0, 128) raises none but has already entered the centre.
            if (r > 150 && g < 80 && b < 80) ++ink.red;
            if (g > 150 && r < 80 && b < 80) ++ink.green;
            if (b > 150 && r < 80 && g < 80) ++ink.blue;
        }
    }
    if (inked) {
        ink.centerX /= inked;
        ink.centerY /= inked;
    }
    return ink;
}

class LabelsTest : public viewtest::UITest {};

TEST_F(LabelsTest, StrokeLabelFillsInTheTextColourAndOutlinesInTheStrokeColourCentred) {
    auto label = std::make_shared<SPXStrokeLabel>(Rect{0, 0, 240, 80});
    // The word reads the same from both sides, so its ink balances around its own middle.
    label->setText("HOH");
    label->setFont(Font::boldSystemFontOfSize(40));
    label->setTextColor(Color::rgb(1, 0, 0));
    label->setTextAlignment(TextAlignment::Left);  // the drawing centres anyway
    label->setBackgroundColor(Color::clear());

    const Ink fillOnly = inkOf(label);
    EXPECT_GT(fillOnly.red, 100);
    EXPECT_EQ(fillOnly.blue, 0);

    // The only change between the two pictures, so the blue must come from it.
    label->setStrokeColor(Color::rgb(0, 0, 1));
    const Ink stroked = inkOf(label);
    EXPECT_GT(stroked.red, 50);   // the inside stays filled
    EXPECT_GT(stroked.blue, 50);  // the outline
    // The ink sits around the middle of the label, not at its left edge.
    EXPECT_NEAR(stroked.centerX, 120, 6);
    EXPECT_NEAR(stroked.centerY, 40, 6);
}

TEST_F(LabelsTest, StrikeThroughLineFollowsEveryFrameChange) {
    auto label = SPXStrikeThroughLabel::create(Rect{0, 0, 100, 40});
    auto line = label->viewWithTag(SPXStrikeThroughLabel::kLineTag);
    ASSERT_TRUE(line);
    ASSERT_NE(line, label);
    // Centred on the height: (40 - 1) / 2 = 19.5.
    EXPECT_EQ(line->frame(), (Rect{0, 19.5f, 100, 1}));
    EXPECT_EQ(line->backgroundColor(), Color::black());

    label->setTextColor(Color::rgb(1, 0, 0));
    label->setFrame(Rect{10, 10, 200, 61});
    EXPECT_EQ(label->frame(), (Rect{10, 10, 200, 61}));
    // (61 - 1) / 2 = 30, in the label's own coordinates, so the label's origin of 10, 10 plays no
    // part.
    EXPECT_EQ(line->frame(), (Rect{0, 30, 200, 1}));
    EXPECT_EQ(line->backgroundColor(), Color::rgb(1, 0, 0));
    // Only one line however often the frame changes.
    label->setFrame(Rect{0, 0, 50, 20});
    int lines = 0;
    for (const auto& sub : label->subviews()) lines += sub->tag() == SPXStrikeThroughLabel::kLineTag;
    EXPECT_EQ(lines, 1);
}

TEST_F(LabelsTest, HighlightLabelDrawsItsStringWithTheGivenAlignment) {
    auto label = std::make_shared<SPXHighlightLabel>(Rect{0, 0, 300, 60});
    label->setBackgroundColor(Color::clear());
    EXPECT_EQ(inkOf(label).green, 0);  // nothing without a string

    SPXHighlightLabel::AttributedString string;
    string.string = "Hi";
    string.font = Font::boldSystemFontOfSize(30);
    string.color = Color::rgb(0, 1, 0);
    label->setAttributedString_alignmentType(string, TextAlignment::Left);
    ASSERT_TRUE(label->attributedString());
    EXPECT_EQ(label->attributedString()->alignment, TextAlignment::Left);
    const Ink left = inkOf(label);
    EXPECT_GT(left.green, 20);
    // In a label 300 wide, centred text would balance near 150 and fail both this bound and the
    // one for right alignment.
    EXPECT_LT(left.centerX, 100);

    label->setAttributedString_alignmentType(string, TextAlignment::Right);
    const Ink right = inkOf(label);
    EXPECT_GT(right.centerX, 200);
    EXPECT_LT(right.centerY, 30);  // the first line at the top, upright
}

}  // namespace
