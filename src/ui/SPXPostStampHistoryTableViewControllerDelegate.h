// SPXPostStampHistoryTableViewControllerDelegate: what the stamp history screen tells its opener
// (the chosen stamp of its kind and the close), and what the album menu bar asks the picker's
// parent for. Declared here, below the gallery and the decorations, so that the album bar can
// ask without depending on the history screen's area.
#pragma once

#include <cstdint>
#include <memory>

namespace platform::ui {
class ViewController;
}

class SPXPostStampHistoryTableViewController;

// Receives the chosen stamp (the id as its history holds it) and the close. The screen does not
// close itself after a choice: the delegate does.
class SPXPostStampHistoryTableViewControllerDelegate {
public:
    virtual ~SPXPostStampHistoryTableViewControllerDelegate() = default;
    virtual void postStampHistoryTableViewControllerDidDismissViewController() = 0;
    virtual void postStampHistoryTableViewController_didFinishWithBrushStamp(SPXPostStampHistoryTableViewController* screen,
                                                                             std::int64_t stampId) {
        (void)screen, (void)stampId;
    }
    virtual void postPhotoStampHistoryTableViewController_didFinishWithPhotoStamp(
        SPXPostStampHistoryTableViewController* screen, std::int64_t stampId) {
        (void)screen, (void)stampId;
    }
    virtual void postTextStampHistoryTableViewController_didFinishWithTextStamp(
        SPXPostStampHistoryTableViewController* screen, std::int64_t stampId) {
        (void)screen, (void)stampId;
    }
    // Asked by the album menu bar of a picker this screen opened: the photo-stamp history to
    // present, whose chosen stamp comes to this screen and whose close the bar (menubar) hears
    // of. Nil, the default: this screen takes no photo stamp from the history.
    virtual std::shared_ptr<platform::ui::ViewController> photoStampHistoryViewControllerForMenubar(
        std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate> menubar) {
        (void)menubar;
        return nullptr;
    }
};
