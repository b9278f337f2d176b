// SPXPostStampHistoryTableViewController: the full-screen list of the stamps the user made of one
// kind (brush-made, photo or text stamps), as the photo-stamp menu bar, the album menu bar, the
// text input screen and the brush-stamp maker open it; its delegate and its slot.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "app/SPXContractSlot.h"

// SPXStampHistoryType: the kind of history shown; any other value shows nothing.
enum SPXStampHistoryType : unsigned {
    SPXStampHistoryTypeBrush = 0,
    SPXStampHistoryTypePhoto = 1,
    SPXStampHistoryTypeText = 2,
};

class SPXPostStampHistoryTableViewControllerContract;

// Receives the chosen stamp (the id as its history holds it) and the close. The screen does not
// close itself after a choice: the delegate does.
class SPXPostStampHistoryTableViewControllerDelegate {
public:
    virtual ~SPXPostStampHistoryTableViewControllerDelegate() = default;
    virtual void postStampHistoryTableViewControllerDidDismissViewController() = 0;
    virtual void postStampHistoryTableViewController_didFinishWithBrushStamp(
        SPXPostStampHistoryTableViewControllerContract* screen, std::int64_t stampId) {
        (void)screen, (void)stampId;
    }
    virtual void postPhotoStampHistoryTableViewController_didFinishWithPhotoStamp(
        SPXPostStampHistoryTableViewControllerContract* screen, std::int64_t stampId) {
        (void)screen, (void)stampId;
    }
    virtual void postTextStampHistoryTableViewController_didFinishWithTextStamp(
        SPXPostStampHistoryTableViewControllerContract* screen, std::int64_t stampId) {
        (void)screen, (void)stampId;
    }
};

// The opener wraps it in a navigation controller, presents that modally and is its delegate.
class SPXPostStampHistoryTableViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXPostStampHistoryTableViewController"; }

    virtual unsigned historyType() const = 0;
    std::shared_ptr<SPXPostStampHistoryTableViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // A second listener told of the close (the photo-stamp menu bar).
    std::shared_ptr<SPXPostStampHistoryTableViewControllerDelegate> menubarDelegate() const {
        return menubarDelegate_.lock();
    }
    void setMenubarDelegate(std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate> delegate) {
        menubarDelegate_ = std::move(delegate);
    }

    // initWithHistoryType:
    using Maker = std::function<std::shared_ptr<SPXPostStampHistoryTableViewControllerContract>(unsigned historyType)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate> delegate_;
    std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate> menubarDelegate_;
};
