// The shop front: the expired rows by item type, and the shop front base laying its overlay over
// the screen that owns it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "foundation/SPXLocalizedString.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "store/SPXShopController.h"
#include "ui/SPXExpiredItemCell.h"
#include "ui/SPXUserInfoButton.h"

// Builds one cell for each item type and compares text, height, dark line and layout, then taps
// the button to see the index path come back.
TEST(SPXShopFrontTest, ExpiredRowsByType) {
    struct Case {
        std::int32_t type;
        const char* message;
        float height;
        bool lines;
    };
    // Types 0 and 1 have rows of their own. The values 3 and -1 show that an unlisted type is
    // treated like type 2.
    const Case cases[] = {{0, "Stamp section is expired", 86, false},
                          {1, "Font is expired", 65, true},
                          {2, "Frame section is expired", 111, false},
                          {3, "Frame section is expired", 111, false},
                          {-1, "Frame section is expired", 111, false}};
    for (const auto& c : cases) {
        // Made anew for each case, so a tap that reports nothing can't pass on the path of the
        // case before.
        std::optional<platform::ui::IndexPath> confirmed;
        auto cell = SPXExpiredItemCell::initWithType(c.type, [&](const platform::ui::IndexPath& path) { confirmed = path; });
        EXPECT_EQ(cell->messageLabel()->text(), SPXLocalizedString(c.message)) << c.type;
        EXPECT_EQ(SPXExpiredItemCell::rowHeightForType(c.type), c.height);
        EXPECT_EQ(cell->darkLineView() != nullptr, c.lines) << c.type;
        // Label and button are centred as one block in the row's height.
        const auto label = cell->messageLabel()->frame();
        const auto button = cell->confirmButton()->frame();
        // The block is the label, a gap of 3 and 26 for the button. A label 20 high in the 86 row
        // would start at (86 - 49) / 2 = 18.5 and the button at 41.5.
        EXPECT_FLOAT_EQ(label.origin.y, (c.height - (label.size.height + 3 + 26)) / 2) << c.type;
        EXPECT_FLOAT_EQ(button.origin.y, label.origin.y + label.size.height + 3);
        EXPECT_FLOAT_EQ(button.origin.x + button.size.width / 2, 160);
        // The button hands its row's index path to the owner.
        cell->setIndexPath(platform::ui::IndexPath::indexPathForRow_inSection(0, 4));
        cell->confirmButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
        ASSERT_TRUE(confirmed);
        EXPECT_EQ(confirmed->section(), 4);
    }
    // A cell can be built without a callback; its button isn't tapped here.
    auto made = SPXExpiredItemCell::initWithType(1, nullptr, "id");
    EXPECT_EQ(made->reuseIdentifier(), "id");
    EXPECT_EQ(made->type(), 1);
}

// Sets the overlay up once without an owning screen and once with one, as the owner's view
// supplies both its parent and its size.
TEST(SPXShopFrontTest, TheShopFrontBaseLaysItsOverlayOverTheOwningScreen) {
    auto owner = std::make_shared<platform::ui::ViewController>();
    owner->view()->setFrame(platform::graphics::Rect(0, 0, 320, 568));
    auto shop = std::make_shared<SPXShopController>();
    EXPECT_FALSE(shop->isSkipUpdatingPromotionBanner());
    EXPECT_TRUE(shop->isRequireUpdateStoreButtn());
    shop->setupIndicatorView();
    EXPECT_FALSE(shop->indicatorView()) << "no owner, no overlay";
    shop->setViewController(owner);
    shop->setupIndicatorView();
    ASSERT_TRUE(shop->indicatorView());
    // Starts 44 down and is 568 - 88 = 480 high, so 44 also stays free at the bottom.
    EXPECT_EQ(shop->indicatorView()->frame(), platform::graphics::Rect(0, 44, 320, 480));
    EXPECT_TRUE(shop->indicatorView()->isHidden());
    EXPECT_EQ(shop->indicatorView()->superview(), owner->view());
    // In the overlay's own coordinates: half of 320 and half of 480.
    EXPECT_EQ(shop->indicator()->center(), platform::graphics::Point(160, 240));
    EXPECT_FALSE(shop->indicator()->isAnimating());
}
