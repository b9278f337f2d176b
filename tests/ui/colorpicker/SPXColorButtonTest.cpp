// The button that colours a related view while pressed, and the round colour sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "ColorPickerTestSupport.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/Layer.h"
#include "ui/SPXColorButton.h"
#include "ui/SPXWheelLoupeView.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::EventInjector;

namespace spx_color_button_test {

const Color kNormal = Color::rgb(0.2f, 0.2f, 0.2f);
const Color kHighlight = Color::rgb(1, 0.5f, 0);

class SPXColorButtonTest : public colorpickertest::ColorPickerUITest {
protected:
    void SetUp() override {
        ColorPickerUITest::SetUp();
        underline = std::make_shared<platform::ui::View>(Rect(20, 240, 100, 1));
        underline->setBackgroundColor(kNormal);
        button = std::make_shared<SPXColorButton>(Rect(20, 200, 100, 40));
        button->setCustomColorNormal(kNormal);
        button->setCustomColorHighlight(kHighlight);
        button->setRelativeView(underline);
        window->addSubview(underline);
        window->addSubview(button);
    }

    std::shared_ptr<platform::ui::View> underline;
    std::shared_ptr<SPXColorButton> button;
    const Point inside{70, 220};
};

}  // namespace spx_color_button_test
using namespace spx_color_button_test;

TEST_F(SPXColorButtonTest, PressingColoursTheRelatedViewUntilTheFingerLifts) {
    auto touches = EventInjector::touchDown({inside});
    EXPECT_EQ(underline->backgroundColor(), kHighlight);
    EventInjector::touchMove(touches, {{72, 222}});
    EXPECT_EQ(underline->backgroundColor(), kHighlight) << "still pressed";
    EventInjector::touchUp(touches);
    EXPECT_EQ(underline->backgroundColor(), kNormal);
}

TEST_F(SPXColorButtonTest, MovesFollowTheHighlightOfThePreviousMove) {
    auto touches = EventInjector::touchDown({inside});
    // Far outside: the button was still highlighted when this move arrived.
    EventInjector::touchMove(touches, {{70, 400}});
    EXPECT_EQ(underline->backgroundColor(), kHighlight);
    EXPECT_FALSE(button->isHighlighted());
    // The next move sees the normal state.
    EventInjector::touchMove(touches, {{70, 410}});
    EXPECT_EQ(underline->backgroundColor(), kNormal);
    EventInjector::touchUp(touches);
    EXPECT_EQ(underline->backgroundColor(), kNormal);

    // A selected button is never exactly highlighted (5 while pressed): moves restore at once.
    button->setSelected(true);
    touches = EventInjector::touchDown({inside});
    EXPECT_EQ(underline->backgroundColor(), kHighlight);
    EventInjector::touchMove(touches, {{71, 221}});
    EXPECT_EQ(underline->backgroundColor(), kNormal);
    EventInjector::touchUp(touches);
}

TEST_F(SPXColorButtonTest, ACancelledTouchRestoresTheNormalColour) {
    auto touches = EventInjector::touchDown({inside});
    ASSERT_EQ(underline->backgroundColor(), kHighlight);
    EventInjector::touchCancel(touches);
    EXPECT_EQ(underline->backgroundColor(), kNormal);
}

TEST_F(SPXColorButtonTest, MissingColourOrViewChangesNothing) {
    button->setCustomColorHighlight(std::nullopt);
    EventInjector::tap(inside);
    EXPECT_EQ(underline->backgroundColor(), kNormal);

    button->setCustomColorHighlight(kHighlight);
    button->setRelativeView(nullptr);
    EventInjector::tap(inside);  // no view to colour: no crash
    button->colorNormal();
    EXPECT_EQ(underline->backgroundColor(), kNormal);
}

TEST(SPXWheelLoupeViewTest, DrawsTheColourInsideADarkGreyRing) {
    auto loupe = std::make_shared<SPXWheelLoupeView>(Rect(0, 0, 40, 40));
    EXPECT_FALSE(loupe->isOpaque());
    loupe->setColor(Color::rgb(0, 0, 1));
    platform::ui::Screenshot::Options options;
    options.scale = 1;
    options.values = platform::ui::LayerValues::Model;
    auto image = platform::ui::Screenshot::imageOfLayer(*loupe->layer(), options);
    ASSERT_TRUE(image);
    auto bitmap = image->uprightBitmap();
    EXPECT_EQ(bitmap->pixelAt(20, 20), 0xFF0000FFu) << "filled with the colour";
    EXPECT_EQ(bitmap->pixelAt(1, 1) >> 24, 0u) << "outside the ellipse stays clear";
    // The 1-point ring is centred 2 points in from the edge; its outer half, dark grey, covers
    // half of the pixel column 1 (the fill starts at 2).
    const std::uint32_t ring = bitmap->pixelAt(1, 20);
    EXPECT_GT(ring >> 24, 0x40u);
    EXPECT_EQ((ring >> 16) & 0xFF, ring & 0xFF) << "grey";

    // Without a colour only the ring is drawn.
    loupe->setColor(std::nullopt);
    image = platform::ui::Screenshot::imageOfLayer(*loupe->layer(), options);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->uprightBitmap()->pixelAt(20, 20) >> 24, 0u);
}
