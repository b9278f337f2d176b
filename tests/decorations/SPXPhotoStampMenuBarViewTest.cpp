// The older picker's photo-stamp bar: made in place of the picker's bar by name, placed 64 points
// above the bottom of a screen-tall picker screen and at the bottom otherwise, History opening
// the history only over the editor or the camera, and disabled once the history is empty.
#include <gtest/gtest.h>

#include "decorations/SPXPhotoStampMenuBarView.h"
#include "decorations/SPXPostStampHistoryTableViewController.h"
#include "decorations/StampHistoryTestSupport.h"
#include "gallery/legacy/KXBaseViewController.h"
#include "gallery/legacy/KXConfig.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewTestSupport.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::Rect;

// Stands for the screen that opened the picker, by its class name.
class Opener : public platform::ui::ViewController {
public:
    explicit Opener(std::string name) : name_(std::move(name)) {}
    // Openers differ only in this name, and the History button's behaviour follows it, so the real
    // screens need not be built.
    std::string className() const override { return name_; }

private:
    std::string name_;
};

class SPXPhotoStampMenuBarViewTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // Has to come before a bar is made: KXMenuBarView::make is given only the class name and
        // finds the class registered here.
        SPXPhotoStampMenuBarView::registerClass();
        history = stamphistorytest::freshSharedHistory();
        // One stored stamp, so the History button starts enabled. A failed ASSERT here keeps the
        // test body from running.
        ASSERT_GT(stamphistorytest::addPhotoStamp(*history), 0);
    }
    void TearDown() override {
        SPXPostStampHistory::resetSharedHistoryForTesting();
        UITest::TearDown();
    }
    // A picker screen configured for a photo stamp, opened from `opener`.
    std::shared_ptr<KXBaseViewController> screenOpenedFrom(const std::shared_ptr<platform::ui::ViewController>& opener) {
        auto config = KXConfig::commonConfig();
        config->setHasStampHistory(true);
        // A look-up of the first name yields the second; barFor makes that look-up, so the bar is
        // reached through the configuration and not named directly.
        config->setOverridenClassDictionary(KXConfig::ClassDictionary{{"KXMenuBarView", "SPXPhotoStampMenuBarView"}});
        config->setPickerParentViewController(opener);
        auto screen = std::make_shared<KXBaseViewController>();
        screen->setPickerConfig(config);
        window->setRootViewController(screen);
        return screen;
    }
    std::shared_ptr<SPXPhotoStampMenuBarView> barFor(const std::shared_ptr<KXBaseViewController>& screen) {
        auto name = screen->pickerConfig()->lastClassWithOriginalClassName("KXMenuBarView");
        // Null when the name led to some other bar class. The height of 50 is only what is asked
        // for: the placed bar is 53 tall.
        return std::dynamic_pointer_cast<SPXPhotoStampMenuBarView>(KXMenuBarView::make(name, Rect(0, 0, 320, 50), screen));
    }

    std::shared_ptr<SPXPostStampHistory> history;
};

TEST_F(SPXPhotoStampMenuBarViewTest, PlacedAboveTheBottomOnlyInAScreenTallView) {
    // The configuration holds the opener weakly, so this one is gone once the call returns; the
    // bar's place does not depend on it.
    auto screen = screenOpenedFrom(std::make_shared<Opener>("SPXImageEditViewController"));
    auto bar = barFor(screen);
    ASSERT_NE(bar, nullptr);
    // The tall row expects y = 568 - 64 - 53 = 451, the shorter one 400 - 53 = 347.
    struct Row {
        const char* note;
        float height;
        float expectedY;
    } rows[] = {{"screen tall", 568, 568 - 64 - 53}, {"shorter", 400, 400 - 53}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        auto parent = std::make_shared<platform::ui::View>(Rect(0, 0, 320, row.height));
        auto table = std::make_shared<platform::ui::TableView>(Rect(0, 0, 320, row.height));
        parent->addSubview(table);
        // One bar serves both rows: adding it to the new parent takes it out of the old one, and
        // it must then be placed afresh.
        parent->addSubview(bar);
        bar->setCheckedBadgeCount_tableView_animated(3, table.get(), false);
        EXPECT_EQ(bar->frame(), Rect(0, row.expectedY, 320, 53));
        // The table gives up only the bar's own 53 points, 568 down to 515, even where the bar
        // stands 64 points higher.
        EXPECT_EQ(table->frame().size.height, row.height - 53);
        EXPECT_FALSE(bar->isHidden());
        EXPECT_EQ(bar->checkedBadgeLabel(), nullptr);  // no count badge
    }
}

TEST_F(SPXPhotoStampMenuBarViewTest, HistoryOpensOnlyOverTheEditorOrTheCamera) {
    for (const char* opener : {"SPXImageEditViewController", "SPXCameraViewController", "SPXHomeViewController"}) {
        SCOPED_TRACE(opener);
        auto openerScreen = std::make_shared<Opener>(opener);  // the configuration holds it weakly
        auto screen = screenOpenedFrom(openerScreen);
        auto bar = barFor(screen);
        bar->historyButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
        // Gives the presentation time to finish before the presented screen is looked at.
        run(0.6);
        const bool shown = screen->presentedViewController() != nullptr;
        EXPECT_EQ(shown, std::string(opener) != "SPXHomeViewController");
        if (shown) {
            // The photo-stamp history screen, in a navigation controller of its own.
            auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(screen->presentedViewController());
            ASSERT_TRUE(navigation);
            auto history = std::dynamic_pointer_cast<SPXPostStampHistoryTableViewController>(navigation->topViewController());
            ASSERT_TRUE(history);
            EXPECT_EQ(history->historyType(), SPXStampHistoryTypePhoto);
            // The cast makes both sides pointers to the delegate interface; the history screen
            // must report back to the very bar that opened it.
            EXPECT_EQ(history->menubarDelegate(), std::static_pointer_cast<SPXPostStampHistoryTableViewControllerDelegate>(bar));
        }
        // Taken down before the next opener's screen becomes the window's root.
        if (shown) screen->dismissViewControllerAnimated_completion(false);
        run(0.6);
    }
}

TEST_F(SPXPhotoStampMenuBarViewTest, HistoryDisabledOnceTheLastPhotoStampIsDeleted) {
    auto bar = barFor(screenOpenedFrom(std::make_shared<Opener>("SPXImageEditViewController")));
    EXPECT_TRUE(bar->historyButton()->isEnabled());
    history->removePhotoStampHistory();
    // Called directly, in place of a history screen that closes; after this call the button has to
    // reflect the emptied history.
    bar->postStampHistoryTableViewControllerDidDismissViewController();
    EXPECT_FALSE(bar->historyButton()->isEnabled());
}

}  // namespace
