// Custom bar buttons: the -10 spacer before the item on 7.0 and later, the item read back past
// the spacer, the wrapped button's place on a bar.
#include <gtest/gtest.h>

#include "foundation/SPXUtility.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

using platform::graphics::Rect;
namespace items = UINavigationItemSPXAdditions;

class UINavigationItemSPXAdditionsTest : public viewtest::UITest {};

// A button needs a size before it is handed over, since the holder takes its size from it.
std::shared_ptr<platform::ui::Button> button44() {
    auto button = std::make_shared<platform::ui::Button>();
    button->setFrame(Rect{0, 0, 44, 44});
    return button;
}

// Checks both halves of the contract together: what the setter puts in the list, and that the
// getter returns the button's item and not the spacer.
TEST_F(UINavigationItemSPXAdditionsTest, ItemsGoAfterANegativeSpacerAndAreReadBackPastIt) {
    auto navigationItem = std::make_shared<platform::ui::NavigationItem>("T");
    auto back = button44();
    items::setCompatibleLeftButton(*navigationItem, back);
    ASSERT_EQ(navigationItem->leftBarButtonItems().size(), 2u);
    EXPECT_EQ(navigationItem->leftBarButtonItems()[0]->systemItem(), platform::ui::BarButtonSystemItem::FixedSpace);
    EXPECT_EQ(navigationItem->leftBarButtonItems()[0]->width(), -10);
    auto holder = items::compatibleLeftItem(*navigationItem)->customView();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(back->superview(), holder);
    // The holder has the button's size and starts at zero; only the bar's layout moves it.
    EXPECT_EQ(holder->frame(), (Rect{0, 0, 44, 44}));

    auto more = button44();
    items::setCompatibleRightButton(*navigationItem, more);
    // Right holders get their place already when set: 320 - 44 - 5 = 271.
    EXPECT_EQ(items::compatibleRightItem(*navigationItem)->customView()->frame().origin.x, 320 - 44 - 5);

    // On a bar, the spacer brings the left button 10 points closer to the edge.
    auto bar = std::make_shared<platform::ui::NavigationBar>(Rect{0, 0, 320, 44});
    // Layout places the items one after the other from the edge margin, so the spacer's width of
    // -10 pulls the holder back by 10 points.
    bar->pushNavigationItem_animated(navigationItem, false);
    bar->layoutIfNeeded();
    EXPECT_EQ(holder->frame().origin.x, platform::ui::NavigationBar::kEdgeMargin - 10);
}

// With 6.1 no spacer is added, so the count is 1 and the getter must return that single item.
TEST_F(UINavigationItemSPXAdditionsTest, BeforeSevenTheItemStandsAlone) {
    auto profile = platform::foundation::DeviceProfile::current();
    profile.systemVersion = "6.1";
    platform::foundation::DeviceProfile::overrideForTesting(profile);
    SPXUtility::resetForTesting();  // the remembered version
    auto navigationItem = std::make_shared<platform::ui::NavigationItem>("T");
    items::setCompatibleRightItem(*navigationItem, platform::ui::BarButtonItem::itemWithTitle("Go", {}, nullptr));
    ASSERT_EQ(navigationItem->rightBarButtonItems().size(), 1u);
    EXPECT_EQ(items::compatibleRightItem(*navigationItem)->title(), "Go");
    // Setting no item must leave the getter answering null instead of reading past an empty list.
    items::setCompatibleLeftItem(*navigationItem, nullptr);
    EXPECT_EQ(items::compatibleLeftItem(*navigationItem), nullptr);
    // Forgets the remembered 6.1, so that later tests work out the version afresh.
    SPXUtility::resetForTesting();
}

}  // namespace
