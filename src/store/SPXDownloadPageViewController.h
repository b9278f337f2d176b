// SPXDownloadPageViewController: the stamp and frame detail pagers: a horizontal page view (a
// child page view controller) under a bar with a close button, a tappable title and previous /
// next arrows, in two kinds (stamp and frame). The pager holds no list: whoever opens it (a stamp
// or frame list, a store page, the share page) is its page source and its page delegate, and
// tells it after every page change which index of how long a list is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/PageViewController.h"
#include "ui/SPXBaseViewController.h"

class SPXDownloadPageViewController;

// Told of taps on the arrows, with the pager and the page on screen. The owner answers by showing
// the neighbouring page (setViewControllers_direction_animated_completion) and then calling
// updateButtonForIndex_listCount(_isRolling), which lets the pager take touches again.
class SPXDownloadPageViewControllerDelegate {
public:
    virtual ~SPXDownloadPageViewControllerDelegate() = default;
    virtual void downloadPageViewController_didTapPrevButton(
        SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) = 0;
    virtual void downloadPageViewController_didTapNextButton(
        SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) = 0;
};

// The owner as the pager's page source and page delegate (a swipe asks for the neighbours and
// reports the finished turn).
class SPXDownloadPageSource {
public:
    virtual ~SPXDownloadPageSource() = default;
    // nullptr: no page on that side.
    virtual std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerBeforeViewController(
        SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) = 0;
    virtual std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerAfterViewController(
        SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) = 0;
    virtual void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        SPXDownloadPageViewController* pager, bool finished,
        const std::vector<std::shared_ptr<platform::ui::ViewController>>& previousViewControllers, bool completed) {
        (void)pager, (void)finished, (void)previousViewControllers, (void)completed;
    }
};

namespace platform::ui {
class Button;
class Label;
class View;
}  // namespace platform::ui

// Arrows for index i of a list of count n: one entry hides both and the hairline; otherwise
// previous is enabled from index 1 (rolling lists: from 0) and next below n - 1 (rolling: n).
// An arrow tap stops the pager taking touches until the owner's next updateButton call; an owner
// that does not answer leaves it untouched. The close button disables the arrows, tells the page
// on screen (tapCloseButton with no sender) and dismisses the pager.
// Main thread. Tests: tests/store/SPXDownloadPageViewControllerTest.cpp
class SPXDownloadPageViewController : public SPXBaseViewController,
                                      public platform::ui::PageViewControllerDataSource,
                                      public platform::ui::PageViewControllerDelegate {
public:
    enum class Direction { Forward, Reverse };
    enum class Kind { Stamp, Frame };

    // initWithTransitionStyle:navigationOrientation:options: (scroll, horizontal) of each kind.
    explicit SPXDownloadPageViewController(Kind kind);
    ~SPXDownloadPageViewController() override;
    std::string className() const override {
        return kind_ == Kind::Stamp ? "SPXStampDownloadPageViewController" : "SPXFrameDownloadPageViewController";
    }

    Kind kind() const { return kind_; }
    void setPageDelegate(const std::shared_ptr<SPXDownloadPageViewControllerDelegate>& delegate) { pageDelegate_ = delegate; }
    std::shared_ptr<SPXDownloadPageViewControllerDelegate> pageDelegate() const { return pageDelegate_.lock(); }
    void setPageSource(const std::shared_ptr<SPXDownloadPageSource>& source) { pageSource_ = source; }
    std::shared_ptr<SPXDownloadPageSource> pageSource() const { return pageSource_.lock(); }
    // The store look of the bar (opened from a store page).
    void setComesFromStampStore(bool flag) { comesFromStampStore_ = flag; }
    bool comesFromStampStore() const { return comesFromStampStore_; }

    void viewDidLoad() override;

    // Shows the pages (the first is the page on screen); completion gets whether it finished.
    void setViewControllers_direction_animated_completion(
        const std::vector<std::shared_ptr<platform::ui::ViewController>>& pages, Direction direction, bool animated,
        std::function<void(bool finished)> completion);
    std::vector<std::shared_ptr<platform::ui::ViewController>> viewControllers() const;
    // Sets the arrows for the index shown of a list of count; rolling lists wrap around.
    void updateButtonForIndex_listCount_isRolling(std::int64_t index, std::int64_t count, bool isRolling);
    void updateButtonForIndex_listCount(std::int64_t index, std::int64_t count) {
        updateButtonForIndex_listCount_isRolling(index, count, false);
    }

    void tapPrevButton();
    void tapNextButton();
    void tapCloseButton();
    void tapTitleButton();

    const std::shared_ptr<platform::ui::PageViewController>& pageViewController() const { return pager_; }
    const std::shared_ptr<platform::ui::Button>& prevButton() const { return prevButton_; }
    const std::shared_ptr<platform::ui::Button>& nextButton() const { return nextButton_; }
    const std::shared_ptr<platform::ui::View>& verticalBar() const { return verticalBar_; }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }

    // The child pager's source and delegate, handed to the owner.
    std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerBeforeViewController(
        platform::ui::PageViewController& pager, const std::shared_ptr<platform::ui::ViewController>& page) override;
    std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerAfterViewController(
        platform::ui::PageViewController& pager, const std::shared_ptr<platform::ui::ViewController>& page) override;
    void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        platform::ui::PageViewController& pager, bool finished,
        const std::vector<std::shared_ptr<platform::ui::ViewController>>& previous, bool completed) override;

private:
    std::shared_ptr<platform::ui::ViewController> currentPage() const;

    Kind kind_;
    std::weak_ptr<SPXDownloadPageViewControllerDelegate> pageDelegate_;
    std::weak_ptr<SPXDownloadPageSource> pageSource_;
    bool comesFromStampStore_ = false;
    std::shared_ptr<platform::ui::PageViewController> pager_;
    std::shared_ptr<platform::ui::Button> prevButton_, nextButton_;
    std::shared_ptr<platform::ui::View> verticalBar_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
};
