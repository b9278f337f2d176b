// The beauty tab strip: selection and its events, the warning marks, rebuilding with fewer or no
// fewer segments, and the even layout at 320 points.
#include "beauty/SPXBeautyMenu.h"

#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "ui/SPXOverlyScrollView.h"

using platform::graphics::Rect;

namespace {

// Builds a 320-point-wide strip with a chosen number of tabs and drives it through its public
// calls, with no window or real touches. Taps are simulated by sending touch-up events to a tab's
// button, and layout runs only when a test calls it directly. Each test makes its own menu, so no
// selection or frame carries over.
std::shared_ptr<SPXBeautyMenu> makeMenu(long segments) {
    auto menu = std::make_shared<SPXBeautyMenu>(Rect{0, 0, 320, 30});
    menu->setNumberOfSegments(segments);
    return menu;
}

TEST(SPXBeautyMenu, ATapSelectsAndSendsValueChangedOnlyForANewTab) {
    auto menu = makeMenu(6);
    int changed = 0, touchedUp = 0;
    menu->addTarget_action_forControlEvents(
        menu, "changed", [&](platform::ui::Control&, platform::ui::Event*) { ++changed; }, platform::ui::kControlEventValueChanged);
    menu->addTarget_action_forControlEvents(
        menu, "touched", [&](platform::ui::Control&, platform::ui::Event*) { ++touchedUp; },
        platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(menu->selectedIndex(), -1);
    menu->buttonAtSegmentIndex(2)->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(menu->selectedIndex(), 2);
    EXPECT_TRUE(menu->buttonAtSegmentIndex(2)->isSelected());
    EXPECT_EQ(changed, 1);
    menu->buttonAtSegmentIndex(2)->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(changed, 1) << "the selected tab again changes nothing";
    // Two taps so far give one event of each kind: the repeat tap adds no value change.
    EXPECT_EQ(touchedUp, 1);
    // Moves the selection from 2 to 4 silently, so the change count stays at 1.
    menu->setSelectedSegmentIndexWithNoEvent(4);
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(menu->buttonAtSegmentIndex(2)->isSelected());
    EXPECT_TRUE(menu->buttonAtSegmentIndex(4)->isSelected());
    EXPECT_FALSE(menu->buttonAtSegmentIndex(6)) << "past the last segment";
}

TEST(SPXBeautyMenu, RebuildingDropsExtraTabsButNeverDuplicatesThem) {
    auto menu = makeMenu(6);
    // A copy of the list, so the dropped button can still be reached as first[5] after the menu
    // shrinks.
    const auto first = menu->buttons();
    menu->setNumberOfSegments(6);
    menu->setNumberOfSegments(8);
    EXPECT_EQ(menu->buttons(), first) << "no fewer segments: nothing changes";
    // Catches views added twice to the scroll view, which comparing the button lists alone would
    // miss.
    EXPECT_EQ(menu->scrollMenuView()->subviews().size(), 6u);
    // Index 5 is chosen because shrinking to four tabs leaves only 0 to 3.
    menu->setSelectedSegmentIndex(5);
    menu->setNumberOfSegments(4);
    EXPECT_EQ(menu->numberOfSegments(), 4);
    EXPECT_FALSE(first[5]->superview());
    EXPECT_EQ(menu->selectedIndex(), -1) << "the selected tab went";
}

TEST(SPXBeautyMenu, WarningMarksAndTheEvenLayout) {
    auto menu = makeMenu(6);
    auto mark = std::make_shared<platform::ui::View>(Rect{0, 0, 10, 10});
    mark->setTag(201);
    // Starts hidden so that the show call has a visible effect.
    mark->setHidden(true);
    menu->buttonAtSegmentIndex(1)->addSubview(mark);
    menu->setWarningIcon_isShow(1, true);
    EXPECT_FALSE(mark->isHidden());
    menu->setWarningIcon_isShow(1, false);
    EXPECT_TRUE(mark->isHidden());
    menu->setWarningIcon_isShow(9, true);  // out of range: nothing

    menu->layoutSubviews();
    // 320 / 6 is about 53.3, but the expected width is 54, so the six tabs span 324 points,
    // slightly more than the strip.
    const float xs[] = {0, 54, 108, 162, 216, 270};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(menu->buttons()[i]->frame().origin.x, xs[i]);
        EXPECT_FLOAT_EQ(menu->buttons()[i]->frame().size.width, 54);
    }
    menu->setSegmentedControlButtonFrameValid(true);
    // Differs from the computed x of 0 and width of 54, so a layout pass that overwrote it would
    // show.
    menu->buttons()[0]->setFrame(Rect{5, 0, 49, 30});
    menu->layoutSubviews();
    EXPECT_FLOAT_EQ(menu->buttons()[0]->frame().origin.x, 5) << "the owner places them";
}

}  // namespace
