/*
 * Drives a page view controller in a window, with injected drags and with direct sets, and checks
 * which page it shows. The fixture makes a pager and an Owner that serves as both its data source
 * and its delegate. On a swipe the pager gets the neighbouring page from Owner, which then records
 * the index of the page shown. Pages count their own appearance calls, and tests call run() after
 * a drag before they check anything.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/EventInjector.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "ViewTestSupport.h"

using platform::ui::EventInjector;
using platform::ui::PageViewController;
using platform::ui::ViewController;
using viewtest::UITest;

namespace page_view_controller_test {

// A page that records its appearance calls.
class Page : public ViewController {
public:
    explicit Page(int index) : index(index) {}
    void viewWillAppear(bool animated) override {
        ViewController::viewWillAppear(animated);
        ++appeared;
    }
    void viewWillDisappear(bool animated) override {
        ViewController::viewWillDisappear(animated);
        ++disappeared;
    }
    // Must equal the page's position in Owner::pages, because neighbour() uses it for the lookup.
    int index;
    int appeared = 0;
    int disappeared = 0;
};

// Three pages in a row; remembers the finished turns.
struct Owner : platform::ui::PageViewControllerDataSource, platform::ui::PageViewControllerDelegate {
    std::vector<std::shared_ptr<Page>> pages{std::make_shared<Page>(0), std::make_shared<Page>(1), std::make_shared<Page>(2)};
    std::vector<int> turns;
    // Returns null past either end: page 0 with step -1 gives index -1, and page 2 with step 1
    // gives 3. The static cast holds because the tests give the pager only Page objects.
    std::shared_ptr<ViewController> neighbour(const std::shared_ptr<ViewController>& page, int step) {
        const int index = std::static_pointer_cast<Page>(page)->index + step;
        return index >= 0 && index < 3 ? pages[index] : nullptr;
    }
    std::shared_ptr<ViewController> pageViewController_viewControllerBeforeViewController(
        PageViewController&, const std::shared_ptr<ViewController>& page) override {
        return neighbour(page, -1);
    }
    std::shared_ptr<ViewController> pageViewController_viewControllerAfterViewController(
        PageViewController&, const std::shared_ptr<ViewController>& page) override {
        return neighbour(page, 1);
    }
    void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        PageViewController& pager, bool, const std::vector<std::shared_ptr<ViewController>>& previous,
        bool completed) override {
        EXPECT_TRUE(completed);
        EXPECT_EQ(previous.size(), 1u);
        // The new index is read back from the pager, so this relies on its controllers being
        // updated before the delegate is told.
        turns.push_back(std::static_pointer_cast<Page>(pager.viewControllers().front())->index);
    }
};

class PageViewControllerTest : public UITest {
protected:
    void SetUp() override {
        // The base set-up comes first because the window is used below.
        UITest::SetUp();
        owner = std::make_shared<Owner>();
        pager = std::make_shared<PageViewController>();
        pager->setDataSource(owner);
        pager->setPageDelegate(owner);
        window->setRootViewController(pager);
    }
    // Calls front() on the pager's list, so a test must set a page first; SetUp leaves the pager
    // without one.
    int shown() const { return std::static_pointer_cast<Page>(pager->viewControllers().front())->index; }

    std::shared_ptr<Owner> owner;
    std::shared_ptr<PageViewController> pager;
};

}  // namespace page_view_controller_test
using namespace page_view_controller_test;

TEST_F(PageViewControllerTest, SwipesTurnToTheSourcesNeighboursAndStopAtTheEnds) {
    bool finished = false;
    pager->setViewControllers_direction_animated_completion({owner->pages[0]}, platform::ui::PageViewControllerNavigationDirection::Forward,
                                                            false, [&](bool done) { finished = done; });
    // No run() comes before this check: a set without animation has to call its completion before
    // it returns.
    EXPECT_TRUE(finished);
    EXPECT_EQ(owner->pages[0]->view()->superview(), pager->view());
    EXPECT_EQ(owner->pages[0]->parentViewController(), pager);

    EventInjector::drag({280, 240}, {60, 240}, 0.3);  // towards the end: the next page
    run(0.1);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(owner->pages[0]->disappeared, 1);
    EXPECT_FALSE(owner->pages[0]->parentViewController());
    EXPECT_EQ(owner->pages[1]->appeared, 1);
    EventInjector::drag({60, 240}, {90, 240}, 1.0);  // short and slow: nothing
    run(0.1);
    EXPECT_EQ(shown(), 1);
    EventInjector::drag({40, 240}, {280, 240}, 0.3);
    run(0.1);
    EXPECT_EQ(shown(), 0);
    EventInjector::drag({40, 240}, {280, 240}, 0.3);  // no page before the first
    run(0.1);
    EXPECT_EQ(shown(), 0);
    // Only the two completed turns are listed. The first set, the short drag and the drag before
    // page 0 add nothing.
    EXPECT_EQ(owner->turns, (std::vector<int>{1, 0}));

    // Without touches, or with the pan disabled, no swipe turns.
    pager->view()->setUserInteractionEnabled(false);
    // This is the same drag that turned page 0 to page 1 above, so staying on 0 is due to the
    // disabled interaction.
    EventInjector::drag({280, 240}, {60, 240}, 0.3);
    run(0.1);
    EXPECT_EQ(shown(), 0);
    // Touches are enabled again so that the next drag tests the disabled recognizers alone.
    pager->view()->setUserInteractionEnabled(true);
    for (const auto& recognizer : pager->gestureRecognizers()) recognizer->setEnabled(false);
    EventInjector::drag({280, 240}, {60, 240}, 0.3);
    run(0.1);
    EXPECT_EQ(shown(), 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::ui::TapGestureRecognizer>(pager->gestureRecognizers().front()));
}

TEST_F(PageViewControllerTest, AnAnimatedSetCompletesOnTheNextTurn) {
    pager->setViewControllers_direction_animated_completion({owner->pages[0]}, platform::ui::PageViewControllerNavigationDirection::Forward, false);
    bool finished = false;
    pager->setViewControllers_direction_animated_completion({owner->pages[2]}, platform::ui::PageViewControllerNavigationDirection::Reverse,
                                                            true, [&](bool done) { finished = done; });
    // With animation the new page is reported at once, but the completion waits until the run loop
    // has turned.
    EXPECT_FALSE(finished);
    EXPECT_EQ(shown(), 2);
    run(0.05);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(owner->turns.empty()) << "only swipes are reported";
    // Page 2 is the only child left, so page 0 was removed from the pager and not just covered.
    EXPECT_EQ(pager->childViewControllers().size(), 1u);
}
