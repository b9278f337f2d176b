#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TooltipTestSupport.h"
#include "foundation/SPXTooltipManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screenshot.h"
#include "ui/SPXCommonTooltip.h"
#include "ui/SPXCommonTooltipView.h"
#include "ui/SPXCommonTooltipViewController.h"
#include "ui/SPXImageTextView.h"
#include "ui/SPXStatusPannelView.h"

using platform::ui::EventInjector;
using platform::ui::View;
using tooltiptest::Point;
using tooltiptest::Rect;
using tooltiptest::Size;

namespace spx_common_tooltip_test {

// Enough text for many lines: a compact hint with it is taller than the room above its point.
const std::string kVeryLongText = tooltiptest::kLongText + " " + tooltiptest::kLongText + " " +
                                  tooltiptest::kLongText;

class SPXCommonTooltipTest : public tooltiptest::TooltipTest {
protected:
    void SetUp() override {
        TooltipTest::SetUp();
        SPXCommonTooltip::resetForTesting();
        for (int mode = 0; mode < 14; ++mode)
            platform::foundation::UserDefaults::standardUserDefaults().removeObjectForKey("SPXCommonTooltip_" +
                                                                                        std::to_string(mode));
        useResources(
            {
                {"tooltip_close", {25, 25}},
                {"tooltip_icon_camera", {20, 20}},
                {"tooltip_icon_layout_custom", {20, 20}},
                {"tooltip_body_layer00", {40, 40}},
                {"tooltip_body_layer01", {40, 40}},
                {"tooltip_picker_top_layer00", {15, 10}},
                {"tooltip_picker_top_layer01", {15, 10}},
                {"tooltip_picker_bottom_layer00", {15, 10}},
                {"tooltip_picker_bottom_layer01", {15, 10}},
            },
            {
                {"Brush Fill Tooltip", "Fill it"},
                {"Disable Text Color Tooltip", "No colour"},
                {"changed_start_mode_camera", "Camera first"},
                {"collage_custom_layout_tooltip", "Custom"},
                {"filter_setting_only_edit_tooltip", kVeryLongText},
                {"filter_setting_only_take_tooltip", "Only when shooting"},
            });
        screen = addScreen();
    }

    void TearDown() override {
        SPXCommonTooltip::resetForTesting();
        auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
        for (int mode = 0; mode < 14; ++mode) defaults.removeObjectForKey("SPXCommonTooltip_" + std::to_string(mode));
        defaults.synchronize();
        TooltipTest::TearDown();
    }

    std::shared_ptr<SPXCommonTooltipViewController> present(std::int32_t mode, Point point, std::int32_t orientation = 1) {
        SPXCommonTooltip::sharedObject()->presentModeType_sender_positionFromSender_interfaceOrientation(mode, screen, point,
                                                                                                        orientation);
        return SPXCommonTooltip::sharedObject()->displayingTooltipController();
    }

    static float shownAlpha(const std::shared_ptr<View>& view) { return view->layer()->presentationLayer()->opacity(); }

    static Point centreInWindow(const std::shared_ptr<View>& view) {
        Rect r = view->convertRect_toView(view->bounds(), nullptr);
        return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    }

    std::shared_ptr<View> screen;
};

}  // namespace spx_common_tooltip_test
using namespace spx_common_tooltip_test;

TEST_F(SPXCommonTooltipTest, FadesInAfterADelayHidesItselfAfterThreeSecondsAndIsForgotten) {
    auto hint = present(SPXCommonTooltipModeTypeBrushFill, {160, 300});
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->view()->superview(), screen);
    EXPECT_EQ(hint->textLabel()->text(), "Fill it");

    run(0.19);
    EXPECT_LT(shownAlpha(hint->view()), 0.01f) << "still waiting for its 0.2 s delay";
    run(0.25);
    EXPECT_FLOAT_EQ(shownAlpha(hint->view()), 1.0f);

    run(2.9);  // 3.34 s after presenting: the 3-second countdown started at 0.4 s
    EXPECT_EQ(hint->view()->superview(), screen);
    EXPECT_FLOAT_EQ(shownAlpha(hint->view()), 1.0f);
    run(0.2);  // fading out
    EXPECT_LT(shownAlpha(hint->view()), 1.0f);
    EXPECT_EQ(SPXCommonTooltip::sharedObject()->displayingTooltipController(), hint);
    run(0.3);
    EXPECT_EQ(hint->view()->superview(), nullptr);
    EXPECT_EQ(SPXCommonTooltip::sharedObject()->displayingTooltipController(), nullptr);
}

TEST_F(SPXCommonTooltipTest, DisabledModesAreNeverShownAndTheCloseButtonDisablesForGood) {
    SPXTooltipManager::setDisableCommonTooltipModeType(SPXCommonTooltipModeTypeDisableTextColor);
    EXPECT_EQ(present(SPXCommonTooltipModeTypeDisableTextColor, {160, 300}), nullptr);
    EXPECT_TRUE(screen->subviews().empty());

    auto hint = present(SPXCommonTooltipModeTypeBrushFill, {160, 300});
    ASSERT_TRUE(hint);
    run(0.5);
    ASSERT_FALSE(hint->closeButton()->isHidden());
    EventInjector::tap(centreInWindow(hint->closeButton()));
    EXPECT_FALSE(SPXTooltipManager::isAvailableCommonTooltipModeType(SPXCommonTooltipModeTypeBrushFill));
    run(0.35);
    EXPECT_EQ(hint->view()->superview(), nullptr);
    EXPECT_EQ(SPXCommonTooltip::sharedObject()->displayingTooltipController(), nullptr);

    EXPECT_EQ(present(SPXCommonTooltipModeTypeBrushFill, {160, 300}), nullptr);
    EXPECT_TRUE(screen->subviews().empty());
}

TEST_F(SPXCommonTooltipTest, ModeSevenHasNoArrowAndIsCentredOnThePoint) {
    auto hint = present(SPXCommonTooltipModeTypeCollageCustomLayout, {150, 250});
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->backgroundView()->arrowDisplayPosition(), SPXCommonTooltipArrowPositionNone);
    EXPECT_NEAR(hint->view()->center().x, 150, 1e-3);
    EXPECT_NEAR(hint->view()->center().y, 250, 1e-3);
    EXPECT_FLOAT_EQ(hint->view()->frame().size.height, hint->tooltipBoxSize().height) << "no room for an arrow";
    EXPECT_TRUE(hint->backgroundView()->arrowRect().isNull());
    ASSERT_TRUE(hint->leftImage());
    EXPECT_FALSE(hint->leftImageView()->isHidden());
    EXPECT_GE(hint->textLabel()->frame().origin.x, hint->leftImageView()->frame().origin.x + 20 + 8)
        << "the text starts right of the icon";
}

TEST_F(SPXCommonTooltipTest, TheHintKeepsFivePointsFromTheScreensSides) {
    auto hint = present(SPXCommonTooltipModeTypeBrushFill, {160, 300});
    ASSERT_TRUE(hint);
    struct Case {
        const char* note;
        float centre, size, expected;
    };
    const Case cases[] = {
        {"left edge", 10, 200, 5},
        {"right edge", 310, 200, 115},
        {"fits centred", 160, 200, 60},
        {"too wide: the right side wins", 100, 400, -85},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_FLOAT_EQ(hint->adjustOriginForScreenMargin_size(c.centre, c.size), c.expected);
    }

    // Pointing near either edge of the screen, the hint stays inside and its arrow on the point.
    for (float x : {10.0f, 310.0f}) {
        SCOPED_TRACE(x);
        hint = present(SPXCommonTooltipModeTypeBrushFill, {x, 300});
        ASSERT_TRUE(hint);
        const Rect frame = hint->view()->frame();
        EXPECT_GE(frame.origin.x, 5 - 1e-3);
        EXPECT_LE(frame.origin.x + frame.size.width, 315 + 1e-3);
        EXPECT_NEAR(frame.origin.x + hint->backgroundView()->arrowDisplayPoint().x, x, 1e-3);
        EXPECT_NEAR(frame.origin.y + frame.size.height, 300, 1e-3) << "direction 3: the box ends at the point";
    }
}

TEST_F(SPXCommonTooltipTest, CompactModeNearTheTopMovesBelowItsPointOnlyOnce) {
    auto hint = present(SPXCommonTooltipModeTypeFilterSettingOnlyEdit, {160, 100});
    ASSERT_TRUE(hint);
    const float boxHeight = hint->tooltipBoxSize().height;
    // Taller than the room above both the point and the moved point.
    ASSERT_GT(boxHeight, 135 - 54);
    EXPECT_TRUE(hint->closeButton()->isHidden());
    EXPECT_TRUE(hint->closeButtonBar()->isHidden());
    EXPECT_FLOAT_EQ(hint->positionFromSender().y, 135);
    EXPECT_EQ(hint->arrowDirection(), SPXCommonTooltipArrowDirectionDown);
    EXPECT_EQ(hint->backgroundView()->arrowDisplayPosition(), SPXCommonTooltipArrowPositionTop);
    EXPECT_FLOAT_EQ(hint->view()->frame().origin.y, 135);

    // Later layouts (rotation relays) leave it where it is.
    SPXCommonTooltip::sharedObject()->didChangedOrientation(1);
    SPXCommonTooltip::sharedObject()->didChangedOrientation(1);
    EXPECT_FLOAT_EQ(hint->positionFromSender().y, 135);
    EXPECT_FLOAT_EQ(hint->view()->frame().origin.y, 135);

    // With room above, a compact hint stays above its point.
    hint = present(SPXCommonTooltipModeTypeFilterSettingOnlyTake, {160, 300});
    ASSERT_TRUE(hint);
    EXPECT_FLOAT_EQ(hint->positionFromSender().y, 300);
    EXPECT_EQ(hint->backgroundView()->arrowDisplayPosition(), SPXCommonTooltipArrowPositionBottom);
    EXPECT_NEAR(hint->view()->frame().origin.y + hint->view()->frame().size.height, 300, 1e-3);
    EXPECT_FLOAT_EQ(hint->getWidthExcludeText(), 14 + 20) << "no close button: the narrow margin";
}

TEST_F(SPXCommonTooltipTest, ASecondPresentWhileTheFirstFadesOutReplacesItAtOnce) {
    auto first = present(SPXCommonTooltipModeTypeBrushFill, {160, 300});
    ASSERT_TRUE(first);
    run(0.4 + 3 + 0.1);  // the first is fading out
    ASSERT_EQ(first->view()->superview(), screen);

    auto second = present(SPXCommonTooltipModeTypeDisableTextColor, {160, 400});
    ASSERT_TRUE(second);
    EXPECT_EQ(first->view()->superview(), nullptr) << "removed at once";
    EXPECT_EQ(screen->subviews().size(), 1u);

    run(0.5);  // the first's fade-out has ended by now
    EXPECT_EQ(SPXCommonTooltip::sharedObject()->displayingTooltipController(), second)
        << "the old hint's fade-out must not make the presenter forget the new one";
    EXPECT_EQ(second->view()->superview(), screen);

    SPXCommonTooltip::sharedObject()->dismissTooltip();
    EXPECT_EQ(second->view()->superview(), nullptr);
    EXPECT_TRUE(screen->subviews().empty());
}

TEST_F(SPXCommonTooltipTest, ATouchOutsideRemovesTheHintAtOnceAndStillReachesItsTarget) {
    auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setFrame({20, 500, 80, 40});
    int taps = 0;
    button->addTarget_action_forControlEvents(
        {}, "tap:", [&taps](platform::ui::Control&, platform::ui::Event*) { ++taps; },
        platform::ui::kControlEventTouchUpInside);
    screen->addSubview(button);

    auto hint = present(SPXCommonTooltipModeTypeBrushFill, {160, 200});
    ASSERT_TRUE(hint);
    run(0.5);

    // A touch on the hint's text keeps it.
    EventInjector::tap(centreInWindow(hint->textLabel()));
    EXPECT_EQ(hint->view()->superview(), screen);

    EventInjector::tap({60, 520});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(hint->view()->superview(), nullptr);
    EXPECT_EQ(SPXCommonTooltip::sharedObject()->displayingTooltipController(), nullptr);
    EXPECT_TRUE(SPXTooltipManager::isAvailableCommonTooltipModeType(SPXCommonTooltipModeTypeBrushFill))
        << "only the close button disables the mode";
}

TEST_F(SPXCommonTooltipTest, LandscapeTurnsTheHintAQuarterTurnAndRotationRelaysLayItOutAgain) {
    auto hint = present(SPXCommonTooltipModeTypeChangedStartModeCamera, {100, 200}, 3);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->backgroundView()->arrowDisplayPosition(), SPXCommonTooltipArrowPositionLeft);
    auto turn = hint->view()->transform();
    EXPECT_NEAR(turn.b, 1, 1e-5) << "+90 degrees";
    EXPECT_NEAR(turn.a, 0, 1e-5);
    Size box = hint->tooltipBoxSize();
    Rect frame = hint->view()->frame();
    EXPECT_NEAR(frame.size.width, box.height, 1e-3);
    EXPECT_NEAR(frame.size.height, box.width + 8, 1e-3);
    EXPECT_NEAR(frame.origin.y, 200, 1e-3);
    EXPECT_FLOAT_EQ(hint->getMaxWidth(), 286);

    SPXCommonTooltip::sharedObject()->didChangedOrientation(1);
    EXPECT_EQ(hint->backgroundView()->arrowDisplayPosition(), SPXCommonTooltipArrowPositionTop);
    EXPECT_TRUE(hint->view()->transform() == platform::graphics::AffineTransform::identity());
    box = hint->tooltipBoxSize();
    frame = hint->view()->frame();
    EXPECT_NEAR(frame.size.height, box.height + 8, 1e-3);
    EXPECT_NEAR(frame.origin.y, 200, 1e-3) << "direction 1: the box starts at the point";
}

TEST_F(SPXCommonTooltipTest, TheBoxIsDrawnFromTheSkinLeavingTheArrowsMarginClear) {
    screen->setBackgroundColor(platform::graphics::Color::rgb(0, 0, 1));
    auto hint = present(SPXCommonTooltipModeTypeChangedStartModeCamera, {160, 100});  // arrow on top
    ASSERT_TRUE(hint);
    run(0.5);
    auto image = platform::ui::Screenshot::imageOfLayer(*window->layer());
    ASSERT_TRUE(image);
    auto bitmap = image->uprightBitmap();
    const Rect frame = hint->view()->frame();
    auto pixel = [&](float x, float y) { return bitmap->pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2)); };
    // The body's top layer (tinted with colour key 30) covers the body; the 8 points above it
    // are clear away from the arrow, showing the screen.
    auto edge = SPXSkinManager::colorFromColorKey(30);
    ASSERT_TRUE(edge);
    const std::uint32_t bodyPixel = pixel(frame.origin.x + frame.size.width - 4, frame.origin.y + 12);
    EXPECT_NEAR((bodyPixel >> 16) & 0xFF, edge->red() * 255, 2);
    EXPECT_NEAR((bodyPixel >> 8) & 0xFF, edge->green() * 255, 2);
    EXPECT_NEAR(bodyPixel & 0xFF, edge->blue() * 255, 2);
    EXPECT_EQ(pixel(frame.origin.x + frame.size.width - 4, frame.origin.y + 3), 0xFF0000FFu);
    // The arrow sits over the point.
    EXPECT_EQ(pixel(160, frame.origin.y + 5), bodyPixel);
}

// The shipped artwork: a rounded body and a triangular arrow, both with transparent parts.
class SPXCommonTooltipArtTest : public tooltiptest::TooltipTest {
protected:
    void SetUp() override {
        TooltipTest::SetUp();
        SPXCommonTooltip::resetForTesting();
        platform::foundation::UserDefaults::standardUserDefaults().removeObjectForKey("SPXCommonTooltip_4");
    }
    void TearDown() override {
        SPXCommonTooltip::resetForTesting();
        TooltipTest::TearDown();
    }
};

TEST_F(SPXCommonTooltipArtTest, TheScreenShowsThroughTheBoxsRoundedCornersAndBesideTheArrow) {
    auto screen = addScreen();
    screen->setBackgroundColor(platform::graphics::Color::rgb(0, 0, 1));
    SPXCommonTooltip::sharedObject()->presentModeType_sender_positionFromSender(
        SPXCommonTooltipModeTypeChangedStartModeCamera, screen, {160, 100});  // arrow on top
    auto hint = SPXCommonTooltip::sharedObject()->displayingTooltipController();
    ASSERT_TRUE(hint);
    run(0.5);
    auto image = platform::ui::Screenshot::imageOfLayer(*window->layer());
    ASSERT_TRUE(image);
    auto bitmap = image->uprightBitmap();
    const Rect frame = hint->view()->frame();
    auto pixel = [&](float x, float y) { return bitmap->pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2)); };
    const std::uint32_t blue = 0xFF0000FFu;
    EXPECT_EQ(pixel(frame.origin.x + 0.25f, frame.origin.y + 8.25f), blue) << "top-left corner of the body";
    EXPECT_EQ(pixel(frame.origin.x + frame.size.width - 0.25f, frame.origin.y + frame.size.height - 0.25f), blue)
        << "bottom-right corner of the body";
    EXPECT_EQ(pixel(160 - 7, frame.origin.y + 0.25f), blue) << "beside the arrow's tip";
    EXPECT_EQ(pixel(160 + 7, frame.origin.y + 0.25f), blue) << "beside the arrow's tip";
    EXPECT_NE(pixel(160, frame.origin.y + 7), blue) << "the arrow itself";
    EXPECT_NE(pixel(frame.origin.x + frame.size.width / 2, frame.origin.y + 20), blue) << "the body itself";
}

TEST(SPXStatusPannelViewTest, KeepsEachTypeInItsOwnSlotAndIgnoresOthers) {
    auto panel = std::make_shared<SPXStatusPannelView>();
    EXPECT_EQ(panel->statusTooltipTypes(), std::vector<std::int32_t>(7, -1));
    panel->addStatusTooltipType(3);
    panel->addStatusTooltipType(0);
    panel->addStatusTooltipType(7);   // no such slot
    panel->addStatusTooltipType(-1);  // nor this one
    EXPECT_EQ(panel->statusTooltipTypes(), (std::vector<std::int32_t>{0, -1, -1, 3, -1, -1, -1}));
    panel->removeStatusTooltipType(3);
    panel->removeStatusTooltipType(9);
    EXPECT_EQ(panel->statusTooltipTypes(), (std::vector<std::int32_t>{0, -1, -1, -1, -1, -1, -1}));
}

TEST_F(SPXCommonTooltipTest, ImageTextViewLaysItsPartsOutInsideItsBoxWithSmallerTextsForLongerLanguages) {
    auto view = std::make_shared<SPXImageTextView>(Rect{0, 0, 200, 40});
    view->init();
    EXPECT_TRUE(view->isUserInteractionEnabled());
    EXPECT_EQ(view->touchButton()->frame(), view->bounds());
    for (const auto& part : std::vector<std::shared_ptr<View>>{view->iconImageView(), view->textLabel(), view->subTextLabel()}) {
        const Rect frame = part->frame();
        EXPECT_GE(frame.origin.x, 0);
        EXPECT_LE(frame.origin.x + frame.size.width, 200);
        EXPECT_LE(frame.origin.y + frame.size.height, 40);
    }
    EXPECT_GE(view->textLabel()->frame().origin.x,
              view->iconImageView()->frame().origin.x + view->iconImageView()->frame().size.width)
        << "the text right of the icon";
    view->setFrame({0, 0, 300, 60});
    view->layoutIfNeeded();
    EXPECT_EQ(view->touchButton()->frame(), view->bounds()) << "follows the frame";

    EXPECT_LT(SPXImageTextView::textFontSize("ja"), SPXImageTextView::textFontSize("en"));
    EXPECT_LT(SPXImageTextView::textFontSize("es"), SPXImageTextView::textFontSize("en"));
    EXPECT_EQ(SPXImageTextView::textFontSize("fr"), SPXImageTextView::textFontSize("en"));
}
