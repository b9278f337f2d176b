/*
 * Checks the smart tooltip bubble from layout to dismissal: its measured size, its place on the
 * screen by type, how it follows a touched spot, which touches remove it and how it turns with the
 * device. The fixture first registers images of fixed sizes and known texts, so expected frames
 * can be written as plain sums. Layout tests build a tooltip and read its frames without showing
 * it, because the initialiser has already set them. Tests of touches and fading put it into the
 * screen view and let time pass with run() before they read the final state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/SPXCameraViewLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewController.h"
#include "TooltipTestSupport.h"
#include "ui/SPXSmartTooltip.h"

using platform::ui::EventInjector;
using platform::ui::Transform3D;
using platform::ui::View;
using tooltiptest::Point;
using tooltiptest::Rect;

namespace spx_smart_tooltip_test {

// At 24 points the icon, not the text, decides the height of a one-line bubble, and the first
// layout test relies on that.
constexpr float kIconSide = 24;   // taller than one line of the tooltip text
// The bottom pointer is this wide and 10 high, the left pointer 10 wide and this high. The
// rotation test uses the difference to tell from the arrow's width which image is in place.
constexpr float kArrowWidth = 16;
constexpr float kCloseSide = 22;

// Keeps both callbacks in one list, so a test can check their order as well as their type numbers.
// A tap on the body of a type 7 tooltip is logged as "icon 7".
class RecordingDelegate : public SPXSmartTooltipDelegate {
public:
    void smartTooltipDidTapClose(std::int32_t type) override { log.push_back("close " + std::to_string(type)); }
    void smartTooltipDidTapIcon(std::int32_t type) override { log.push_back("icon " + std::to_string(type)); }
    std::vector<std::string> log;
};

class SPXSmartTooltipTest : public tooltiptest::TooltipTest {
protected:
    void SetUp() override {
        TooltipTest::SetUp();
        std::map<std::string, tooltiptest::Size> images = {
            {"smarttooltip_body_layer00", {40, 40}},
            {"smarttooltip_body_layer01", {40, 40}},
            {"smarttooltip_picker_bottom_layer00", {kArrowWidth, 10}},
            {"smarttooltip_picker_bottom_layer01", {kArrowWidth, 10}},
            {"smarttooltip_picker_left_layer00", {10, kArrowWidth}},
            {"smarttooltip_picker_left_layer01", {10, kArrowWidth}},
            {"draw_popup_close_layer00", {kCloseSide, kCloseSide}},
            {"draw_popup_close_layer01", {kCloseSide, kCloseSide}},
        };
        for (const char* icon : {"smarttooltip_icon_gotoalbum", "smarttooltip_icon_shot", "smarttooltip_icon_stampbrush",
                                 "smarttooltip_icon_stampdetail", "smarttooltip_icon_detail",
                                 "smarttooltip_icon_longpress", "smarttooltip_icon_homedesign"})
            images[icon] = {kIconSide, kIconSide};
        // Images and texts have to be in place before a tooltip is made, because the initialiser
        // measures them. The long-press entry gets the long text, so that one type wraps to
        // several lines.
        useResources(images, {
                                  {"camera_album_smart_tooltip", "Album"},
                                  {"Keep Camera Smart Tooltip", "Keep shooting"},
                                  {"Change Brush Menu Smart Tooltip", "Brushes"},
                                  {"Stamp Detail Usage Smart Tooltip", "Tap again"},
                                  {"Filter Frame Detail Usage Smart Tooltip", "Details"},
                                  {"Stamp Longpress Smart Tooltip", tooltiptest::kLongText},
                                  {"home_design_smart_tooltip", "Design your home"},
                              });
        screen = addScreen();
    }

    // The result has no superview yet, but its frame, label and arrow can be read at once.
    // Orientation 1 is portrait, the state without any turn.
    static std::shared_ptr<SPXSmartTooltip> make(std::int32_t type, std::int32_t orientation = 1) {
        auto tooltip = std::make_shared<SPXSmartTooltip>();
        tooltip->initWithTooltipType_withDeviceOrientation(type, orientation);
        return tooltip;
    }

    // Shows the tooltip in the screen and lets it fade in.
    std::shared_ptr<SPXSmartTooltip> shown(std::int32_t type) {
        auto tooltip = make(type);
        tooltip->show(screen);
        run(0.35);
        return tooltip;
    }

    // Converts through the view tree, so a tap hits the middle of a nested button wherever the
    // bubble sits. The view has to be in the window already, because the injected tap uses window
    // coordinates.
    static Point centreInWindow(const std::shared_ptr<View>& view) {
        Rect r = view->convertRect_toView(view->bounds(), nullptr);
        return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    }

    // The arrow's middle in the screen's space.
    static float arrowMiddle(const std::shared_ptr<SPXSmartTooltip>& tooltip) {
        // The arrow's frame is relative to the tooltip, so both origins are added: a bubble at 5
        // with a 16 point arrow at 27 gives 5 + 27 + 8 = 40. The sum holds only while the bubble
        // is not rotated.
        const Rect arrow = tooltip->arrowImageView()->frame();
        return tooltip->frame().origin.x + arrow.origin.x + arrow.size.width / 2;
    }

    std::shared_ptr<View> screen;
};

}  // namespace spx_smart_tooltip_test
using namespace spx_smart_tooltip_test;

TEST_F(SPXSmartTooltipTest, AOneLineTextMakesANarrowBubbleAndALongTextTakesTheWholeLabelWidth) {
    // Type 4: Wmax 201, g 4, lx = iw + 15, B 26.
    auto narrow = make(SPXSmartTooltipTypeStampDetail);
    // What is left of the 201 points after the icon, the gap and the right-hand space: 201 - 24 -
    // 4 - 16 = 157.
    const float labelRoom = 201 - kIconSide - 4 - 16;
    EXPECT_EQ(narrow->getNumberofLines(), 1);
    const Rect narrowLabel = narrow->tooltipLabel()->frame();
    EXPECT_LT(narrowLabel.size.width, labelRoom);
    EXPECT_FLOAT_EQ(narrowLabel.origin.x, kIconSide + 15);
    EXPECT_FLOAT_EQ(narrowLabel.origin.y, 24);
    EXPECT_FLOAT_EQ(narrowLabel.size.height, kIconSide) << "a text shorter than the icon gets the icon's height";
    EXPECT_FLOAT_EQ(narrow->frame().size.width, narrowLabel.size.width + kIconSide + 15 + 16 + 7);
    // 24 points above the label and 26 below it, so a one-line bubble is 24 + 24 + 26 = 74 high.
    EXPECT_FLOAT_EQ(narrow->frame().size.height, kIconSide + 24 + 26);
    EXPECT_EQ(narrow->fixedBounds().size, narrow->frame().size);

    // Type 6 has the same columns: a long text keeps the label's full width and grows in height.
    auto wide = make(SPXSmartTooltipTypeStampLongpress);
    EXPECT_GT(wide->getNumberofLines(), 1);
    const Rect wideLabel = wide->tooltipLabel()->frame();
    EXPECT_FLOAT_EQ(wideLabel.size.width, labelRoom);
    EXPECT_GT(wideLabel.size.height, 2 * kIconSide);
    // 157 + 39 + 23 = 219. The icon's width is taken off the label room and comes back in the
    // label's x, so it cancels out.
    EXPECT_FLOAT_EQ(wide->frame().size.width, 219) << "label room + lx + 23 does not depend on the icon";
    EXPECT_FLOAT_EQ(wide->frame().size.height, wideLabel.size.height + 24 + 26);

    // Parts: the body under the text, the icon centred on it, the close button in the corner,
    // the icon button over the body; a type-6 arrow is not placed.
    const Rect body = narrow->backgroundImageView()->frame();
    // The body leaves 7 points free at the top and on the right, where the close button reaches
    // past its corner. With the bubble 74 high, the body is 74 - 14.2 = 59.8 high and the icon
    // below starts at (59.8 - 24 + 7) / 2 = 21.4.
    EXPECT_FLOAT_EQ(body.origin.x, 0);
    EXPECT_FLOAT_EQ(body.origin.y, 7);
    EXPECT_FLOAT_EQ(body.size.width, narrow->frame().size.width - 7);
    EXPECT_NEAR(body.size.height, narrow->frame().size.height - 14.2f, 1e-4);
    EXPECT_EQ(narrow->iconButton()->frame(), body);
    const Rect icon = narrow->iconImageView()->frame();
    EXPECT_FLOAT_EQ(icon.origin.x, 11);
    EXPECT_FLOAT_EQ(icon.origin.y, (body.size.height - kIconSide + 7) / 2);
    EXPECT_EQ(narrow->closeButton()->frame(),
              (Rect{narrow->frame().size.width - kCloseSide, 0, kCloseSide, kCloseSide}));
    EXPECT_NEAR(narrow->arrowImageView()->frame().origin.y, body.size.height + 3.24f, 1e-4);
    EXPECT_EQ(wide->arrowImageView()->frame(), Rect::zero());
    EXPECT_FLOAT_EQ(narrow->alpha(), 0) << "built invisible";
}

TEST_F(SPXSmartTooltipTest, EachTypeTakesItsPlaceOnTheScreen) {
    auto detail = make(SPXSmartTooltipTypeStampDetail);
    // Right and bottom edges are checked on a 320 by 568 screen, here 315 and 368, because the
    // bubble's width depends on the measured text and its origin moves with it.
    EXPECT_FLOAT_EQ(detail->frame().origin.x + detail->frame().size.width, 320 - 5);
    EXPECT_FLOAT_EQ(detail->frame().origin.y + detail->frame().size.height, 568 - 200);
    EXPECT_TRUE(detail->clipsToBounds());

    auto album = make(SPXSmartTooltipTypeAlbumSlide);
    EXPECT_FLOAT_EQ(album->center().x, 160);
    EXPECT_FLOAT_EQ(album->frame().origin.y + album->frame().size.height, SPXCameraViewLayout::bottomMenuOffsetY() - 42);
    EXPECT_FALSE(album->clipsToBounds());

    // Keep camera: 7 points left of the middle, resting on the camera's bottom menu.
    auto keep = make(SPXSmartTooltipTypeKeepCamera);
    EXPECT_FLOAT_EQ(keep->center().x, 160 - 7);
    EXPECT_FLOAT_EQ(keep->frame().origin.y + keep->frame().size.height, 568 - SPXCameraViewLayout::bottomMenuHeight());
    // Taking the bubble's own x off again leaves the arrow's middle inside the bubble. It must
    // match the middle of the body, not of the whole frame.
    EXPECT_NEAR(arrowMiddle(keep) - keep->frame().origin.x, keep->backgroundImageView()->frame().size.width / 2, 1e-4);

    // An unknown type builds the bare views without content.
    auto bare = make(42);
    EXPECT_EQ(bare->subviews().size(), 6u);
    EXPECT_TRUE(bare->tooltipLabel()->text().empty());
}

TEST_F(SPXSmartTooltipTest, StampDetailJumpsToTheSideOfTheSpotWithItsArrowUnderIt) {
    auto tooltip = make(SPXSmartTooltipTypeStampDetail);
    const Rect before = tooltip->frame();
    struct Case {
        float x;
        float expectedLeft;
    };
    // The middle of the screen is the limit: 160 still puts the bubble at the left margin of 5,
    // 161 puts it at the right one. The order right, left, left, right makes it change sides in
    // both directions on the same object.
    const Case cases[] = {{161, 320 - 5 - before.size.width}, {160, 5}, {40, 5}, {300, 320 - 5 - before.size.width}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // A y of 999 lies far below the screen, so a bubble that used it would fail the check on
        // y.
        tooltip->moveArrow({c.x, 999});
        EXPECT_FLOAT_EQ(tooltip->frame().origin.x, c.expectedLeft);
        EXPECT_FLOAT_EQ(tooltip->frame().origin.y, before.origin.y) << "only x moves";
        EXPECT_EQ(tooltip->frame().size, before.size);
        EXPECT_NEAR(arrowMiddle(tooltip), c.x, 1e-3);
    }
}

TEST_F(SPXSmartTooltipTest, BrushTooltipFollowsTheSpotButStopsFifteenPointsFromTheRightEdge) {
    auto tooltip = make(SPXSmartTooltipTypeBrushDraw);
    const float width = tooltip->frame().size.width;

    tooltip->moveArrow({120, 0});
    // The bubble's middle lands 3 points to the right of the spot, at 123. The arrow tolerance of
    // 3.5 leaves room for a shift of that size.
    EXPECT_FLOAT_EQ(tooltip->frame().origin.x, 120 - width / 2 + 3);
    EXPECT_NEAR(arrowMiddle(tooltip), 120, 3.5f);

    // Centred on 290 the bubble would pass the margin, so its right edge stops at 305 and the
    // arrow shifts inside it instead.
    tooltip->moveArrow({290, 0});
    EXPECT_FLOAT_EQ(tooltip->frame().origin.x + width, 320 - 15);
    EXPECT_NEAR(arrowMiddle(tooltip), 290, 3.5f) << "the arrow keeps pointing at the spot";
    EXPECT_LE(tooltip->arrowImageView()->frame().origin.x + kArrowWidth, width) << "inside the clipped bubble";

    // Other types ignore the call.
    auto longpress = make(SPXSmartTooltipTypeStampLongpress);
    const Rect frame = longpress->frame();
    longpress->moveArrow({10, 0});
    EXPECT_EQ(longpress->frame(), frame);
}

TEST_F(SPXSmartTooltipTest, ATouchOutsideFadesMostTypesOutAndStillReachesItsTarget) {
    auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setFrame({10, 40, 60, 40});
    int taps = 0;
    button->addTarget_action_forControlEvents(
        {}, "tap:", [&taps](platform::ui::Control&, platform::ui::Event*) { ++taps; },
        platform::ui::kControlEventTouchUpInside);
    // Added before the tooltips, so it lies beneath them. It covers x 10 to 70 and y 40 to 80,
    // which includes the tap at 40, 60.
    screen->addSubview(button);

    auto home = shown(SPXSmartTooltipTypeHomeSetting);
    auto keep = shown(SPXSmartTooltipTypeKeepCamera);
    ASSERT_TRUE(home->isShow());
    ASSERT_TRUE(keep->isShow());

    // One tap has two effects: the button fires its action and the home tooltip starts to fade.
    // isShow() stays true until the fade is over, so the outcome is read only after run().
    EventInjector::tap({40, 60});
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(home->isShow()) << "fading out first";
    run(0.35);
    EXPECT_FALSE(home->isShow());
    EXPECT_TRUE(keep->isShow()) << "the keep-camera hint stays until closed";
    EXPECT_FLOAT_EQ(keep->alpha(), 1);
}

TEST_F(SPXSmartTooltipTest, CloseTellsTheDelegateAndRemovesAtOnceWhileTheBodyOnlyTellsIt) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto tooltip = shown(SPXSmartTooltipTypeHomeSetting);
    tooltip->setDelegate(delegate);

    EventInjector::tap(centreInWindow(tooltip->iconButton()));
    EXPECT_EQ(delegate->log, std::vector<std::string>{"icon 7"});
    // Half a second is longer than the 0.35 that ends a fade in the other tests. If the tap on the
    // body had counted as an outside touch, the tooltip would be gone by now.
    run(0.5);
    EXPECT_TRUE(tooltip->isShow());

    // No run() follows, so the callback, the removal and the alpha of 0 must all be done when the
    // tap returns.
    EventInjector::tap(centreInWindow(tooltip->closeButton()));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"icon 7", "close 7"}));
    EXPECT_FALSE(tooltip->isShow()) << "no fade-out";
    EXPECT_FLOAT_EQ(tooltip->alpha(), 0);

    // Without a delegate the buttons still work.
    auto lone = shown(SPXSmartTooltipTypeStampDetail);
    EventInjector::tap(centreInWindow(lone->closeButton()));
    EXPECT_FALSE(lone->isShow());
}

TEST_F(SPXSmartTooltipTest, ShowWithoutAViewUsesTheKeyWindowsRootControllerIfThereIsOne) {
    auto tooltip = make(SPXSmartTooltipTypeStampDetail);
    // With neither a view nor a root controller there is nothing to attach to. The call leaves the
    // tooltip unattached but usable, and the same object is shown successfully below.
    tooltip->show(nullptr);
    EXPECT_FALSE(tooltip->isShow());

    auto controller = std::make_shared<platform::ui::ViewController>();
    window->setRootViewController(controller);
    tooltip->show(nullptr);
    EXPECT_EQ(tooltip->superview(), controller->view());
    run(0.35);
    // The presentation layer carries the value on display during an animation, so this shows that
    // the fade has finished, not just that its target was set.
    EXPECT_FLOAT_EQ(tooltip->layer()->presentationLayer()->opacity(), 1);

    tooltip->removeSmartTooltip();
    EXPECT_FALSE(tooltip->isShow());
}

TEST_F(SPXSmartTooltipTest, OnlyTheKeepCameraTooltipFollowsDeviceRotations) {
    auto detail = make(SPXSmartTooltipTypeStampDetail);
    const Rect frame = detail->frame();
    // A refused turn must leave the stored orientation at 1 as well, not only the frame and the
    // transform.
    detail->rotateDeviceOrientationSmartTooltip(3);
    EXPECT_EQ(detail->frame(), frame);
    EXPECT_TRUE(detail->layer()->transform().isIdentity());
    EXPECT_EQ(detail->deviceOrientation(), 1);

    auto keep = make(SPXSmartTooltipTypeKeepCamera);
    keep->show(screen);
    keep->rotateDeviceOrientationSmartTooltip(3);
    EXPECT_EQ(keep->deviceOrientation(), 3);
    const float pi = static_cast<float>(std::numbers::pi);
    EXPECT_TRUE(keep->layer()->transform() == Transform3D::makeRotation(pi / 2, 0, 0, 1)) << "a quarter turn";
    // The pointer made for the left side gets a half turn and so points right. As y grows
    // downwards, the bubble's own quarter turn brings that right side to the bottom, and the arrow
    // points down on the screen again.
    EXPECT_TRUE(keep->arrowImageView()->layer()->transform() == Transform3D::makeRotation(pi, 0, 0, 1));
    const Rect body = keep->backgroundImageView()->frame();
    const Rect arrow = keep->arrowImageView()->frame();
    EXPECT_GE(arrow.origin.x, body.origin.x + body.size.width - 3.8f) << "the arrow sits on the body's right side";
    EXPECT_FLOAT_EQ(arrow.size.width, 10) << "the left pointer";
    // After a quarter turn the bubble's width runs vertically, so half of it lies between the
    // centre and the lower edge, which rests on the bottom menu. fixedBounds supplies the width
    // before the turn.
    EXPECT_FLOAT_EQ(keep->center().y, 568 - keep->fixedBounds().size.width / 2 - SPXCameraViewLayout::bottomMenuHeight());

    // Back to portrait: no turn, the arrow below the body again.
    keep->rotateDeviceOrientationSmartTooltip(1);
    // Going back has to undo both transforms and also swap the pointer image, from 10 points wide
    // to 16.
    EXPECT_TRUE(keep->layer()->transform().isIdentity());
    EXPECT_TRUE(keep->arrowImageView()->layer()->transform().isIdentity());
    EXPECT_FLOAT_EQ(keep->arrowImageView()->frame().size.width, kArrowWidth);
    EXPECT_NEAR(keep->arrowImageView()->frame().origin.y, keep->backgroundImageView()->frame().size.height + 3.24f, 1e-4);
}
