// The pack pop-up menu: its size from the widest title, opening under a row or above it near the
// bottom of its superview (with the row pieces moved to match), the selected menu button, and a
// row tap reaching the delegate with the row and the key of the last show.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXSectionMenuView.h"

using platform::graphics::Rect;

namespace {

// Stores each tap as a pair of row index first and key second, the order the last comparison
// relies on.
class RowRecorder : public SPXSectionMenuViewDelegate {
public:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;
    void didSelectRow_atIndex_withKey(SPXSectionMenuView*, std::uint32_t index, std::uint32_t key) override {
        rows.emplace_back(index, key);
    }
};

class SPXSectionMenuViewTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        SPXSkinManager::resetForTesting();
        // This 400-point-high container is the menu's superview, so its height sets the limit for
        // opening downward.
        container = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 400));
        window->addSubview(container);
    }
    // The container also holds a reference to the menu, so a test that wants it destroyed must
    // remove it from its superview as well as drop its own pointer.
    std::shared_ptr<SPXSectionMenuView> make(std::vector<std::string> titles) {
        auto menu = SPXSectionMenuView::initWithTitle_icon(std::move(titles), {});
        container->addSubview(menu);
        return menu;
    }
    std::shared_ptr<platform::ui::View> container;
};

TEST_F(SPXSectionMenuViewTest, SizeFollowsTheWidestTitleAndTheRows) {
    auto small = make({"Go"});
    EXPECT_EQ(small->getMenuSize().width, 87) << "never narrower than 87";
    // Together with the 121 for three titles below, this fits 37 points a row plus 10: 37 + 10 =
    // 47 and 3 * 37 + 10 = 121.
    EXPECT_EQ(small->getMenuSize().height, 47);
    EXPECT_EQ(small->frame().maxX(), 320 - 5) << "at the screen's right edge";

    const std::string wide = "A rather long menu title";
    auto three = make({"Go", wide, "Stop"});
    // Measures the title with the font and the 130 by 14 limit that the expected width is based
    // on, so the check does not depend on the font's exact metrics.
    const float t = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(
                        wide, SPXSkinManager::fontFromFontKey(10), {130, 14}).width;
    // Without this, the minimum width of 87 could hide a wrong text measurement.
    ASSERT_GT(t + 42, 87);
    EXPECT_FLOAT_EQ(three->getMenuSize().width, t + 42);
    EXPECT_EQ(three->getMenuSize().height, 121);
    // Separator tags start at 200 and row tags at 100; three rows have two separators between
    // them.
    EXPECT_TRUE(three->viewWithTag(200) && three->viewWithTag(201));
    EXPECT_FALSE(three->viewWithTag(202)) << "no separator below the last row";
}

TEST_F(SPXSectionMenuViewTest, OpensUnderTheRowOrAboveItNearTheBottom) {
    auto menu = make({"Detail", "Website", "Delete"});
    auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    const float h = menu->getMenuSize().height;  // 121

    menu->showSectionMenuView_key_button(Rect(0, 100, 320, 37), 4, button);
    EXPECT_FALSE(menu->isHidden());
    EXPECT_TRUE(menu->opensDownward());
    // The menu starts 22 points below the top of the row: 100 + 22 = 122.
    EXPECT_EQ(menu->frame().minY(), 122);
    // Opening downward puts the second row at 45 and its separator at 80. Opening upward, further
    // down, has both 4 points higher, at 41 and 76.
    EXPECT_EQ(menu->viewWithTag(101)->frame().minY(), 37 + 8);
    EXPECT_EQ(menu->viewWithTag(201)->frame().minY(), 37 + 43);
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(menu->key(), 4u);
    EXPECT_EQ(container->subviews().back(), menu) << "brought to the front";

    // 280 + 22 + 121 = 423 > 401: no room below.
    menu->showSectionMenuView_key_button(Rect(0, 280, 320, 37), 9, button);
    EXPECT_FALSE(menu->opensDownward());
    // 280 - 121 + 10 = 169, so a menu 121 points high ends at 290 and overlaps the top of the row
    // by 10 points.
    EXPECT_FLOAT_EQ(menu->frame().minY(), 280 - h + 10);
    EXPECT_EQ(menu->viewWithTag(101)->frame().minY(), 37 + 4);
    EXPECT_EQ(menu->viewWithTag(201)->frame().minY(), 37 + 39);
    // 258 + 22 + 121 = 401: just fits below.
    menu->showSectionMenuView_key_button(Rect(0, 258, 320, 37), 9, button);
    // The previous show opened upward, so this also proves that the direction is worked out again
    // on each show.
    EXPECT_TRUE(menu->opensDownward());

    menu->hideSectionMenuView();
    EXPECT_TRUE(menu->isHidden());
    // Hiding takes no button argument; the menu has to remember the one passed to the last show to
    // deselect it.
    EXPECT_FALSE(button->isSelected());
}

TEST_F(SPXSectionMenuViewTest, RowTapsReachTheDelegateWithTheKey) {
    auto menu = make({"Detail", "Website"});
    auto recorder = std::make_shared<RowRecorder>();
    menu->setDelegate(recorder);
    // The button is optional: a null one must not stop the menu from showing or the tap from being
    // reported.
    menu->showSectionMenuView_key_button(Rect(0, 40, 320, 37), 7, nullptr);
    // Taps are injected in window coordinates, and a null target view converts to those. This has
    // to follow the show call, which places the menu.
    const auto row = menu->viewWithTag(101)->convertRect_toView(menu->viewWithTag(101)->bounds(), nullptr);
    platform::ui::EventInjector::tap({row.midX(), row.midY()});
    run(0.1);
    ASSERT_EQ(recorder->rows.size(), 1u);
    EXPECT_EQ(recorder->rows[0], std::make_pair(1u, 7u));
}

TEST_F(SPXSectionMenuViewTest, RowHeldPastItsMenuDoesNothing) {
    auto recorder = std::make_shared<RowRecorder>();
    auto menu = make({"Detail"});
    menu->setDelegate(recorder);
    // This strong reference keeps the first row alive after its menu is gone.
    auto row = std::dynamic_pointer_cast<platform::ui::Button>(menu->viewWithTag(100));
    ASSERT_TRUE(row);
    menu->removeFromSuperview();
    menu.reset();  // a touch still holds the row (the sanitizer build catches a use after free)
    // The action is sent directly because a row detached from the window cannot be hit by an
    // injected tap. The recorder is still alive, so a tap that got through would be counted.
    row->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_TRUE(recorder->rows.empty());
}

}  // namespace
