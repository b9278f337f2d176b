// Buttons: values per state with the phone's fallback, the layout of image and title, and the
// look while pressed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RenderTestSupport.h"
#include "ViewTestSupport.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::ui;

namespace {

// Fills a context of exactly the given size with one colour and takes the image while the scope is
// still alive. The cases compare the returned pointers as well as pixels, so keep the result in a
// variable when a later check has to recognise the same image.
std::shared_ptr<Image> solid(Color color, Size size) {
    platform::graphics::ImageContextScope scope(size, false, 1);
    scope.context()->setFillColor(color);
    scope.context()->fillRect(Rect(0, 0, size.width, size.height));
    return scope.image();
}

using ButtonTest = viewtest::UITest;

}  // namespace

// Sets each kind of value for a different choice of states, so that a lookup which borrows from a
// wrong state shows up in the table. Titles exist for three single states, images for normal and
// one combination, and a title colour for disabled alone.
TEST_F(ButtonTest, ValuesForAStateFallBackToTheNormalState) {
    auto button = std::make_shared<Button>(Rect(0, 0, 100, 40));
    auto normal = solid(Color::rgb(1, 0, 0), {10, 10});
    auto pressedSelected = solid(Color::rgb(0, 0, 1), {10, 10});
    button->setTitle_forState("N", kControlStateNormal);
    button->setTitle_forState("H", kControlStateHighlighted);
    button->setTitle_forState("S", kControlStateSelected);
    button->setTitleColor_forState(Color::rgb(0, 1, 0), kControlStateDisabled);
    button->setImage_forState(normal, kControlStateNormal);
    // A combination of state bits is a key of its own: this image is found for selected and
    // pressed together, and for neither of the two alone.
    button->setImage_forState(pressedSelected, kControlStateSelected | kControlStateHighlighted);

    struct Row {
        unsigned state;
        const char* title;
        std::shared_ptr<Image> image;
        // Whether a title colour is expected. Normal has none, so the fallback yields an empty
        // optional in every row but plain disabled; disabled and selected together do not borrow
        // the disabled colour.
        bool green;
    };
    const Row rows[] = {
        {kControlStateNormal, "N", normal, false},
        {kControlStateHighlighted, "H", normal, false},
        {kControlStateSelected, "S", normal, false},
        // Selected and pressed: nothing of its own for the title, so the normal one (not "S").
        {kControlStateSelected | kControlStateHighlighted, "N", pressedSelected, false},
        {kControlStateDisabled, "N", normal, true},
        {kControlStateDisabled | kControlStateSelected, "N", normal, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        EXPECT_EQ(button->titleForState(row.state), std::optional<std::string>(row.title));
        // Compares pointers: the lookup must hand back the very image that was set.
        EXPECT_EQ(button->imageForState(row.state), row.image);
        EXPECT_EQ(button->titleColorForState(row.state).has_value(), row.green);
    }
    // Nothing set at all: no value, not even for normal.
    EXPECT_EQ(button->backgroundImageForState(kControlStateHighlighted), nullptr);
}

// The label has to follow the state by itself: nothing here asks for a layout between the touch
// and the checks.
TEST_F(ButtonTest, PressedButtonShowsItsHighlightedTitle) {
    auto button = std::make_shared<Button>(Rect(100, 100, 100, 40));
    window->addSubview(button);
    button->setTitle_forState("Go", kControlStateNormal);
    button->setTitle_forState("Going", kControlStateHighlighted);
    button->setTitleColor_forState(Color::rgb(1, 0, 0), kControlStateHighlighted);

    // The button covers x 100 to 200 and y 100 to 140, so the touch lands at its centre. The
    // returned touches are kept because the release has to end these same ones.
    auto touches = EventInjector::touchDown({{150, 120}});
    EXPECT_EQ(button->titleLabel()->text(), "Going");
    EXPECT_EQ(button->titleLabel()->textColor(), Color::rgb(1, 0, 0));
    EventInjector::touchUp(touches);
    EXPECT_EQ(button->titleLabel()->text(), "Go");
    // The custom button's default title colour is white.
    EXPECT_EQ(button->titleLabel()->textColor(), Color::whiteColor());
}

// Uses an image of known size, so that only the title's width depends on the font. The centred
// checks therefore compare the two frames with each other, and the left-aligned ones can use fixed
// numbers.
TEST_F(ButtonTest, ImageAndTitleArePlacedByAlignmentAndInsets) {
    auto button = std::make_shared<Button>(Rect(0, 0, 200, 60));
    button->setImage_forState(solid(Color::black(), {20, 20}), kControlStateNormal);
    button->setTitle_forState("Title", kControlStateNormal);
    button->layoutIfNeeded();
    Rect image = button->imageView()->frame();
    Rect title = button->titleLabel()->frame();
    // Centred as a pair, image first, both centred vertically.
    EXPECT_FLOAT_EQ(image.maxX(), title.minX());
    // The free space left of the image equals the free space right of the title in the 200-point
    // button, whatever the title measures.
    EXPECT_NEAR(image.minX() - 0, 200 - title.maxX(), 0.01);
    EXPECT_FLOAT_EQ(image.midY(), 30);
    EXPECT_FLOAT_EQ(title.midY(), 30);

    // Left aligned inside the content insets; the image insets move only the image.
    button->setContentHorizontalAlignment(ControlContentHorizontalAlignment::Left);
    // Insets are given as top, left, bottom, right, so this is 10 points on the left.
    button->setContentEdgeInsets({0, 10, 0, 0});
    button->setImageEdgeInsets({0, 5, 0, 0});
    button->layoutIfNeeded();
    // Content inset 10 plus image inset 5 gives 15.
    EXPECT_FLOAT_EQ(button->imageView()->frame().minX(), 15);
    // The title starts after the content inset and the image's width, 10 + 20 = 30. The image's
    // own 5 points are not added, or this would be 35.
    EXPECT_FLOAT_EQ(button->titleLabel()->frame().minX(), 30);
}

TEST_F(ButtonTest, TopAlignedTitleWrapsOnAtMostTwoLines) {
    // The tool menus' text button: title under the icon area, two centred lines at most.
    auto button = std::make_shared<Button>(Rect(0, 0, 60, 80));
    button->setContentVerticalAlignment(ControlContentVerticalAlignment::Top);
    // With top alignment the top inset alone sets where the title starts, at 39. The left inset of
    // 1 narrows the room for it to 60 - 1 = 59 points.
    button->setTitleEdgeInsets({39, 1, 0, 0});
    button->titleLabel()->setNumberOfLines(2);
    button->titleLabel()->setLineBreakMode(platform::graphics::LineBreakMode::WordWrapping);
    button->titleLabel()->setTextAlignment(platform::graphics::TextAlignment::Center);
    button->setTitle_forState("one two three four five six seven", kControlStateNormal);
    button->layoutIfNeeded();
    Rect title = button->titleLabel()->frame();
    EXPECT_FLOAT_EQ(title.minY(), 39);
    EXPECT_LE(title.width(), 59);
    // Exactly two: the text is long enough to need the second line, and the limit keeps it from
    // taking more.
    EXPECT_EQ(button->titleLabel()->displayedLineCount(), 2);
}

// Goes through the states in one run, each step building on the one before: pressed with the
// adjustment on, then off, then with an image of its own, and last disabled. Reordering the steps
// changes what the later checks mean.
TEST_F(ButtonTest, PressedImageIsDarkenedUnlessTheStateHasItsOwn) {
    auto button = std::make_shared<Button>(Rect(50, 50, 40, 40));
    window->addSubview(button);
    auto red = solid(Color::rgb(1, 0, 0), {20, 20});
    button->setImage_forState(red, kControlStateNormal);
    button->setShowsTouchWhenHighlighted(true);

    // Looks up the image view's image anew on each call, so it reads whatever the button shows at
    // that moment. Pixel (10, 10) is the middle of the 20 by 20 image.
    auto redAt = [&] { return uitest::rgbaAt(*button->imageView()->image()->CGImage(), 10, 10).r; };
    EXPECT_EQ(redAt(), 255);
    EXPECT_FALSE(button->isShowingTouchGlow());
    button->setHighlighted(true);
    // Together with the next check this asks for a red clearly below the full 255 but still far
    // from black, without fixing the exact shade.
    EXPECT_LT(redAt(), 200);
    EXPECT_GT(redAt(), 100);
    EXPECT_TRUE(button->isShowingTouchGlow());
    // While the glow shows, the frontmost subview spans the whole 40 by 40 button, not just the 20
    // by 20 image.
    EXPECT_EQ(button->subviews().back()->frame().size, (Size{40, 40}));

    // Switched while the button is still pressed: the change takes effect at once and brings back
    // the original image object, not a lightened copy.
    button->setAdjustsImageWhenHighlighted(false);
    EXPECT_EQ(button->imageView()->image(), red);

    button->setAdjustsImageWhenHighlighted(true);
    auto own = solid(Color::rgb(0, 1, 0), {20, 20});
    // The adjustment is on again, yet an image set for the highlighted state is shown as it is.
    button->setImage_forState(own, kControlStateHighlighted);
    EXPECT_EQ(button->imageView()->image(), own);

    // Pressing ends before disabling, so that disabled is the only state in play and the green
    // highlighted image is out of the picture.
    button->setHighlighted(false);
    EXPECT_FALSE(button->isShowingTouchGlow());
    button->setEnabled(false);
    // Disabled without an image of its own: faded.
    EXPECT_LT(uitest::rgbaAt(*button->imageView()->image()->CGImage(), 10, 10).a, 200);
}

// The button has no frame, so the size comes from its content alone.
TEST_F(ButtonTest, SizeThatFitsHoldsImageTitleAndInsets) {
    auto button = std::make_shared<Button>();
    button->setImage_forState(solid(Color::black(), {20, 30}), kControlStateNormal);
    button->setTitle_forState("Wide title", kControlStateNormal);
    button->setContentEdgeInsets({2, 4, 6, 8});
    // Measured by the label itself, which keeps the expected numbers free of the font's metrics.
    Size text = button->titleLabel()->sizeThatFits({0, 0});
    Size fitting = button->sizeThatFits({0, 0});
    // The 12 is the left and right inset, 4 + 8; the 8 added to the height below is top and
    // bottom, 2 + 6. Widths add up, while the height takes the taller of image and title.
    EXPECT_FLOAT_EQ(fitting.width, 20 + text.width + 12);
    EXPECT_FLOAT_EQ(fitting.height, std::max<float>(30, text.height) + 8);

    // The background sets a lower bound and stands outside the insets: 300 wide gives 300, not
    // 312.
    button->setBackgroundImage_forState(solid(Color::black(), {300, 10}), kControlStateNormal);
    EXPECT_FLOAT_EQ(button->sizeThatFits({0, 0}).width, 300);
}

TEST_F(ButtonTest, ButtonDrawsBackgroundImageAndTitleInAScreenshot) {
    auto button = std::make_shared<Button>(Rect(20, 40, 200, 44));
    window->addSubview(button);
    window->setBackgroundColor(Color::whiteColor());
    // Caps of 4 on each side leave a 2-point middle to stretch; the image is one colour, so the
    // button must come out blue throughout.
    auto background = solid(Color::rgb(0, 0, 1), {10, 10})->resizableImageWithCapInsets({4, 4, 4, 4});
    button->setBackgroundImage_forState(background, kControlStateNormal);
    button->setTitle_forState("OK", kControlStateNormal);

    auto shot = window->snapshotImage(1);
    ASSERT_NE(shot, nullptr);
    const auto& bitmap = *shot->CGImage();
    // The button spans x 20 to 220 and y 40 to 84: (25, 45) is just inside its corner, and (10,
    // 45) in the next check is on the window beside it.
    EXPECT_TRUE(uitest::colorNear(bitmap, 25, 45, {0, 0, 255, 255}, 2));
    EXPECT_TRUE(uitest::colorNear(bitmap, 10, 45, {255, 255, 255, 255}, 2));
    // White title ink somewhere in the middle of the blue.
    int light = 0;
    // A patch around the button's centre at (120, 62). Red tells the title from its ground, being
    // 0 in the blue and 255 in white.
    for (int x = 100; x < 140; ++x)
        for (int y = 50; y < 75; ++y)
            if (uitest::rgbaAt(bitmap, x, y).r > 128) ++light;
    EXPECT_GT(light, 10);
}
