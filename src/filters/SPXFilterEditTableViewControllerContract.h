// SPXFilterEditTableViewControllerContract: the filter order list as the router opens it, and its
// delegate.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "filters/SPXFilterManager.h"

// The filter order list reports to the camera's filter menu view or the editor's filter table
// view; the router only passes that delegate on.
class SPXFilterEditTableViewControllerContract;
class SPXFilterEditTableViewControllerDelegate {
public:
    virtual ~SPXFilterEditTableViewControllerDelegate() = default;
    // Done: the catalogue already holds and has stored the new order and visibility.
    virtual void filterEditTableViewControllerDidTapDoneButton_isFilterDisplayChanged(
        SPXFilterEditTableViewControllerContract* controller, bool isFilterDisplayChanged) {
        (void)controller, (void)isFilterDisplayChanged;
    }
    // The screen is to be removed (after Done, or alone when the user leaves with Back).
    virtual void filterEditTableViewControllerDidPopView(SPXFilterEditTableViewControllerContract* controller) {
        (void)controller;
    }
};

// SPXFilterEditTableViewController: the filter order and visibility list.
class SPXFilterEditTableViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXFilterEditTableViewController"; }

    void setDelegate(const std::shared_ptr<SPXFilterEditTableViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXFilterEditTableViewControllerDelegate> delegate() const { return delegate_.lock(); }
    virtual void setFilterManager(const std::shared_ptr<SPXFilterManager>& manager) { filterManager_ = manager; }
    std::shared_ptr<SPXFilterManager> filterManager() const { return filterManager_; }
    virtual void setIsLiveFilterMode(bool live) { isLiveFilterMode_ = live; }
    bool isLiveFilterMode() const { return isLiveFilterMode_; }

    using Maker = std::function<std::shared_ptr<SPXFilterEditTableViewControllerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXFilterEditTableViewControllerDelegate> delegate_;
    std::shared_ptr<SPXFilterManager> filterManager_;
    bool isLiveFilterMode_ = false;
};
