// SPXFilterEditTableViewController: the filter order editor: reorder and hide the looks over copies
// of the catalogue's entries; Done writes and stores them, Back asks before dropping changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "filters/SPXEditTableViewController.h"
#include "filters/SPXFilterManager.h"

class SPXFilterManager;
class SPXFilterModel;
class SPXCustomAlertView;
class SPXFilterEditTableViewController;

// The filter order list reports to the camera's filter menu view or the editor's filter table
// view; the router only passes that delegate on.
class SPXFilterEditTableViewControllerDelegate {
public:
    virtual ~SPXFilterEditTableViewControllerDelegate() = default;
    // Done: the catalogue already holds and has stored the new order and visibility.
    virtual void filterEditTableViewControllerDidTapDoneButton_isFilterDisplayChanged(
        SPXFilterEditTableViewController* controller, bool isFilterDisplayChanged) {
        (void)controller, (void)isFilterDisplayChanged;
    }
    // The screen is to be removed (after Done, or alone when the user leaves with Back).
    virtual void filterEditTableViewControllerDidPopView(SPXFilterEditTableViewController* controller) {
        (void)controller;
    }
};

// Look id 0 (the unfiltered photo) is element 0 of the working list and never listed: row r shows
// element r + 1, so 54 rows for the 55 looks. Rows: thumbnail (tag 33) at (16, 8, 50, 50), name
// (tag 77) at (80, 0, W - 165, 66), check button at (W - 84, 16, 34, 34) tagged with its row.
// Main thread.
class SPXFilterEditTableViewController : public SPXEditTableViewController {
public:
    using ModelPtr = std::shared_ptr<SPXFilterModel>;
    static constexpr std::int64_t kThumbnailTag = 33;
    static constexpr std::int64_t kNameTag = 77;
    static constexpr const char* kCellIdentifier = "FilterSettingCellReuseID";

    static std::shared_ptr<SPXFilterEditTableViewController> create();
    std::string className() const override { return "SPXFilterEditTableViewController"; }

    void setDelegate(const std::shared_ptr<SPXFilterEditTableViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXFilterEditTableViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setFilterManager(const std::shared_ptr<SPXFilterManager>& manager) { filterManager_ = manager; }
    std::shared_ptr<SPXFilterManager> filterManager() const { return filterManager_; }
    void setIsLiveFilterMode(bool live) { isLiveFilterMode_ = live; }
    bool isLiveFilterMode() const { return isLiveFilterMode_; }

    void viewDidLoad() override;
    const std::vector<ModelPtr>& filterModelList() const { return filterModelList_; }
    // The last confirmation shown by Back (nullptr before any).
    const std::shared_ptr<SPXCustomAlertView>& backAlert() const { return backAlert_; }

    bool isSettingChanged() const;
    void updateDoneButton();
    void handleDisplayOnOffButton(std::int64_t row);
    void handleBackButton() override;
    void handleDoneButton() override;
    void popViewController();
    bool showInoperativeFilterTooltipForFilterModel(const ModelPtr& model) const {
        (void)model;
        return false;
    }

    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::ui::TableViewCellEditingStyle> tableView_editingStyleForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<bool> tableView_canMoveRowAtIndexPath(platform::ui::TableView& tableView,
                                                        const platform::ui::IndexPath& indexPath) override;
    void tableView_moveRowAtIndexPath_toIndexPath(platform::ui::TableView& tableView,
                                                  const platform::ui::IndexPath& from,
                                                  const platform::ui::IndexPath& to) override;

private:
    std::weak_ptr<SPXFilterEditTableViewControllerDelegate> delegate_;
    std::shared_ptr<SPXFilterManager> filterManager_;
    bool isLiveFilterMode_ = false;
    std::shared_ptr<SPXFilterManager> catalogue() const;
    void updateViewWithButton_filterModel(const std::shared_ptr<platform::ui::Button>& button, const ModelPtr& model);

    std::vector<ModelPtr> filterModelList_;
    std::shared_ptr<SPXCustomAlertView> backAlert_;
};
