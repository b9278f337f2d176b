/*
 * Tests a pager whose arrows do not turn pages themselves but ask a delegate to do so. A tap
 * blocks the pager's view and calls the owner, the owner sets the neighbouring page with an
 * animation, and its completion updates the arrows for the new index. The fixture presents the
 * pager in a real window, and the tests drive the main run loop, because turning and dismissing
 * finish later than the call that starts them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/SPXBaseNavigationController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "store/SPXDownloadPageViewController.h"
#include "support/Waits.h"

using platform::dispatch::RunLoop;
using platform::ui::ViewController;

namespace spx_download_page_view_controller_test {

// An owner that answers the arrows by turning one page.
struct Owner : SPXDownloadPageViewControllerDelegate {
    std::vector<std::shared_ptr<ViewController>> pages{std::make_shared<ViewController>(), std::make_shared<ViewController>(),
                                                       std::make_shared<ViewController>()};
    // Index of the page on show. It must stay within the three pages, so the tests tap an arrow
    // only where a neighbour exists.
    int index = 0;
    // Moves the index before the animation starts and refreshes the arrows when it ends. The
    // completion holds plain pointers to the pager and this owner, so both must outlive the turn.
    void turn(SPXDownloadPageViewController* pager, int step) {
        index += step;
        pager->setViewControllers_direction_animated_completion(
            {pages[index]}, step < 0 ? SPXDownloadPageViewController::Direction::Reverse
                                     : SPXDownloadPageViewController::Direction::Forward,
            true, [pager, this](bool) { pager->updateButtonForIndex_listCount(index, 3); });
    }
    void downloadPageViewController_didTapPrevButton(SPXDownloadPageViewController* pager,
                                                     const std::shared_ptr<ViewController>& page) override {
        // Compared before turn() changes the index: the pager has to hand over the page being
        // left, not the one to come.
        EXPECT_EQ(page, pages[index]);
        turn(pager, -1);
    }
    void downloadPageViewController_didTapNextButton(SPXDownloadPageViewController* pager,
                                                     const std::shared_ptr<ViewController>& page) override {
        EXPECT_EQ(page, pages[index]);
        turn(pager, 1);
    }
};

class SPXDownloadPageViewControllerTest : public ::testing::Test {
protected:
    // The pager gets its delegate and first page before it is presented, and the root must already
    // be in the visible window to present anything. The short run of the loop lets the
    // presentation settle before a test begins.
    void SetUp() override {
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        pager = std::make_shared<SPXDownloadPageViewController>(SPXDownloadPageViewController::Kind::Stamp);
        pager->setPageDelegate(owner);
        pager->setViewControllers_direction_animated_completion({owner->pages[0]}, SPXDownloadPageViewController::Direction::Forward,
                                                                false, nullptr);
        root->presentViewController_animated_completion(SPXBaseNavigationController::initWithRootViewController(pager), false);
        RunLoop::main().runFor(0.1);
    }
    void TearDown() override {
        pager.reset();
        root.reset();
        window.reset();
        // Lets work still queued on the main loop finish, so that it does not run into the next
        // test.
        RunLoop::main().runFor(0.1);
    }
    // (hidden, previous enabled, next enabled)
    std::tuple<bool, bool, bool> arrows() const {
        // The first value is true when both arrows and the bar between them are hidden; a single
        // visible one makes it false.
        return {pager->nextButton()->isHidden() && pager->prevButton()->isHidden() && pager->verticalBar()->isHidden(),
                pager->prevButton()->isEnabled(), pager->nextButton()->isEnabled()};
    }

    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<SPXDownloadPageViewController> pager;
};

}  // namespace spx_download_page_view_controller_test
using namespace spx_download_page_view_controller_test;

// Without rolling, an arrow is disabled at its end of the list: index 0 of 3 allows next, index 2
// of 3 allows previous. With rolling both ends stay open. Index -1, a page not in the list, allows
// next but not previous, even when rolling.
TEST_F(SPXDownloadPageViewControllerTest, ArrowsFollowTheIndexOfTheList) {
    struct Case {
        std::int64_t index, count;
        bool rolling;
        bool prev, next;
    };
    const Case cases[] = {{0, 3, false, false, true}, {1, 3, false, true, true}, {2, 3, false, true, false},
                          {0, 3, true, true, true},   {2, 3, true, true, true},  {-1, 3, true, false, true}};
    for (const auto& c : cases) {
        pager->updateButtonForIndex_listCount_isRolling(c.index, c.count, c.rolling);
        EXPECT_EQ(arrows(), std::make_tuple(false, c.prev, c.next)) << c.index << " of " << c.count << (c.rolling ? " rolling" : "");
    }
    pager->updateButtonForIndex_listCount(0, 1);
    EXPECT_TRUE(std::get<0>(arrows())) << "a list of one shows no arrows";
    // The class name follows the Stamp kind that the fixture passed to the constructor.
    EXPECT_EQ(pager->className(), "SPXStampDownloadPageViewController");
}

TEST_F(SPXDownloadPageViewControllerTest, ArrowTapsLetTheOwnerTurnAndCloseDismissesThePager) {
    // Sets the arrows for the first page by hand, since the owner does so only after a turn.
    pager->updateButtonForIndex_listCount(0, 3);
    pager->nextButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_FALSE(pager->view()->isUserInteractionEnabled()) << "no second turn before the owner's";
    EXPECT_TRUE(snapora::testing::runUntil([&] { return pager->view()->isUserInteractionEnabled(); }));
    EXPECT_EQ(pager->viewControllers().front(), owner->pages[1]);
    EXPECT_EQ(arrows(), std::make_tuple(false, true, true));
    pager->prevButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // Waits for the page and for interaction to return, so the second turn is over before the
    // owner is released below.
    snapora::testing::runUntil(
        [&] { return pager->viewControllers().front() == owner->pages[0] && pager->view()->isUserInteractionEnabled(); });
    EXPECT_EQ(pager->viewControllers().front(), owner->pages[0]);

    // An owner that is gone leaves the pager usable.
    owner.reset();
    // With nobody to turn the page, no completion would ever unblock the view, so the tap must not
    // leave it disabled.
    pager->nextButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_TRUE(pager->view()->isUserInteractionEnabled());

    pager->tapCloseButton();
    // Dismissal is seen from the presenting side: the root no longer presents a controller once
    // the run loop has finished it.
    EXPECT_TRUE(snapora::testing::runUntil([&] { return root->presentedViewController() == nullptr; }));
}
