// SPXDownloadPageViewController: the horizontal pager around the stamp and frame detail pages,
// with its close button, tappable title and previous / next arrows, and the slots of its two
// kinds (stamp and frame). The pager holds no list: whoever opens it (a stamp or frame list, a
// store page, the share page) is its page source and its page delegate, and tells it after every
// page change which index of how long a list is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/SPXBaseViewController.h"

class SPXDownloadPageViewControllerContract;

// Told of taps on the arrows, with the pager and the page on screen. The owner answers by showing
// the neighbouring page (setViewControllers_direction_animated_completion) and then calling
// updateButtonForIndex_listCount(_isRolling), which lets the pager take touches again.
class SPXDownloadPageViewControllerDelegate {
public:
    virtual ~SPXDownloadPageViewControllerDelegate() = default;
    virtual void downloadPageViewController_didTapPrevButton(
        SPXDownloadPageViewControllerContract* pager, const std::shared_ptr<platform::ui::ViewController>& page) = 0;
    virtual void downloadPageViewController_didTapNextButton(
        SPXDownloadPageViewControllerContract* pager, const std::shared_ptr<platform::ui::ViewController>& page) = 0;
};

// The owner as the pager's page source and page delegate (a swipe asks for the neighbours and
// reports the finished turn).
class SPXDownloadPageSource {
public:
    virtual ~SPXDownloadPageSource() = default;
    // nullptr: no page on that side.
    virtual std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerBeforeViewController(
        SPXDownloadPageViewControllerContract* pager, const std::shared_ptr<platform::ui::ViewController>& page) = 0;
    virtual std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerAfterViewController(
        SPXDownloadPageViewControllerContract* pager, const std::shared_ptr<platform::ui::ViewController>& page) = 0;
    virtual void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        SPXDownloadPageViewControllerContract* pager, bool finished,
        const std::vector<std::shared_ptr<platform::ui::ViewController>>& previousViewControllers, bool completed) {
        (void)pager, (void)finished, (void)previousViewControllers, (void)completed;
    }
};

class SPXDownloadPageViewControllerContract : public SPXBaseViewController {
public:
    enum class Direction { Forward, Reverse };
    enum class Kind { Stamp, Frame };

    std::string className() const override { return "SPXDownloadPageViewController"; }

    void setPageDelegate(const std::shared_ptr<SPXDownloadPageViewControllerDelegate>& delegate) { pageDelegate_ = delegate; }
    std::shared_ptr<SPXDownloadPageViewControllerDelegate> pageDelegate() const { return pageDelegate_.lock(); }
    void setPageSource(const std::shared_ptr<SPXDownloadPageSource>& source) { pageSource_ = source; }
    std::shared_ptr<SPXDownloadPageSource> pageSource() const { return pageSource_.lock(); }
    // The store look of the bar (opened from a store page).
    void setComesFromStampStore(bool flag) { comesFromStampStore_ = flag; }
    bool comesFromStampStore() const { return comesFromStampStore_; }

    // Shows the pages (the first is the page on screen); completion gets whether it finished.
    virtual void setViewControllers_direction_animated_completion(
        const std::vector<std::shared_ptr<platform::ui::ViewController>>& pages, Direction direction, bool animated,
        std::function<void(bool finished)> completion) = 0;
    virtual std::vector<std::shared_ptr<platform::ui::ViewController>> viewControllers() const = 0;
    // Sets the arrows for the index shown of a list of count; rolling lists wrap around.
    virtual void updateButtonForIndex_listCount_isRolling(std::int64_t index, std::int64_t count, bool isRolling) = 0;
    void updateButtonForIndex_listCount(std::int64_t index, std::int64_t count) {
        updateButtonForIndex_listCount_isRolling(index, count, false);
    }

    // initWithTransitionStyle:navigationOrientation:options: (scroll, horizontal) of each kind.
    using Maker = std::function<std::shared_ptr<SPXDownloadPageViewControllerContract>(Kind kind)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXDownloadPageViewControllerDelegate> pageDelegate_;
    std::weak_ptr<SPXDownloadPageSource> pageSource_;
    bool comesFromStampStore_ = false;
};
