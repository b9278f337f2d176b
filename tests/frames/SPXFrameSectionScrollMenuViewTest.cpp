#include "frames/SPXFrameSectionScrollMenuView.h"

#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "support/PickerChecks.h"

namespace {

struct Owner : SPXFrameSectionScrollMenuViewDelegate {
    std::vector<std::string> calls;
    void didTapFrameSectionScrollMenuSimpleButton(SPXFrameSectionScrollMenuView&) override { calls.push_back("tap simple"); }
    void didTapFrameSectionScrollMenuShopButton(SPXFrameSectionScrollMenuView&) override { calls.push_back("tap shop"); }
    void didScrollSelectedFrameSectionScroll(SPXFrameSectionScrollMenuView&) override { calls.push_back("scrolled"); }
    void didChangedSelectedIndexFrameSectionScroll_index(SPXFrameSectionScrollMenuView&, std::int32_t index) override {
        calls.push_back("changed " + std::to_string(index));
    }
};

std::shared_ptr<SPXFrameSectionScrollMenuView> fourCategories(const std::shared_ptr<Owner>& owner) {
    auto menu = SPXFrameSectionScrollMenuView::create({0, 0, 58, 107}, 2);
    menu->setDelegate(owner);
    menu->resetMenu();
    menu->addHistoryMenu();
    menu->addShopMenu();
    menu->addSponsorMenu();
    menu->addSimpleMenu();
    menu->setDirectSelectButton(0);
    return menu;
}

}  // namespace

TEST(SPXFrameSectionScrollMenuViewTest, OffsetsRoundToTheNearestPageWithinTheMenu) {
    auto owner = std::make_shared<Owner>();
    auto menu = fourCategories(owner);
    struct Case {
        float y;
        int position;
    };
    for (const auto& c : {Case{20.9f, 0}, Case{21, 1}, Case{42.9f, 1}, Case{62.9f, 1}, Case{63, 2}, Case{-30, 0}, Case{500, 3}})
        EXPECT_EQ(menu->calcSelectedIndex(c.y), c.position) << c.y;
    EXPECT_EQ(menu->frameScrollMenuArray(), (std::vector<std::int32_t>{0, 1, 3, 4}));
    // The drum's band in a 107-point switcher.
    EXPECT_FLOAT_EQ(menu->backgroundScrollView()->frame().origin.y, 32.5f);
}

TEST(SPXFrameSectionScrollMenuViewTest, SelectionEnablesOneButtonAndReportsOnlyChanges) {
    auto owner = std::make_shared<Owner>();
    auto menu = fourCategories(owner);
    EXPECT_TRUE(owner->calls.empty()) << "the direct selection reports nothing";
    EXPECT_TRUE(menu->buttonForTab(0)->isEnabled());
    EXPECT_FALSE(menu->buttonForTab(4)->isEnabled());

    // A drag that rests on SIMPLE (position 3) reports both; resting on it again reports nothing.
    menu->backgroundScrollView()->setContentOffset_animated({0, 126}, false);
    menu->scrollViewDidEndDecelerating(*menu->backgroundScrollView());
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"scrolled", "changed 3"}));
    EXPECT_TRUE(menu->buttonForTab(4)->isEnabled());
    EXPECT_FALSE(menu->buttonForTab(0)->isEnabled());
    menu->scrollViewDidEndDecelerating(*menu->backgroundScrollView());
    EXPECT_EQ(owner->calls.size(), 2u);

    // Tapping the selected button reports the tap alone.
    owner->calls.clear();
    menu->buttonForTab(4)->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"tap simple"}));
    // A position past the list shows HISTORY as selected; the same direct selection does nothing.
    // (The drum moved by hand: a call that acted would bring it back to SIMPLE's 126.)
    menu->setSelectButtonUI_withScroll(9, false);
    EXPECT_TRUE(menu->buttonForTab(0)->isSelected());
    menu->backgroundScrollView()->setContentOffset_animated({0, 42}, false);
    menu->setDirectSelectButton(3);
    EXPECT_FLOAT_EQ(menu->backgroundScrollView()->contentOffset().y, 42);
    // Another position does act.
    menu->setDirectSelectButton(2);
    EXPECT_FLOAT_EQ(menu->backgroundScrollView()->contentOffset().y, 84);
}

TEST(SPXFrameSectionScrollMenuViewTest, DragsFromTheDimmedNeighboursReachTheDrum) {
    auto owner = std::make_shared<Owner>();
    auto menu = fourCategories(owner);
    menu->setDirectSelectButton(1);
    // The neighbour above the band (y 20) sends the touch to the drum; y 10 is outside the reach.
    EXPECT_EQ(menu->hitTest_withEvent({25, 20}, nullptr), menu->backgroundScrollView());
    EXPECT_NE(menu->hitTest_withEvent({25, 10}, nullptr), menu->backgroundScrollView());
    // The enabled button in the band keeps its touch.
    EXPECT_EQ(menu->hitTest_withEvent({25, 53}, nullptr), menu->buttonForTab(1));
}

// Each category's button shows a picture in both states: a tinted shape on clear ground, never a
// filled square (an opaque drawing that the skin's tint covers whole).
TEST(SPXFrameSectionScrollMenuViewTest, EveryCategoryShowsAPictureNotAFilledSquare) {
    auto owner = std::make_shared<Owner>();
    auto menu = fourCategories(owner);
    menu->addPatternMenu();
    menu->addShapeMenu();
    for (std::int32_t tab : menu->frameScrollMenuArray())
        for (auto state : {platform::ui::kControlStateNormal, platform::ui::kControlStateSelected}) {
            SCOPED_TRACE(testing::Message() << "tab " << tab << " state " << state);
            auto image = menu->buttonForTab(tab)->imageForState(state);
            ASSERT_TRUE(image && image->CGImage());
            snapora::testing::expectAPictureNotAFilledSquare(*image->CGImage());
        }
}
