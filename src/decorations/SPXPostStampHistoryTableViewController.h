// SPXPostStampHistoryTableViewController: the stamp history screen of one kind (0 brush-made
// stamps, 1 photo stamps, 2 text stamps). One section of 85-point rows of N thumbnails (the row
// size of the stamp lists), in the order the kind's history keeps. A tap hands the stamp's id to
// the delegate's method of the kind; a long press asks and deletes that stamp (deleting the last
// one closes the screen); the more button's menu clears the whole history after a confirmation
// and closes the screen. The close button closes it and tells the delegate and the menu-bar
// listener. The photo-stamp menu bar, the album menu bar, the text input screen and the
// brush-stamp maker open it: the opener wraps it in a navigation controller, presents that
// modally and is its delegate. Rows come through the history row slot. Main thread only. Tests: tests/decorations/SPXPostStampHistoryTableViewControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXPostStampHistoryTableViewControllerDelegate.h"
#include "ui/SPXSectionMenuView.h"

namespace platform::ui {
class Button;
class TableView;
}  // namespace platform::ui

class SPXCustomAlertView;
class SPXSectionMenuView;
class SPXStampHistoryRow;

// SPXStampHistoryType: the kind of history shown; any other value shows nothing.
enum SPXStampHistoryType : unsigned {
    SPXStampHistoryTypeBrush = 0,
    SPXStampHistoryTypePhoto = 1,
    SPXStampHistoryTypeText = 2,
};

class SPXPostStampHistoryTableViewController : public SPXBaseViewController,
                                               public platform::ui::TableViewDataSource,
                                               public platform::ui::TableViewDelegate,
                                               public SPXSectionMenuViewDelegate {
public:
    static constexpr float kRowHeight = 85;

    // The photo-stamp history as the album menu bar's History button opens it: wrapped in a
    // navigation controller of its own, ready to present; receiver takes the chosen stamp and
    // menubar hears of the close.
    static std::shared_ptr<platform::ui::ViewController> photoStampHistoryForReceiver_menubar(
        std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate> receiver,
        std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate> menubar);
    // initWithHistoryType:
    static std::shared_ptr<SPXPostStampHistoryTableViewController> initWithHistoryType(unsigned historyType);
    // The reuse identifier of a kind's rows ("" for an unknown kind).
    static const char* reuseIdentifierForHistoryType(unsigned historyType);

    explicit SPXPostStampHistoryTableViewController(unsigned historyType);
    ~SPXPostStampHistoryTableViewController() override;
    std::string className() const override { return "SPXPostStampHistoryTableViewController"; }

    unsigned historyType() const { return historyType_; }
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
    // The kind's ids in the history's order (empty for an unknown kind or a missing history).
    std::vector<std::int64_t> stampList() const;
    // getStampListAtIndexPath:fromStampList: at most N ids from row x N.
    static std::vector<std::int64_t> getStampListAtRow_fromStampList(std::int64_t row,
                                                                      const std::vector<std::int64_t>& list,
                                                                      int perRow);

    void loadView() override;
    void viewDidLoad() override;
    void setupDeleteMenu();
    void didTapCancel();
    void didTapMore(const std::shared_ptr<platform::ui::Button>& button);
    void didSelectRow_atIndex_withKey(SPXSectionMenuView* menu, std::uint32_t index, std::uint32_t key) override;
    void primeTableViewCell_didTapButton(SPXStampHistoryRow& row, platform::ui::Button& button);
    void primeTableViewCell_didLongPressButton(SPXStampHistoryRow& row, platform::ui::Button& button,
                                               bool began);
    void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;

    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<SPXSectionMenuView>& deleteMenu() const { return deleteMenu_; }
    const std::shared_ptr<platform::ui::Button>& moreButton() const { return moreButton_; }
    const std::shared_ptr<SPXCustomAlertView>& lastAlert() const { return lastAlert_; }

    // ---- Table ----
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

protected:
    // ==== Factories ====
    // The row for the screen's kind (tests give their own).
    virtual std::shared_ptr<SPXStampHistoryRow> newHistoryRow(unsigned historyType, const std::string& reuseIdentifier);

private:
    void removeStamp(std::int64_t stampId);
    void removeAllStamps();
    // Dismisses the navigation controller (or the screen) with animation.
    void dismissScreen();
    static int stampsPerRow();

    unsigned historyType_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<SPXSectionMenuView> deleteMenu_;
    std::shared_ptr<platform::ui::Button> moreButton_;
    std::shared_ptr<SPXCustomAlertView> lastAlert_;
    std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate> delegate_;
    std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate> menubarDelegate_;
};
