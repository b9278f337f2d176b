// platform::ui::PageViewController: stands in for the phone's page view controller
// (UIPageViewController) in its scroll style: one page (a child controller) on screen at a time,
// turned by a horizontal (or vertical) swipe that asks the data source for the neighbouring page,
// or set directly with setViewControllers_direction_animated_completion.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform::ui {

class PageViewController;
class PanGestureRecognizer;
class TapGestureRecognizer;

enum class PageViewControllerTransitionStyle { PageCurl = 0, Scroll = 1 };
enum class PageViewControllerNavigationOrientation { Horizontal = 0, Vertical = 1 };
enum class PageViewControllerNavigationDirection { Forward = 0, Reverse = 1 };

class PageViewControllerDataSource {
public:
    virtual ~PageViewControllerDataSource() = default;
    // nullptr: no page on that side (the swipe does nothing).
    virtual std::shared_ptr<ViewController> pageViewController_viewControllerBeforeViewController(
        PageViewController& pager, const std::shared_ptr<ViewController>& page) = 0;
    virtual std::shared_ptr<ViewController> pageViewController_viewControllerAfterViewController(
        PageViewController& pager, const std::shared_ptr<ViewController>& page) = 0;
};

class PageViewControllerDelegate {
public:
    virtual ~PageViewControllerDelegate() = default;
    // After a page turn by a swipe (not after setViewControllers).
    virtual void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        PageViewController& pager, bool finished, const std::vector<std::shared_ptr<ViewController>>& previous,
        bool completed) {
        (void)pager, (void)finished, (void)previous, (void)completed;
    }
};

// Reproduced: the page fills the pager's view and is a child controller with its appearance
// calls; a swipe of at least a third of the view's width (or a quick flick) in the orientation
// turns to the data source's neighbour, which the delegate then hears of; the pager's gesture
// recognizers (a pan and a tap, the tap doing nothing here) are on its view, so owners may
// disable them; while the view takes no touches no swipe starts.
// Left out: the page-curl style, two-page spreads, the interactive slide (the page changes at the
// end of the swipe) and the animation of turns (animated turns complete on the next turn of the
// main run loop).
// Main thread. Tests: tests/platform/ui/PageViewControllerTest.cpp
class PageViewController : public ViewController {
public:
    using Direction = PageViewControllerNavigationDirection;
    using Pages = std::vector<std::shared_ptr<ViewController>>;

    PageViewController(PageViewControllerTransitionStyle style = PageViewControllerTransitionStyle::Scroll,
                       PageViewControllerNavigationOrientation orientation =
                           PageViewControllerNavigationOrientation::Horizontal);
    ~PageViewController() override;
    std::string className() const override { return "UIPageViewController"; }

    PageViewControllerTransitionStyle transitionStyle() const { return style_; }
    PageViewControllerNavigationOrientation navigationOrientation() const { return orientation_; }
    void setDataSource(const std::shared_ptr<PageViewControllerDataSource>& source) { dataSource_ = source; }
    std::shared_ptr<PageViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
    void setPageDelegate(const std::shared_ptr<PageViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<PageViewControllerDelegate> pageDelegate() const { return delegate_.lock(); }

    const Pages& viewControllers() const { return pages_; }
    void setViewControllers_direction_animated_completion(const Pages& pages, Direction direction, bool animated,
                                                          std::function<void(bool finished)> completion = nullptr);
    // The recognizers on the pager's view: [tap, pan].
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers();

    void viewDidLoad() override;

private:
    void showPage(const std::shared_ptr<ViewController>& page);
    void handlePan(PanGestureRecognizer& pan);

    PageViewControllerTransitionStyle style_;
    PageViewControllerNavigationOrientation orientation_;
    std::weak_ptr<PageViewControllerDataSource> dataSource_;
    std::weak_ptr<PageViewControllerDelegate> delegate_;
    Pages pages_;
    std::shared_ptr<TapGestureRecognizer> tap_;
    std::shared_ptr<PanGestureRecognizer> pan_;
};

}  // namespace platform::ui
